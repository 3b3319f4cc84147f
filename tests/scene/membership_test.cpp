// Actor region membership: an actor is listed in every region its bounding
// sphere reaches through cutting obstacles, with the obstacles near it.
#include "engine/scene/membership.h"

#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

class MembershipTest : public CollisionTest {
 protected:
  void SetUp() override {
    Use(BuildTwoRoomWorld());
    MakeCutting(0, {testing::kFaceMaxX});
    MakeCutting(1, {testing::kFaceMinX});
  }

  RegionActorEntry* EntryIn(int32_t region, const ActorInstance* actor) {
    RegionDynamicInfo* d = Dynamic(region);
    for (int32_t i = 0; i < d->actorCount; ++i) {
      if (d->actors[i].actorIndex == actor->header.listIndex) return &d->actors[i];
    }
    return nullptr;
  }

  // Places the actor and refreshes its membership as the actor functions do.
  int32_t Place(ActorInstance* actor, float x, float y, float z) {
    const int32_t previous = actor->location.regionIndex;
    actor->location.x = x;
    actor->location.y = y;
    actor->location.z = z;
    actor->location.regionIndex = FindRegionIndex(world_, &actor->location.x);
    return _vxeRefreshActorRegions(world_, actor, previous);
  }

  Obstacle* Portal0() { return &Info(0)->obstacles[0]; }
};

TEST_F(MembershipTest, BoundingSphereReachesAcrossAPortal) {
  ActorInstance* actor = MakeActor(9, 5, 2.5f, 2);  // membership radius 2, 1 from the portal
  ASSERT_EQ(Place(actor, 9, 5, 2.5f), 1);
  RegionActorEntry* own = EntryIn(0, actor);
  RegionActorEntry* beyond = EntryIn(1, actor);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(beyond, nullptr);
  ASSERT_EQ(own->nearObstacleCount, 1);
  EXPECT_EQ(own->nearObstacles[0], Portal0());
  ASSERT_EQ(beyond->nearObstacleCount, 1);
  EXPECT_EQ(beyond->nearObstacles[0], &Info(1)->obstacles[0]);
  ASSERT_EQ(actor->regionCount, 1u);
  EXPECT_EQ(actor->regionList[0], 1);

  // Five units away from the portal it leaves room 1.
  ASSERT_EQ(Place(actor, 4, 5, 2.5f), 1);
  EXPECT_EQ(EntryIn(1, actor), nullptr);
  EXPECT_EQ(actor->regionCount, 0u);
  ASSERT_NE(EntryIn(0, actor), nullptr);
  EXPECT_EQ(EntryIn(0, actor)->nearObstacleCount, 0);
  EXPECT_EQ(Dynamic(0)->actorCount, 1);

  // Walking into room 1 moves its entry there, and back across the portal.
  ASSERT_EQ(Place(actor, 15, 5, 2.5f), 1);
  EXPECT_EQ(EntryIn(0, actor), nullptr);
  EXPECT_NE(EntryIn(1, actor), nullptr);
  ASSERT_EQ(Place(actor, 10.5f, 5, 2.5f), 1);
  EXPECT_NE(EntryIn(0, actor), nullptr);
  EXPECT_NE(EntryIn(1, actor), nullptr);
  EXPECT_EQ(Dynamic(0)->actorCount, 1);
  EXPECT_EQ(Dynamic(1)->actorCount, 1);

  // Deleting takes it out of every region.
  EXPECT_EQ(_vxeRemoveActorFromAllRegions(world_, actor), 1);
  EXPECT_EQ(Dynamic(0)->actorCount, 0);
  EXPECT_EQ(Dynamic(1)->actorCount, 0);
  EXPECT_EQ(actor->regionCount, 0u);
}

TEST_F(MembershipTest, RadiusZeroAndSingleRegionActors) {
  ActorInstance* point = MakeActor(9.5f, 5, 2.5f, 0);
  ASSERT_EQ(Place(point, 9.5f, 5, 2.5f), 1);
  ASSERT_NE(EntryIn(0, point), nullptr);
  EXPECT_EQ(EntryIn(0, point)->nearObstacles, nullptr);
  EXPECT_EQ(EntryIn(1, point), nullptr);

  // A single-region actor lists every cutting obstacle of its region,
  // wherever it stands, and spreads nowhere.
  ActorInstance* single = MakeActor(2, 5, 5, 3);
  single->header.flags |= kActorSingleRegion;
  ASSERT_EQ(Place(single, 2, 5, 5), 1);
  ASSERT_NE(EntryIn(0, single), nullptr);
  ASSERT_EQ(EntryIn(0, single)->nearObstacleCount, 1);
  EXPECT_EQ(EntryIn(0, single)->nearObstacles[0], Portal0());
  ASSERT_EQ(Place(single, 9.5f, 5, 2.5f), 1);
  EXPECT_EQ(EntryIn(1, single), nullptr);
  EXPECT_EQ(EntryIn(0, single)->nearObstacleCount, 1);
}

TEST_F(MembershipTest, RemovalResults) {
  ActorInstance* actor = MakeActor(5, 5, 5, 1);
  ActorInstance* other = MakeActor(6, 5, 5, 1);
  // No actors in the region.
  EXPECT_EQ(_vxeRemoveActorFromRegion(world_, R(0), actor), kErrRegionHasNoActors);
  // Listed elsewhere: the actor itself is not there.
  PutActor(0, other);
  EXPECT_EQ(_vxeRemoveActorFromRegion(world_, R(0), actor), 1);
  EXPECT_EQ(Dynamic(0)->actorCount, 1);

  // The current region's list is empty: kErrRegionHasNoActors, after the region list is
  // emptied.
  actor->location.regionIndex = 1;
  actor->regionList = static_cast<int32_t*>(_vxeMalloc(8 * sizeof(int32_t)));
  actor->regionCapacity = 8;
  actor->regionCount = 1;
  actor->regionList[0] = 0;
  PutActor(0, actor);
  EXPECT_EQ(_vxeRemoveActorFromAllRegions(world_, actor), kErrRegionHasNoActors);
  EXPECT_EQ(actor->regionCount, 0u);
  EXPECT_EQ(Dynamic(0)->actorCount, 1);
  EXPECT_EQ(Dynamic(0)->actors[0].actorIndex, other->header.listIndex);
}

TEST_F(MembershipTest, BackdropRegionsHoldNoActors) {
  TestWorldBuilder builder;
  builder.AddRoom({0, 0, 0}, {10, 10, 10});
  const int32_t sky = builder.AddBackdrop({});
  TearDown();
  Use(builder.Build());
  ActorInstance* actor = MakeActor(5, 5, 5, 1);
  EXPECT_EQ(_vxeRemoveActorFromRegion(world_, R(sky), actor), kErrRegionHasNoActors);
  // A portal into the backdrop is not followed.
  AddObstacle(0, kObstaclePlane, NewPlane(-1, 0, 0, 6), sky);
  MakeCutting(0, {Info(0)->obstacleCount - 1});
  ASSERT_EQ(Place(actor, 5.5f, 5, 5), 1);
  EXPECT_EQ(actor->regionCount, 0u);
  EXPECT_EQ(EntryIn(0, actor)->nearObstacleCount, 1);
}

TEST_F(MembershipTest, ArraysGrowByAQuarter) {
  std::vector<ActorInstance*> crowd;
  for (int32_t i = 0; i < 17; ++i) {
    crowd.push_back(MakeActor(2 + 0.1f * static_cast<float>(i), 5, 5, 0));
    ASSERT_EQ(Place(crowd.back(), crowd.back()->location.x, 5, 5), 1);
  }
  EXPECT_EQ(Dynamic(0)->actorCount, 17);
  EXPECT_EQ(Dynamic(0)->actorCapacity, 20);
  for (int32_t i = 0; i < 17; ++i) {
    EXPECT_EQ(Dynamic(0)->actors[i].actorIndex, crowd[i]->header.listIndex);
  }

  RegionActorEntry entry{};
  for (int32_t i = 0; i < 17; ++i) ASSERT_EQ(_vxeAddNearObstacle(&entry, Portal0()), 1);
  EXPECT_EQ(entry.nearObstacleCount, 17);
  EXPECT_EQ(entry.nearObstacleCapacity, 20);
  _vxeFree(entry.nearObstacles);
}

TEST_F(MembershipTest, ThreeDEdgeAmongCuttingObstaclesEndsTheScan) {
  const int32_t v = AddVertices(0, {{9, 0, 0}, {9, 0, 10}});
  Vector3* p = R(0)->vertices + v;
  AddObstacle(0, kObstacle3DEdge, NewEdge(&p[0], &p[1]));
  MakeCutting(0, {Info(0)->obstacleCount - 1, 1});  // the edge, then the portal
  ActorInstance* actor = MakeActor(9, 5, 2.5f, 2);
  ASSERT_EQ(Place(actor, 9, 5, 2.5f), 1);
  EXPECT_EQ(EntryIn(0, actor)->nearObstacleCount, 0);
  EXPECT_EQ(EntryIn(1, actor), nullptr);
}

}  // namespace
}  // namespace vxe::testing
