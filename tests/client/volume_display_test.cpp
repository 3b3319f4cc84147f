// The collision volume display: display actors of "COLLDISP_ACTORDEF" for
// the volumes of a small world's actors, their radii, pens and placements,
// following their owners, and the failures.
#include "client/volume_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/render_info.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/volume.h"
#include "platform/diagnostics.h"
#include "tests/support/test_world.h"

namespace client {
namespace {

using vxe::ActorInstance;

class VolumeDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from the same switches: a rebuild pending, the display on, actor spheres,
    // polyhedra and sphere-list spheres shown, and sprite volumes and sphere-list bounds hidden;
    // tests change them before calling ShowCollisionVolumes.
    CollisionDisplayRebuild = 1;
    CollisionDisplayOn = 1;
    ShowActorVolumes = 1;
    ShowSpriteVolumes = 0;
    ShowSphereVolumes = 1;
    ShowPolyhedronVolumes = 1;
    ShowSphereListBounds = 0;
    ShowSphereListSpheres = 1;
    // The display kind is cleared so each test decides whether "COLLDISP_ACTORDEF" exists; the
    // failure test relies on it being absent.
    CollisionDisplayActorDef = nullptr;
    vxe::testing::TestWorldBuilder builder;
    builder.AddRoom({0, 0, 0}, {40, 40, 20});
    world = builder.Build();
    ASSERT_NE(world, nullptr);
  }
  void TearDown() override {
    // The displays' user data goes with them.
    if (CollisionDisplayActorDef != nullptr) {
      // ResetCollisionDisplay switches the display off, and the next ShowCollisionVolumes call
      // then removes the display actors (the first test checks this) while the world still exists.
      ResetCollisionDisplay();
      ShowCollisionVolumes(world);
    }
    vxe::DestroyWorld(world);
    // Cleared after DestroyWorld so the global never points into a destroyed world when the next
    // test starts.
    CollisionDisplayActorDef = nullptr;
  }

  // A particle sprite of three dots that takes over the given volume.
  vxe::ParticleSpriteInstance* Dots(const char* tag, void* volume = nullptr,
                                    const float* offset = nullptr) {
    // Three particles, so Pen reads exactly three pens and can tell whether a display coloured
    // them all alike.
    const vxe::Vector3 positions[3] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}};
    vxe::RenderInfo info{};
    info.type = vxe::kRenderInfo;
    vxe::ParticleSpriteDefinition* definition =
        vxe::DefineParticleSprite(world, tag, 3, positions, &info, nullptr, offset, 0,
                                  volume != nullptr ? volume : &vxe::_vxeNullObject, 1.0f);
    // A failed definition yields nullptr, which Define then passes on as the actor's sprite.
    return definition != nullptr ? vxe::CreateParticleSprite(world, definition, nullptr) : nullptr;
  }

  vxe::ActorDefinition* Define(const char* tag, void* sprite) {
    // One action with one LOD entry spanning distance 0 to 1e30 on sprite 0, so the single sprite
    // is chosen at every viewing distance.
    auto* actions = static_cast<vxe::ActorAction*>(vxe::_vxeMalloc(sizeof(vxe::ActorAction)));
    actions->lodEntryCount = 1;
    actions->lodEntries =
        static_cast<vxe::ActorLODEntry*>(vxe::_vxeMalloc(sizeof(vxe::ActorLODEntry)));
    actions->lodEntries[0] = vxe::ActorLODEntry{0.0f, 1e30f, 0};
    void* sprites[1] = {sprite};
    return vxe::DefineActor(world, tag, 1, actions, nullptr, 0, nullptr, &vxe::_vxeNullObject,
                            nullptr, 1.0f, 1.0f, 0, sprites, 0);
  }
  void DefineDisplayKind() {
    ASSERT_NE(Define("COLLDISP_ACTORDEF", Dots("DISPLAY_DOTS")), nullptr);
  }

  ActorInstance* Actor(vxe::ActorDefinition* definition, float x, float y, float z, void* volume,
                       float size = 1.0f) {
    const vxe::Location at{x, y, z, 0, 0, 0, 0};
    ActorInstance* actor =
        vxe::CreateActor(world, definition, nullptr, &at, volume, nullptr, size, 1.0f, 0);
    // Each volume handed in is deleted here once CreateActor has run, so every call gets a freshly
    // created volume and none is reused.
    if (volume != nullptr) vxe::DeleteVolume(world, volume);
    return actor;
  }

  // The display actors, with their info.
  std::vector<ActorInstance*> Displays() {
    std::vector<ActorInstance*> out;
    void** list = nullptr;
    // Walks every actor instance in the world and keeps those built from the display kind; the
    // engine-allocated list is released with the engine's free.
    const int32_t n = vxe::GetObjectList(world, vxe::kActorInstance, &list);
    for (int32_t i = 0; i < n; ++i) {
      auto* actor = static_cast<ActorInstance*>(list[i]);
      if (actor->definition == CollisionDisplayActorDef) out.push_back(actor);
    }
    vxe::_vxeFree(list);
    return out;
  }
  static const CollisionDisplayInfo* Info(const ActorInstance* display) {
    // A display's user data is its CollisionDisplayInfo: the owning actor, the sphere index (-1
    // for a single sphere) and the sprite node for sprite volumes.
    return reinterpret_cast<const CollisionDisplayInfo*>(vxe::GetActorUserData(display));
  }
  static int32_t Pen(ActorInstance* display) {
    auto* sprite = static_cast<vxe::ParticleSpriteInstance*>(vxe::GetActorSprite(display, 0, 0));
    uint8_t pens[3] = {};
    // Returns -1 when the pens cannot be read, -2 when the three particles differ, and otherwise
    // their shared pen.
    if (vxe::GetParticleSpritePens(sprite, pens) != 0) return -1;
    return pens[0] == pens[1] && pens[1] == pens[2] ? pens[0] : -2;
  }

  vxe::World* world = nullptr;
};

TEST_F(VolumeDisplayTest, ActorVolumesGetSizedAndColouredDisplays) {
  DefineDisplayKind();
  vxe::ActorDefinition* kind = Define("THING", nullptr);
  vxe::ActorDefinition* player = Define("PLAYER_1", nullptr);
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(player, nullptr);
  // Sphere of radius 2 on an actor of size 1.5, so its display is expected with radius 2 × 1.5 = 3
  // at x 5.
  ActorInstance* ball = Actor(kind, 5, 5, 5, vxe::CreateSphereVolume(2.0f), 1.5f);
  const vxe::Vector3 centres[2] = {{1, 0, 0}, {-1, 0, 0}};
  const float radii[2] = {0.5f, 0.25f};
  // Two spheres centred at x +1 and −1; on the pair at x 20 with size 1 they give displays at x 21
  // (radius 0.5) and x 19 (radius 0.25).
  vxe::SphereListDefinition* listKind =
      vxe::DefineSphereList(world, "PAIR", 2.0f, 2, centres, radii, 1.0f);
  ASSERT_NE(listKind, nullptr);
  ActorInstance* pair = Actor(kind, 20, 10, 5, vxe::CreateSphereList(world, listKind));
  // These two actors and the PLAYER_1 actor below add no displays: only the ball and the pair's
  // two spheres are counted.
  ASSERT_NE(Actor(kind, 30, 30, 5, vxe::CreateSphereVolume(0.0f)), nullptr);  // radius 0
  ASSERT_NE(Actor(kind, 30, 10, 5, nullptr), nullptr);                        // no volume
  ASSERT_NE(Actor(player, 10, 30, 5, vxe::CreateSphereVolume(1.0f)), nullptr);
  ASSERT_NE(ball, nullptr);
  ASSERT_NE(pair, nullptr);

  ASSERT_EQ(ShowCollisionVolumes(world), 1);
  // A successful pass clears the pending rebuild.
  EXPECT_EQ(CollisionDisplayRebuild, 0);
  std::vector<ActorInstance*> displays = Displays();
  ASSERT_EQ(displays.size(), 3u);  // the ball, and one per sphere of the pair
  struct Expect {
    ActorInstance* owner;
    int32_t index;
    float radius, x;
    int32_t pen;
  } expected[] = {{ball, -1, 3.0f, 5, kPenActorSphere},
                  {pair, 0, 0.5f, 21, kPenActorListSphere},
                  {pair, 1, 0.25f, 19, kPenActorListSphere}};
  for (const Expect& e : expected) {
    ActorInstance* found = nullptr;
    for (ActorInstance* d : displays) {
      // Displays are matched by owner and sphere index; each pair occurs once, so at most one
      // display matches.
      if (Info(d)->owner == e.owner && Info(d)->sphere_index == e.index) found = d;
    }
    ASSERT_NE(found, nullptr) << e.index;
    EXPECT_FLOAT_EQ(vxe::GetActorSize(found), e.radius);
    EXPECT_NEAR(vxe::GetActorX(found), e.x, 1e-5f);
    EXPECT_EQ(Pen(found), e.pen);
    // Actor volumes carry no sprite node; only the sprite-volume test expects one.
    EXPECT_EQ(Info(found)->node, nullptr);
  }

  // The displays follow their owners.
  const vxe::Location moved{8, 6, 4, 0, 0, 0, 0};
  ASSERT_EQ(vxe::MoveActor(world, ball, &moved), 0);
  // Without a rebuild, a second pass moves the existing display to the owner's new place, x 8 and
  // z 4.
  ASSERT_EQ(ShowCollisionVolumes(world), 1);
  for (ActorInstance* d : Displays()) {
    if (Info(d)->owner != ball) continue;
    EXPECT_FLOAT_EQ(vxe::GetActorX(d), 8);
    EXPECT_FLOAT_EQ(vxe::GetActorZ(d), 4);
  }
  // A deleted owner takes its display with it; a rebuild makes them anew.
  ASSERT_EQ(vxe::DeleteActor(world, ball), 0);
  ASSERT_EQ(ShowCollisionVolumes(world), 1);
  EXPECT_EQ(Displays().size(), 2u);
  ResetCollisionDisplay();
  EXPECT_EQ(ShowCollisionVolumes(world), 0);  // display switched off
  EXPECT_TRUE(Displays().empty());
}

// Only sprite volumes are switched on here, so the actor's own volume is not drawn.
TEST_F(VolumeDisplayTest, SpriteVolumesAreShownAtTheSpriteCentre) {
  DefineDisplayKind();
  ShowActorVolumes = 0;
  ShowSpriteVolumes = 1;
  const float offset[3] = {0, 0, 2};
  // The sprite takes the sphere over.
  vxe::ActorDefinition* kind =
      Define("LOOK", Dots("LOOK_DOTS", vxe::CreateSphereVolume(1.0f), offset));
  ASSERT_NE(kind, nullptr);
  ActorInstance* actor = Actor(kind, 10, 10, 5, nullptr, 2.0f);
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(ShowCollisionVolumes(world), 1);
  std::vector<ActorInstance*> displays = Displays();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(Pen(displays[0]), kPenSpriteSphere);
  EXPECT_FLOAT_EQ(vxe::GetActorSize(displays[0]), 2.0f);
  // The sprite's offset of 2 along z is scaled by the actor size 2, so the display sits at z 5 + 2
  // × 2 = 9; its radius is the sphere's 1 × 2 = 2.
  EXPECT_NEAR(vxe::GetActorZ(displays[0]), 5 + 2 * 2, 1e-5f);
  // For a sprite volume the info's node is the owning actor's sprite.
  EXPECT_EQ(Info(displays[0])->node, vxe::GetActorSprite(actor, 0, 0));
}

TEST_F(VolumeDisplayTest, FailuresAreWrittenAndTheRebuildStaysPending) {
  platform::DiagnosticsCapture capture;
  // No display kind in the world.
  EXPECT_EQ(ShowCollisionVolumes(world), -1);
  EXPECT_EQ(ShowCollisionVolumes(world), -1);
  EXPECT_EQ(capture.Text(), std::string("The display collision actordef does not exist\n") +
                                "The display collision actordef does not exist\n");
  // A display kind whose sprite is no particle sprite.
  capture.Clear();
  // A display kind with no sprite at all, so its sprite is not a particle sprite.
  ASSERT_NE(Define("COLLDISP_ACTORDEF", nullptr), nullptr);
  ASSERT_NE(Actor(Define("THING", nullptr), 5, 5, 5, vxe::CreateSphereVolume(1.0f)), nullptr);
  EXPECT_EQ(ShowCollisionVolumes(world), -1);
  // The rebuild stays pending after the failure, so the next pass tries again.
  EXPECT_EQ(CollisionDisplayRebuild, 1);
  EXPECT_EQ(capture.Text(), "The display collision volume not a particle sprite.\n");
  EXPECT_TRUE(Displays().empty());  // the unfinished display is not kept
}

TEST(LocationRotationTest, RowsOfHeadingPitchAndRoll) {
  float m[9];
  const vxe::Location quarter{0, 0, 0, 128, 0, 0, 0};
  // Heading 128, named a quarter turn here, gives rows (0,1,0), (−1,0,0), (0,0,1): x and y swap
  // with one sign flipped, and z is unchanged.
  LocationRotation(&quarter, m);
  const float expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], expected[k], 1e-5f) << k;
}

}  // namespace
}  // namespace client
