/*
 * Tests 4D sprites, which flip through a list of frame sprites, and composite sprites, which place
 * several part sprites by a per-frame transform table. The fixture adds a one-face mesh and two 3D
 * instances of it, frame_ and other_, used as frames and parts, so their reference counts show who
 * holds them. A definition's default instance and each created or duplicated instance take one
 * reference per frame or part. Empty or out-of-range slots read as _vxeNullObject, sprites of the
 * wrong kind are refused, and releasing the last reference can delete a frame sprite.
 */
#include "engine/scene/sprite4d.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/sprite2d.h"
#include "tests/scene/sprite_fixture.h"

namespace vxe {
namespace {

class Sprite4DTest : public testing::SpriteWorldTest {
 protected:
  void SetUp() override {
    SpriteWorldTest::SetUp();
    mesh_ = DefineMesh("mesh", 1);
    ASSERT_NE(mesh_, nullptr);
    frame_ = Create3DSprite(world_, mesh_, nullptr);
    other_ = Create3DSprite(world_, mesh_, nullptr);
    ASSERT_NE(frame_, nullptr);
    ASSERT_NE(other_, nullptr);
  }

  Sprite3DDefinition* mesh_ = nullptr;
  Sprite3DInstance* frame_ = nullptr;
  Sprite3DInstance* other_ = nullptr;
};

TEST_F(Sprite4DTest, FramesAreReferencedByEveryInstance) {
  void* frames[3] = {frame_, nullptr, other_};
  // Three frames, starting on frame 0 with a frame time of 100; the middle slot is empty.
  Sprite4DDefinition* flip =
      Define4DSprite(world_, "flip", 3, 0, 100, 0, frames, nullptr, nullptr, 1.0f);
  ASSERT_NE(flip, nullptr);
  Sprite4DInstance* base = Get4DSpriteDefaultInstance(flip);
  EXPECT_EQ(Get4DSpriteFrame(base, 1), &_vxeNullObject);
  EXPECT_EQ(Get4DSpriteFrame(base, 3), &_vxeNullObject);
  EXPECT_EQ(Get4DSpriteFrame(base, -1), &_vxeNullObject);
  EXPECT_EQ(Get4DSpriteCurrentSprite(base), frame_);
  // Only the default instance holds frame_ so far.
  EXPECT_EQ(Get3DSpriteRefCount(frame_), 1);
  SetWorldTime(world_, 700);
  Sprite4DInstance* a = Create4DSprite(world_, flip, nullptr);
  Sprite4DInstance* b = Duplicate4DSprite(world_, a, nullptr);
  ASSERT_NE(b, nullptr);
  // The next change comes one frame time after the world time: 700 + 100.
  EXPECT_EQ(a->nextChangeTime, 800u);
  // The default, a and b each hold both frame_ and other_.
  EXPECT_EQ(Get3DSpriteRefCount(frame_), 3);
  EXPECT_EQ(Get3DSpriteRefCount(other_), 3);

  // Emptying a frame releases without deleting.
  EXPECT_EQ(Set4DSpriteFrame(a, 0, nullptr), 0);
  EXPECT_EQ(Get4DSpriteFrame(a, 0), &_vxeNullObject);
  // a is on frame 0, so its current sprite is now empty too.
  EXPECT_EQ(Get4DSpriteCurrentSprite(a), &_vxeNullObject);
  // a's reference on frame_ is given back: 3 - 1 = 2.
  EXPECT_EQ(Get3DSpriteRefCount(frame_), 2);
  EXPECT_EQ(Set4DSpriteFrame(a, 3, frame_), kErrGeneral);
  EXPECT_EQ(Set4DSpriteCurrentFrame(a, 3), kErrGeneral);
  ASSERT_EQ(Set4DSpriteCurrentFrame(a, 2), 0);
  // Setting the current sprite replaces the frame a is on, now 2, so other_ loses a's reference
  // and frame_ gains one.
  EXPECT_EQ(Set4DSpriteCurrentSprite(a, frame_), 0);
  EXPECT_EQ(Get4DSpriteFrame(a, 2), frame_);
  EXPECT_EQ(Get3DSpriteRefCount(other_), 2);

  EXPECT_EQ(Delete4DSpriteDefinition(world_, flip), kErrDefinitionHasInstances);
  EXPECT_EQ(Delete4DSprite(world_, a), 0);
  EXPECT_EQ(Delete4DSprite(world_, b), 0);
  // Deleting a and b gives back their references, frame_ through a's frame 2 and b's frame 0,
  // leaving only the default's.
  EXPECT_EQ(Get3DSpriteRefCount(frame_), 1);
  EXPECT_EQ(Get3DSpriteRefCount(other_), 1);
}

TEST_F(Sprite4DTest, FramesOfOtherKindsAreRefused) {
  const Vector3 position{0, 0, 0};
  ParticleSpriteDefinition* cloud = DefineParticleSprite(world_, "cloud", 1, &position, nullptr,
                                                         nullptr, nullptr, 0, nullptr, 1.0f);
  ParticleSpriteInstance* particles = CreateParticleSprite(world_, cloud, nullptr);
  // A particle sprite is accepted as a frame beside a 3D sprite.
  void* frames[2] = {frame_, particles};
  Sprite4DDefinition* flip =
      Define4DSprite(world_, "flip", 2, 0, 100, 0, frames, nullptr, nullptr, 1.0f);
  ASSERT_NE(flip, nullptr);

  // A 2D sprite or a 4D sprite is no frame: refused, and the references taken
  // on the frames before it are given back.
  BMInfoHandle bitmap = Bitmap(0);
  BMInfoHandle pictures[1] = {bitmap};
  Sprite2DHeading* heading = testing::EngineArray<Sprite2DHeading>(1);
  heading->frames = pictures;
  Sprite2DPitch* pitch = testing::EngineArray<Sprite2DPitch>(1);
  pitch->headingCount = 1;
  pitch->headings = heading;
  Sprite2DDefinition* flat =
      Define2DSprite(world_, "flat", 1, 1, pitch, 1, 1, nullptr, 0, 100, 0, nullptr, nullptr, 1.0f);
  ASSERT_NE(flat, nullptr);
  Sprite2DInstance* picture = Create2DSprite(world_, flat, nullptr);
  void* bad[3] = {picture, frame_, Get4DSpriteDefaultInstance(flip)};
  // picture, a 2D sprite, comes first, and frame_ ends back at the one reference flip holds.
  EXPECT_EQ(Define4DSprite(world_, "bad", 3, 0, 100, 0, bad, nullptr, nullptr, 1.0f), nullptr);
  EXPECT_EQ(Get3DSpriteRefCount(frame_), 1);

  Sprite4DInstance* a = Create4DSprite(world_, flip, nullptr);
  // The refused frame leaves particles in slot 1, held by flip's default and by a.
  EXPECT_EQ(Set4DSpriteFrame(a, 1, picture), kErrWrongSpriteType);
  EXPECT_EQ(Get4DSpriteFrame(a, 1), particles);
  EXPECT_EQ(GetParticleSpriteRefCount(particles), 2);
  // Only flip was added; the refused "bad" definition was not.
  EXPECT_EQ(GetItemListCount(world_, kSprite4DDefinition), 1);
}

TEST_F(Sprite4DTest, ReleasingTheLastReferenceDeletesAFrameSprite) {
  void* frames[1] = {frame_};
  Sprite4DDefinition* flip =
      Define4DSprite(world_, "flip", 1, 5, 100, 0, frames, nullptr, nullptr, 1.0f);
  ASSERT_NE(flip, nullptr);
  EXPECT_EQ(Get4DSpriteCurrentFrame(Get4DSpriteDefaultInstance(flip)), 0);  // 5 mod 1
  const int32_t instances = GetItemListCount(world_, kSprite3DInstance);
  // Only the default held frame_, so deleting the definition releases the last reference and
  // deletes frame_ itself.
  EXPECT_EQ(Delete4DSpriteDefinition(world_, flip), 0);
  EXPECT_EQ(GetItemListCount(world_, kSprite3DInstance), instances - 1);
}

class CompositeSpriteTest : public Sprite4DTest {
 protected:
  // Three parts over four frames, every transform the identity.
  CompositeSpriteDefinition* Define(const char* tag, void* part1) {
    // Twelve transforms in frame-major order: element f x 3 + p is part p of frame f, with an x
    // position equal to the element's index so reads can tell them apart.
    PartTransform transforms[12] = {};
    for (int i = 0; i < 12; ++i) {
      transforms[i].m[0] = transforms[i].m[4] = transforms[i].m[8] = 1.0f;
      transforms[i].position[0] = float(i);
      transforms[i].inverseSquaredScale = 1.0f;
    }
    auto* parts = testing::EngineArray<CompositePart>(3);
    parts[0].sprite = frame_;
    // part1 fills the middle slot, so tests can put a wrong-kind sprite or nothing there.
    parts[1].sprite = part1;
    parts[2].sprite = other_;
    CompositeSpriteDefinition* definition = DefineCompositeSprite(
        world_, tag, 4, 3, transforms, 0, 100, 0, parts, nullptr, nullptr, 1.0f);
    // A refused definition leaves parts with the caller, so it is freed here; on success the test
    // does not free it.
    if (definition == nullptr) _vxeFree(parts);
    return definition;
  }
};

TEST_F(CompositeSpriteTest, TransformsAreSharedAndIndexedFrameMajor) {
  CompositeSpriteDefinition* body = Define("body", nullptr);
  ASSERT_NE(body, nullptr);
  CompositeSpriteInstance* a = CreateCompositeSprite(world_, body, nullptr);
  CompositeSpriteInstance* b = DuplicateCompositeSprite(world_, a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetCompositeSpritePart(a, 1), &_vxeNullObject);
  EXPECT_EQ(GetCompositeSpritePart(a, 3), &_vxeNullObject);
  // The default, a and b each hold frame_ through part 0.
  EXPECT_EQ(Get3DSpriteRefCount(frame_), 3);

  float scale = 0, heading = 0, pitch = 0, roll = 0, position[3] = {};
  ASSERT_EQ(GetCompositeSpritePartTransform(body, 1, 2, &scale, &heading, &pitch, &roll, position),
            1);
  EXPECT_EQ(position[0], 7.0f);  // part 1 of frame 2 is element 2 x 3 + 1

  const float where[3] = {1, 2, 3};
  // Scale 2, heading 64, pitch 16 and roll 32 are written into element 7.
  ASSERT_EQ(SetCompositeSpritePartTransform(body, 1, 2, 2.0f, 64.0f, 16.0f, 32.0f, where), 1);
  const PartTransform& t = body->transforms[7];
  for (int row = 0; row < 3; ++row) {
    const float* r = &t.m[3 * row];
    // Each matrix row has the squared length scale x scale = 4, and inverseSquaredScale holds 1 /
    // 4.
    EXPECT_NEAR(r[0] * r[0] + r[1] * r[1] + r[2] * r[2], 4.0f, 1e-4) << row;
  }
  EXPECT_EQ(t.inverseSquaredScale, 0.25f);
  ASSERT_EQ(GetCompositeSpritePartTransform(body, 1, 2, &scale, &heading, &pitch, &roll, position),
            1);
  // Reading back recovers the scale to within 1e-4 and the angles to within one unit.
  EXPECT_NEAR(scale, 2.0f, 1e-4);
  EXPECT_NEAR(heading, 64.0f, 1.0f);
  EXPECT_NEAR(pitch, 16.0f, 1.0f);
  EXPECT_NEAR(roll, 32.0f, 1.0f);
  EXPECT_EQ(position[2], 3.0f);
  // Both instances read the one table.
  EXPECT_EQ(a->definition->transforms, b->definition->transforms);

  struct Bad {
    int32_t p, f;
    float scale;
  };
  // Part 3 and frame 4 are one past the ends, -1 is negative, and a scale of 0 is refused.
  for (const Bad bad : {Bad{3, 0, 1.0f}, Bad{0, 4, 1.0f}, Bad{-1, 0, 1.0f}, Bad{0, 0, 0.0f}}) {
    EXPECT_EQ(SetCompositeSpritePartTransform(body, bad.p, bad.f, bad.scale, 0, 0, 0, where),
              kErrGeneral);
  }
  EXPECT_EQ(GetCompositeSpritePartTransform(body, 0, 4, &scale, &heading, &pitch, &roll, position),
            kErrGeneral);
}

TEST_F(CompositeSpriteTest, PartsAreCheckedAndReleased) {
  void* frames[1] = {frame_};
  Sprite4DDefinition* flip =
      Define4DSprite(world_, "flip", 1, 0, 100, 0, frames, nullptr, nullptr, 1.0f);
  // A 4D sprite is no part, so the definition is refused and the references taken on frame_ and
  // other_ are given back.
  EXPECT_EQ(Define("bad", Get4DSpriteDefaultInstance(flip)), nullptr);
  EXPECT_EQ(Get3DSpriteRefCount(frame_), 1);  // only the 4D sprite's
  // No one holds other_: the fixture's instance starts at 0.
  EXPECT_EQ(Get3DSpriteRefCount(other_), 0);

  CompositeSpriteDefinition* body = Define("body", nullptr);
  CompositeSpriteInstance* a = CreateCompositeSprite(world_, body, nullptr);
  EXPECT_EQ(SetCompositeSpritePart(a, 1, Get4DSpriteDefaultInstance(flip)), kErrWrongSpriteType);
  EXPECT_EQ(SetCompositeSpritePart(a, 3, frame_), kErrGeneral);
  ASSERT_EQ(SetCompositeSpritePart(a, 0, nullptr), 0);
  EXPECT_EQ(GetCompositeSpritePart(a, 0), &_vxeNullObject);
  // Held by flip's default and body's default; a's reference was released.
  EXPECT_EQ(Get3DSpriteRefCount(frame_), 2);
  EXPECT_EQ(SetCompositeSpriteCurrentFrame(a, 4), kErrGeneral);
  EXPECT_EQ(SetCompositeSpriteCurrentFrame(a, 3), 0);
  EXPECT_EQ(DeleteCompositeSpriteDefinition(world_, body), kErrDefinitionHasInstances);
  EXPECT_EQ(DeleteCompositeSprite(world_, a), 0);
  // With a gone the definition deletes, releasing its default's reference.
  EXPECT_EQ(DeleteCompositeSpriteDefinition(world_, body), 0);
  EXPECT_EQ(Get3DSpriteRefCount(frame_), 1);
}

}  // namespace
}  // namespace vxe
