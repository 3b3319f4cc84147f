// The public collision functions: volume sweeps, the client's slide along a
// wall, the actor probes, a move toward a point and the obstacle accessors.
#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

constexpr float kNear = 1e-4f;

class EntryPointsTest : public CollisionTest {
 protected:
  void SetUp() override { Use(BuildTwoRoomWorld()); }

  SweepHitList hits_{};
};

TEST_F(EntryPointsTest, SweepVolumeScalesSpheresAndRefusesOtherKinds) {
  SphereVolume* sphere = CreateSphereVolume(0.5f);
  Location from = At(5, 5, 5);
  const Location to = At(-5, 5, 5);
  const float u[3] = {-1, 0, 0};
  // Scale 2: a sphere of radius 1 touches the wall x = 0 after 4.
  ASSERT_EQ(SweepVolume(world_, &from, sphere, 2.0f, &to, u, 10, &hits_, kSweepWithFloors), 1);
  ASSERT_GE(hits_.count, 1);
  EXPECT_NEAR(hits_.hits[0].distance, 4, kNear);
  EXPECT_EQ(from.regionIndex, 0);

  BoundingVolume* box = CreateBoundingVolume(1, 1);
  hits_.count = 7;
  from.regionIndex = 42;
  for (void* volume : {static_cast<void*>(box), static_cast<void*>(&_vxeNullObject),
                       static_cast<void*>(nullptr)}) {
    EXPECT_EQ(SweepVolume(world_, &from, volume, 1.0f, &to, u, 10, &hits_, 1), -1);
    EXPECT_EQ(hits_.count, 7);
    EXPECT_EQ(from.regionIndex, 42);
  }
  EXPECT_EQ(SweepVolumeBetweenLocations(world_, sphere, &from, &from, 1), 1);
  EXPECT_EQ(SweepVolumeBetweenLocations(world_, box, &from, &from, 1), -1);
  _vxeFree(sphere);
  _vxeFree(box);
}

TEST_F(EntryPointsTest, PlayerSlidesAlongTheWallItWalksInto) {
  // The client's motion: sweep, stop 0.15 short of the nearest wall, slide.
  ActorInstance* player = MakeActor(3, 3, 5, 1);
  const float u[3] = {-0.6f, 0.8f, 0};
  const float length = 10;
  Location from = player->location;
  Location to = At(3 + u[0] * length, 3 + u[1] * length, 5);
  ASSERT_EQ(SweepVolume(world_, &from, player->collisionVolume, 1.0f, &to, u, length, &hits_, 1),
            1);
  const SweepHit* wall = nullptr;
  for (int32_t i = 0; i < hits_.count; ++i) {
    const SweepHit& h = hits_.hits[i];
    if (h.source == kHitSourceObstacle && h.contact == kHitTouch && h.crossable == 0 &&
        (!wall || h.distance < wall->distance)) {
      wall = &h;
    }
  }
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->part, &Info(0)->obstacles[testing::kFaceMinX]);
  EXPECT_NEAR(wall->distance, 2 / 0.6f, kNear);

  const float moved = wall->distance - 0.15f;
  Location stopped = At(3 + u[0] * moved, 3 + u[1] * moved, 5);
  float direction[3] = {u[0], u[1], u[2]};
  float remaining = length - moved;
  ASSERT_EQ(GetCollisionResponse(world_, wall, &stopped.x, direction, &remaining), 1);
  EXPECT_NEAR(direction[0], 0, kNear);
  EXPECT_NEAR(direction[1], 1, kNear);
  EXPECT_NEAR(remaining, (length - moved) * 0.8f, kNear);

  // The second sweep runs along the wall and meets the far wall y = 10.
  Location slideTo = At(stopped.x, stopped.y + remaining, 5);
  ASSERT_EQ(SweepVolume(world_, &stopped, player->collisionVolume, 1.0f, &slideTo, direction,
                        remaining, &hits_, 1),
            1);
  const SweepHit* next = nullptr;
  for (int32_t i = 0; i < hits_.count; ++i) {
    if (hits_.hits[i].crossable == 0 && hits_.hits[i].contact == kHitTouch) next = &hits_.hits[i];
  }
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->part, &Info(0)->obstacles[testing::kFaceMaxY]);
  EXPECT_NEAR(next->distance, 9 - stopped.y, kNear);
}

TEST_F(EntryPointsTest, NearestActorToAPlane) {
  ActorInstance* self = MakeActor(5, 8, 5, 1);
  ActorInstance* gap5 = MakeActor(8, 5, 5, 1);
  ActorInstance* gap3 = MakeActor(6, 5, 5, 1);
  const Plane plane{kPlane, 1, 0, 0, -2};  // x = 2, actors in front
  for (bool reversed : {false, true}) {
    Dynamic(0)->actorCount = 0;
    PutActor(0, self);
    PutActor(0, reversed ? gap3 : gap5);
    PutActor(0, reversed ? gap5 : gap3);
    float distance = -10;
    EXPECT_EQ(FindNearestActorToPlane(world_, &plane, &distance, self), gap3);
    EXPECT_FLOAT_EQ(distance, -3);
  }
  // A sphere that reaches the plane stores 0.
  ActorInstance* crossing = MakeActor(2.5f, 5, 5, 1);
  PutActor(0, crossing);
  float distance = -10;
  EXPECT_EQ(FindNearestActorToPlane(world_, &plane, &distance, self), crossing);
  EXPECT_EQ(distance, 0.0f);

  // Behind a plane x = 9: the nearest gap, here a sphere that touches it.
  const Plane behind{kPlane, 1, 0, 0, -9};
  distance = 100;
  EXPECT_EQ(FindNearestActorToPlane(world_, &behind, &distance, self), gap5);
  EXPECT_EQ(distance, 0.0f);
  // Nobody beats a limit already at 0; the distance is left alone.
  distance = 0;
  EXPECT_EQ(FindNearestActorToPlane(world_, &behind, &distance, crossing), nullptr);
  // Outside every region there are no actors to look at.
  self->location.regionIndex = -1;
  EXPECT_EQ(FindNearestActorToPlane(world_, &behind, &distance, self), nullptr);
}

TEST_F(EntryPointsTest, PickActorAlongRayStopsAtWalls) {
  ActorInstance* viewer = MakeActor(2, 5, 5, 1);
  ActorInstance* other = MakeActor(9, 5, 5, 1);
  PutActor(0, viewer);
  PutActor(0, other);
  const float noOffset[3] = {0, 0, 0};
  float distance = -1;
  // Ray sphere 1 + actor sphere 1 touch after 7 - 2 = 5.
  EXPECT_EQ(PickActorAlongRay(world_, viewer, noOffset, 1, 8, &distance), other);
  EXPECT_NEAR(distance, 5, kNear);
  // Too short a ray.
  distance = -1;
  EXPECT_EQ(PickActorAlongRay(world_, viewer, noOffset, 1, 4, &distance), nullptr);
  EXPECT_EQ(distance, -1.0f);

  // A wall touched at exactly the actor's distance loses to the actor...
  Obstacle* wall = AddObstacle(0, kObstaclePlane, NewPlane(-1, 0, 0, 8));
  EXPECT_EQ(PickActorAlongRay(world_, viewer, noOffset, 1, 8, &distance), other);
  // ... and one in front of it hides it.
  *static_cast<Plane*>(wall->geometry) = Plane{kPlane, -1, 0, 0, 5};
  distance = -1;
  EXPECT_EQ(PickActorAlongRay(world_, viewer, noOffset, 1, 8, &distance), nullptr);
  EXPECT_EQ(distance, -1.0f);
}

TEST_F(EntryPointsTest, PickActorAlongRayFromAnOffsetAndHeading) {
  ActorInstance* viewer = MakeActor(5, 2, 5, 1);
  ActorInstance* above = MakeActor(5, 8, 6, 1);
  PutActor(0, viewer);
  PutActor(0, above);
  viewer->location.heading = 128;  // a quarter turn: looking along +y
  for (float& a : viewer->orientedAngles) a = 1e30f;
  const float offset[3] = {0, 0, 1};  // one unit up in the actor's frame
  float distance = 0;
  EXPECT_EQ(PickActorAlongRay(world_, viewer, offset, 0.5f, 10, &distance), above);
  EXPECT_NEAR(distance, 6 - 1.5f, 1e-3f);
  EXPECT_EQ(viewer->orientedAngles[0], 128.0f);
  EXPECT_EQ(viewer->lastPaintedSprite, -1);
}

TEST_F(EntryPointsTest, SweepActorTowardWritesTheMove) {
  ActorInstance* actor = MakeActor(5, 5, 5, 1);
  float direction[3];
  float length = 0;
  const float target[3] = {5, 5, -5};
  ASSERT_EQ(_vxeSweepActorToward(world_, actor, target, direction, &length, &hits_, 1), 1);
  EXPECT_NEAR(direction[2], -1, kNear);
  EXPECT_NEAR(length, 10, 1e-3f);
  ASSERT_GE(hits_.count, 1);  // the floor
  EXPECT_NEAR(hits_.hits[0].distance, 4, 1e-3f);
  EXPECT_EQ(actor->location.regionIndex, 0);

  // No distance: the resting sphere's overlap, at distance 0.
  actor->location.z = 0.5f;
  const float here[3] = {5, 5, 0.5f};
  ASSERT_EQ(_vxeSweepActorToward(world_, actor, here, direction, &length, &hits_, 1), 1);
  EXPECT_EQ(length, 0.0f);
  ASSERT_EQ(hits_.count, 1);
  EXPECT_EQ(hits_.hits[0].distance, 0.0f);

  // The sprite-volume marker needs a current sprite with a volume.
  void* sphere = actor->collisionVolume;
  actor->collisionVolume = &_vxeOwnVolumeMarker;
  EXPECT_EQ(_vxeSweepActorToward(world_, actor, target, direction, &length, &hits_, 1), -1);
  actor->collisionVolume = sphere;
}

TEST_F(EntryPointsTest, ObstacleAccessors) {
  Obstacle* portal = &Info(0)->obstacles[testing::kFaceMaxX];
  Obstacle* floor = &Info(0)->obstacles[testing::kFaceFloor];
  EXPECT_EQ(GetObstacleType(portal), kObstaclePlane);
  EXPECT_EQ(GetObstacleGeometry(portal), portal->geometry);
  EXPECT_EQ(GetObstacleNextRegion(world_, portal), R(1));
  EXPECT_EQ(GetObstacleFlag(portal), 0);
  EXPECT_EQ(GetObstacleFlag(floor), 1);
  portal->nextRegion = 9;
  EXPECT_EQ(GetObstacleNextRegion(world_, portal), nullptr);
  portal->nextRegion = -3;
  EXPECT_EQ(GetObstacleNextRegion(world_, portal), nullptr);

  // The user value is owned by the obstacle and freed with the region.
  void* first = _vxeMalloc(8);
  void* second = _vxeMalloc(8);
  EXPECT_EQ(GetObstacleUserValue(floor), nullptr);
  EXPECT_EQ(SetObstacleUserValue(floor, first), 0);
  EXPECT_EQ(SetObstacleUserValue(floor, first), 0);
  EXPECT_EQ(SetObstacleUserValue(floor, second), 0);
  EXPECT_EQ(GetObstacleUserValue(floor), second);
}

}  // namespace
}  // namespace vxe::testing
