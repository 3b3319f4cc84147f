// The swept-sphere walk through box-room worlds: walls, floors, portals into
// the next room, the order of visiting, seeding across cutting portals, the
// hit limit and degenerate moves.
#include "engine/collision/collision_query.h"
#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

constexpr float kNear = 1e-4f;

class SweepWalkTest : public CollisionTest {
 protected:
  // Sweeps a sphere from `start` along a unit direction.
  int32_t Sweep(Vector3 start, Vector3 direction, float length, float radius,
                int32_t flags = kSweepWithFloors) {
    from_ = At(start.x, start.y, start.z);
    const Location to = At(start.x + direction.x * length, start.y + direction.y * length,
                           start.z + direction.z * length);
    const float u[3] = {direction.x, direction.y, direction.z};
    return _vxeSweepSphere(world_, &from_, radius, &to, u, length, &hits_, flags);
  }

  // The nearest touch of something that does not lead elsewhere (what the
  // client's motion stops at), or null.
  const SweepHit* NearestBlocking() const {
    const SweepHit* best = nullptr;
    for (int32_t i = 0; i < hits_.count; ++i) {
      const SweepHit& h = hits_.hits[i];
      if (h.contact == kHitTouch && h.crossable == 0 && (!best || h.distance < best->distance)) {
        best = &h;
      }
    }
    return best;
  }

  Location from_{};
  SweepHitList hits_{};
};

TEST_F(SweepWalkTest, PassesThroughAPortalAndStopsAtTheFarWall) {
  Use(BuildTwoRoomWorld());
  ASSERT_EQ(Sweep({5, 5, 2}, {1, 0, 0}, 20, 1), 1);
  EXPECT_EQ(from_.regionIndex, 0);

  // The portal at x = 10: touched at 4, centre across at 5, leading on.
  const std::vector<const SweepHit*> room0 = HitsOn(hits_, R(0));
  ASSERT_EQ(room0.size(), 2u);
  EXPECT_EQ(room0[0]->contact, kHitTouch);
  EXPECT_EQ(room0[0]->crossable, 1);
  EXPECT_NEAR(room0[0]->distance, 4, kNear);
  EXPECT_EQ(room0[0]->part, &Info(0)->obstacles[testing::kFaceMaxX]);
  EXPECT_EQ(room0[1]->contact, kHitCentreCrossing);
  EXPECT_NEAR(room0[1]->distance, 5, kNear);

  // Room 1 was walked from the portal on: its far wall x = 20 stops the move.
  const SweepHit* wall = NearestBlocking();
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->object, R(1));
  EXPECT_EQ(wall->part, &Info(1)->obstacles[testing::kFaceMaxX]);
  EXPECT_NEAR(wall->distance, 14, kNear);
  // Room 0's hits come before room 1's.
  EXPECT_EQ(hits_.hits[0].object, R(0));
}

TEST_F(SweepWalkTest, FloorStopsAFallOnlyWhenFloorsAreTested) {
  Use(BuildTwoRoomWorld());
  ASSERT_EQ(Sweep({5, 5, 5}, {0, 0, -1}, 10, 1, kSweepWithFloors), 1);
  const SweepHit* floor = NearestBlocking();
  ASSERT_NE(floor, nullptr);
  EXPECT_NEAR(floor->distance, 4, kNear);
  EXPECT_EQ(GetObstacleFlag(static_cast<const Obstacle*>(floor->part)), 1);

  ASSERT_EQ(Sweep({5, 5, 5}, {0, 0, -1}, 10, 1, kSweepSkipFloors), 1);
  EXPECT_EQ(hits_.count, 0);
}

TEST_F(SweepWalkTest, WallsLimitWhichRegionsAreVisited) {
  // Room A with three planes across the path: a portal into C touched at 2,
  // a wall touched at 4, a portal into D touched at 5. C and D lie far away
  // and each holds a plane that the rest of the move would touch.
  TestWorldBuilder builder;
  const int32_t a = builder.AddRoom({0, 0, 0}, {10, 10, 10});
  const int32_t c = builder.AddRoom({100, 0, 0}, {110, 10, 10});
  const int32_t d = builder.AddRoom({200, 0, 0}, {210, 10, 10});
  builder.AddObstacle(a, {-1, 0, 0, 4, 0, c});
  builder.AddObstacle(a, {-1, 0, 0, 6, 0, -1});
  builder.AddObstacle(a, {-1, 0, 0, 7, 0, d});
  builder.AddObstacle(c, {-1, 0, 0, 8.5f, 0, -1});
  builder.AddObstacle(d, {-1, 0, 0, 8.5f, 0, -1});
  Use(builder.Build());

  ASSERT_EQ(Sweep({1, 5, 5}, {1, 0, 0}, 8, 1), 1);
  const std::vector<const SweepHit*> onC = HitsOn(hits_, R(c));
  ASSERT_FALSE(onC.empty());
  EXPECT_NEAR(onC[0]->distance, 6.5f, kNear);
  // D was listed at 5 but never visited: 5 is not nearer than the wall at 4.
  EXPECT_TRUE(HitsOn(hits_, R(d)).empty());
  const SweepHit* wall = NearestBlocking();
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->object, R(a));
  EXPECT_NEAR(wall->distance, 4, kNear);
}

TEST_F(SweepWalkTest, RestingAcrossACuttingPortalSeedsTheNextRoom) {
  Use(BuildTwoRoomWorld());
  // Moving along the portal plane touches it nowhere; only seeding can list
  // room 1, whose wall y = 10 is then hit.
  ASSERT_EQ(Sweep({9.5f, 5, 2}, {0, 1, 0}, 4.5f, 1), 1);
  EXPECT_TRUE(HitsOn(hits_, R(1)).empty());

  MakeCutting(0, {testing::kFaceMaxX});
  MakeCutting(1, {testing::kFaceMinX});
  ASSERT_EQ(Sweep({9.5f, 5, 2}, {0, 1, 0}, 4.5f, 1), 1);
  const std::vector<const SweepHit*> room1 = HitsOn(hits_, R(1));
  ASSERT_FALSE(room1.empty());
  EXPECT_NEAR(room1[0]->distance, 4, kNear);
}

TEST_F(SweepWalkTest, FailedSeedingStillWalksWhatWasListed) {
  Use(BuildTwoRoomWorld());
  const int32_t v = AddVertices(0, {{0, 0, 0}, {0, 0, 10}});
  Vector3* p = R(0)->vertices + v;
  AddObstacle(0, kObstacle3DEdge, NewEdge(&p[0], &p[1]));
  // A 3D edge among the cutting obstacles stops the seeding before the portal.
  MakeCutting(0, {Info(0)->obstacleCount - 1, testing::kFaceMaxX});
  from_ = At(9.5f, 5, 2);
  SweepHitList hits{};
  CollisionQuery query{};
  _vxeInitSphereQuery(world_, &hits, &from_, 1, &from_, 0, 1, 0, 4.5f, nullptr, &query);
  EXPECT_EQ(_vxeGatherTouchedRegions(&query, 1), -1);
  EXPECT_EQ(query.workList.count, 1u);
  // The walk goes on over room 0 alone.
  ASSERT_EQ(Sweep({9.5f, 5, 2}, {0, 1, 0}, 4.5f, 1), 1);
  EXPECT_FALSE(HitsOn(hits_, R(0)).empty());
  EXPECT_TRUE(HitsOn(hits_, R(1)).empty());
}

TEST_F(SweepWalkTest, ObstacleTypesRecordTheirElements) {
  struct Case {
    const char* name;
    int32_t type;
    int32_t elementKind;
    bool crossing;
  } cases[] = {
      {"2D vertex", kObstacle2DVertex, kObstacle2DVertex, false},
      {"3D vertex", kObstacle3DVertex, kObstacle3DVertex, false},
      {"2D line", kObstacle2DLine, kObstacle2DLine, true},
      {"2D edge", kObstacle2DEdge, kObstacle2DEdge, true},
      {"3D edge", kObstacle3DEdge, kObstacle3DEdge, false},
      {"plane", kObstaclePlane, kObstaclePlane, true},
      {"edge polygon", kObstacleEdgePolygon, kObstacleEdgePolygon, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(BuildTwoRoomWorld());
    // Geometry standing across the path at x = 5.
    const int32_t v = AddVertices(0, {{5, 10, 0},
                                      {5, 0, 0},
                                      {5, 5, 5},
                                      {5, 5, 0},
                                      {5, 5, 10},
                                      {5, 0, 0},
                                      {5, 10, 0},
                                      {5, 10, 10},
                                      {5, 0, 10}});
    Vector3* p = R(0)->vertices + v;
    void* geometry = nullptr;
    switch (c.type) {
      case kObstacle2DVertex: geometry = &p[2]; break;
      case kObstacle3DVertex: geometry = &p[2]; break;
      case kObstacle2DLine: geometry = NewEdge2D(kEdge2DLine, &p[0], &p[1]); break;
      case kObstacle2DEdge: geometry = NewEdge2D(kEdge2DEdge, &p[0], &p[1]); break;
      case kObstacle3DEdge: geometry = NewEdge(&p[3], &p[4]); break;
      case kObstaclePlane: geometry = NewPlane(-1, 0, 0, 5); break;
      case kObstacleEdgePolygon: geometry = NewEdgePolygon(&p[5], 4); break;
    }
    Obstacle* obstacle = AddObstacle(0, c.type, geometry);
    ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 6, 1), 1);
    ASSERT_EQ(hits_.count, c.crossing ? 2 : 1);
    const SweepHit& touch = hits_.hits[0];
    EXPECT_EQ(touch.part, obstacle);
    EXPECT_EQ(touch.elementKind, c.elementKind);
    EXPECT_EQ(touch.crossable, 0);
    EXPECT_EQ(touch.startsBehind, 0);
    EXPECT_NEAR(touch.distance, 2, kNear);
    if (c.crossing) {
      EXPECT_EQ(hits_.hits[1].contact, kHitCentreCrossing);
      EXPECT_EQ(hits_.hits[1].element, geometry);
      EXPECT_NEAR(hits_.hits[1].distance, 3, kNear);
    }
    TearDown();
  }
}

TEST_F(SweepWalkTest, UnknownObstacleTypeFailsThePassButNotTheWalk) {
  Use(BuildTwoRoomWorld());
  AddObstacle(0, 3, nullptr);  // region-polygon planes are for seeding only
  // The portal comes first in the array: room 1 is still walked.
  EXPECT_EQ(Sweep({5, 5, 2}, {1, 0, 0}, 20, 1), 1);
  EXPECT_FALSE(HitsOn(hits_, R(1)).empty());
  // A move that stays in room 0: its obstacle pass fails, but the actor pass
  // runs after it and the walk answers with the last pass's result.
  EXPECT_EQ(Sweep({5, 5, 2}, {1, 0, 0}, 2, 1), 1);
}

TEST_F(SweepWalkTest, HitListStopsAt512) {
  TestWorldBuilder builder;
  const int32_t a = builder.AddRoom({0, 0, 0}, {10, 10, 10});
  // 300 planes across the path: a touch and a centre crossing each.
  for (int32_t i = 0; i < 300; ++i) builder.AddObstacle(a, {-1, 0, 0, 5, 0, -1});
  Use(builder.Build());
  // The refused recordings fail the obstacle pass; the actor pass ran last.
  EXPECT_EQ(Sweep({1, 5, 5}, {1, 0, 0}, 8, 1), 1);
  EXPECT_EQ(hits_.count, kMaxSweepHits);
  EXPECT_EQ(hits_.hits[0].contact, kHitTouch);
  EXPECT_EQ(hits_.hits[1].contact, kHitCentreCrossing);
  EXPECT_EQ(hits_.hits[511].contact, kHitCentreCrossing);
}

TEST_F(SweepWalkTest, ReversedZeroAndDegenerateMoves) {
  TestWorldBuilder builder;
  const int32_t a = builder.AddRoom({0, 0, 0}, {10, 10, 10});
  builder.AddObstacle(a, {1, 0, 0, -2, 0, -1});  // a wall at x = 2 facing +x
  Use(builder.Build());

  // Length -5 sweeps along -x: the wall 2 units behind is reported at -2.
  ASSERT_EQ(Sweep({5, 5, 5}, {1, 0, 0}, -5, 1), 1);
  const SweepHit* wall = nullptr;
  for (int32_t i = 0; i < hits_.count; ++i) {
    if (hits_.hits[i].contact == kHitTouch) wall = &hits_.hits[i];
  }
  ASSERT_NE(wall, nullptr);
  EXPECT_NEAR(wall->distance, -2, kNear);

  // Length +0 and -0: what the resting sphere overlaps, all at distance 0.
  for (float zero : {0.0f, -0.0f}) {
    ASSERT_EQ(Sweep({2.5f, 5, 0.5f}, {1, 0, 0}, zero, 1), 1);
    ASSERT_EQ(hits_.count, 2);  // the wall at x = 2 and the floor
    for (int32_t i = 0; i < hits_.count; ++i) EXPECT_EQ(hits_.hits[i].distance, 0.0f);
  }

  // Radius 0: the centre itself touches the wall as it crosses it.
  ASSERT_EQ(Sweep({5, 5, 5}, {-1, 0, 0}, 10, 0), 1);
  const SweepHit* nearest = NearestBlocking();
  ASSERT_NE(nearest, nullptr);
  EXPECT_NEAR(nearest->distance, 3, kNear);

  // A start outside every region walks nothing.
  EXPECT_EQ(Sweep({-5, 5, 5}, {1, 0, 0}, 2, 1), 1);
  EXPECT_EQ(from_.regionIndex, -1);
  EXPECT_EQ(hits_.count, 0);
}

TEST_F(SweepWalkTest, SphereVolumeActorsAreHitWhereTheSpheresTouch) {
  Use(BuildTwoRoomWorld());
  ActorInstance* target = MakeActor(7, 5, 5, 1, 2.0f);  // radius 1 x size 2
  ActorInstance* ghost = MakeActor(4, 5, 5, 0);         // no volume
  PutActor(0, ghost);
  PutActor(0, target);
  ASSERT_EQ(Sweep({1, 5, 5}, {1, 0, 0}, 8, 1), 1);
  const std::vector<const SweepHit*> on = HitsOn(hits_, target);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0]->source, kHitSourceActor);
  EXPECT_EQ(on[0]->part, nullptr);
  EXPECT_NEAR(on[0]->distance, 3, kNear);
  EXPECT_EQ(on[0]->point.x, 7.0f);
  EXPECT_TRUE(HitsOn(hits_, ghost).empty());

  // An actor list naming an empty slot fails the pass.
  Dynamic(0)->actors[0].actorIndex = 77;
  EXPECT_EQ(Sweep({1, 5, 5}, {1, 0, 0}, 8, 1), -1);
}

}  // namespace
}  // namespace vxe::testing
