// Sweeps and resting tests against the volumes of the sprites actors show
// (a cube mesh carrying a polyhedron or a sphere, the Dags of a hierarchical
// sprite), and the slide responses of their hits.
#include <gtest/gtest.h>

#include "engine/collision/actor_passes.h"
#include "engine/collision/collision_query.h"
#include "engine/collision/sweep_tests.h"
#include "tests/collision/actor_volume_fixture.h"

namespace vxe::testing {
namespace {

class SpriteVolumeTest : public ActorVolumeTest {
 protected:
  void SetUp() override {
    TestWorldBuilder builder;
    builder.AddRoom({0, 0, 0}, {20, 20, 10});
    Use(builder.Build());
  }
};

TEST_F(SpriteVolumeTest, SphereStopsAtTheFacesOfTheCubeTheActorShows) {
  // The actor's own volume is the marker: only its sprite's cube is met.
  Sprite3DInstance* sprite = CubeSprite(1.0f, CubeVolume(1.0f));
  ActorInstance* actor = Actor(sprite, nullptr, 10, 10, 5);
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(Sweep({4, 10, 5}, {1, 0, 0}, 10, 0.5f), 1);
  std::vector<const SweepHit*> on = HitsOn(hits_, actor);
  ASSERT_EQ(on.size(), 1u);
  const SweepHit& hit = *on[0];
  EXPECT_EQ(hit.source, kHitSourceActor);
  EXPECT_EQ(hit.part, sprite);
  EXPECT_EQ(hit.elementKind, kObstacleEdgePolygon);
  // The face at x = 9, met by the sphere's surface with its centre at 8.5.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  const auto* face = static_cast<const EdgePolygon*>(hit.element);
  EXPECT_FLOAT_EQ(face->normal.x, -1.0f);

  // Head on the move stops (what is left of the direction is rounding);
  // sideways it slides along the face.
  const float stopped[3] = {8.5f, 10, 5};
  struct Case {
    float direction[3];
    float length;
    float slide[3];
    float remaining;
  } cases[] = {{{1, 0, 0}, 5, {0, 0, 0}, 0}, {{0.6f, 0.8f, 0}, 10, {0, 1, 0}, 8}};
  for (const Case& c : cases) {
    float direction[3] = {c.direction[0], c.direction[1], c.direction[2]};
    float length = c.length;
    ASSERT_EQ(GetCollisionResponse(world_, &hit, stopped, direction, &length), 1);
    EXPECT_NEAR(length, c.remaining, 1e-4f);
    if (c.remaining == 0) continue;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(direction[k], c.slide[k], 1e-4f);
  }
}

TEST_F(SpriteVolumeTest, SpriteVolumeStandsAtTheSpriteCentreScaledByTheActor) {
  // A sphere of radius 1 at the sprite's centre offset (0, 0, 1); the actor
  // of size 2 doubles both.
  const float offset[3] = {0, 0, 1};
  Sprite3DInstance* sprite = CubeSprite(0.5f, CreateSphereVolume(1.0f), nullptr, nullptr, offset);
  ActorInstance* actor = Actor(sprite, nullptr, 10, 10, 3, 2.0f);
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(Sweep({2, 10, 5}, {1, 0, 0}, 16, 1.0f), 1);
  std::vector<const SweepHit*> on = HitsOn(hits_, actor);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0]->part, sprite);
  EXPECT_EQ(on[0]->elementKind, kObstacle3DVertex);
  EXPECT_NEAR(on[0]->point.x, 10.0f, 1e-5f);
  EXPECT_NEAR(on[0]->point.z, 5.0f, 1e-5f);
  // Radii 1 + 2 touch with the centre at x = 7.
  EXPECT_NEAR(on[0]->distance, 5.0f, 1e-3f);

  // At rest the same volume is overlapped from 2.5 units away.
  from_ = At(7.5f, 10, 5);
  Location to = from_;
  const float u[3] = {1, 0, 0};
  SphereVolume probe{kSphereVolume, nullptr, 1.0f};
  ASSERT_EQ(SweepVolume(world_, &from_, &probe, 1.0f, &to, u, 0.0f, &hits_, 1), 1);
  on = HitsOn(hits_, actor);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0]->part, sprite);
  EXPECT_EQ(on[0]->distance, 0.0f);
}

TEST_F(SpriteVolumeTest, OwnVolumeOutOfReachHidesTheSprite) {
  // The actor's own sphere (radius 1) is not reached, so its sprite's far
  // larger cube is not tested either.
  Sprite3DInstance* sprite = CubeSprite(1.0f, CubeVolume(4.0f));
  ActorInstance* actor = Actor(sprite, CreateSphereVolume(1.0f), 10, 10, 5);
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(Sweep({4, 13, 5}, {1, 0, 0}, 10, 0.5f), 1);
  EXPECT_TRUE(HitsOn(hits_, actor).empty());
  // Reaching the sphere brings in both.
  ASSERT_EQ(Sweep({4, 10, 5}, {1, 0, 0}, 10, 0.5f), 1);
  std::vector<const SweepHit*> on = HitsOn(hits_, actor);
  ASSERT_EQ(on.size(), 2u);
  EXPECT_EQ(on[0]->part, nullptr);
  EXPECT_EQ(on[1]->part, sprite);
  EXPECT_NEAR(on[1]->distance, 10 - 4 - 0.5f - 4, 1e-4f);
}

TEST_F(SpriteVolumeTest, DagVolumeIsHitInWorldUnitsWithTheDagAsPart) {
  // The child node stands 2 above the actor, scaled by 2: its unit cube
  // spans x 8 to 12 around (10, 10, 5).
  Sprite3DInstance* cube = CubeSprite(1.0f, CubeVolume(1.0f));
  HierarchicalSpriteInstance* figure = TwoNodeSprite(cube, {0, 0, 2}, 2.0f);
  ASSERT_NE(figure, nullptr);
  ActorInstance* actor = Actor(figure, nullptr, 10, 10, 3);
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(Sweep({1, 10, 5}, {1, 0, 0}, 15, 0.5f), 1);
  std::vector<const SweepHit*> on = HitsOn(hits_, actor);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0]->part, &figure->dags[1]);
  EXPECT_EQ(on[0]->elementKind, kObstacleEdgePolygon);
  EXPECT_NEAR(on[0]->distance, 8 - 0.5f - 1, 1e-3f);

  float direction[3] = {1, 0, 0};
  float length = 3;
  const float stopped[3] = {7.5f, 10, 5};
  ASSERT_EQ(GetCollisionResponse(world_, on[0], stopped, direction, &length), 1);
  EXPECT_NEAR(length, 0.0f, 1e-6f);

  // Resting against the node's cube.
  from_ = At(7.8f, 10, 5);
  Location to = from_;
  SphereVolume probe{kSphereVolume, nullptr, 0.5f};
  ASSERT_EQ(SweepVolume(world_, &from_, &probe, 1.0f, &to, direction, 0.0f, &hits_, 1), 1);
  on = HitsOn(hits_, actor);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0]->part, &figure->dags[1]);
}

TEST_F(SpriteVolumeTest, MarkerActorSweptTowardAPointUsesItsSpriteVolume) {
  const float offset[3] = {0, 0, 1};
  Sprite3DInstance* sprite = CubeSprite(0.5f, CreateSphereVolume(0.5f), nullptr, nullptr, offset);
  ActorInstance* mover = Actor(sprite, nullptr, 4, 10, 4);
  ASSERT_NE(mover, nullptr);
  float direction[3], length;
  ASSERT_EQ(SweepActor(mover, {4, 10, -2}, direction, &length), 1);
  // The move of 6 starts from the sprite's centre (z = 5): the floor is met
  // by a sphere of radius 0.5 at z = 0.5.
  const SweepHit* floor = nullptr;
  for (int32_t i = 0; i < hits_.count; ++i) {
    if (hits_.hits[i].source == kHitSourceObstacle && hits_.hits[i].contact == kHitTouch)
      floor = &hits_.hits[i];
  }
  ASSERT_NE(floor, nullptr);
  EXPECT_NEAR(floor->distance, 4.5f, 1e-4f);
  // Without any sprite the marker gives nothing to sweep.
  ActorInstance* bare = Actor(nullptr, nullptr, 4, 4, 4);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(SweepActor(bare, {4, 4, 0}, direction, &length), -1);
}

}  // namespace
}  // namespace vxe::testing
