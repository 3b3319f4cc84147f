// The resting sphere (a sweep of length 0): what it overlaps in the regions
// it reaches.
#include "engine/collision/collision_query.h"
#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

class RestingSphereTest : public CollisionTest {
 protected:
  // Start and end are the same location and the length is 0. The unit x direction is passed only
  // as the direction argument.
  int32_t Rest(Vector3 at, float radius, int32_t flags = kSweepWithFloors) {
    from_ = At(at.x, at.y, at.z);
    const float u[3] = {1, 0, 0};
    return _vxeSweepSphere(world_, &from_, radius, &from_, u, 0.0f, &hits_, flags);
  }

  Location from_{};
  SweepHitList hits_{};
};

// A sphere of radius 1 at x 9.5 reaches the wall at x 10. The wall is reported as crossable at
// distance 0, but room 1 contributes hits only after that face is made cutting.
TEST_F(RestingSphereTest, OnlyCuttingPortalsOpenTheNextRoom) {
  Use(BuildTwoRoomWorld());
  ASSERT_EQ(Rest({9.5f, 5, 2}, 1), 1);
  const std::vector<const SweepHit*> room0 = HitsOn(hits_, R(0));
  ASSERT_EQ(room0.size(), 1u);
  EXPECT_EQ(room0[0]->crossable, 1);
  EXPECT_EQ(room0[0]->distance, 0.0f);
  EXPECT_TRUE(HitsOn(hits_, R(1)).empty());

  MakeCutting(0, {testing::kFaceMaxX});
  ASSERT_EQ(Rest({9.5f, 5, 2}, 1), 1);
  const std::vector<const SweepHit*> room1 = HitsOn(hits_, R(1));
  ASSERT_EQ(room1.size(), 1u);  // its side of the portal
  EXPECT_EQ(room1[0]->part, &Info(1)->obstacles[testing::kFaceMinX]);
}

// A centre at height 0.5 with radius 1 overlaps the floor, and that hit is reported only with
// kSweepWithFloors.
TEST_F(RestingSphereTest, FloorsOnlyWithFlags) {
  Use(BuildTwoRoomWorld());
  ASSERT_EQ(Rest({5, 5, 0.5f}, 1, kSweepSkipFloors), 1);
  EXPECT_EQ(hits_.count, 0);
  ASSERT_EQ(Rest({5, 5, 0.5f}, 1, kSweepWithFloors), 1);
  ASSERT_EQ(hits_.count, 1);
  EXPECT_EQ(hits_.hits[0].part, &Info(0)->obstacles[testing::kFaceFloor]);
}

TEST_F(RestingSphereTest, ActorsByVolumeKind) {
  Use(BuildTwoRoomWorld());
  // The first actor's centre is 1.5 away, less than the summed radii of 2.5. The second's is 3.5
  // away, more than 2.5.
  ActorInstance* near = MakeActor(6.5f, 5, 5, 1);  // spheres overlap (2 < 1.5 + 1)
  ActorInstance* far = MakeActor(8.5f, 5, 5, 1);   // they do not
  ActorInstance* marker = MakeActor(5, 5, 5, 0);
  // The marker actor's volume slot holds the own-volume marker and yields no hit.
  marker->collisionVolume = &_vxeOwnVolumeMarker;
  for (const ActorInstance* a : {near, far, marker}) PutActor(0, a);
  ASSERT_EQ(Rest({5, 5, 5}, 1.5f), 1);
  ASSERT_EQ(hits_.count, 1);
  const SweepHit& hit = hits_.hits[0];
  EXPECT_EQ(hit.object, near);
  EXPECT_EQ(hit.source, kHitSourceActor);
  EXPECT_EQ(hit.elementKind, kObstacle3DVertex);
  EXPECT_EQ(hit.point.x, 6.5f);
  EXPECT_EQ(hit.distance, 0.0f);

  // A bounding volume is not a collision volume; an empty slot fails too.
  BoundingVolume* box = CreateBoundingVolume(1, 1);
  void* saved = far->collisionVolume;
  far->collisionVolume = box;
  EXPECT_EQ(Rest({5, 5, 5}, 1.5f), -1);
  far->collisionVolume = saved;
  _vxeFree(box);
  Dynamic(0)->actors[1].actorIndex = 99;
  EXPECT_EQ(Rest({5, 5, 5}, 1.5f), -1);
}

}  // namespace
}  // namespace vxe::testing
