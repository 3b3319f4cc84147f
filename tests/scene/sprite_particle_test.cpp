/*
 * Tests particle sprites: per-instance pen arrays, render settings copied on creation and
 * duplication, and refusals on deletion, collision volume and tag clash. DefineCloud builds a
 * three-particle cloud with render method 3, pen 0x1234, centre offset (0, 0, 1), large dots and
 * an optional pen array. The tests then read these values back through the definition and its
 * instances.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/volume.h"
#include "tests/scene/sprite_fixture.h"

namespace vxe {
namespace {

class ParticleSpriteTest : public testing::SpriteWorldTest {
 protected:
  ParticleSpriteDefinition* DefineCloud(const char* tag, const uint8_t* pens) {
    const Vector3 positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    RenderInfo info{};
    info.renderMethod = 3;
    info.pen = 0x1234;
    const float offset[3] = {0, 0, 1};
    // The arrays and info are locals of DefineCloud, and the tests read their values back after it
    // returns.
    return DefineParticleSprite(world_, tag, 3, positions, &info, pens, offset, 1, nullptr, 2.0f);
  }
};

TEST_F(ParticleSpriteTest, PensAreCopiedPerInstance) {
  ParticleSpriteDefinition* plain = DefineCloud("plain", nullptr);
  ASSERT_NE(plain, nullptr);
  ParticleSpriteInstance* a = CreateParticleSprite(world_, plain, nullptr);
  ASSERT_NE(a, nullptr);
  uint8_t pens[3] = {};
  // Without a pen array, reading pens fails and clearing them succeeds, leaving the pointer null.
  EXPECT_EQ(GetParticleSpritePens(a, pens), kErrGeneral);
  EXPECT_EQ(SetParticleSpritePens(a, nullptr), 0);
  EXPECT_EQ(a->pens, nullptr);

  const uint8_t colours[3] = {7, 8, 9};
  ParticleSpriteDefinition* coloured = DefineCloud("coloured", colours);
  ParticleSpriteInstance* b = CreateParticleSprite(world_, coloured, nullptr);
  const uint8_t others[3] = {1, 2, 3};
  // Setting b's pens leaves the default instance with its defined colours 7, 8, 9.
  ASSERT_EQ(SetParticleSpritePens(b, others), 0);
  EXPECT_EQ(GetParticleSpritePens(GetParticleSpriteDefaultInstance(coloured), pens), 0);
  EXPECT_EQ(pens[2], 9);
  EXPECT_EQ(GetParticleSpritePens(b, pens), 0);
  EXPECT_EQ(pens[2], 3);
  // The duplicate gets its own pen array, filled from b's pens 1, 2, 3.
  ParticleSpriteInstance* c = DuplicateParticleSprite(world_, b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->pens, b->pens);
  EXPECT_EQ(GetParticleSpritePens(c, pens), 0);
  EXPECT_EQ(pens[0], 1);
  // Clearing c's pens leaves b's array readable.
  EXPECT_EQ(SetParticleSpritePens(c, nullptr), 0);
  EXPECT_EQ(GetParticleSpritePens(b, pens), 0);
}

TEST_F(ParticleSpriteTest, InstancesCopyTheDrawingOfTheirSource) {
  ParticleSpriteDefinition* cloud = DefineCloud("cloud", nullptr);
  ParticleSpriteInstance* base = GetParticleSpriteDefaultInstance(cloud);
  EXPECT_EQ(base->renderInfo.type, kRenderInfo);
  // Only the low byte of pen 0x1234 is returned, which gives 0x34.
  EXPECT_EQ(GetParticleSpritePen(base), 0x34);
  EXPECT_EQ(GetParticleSpriteLargeDots(base), 1);
  EXPECT_EQ(GetParticleSpriteParticleCount(cloud), 3);
  float positions[9];
  EXPECT_EQ(GetParticleSpritePositions(cloud, positions), 0);
  EXPECT_EQ(positions[6], 0.0f);
  EXPECT_EQ(positions[7], 1.0f);

  ParticleSpriteInstance* a = CreateParticleSprite(world_, cloud, nullptr);
  // Method 1528 is refused and the method stays 3; 1527 is accepted.
  EXPECT_EQ(_vxeSetParticleSpriteRenderMethod(a, 1528, 0), kErrGeneral);
  EXPECT_EQ(GetParticleSpriteRenderMethod(a), 3u);
  EXPECT_EQ(_vxeSetParticleSpriteRenderMethod(a, 1527, 0), 0);
  ASSERT_EQ(SetParticleSpritePen(a, 0x77), 0);
  EXPECT_EQ(a->renderInfo.pen, 0x1277u);  // only the low byte is the pen
  ParticleSpriteInstance* b = DuplicateParticleSprite(world_, a, nullptr);
  // The duplicate takes its render method and pen from a, not from the definition.
  EXPECT_EQ(GetParticleSpriteRenderMethod(b), 1527u);
  EXPECT_EQ(GetParticleSpritePen(b), 0x77);
  float offset[3];
  EXPECT_EQ(GetParticleSpriteCenterOffset(b, offset), 0);
  EXPECT_EQ(offset[2], 1.0f);
  // Default plus a and b: three.
  EXPECT_EQ(GetParticleSpriteDefinitionCount(cloud), 3);
}

TEST_F(ParticleSpriteTest, DeletionAndVolumeRefusals) {
  ParticleSpriteDefinition* cloud = DefineCloud("cloud", nullptr);
  ParticleSpriteInstance* a = CreateParticleSprite(world_, cloud, nullptr);
  EXPECT_EQ(DeleteParticleSpriteDefinition(world_, cloud), kErrDefinitionHasInstances);
  // The default instance is in use while the definition exists.
  EXPECT_EQ(DeleteParticleSprite(world_, GetParticleSpriteDefaultInstance(cloud)),
            kErrInstanceInUse);
  int32_t notAVolume = kPlane;
  // A plane kind is not taken as a collision volume. The call returns kErrCopyOutOfMemory and the
  // volume stays the null object.
  EXPECT_EQ(SetParticleSpriteCollisionVolume(world_, a, &notAVolume), kErrCopyOutOfMemory);
  EXPECT_EQ(GetParticleSpriteCollisionVolumeType(a), kNullObject);
  EXPECT_EQ(DeleteParticleSprite(world_, a), 0);
  EXPECT_EQ(DeleteParticleSpriteDefinition(world_, cloud), 0);
  EXPECT_EQ(GetItemListCount(world_, kParticleSpriteInstance), 0);
  // A tag of another kind is refused.
  ASSERT_NE(DefineMesh("mesh", 1), nullptr);
  // "mesh" is a Sprite3D tag, so the particle definition is refused.
  EXPECT_EQ(DefineCloud("mesh", nullptr), nullptr);
}

}  // namespace
}  // namespace vxe
