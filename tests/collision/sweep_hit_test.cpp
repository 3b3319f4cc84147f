// Recording hits: the list limit, the elements and enclosing records, and
// the copied points that make a hit usable after its query.
#include "engine/collision/sweep_hit.h"

#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

// Each test pushes hits straight through query_, which writes into hits_, so no sweep runs and
// every recorded field comes only from the push arguments.
class SweepHitTest : public CollisionTest {
 protected:
  // query_ must name hits_ and the world before any push, and the count is cleared so each test
  // reads its hits from index 0.
  void SetUp() override {
    Use(BuildTwoRoomWorld());
    query_.hits = &hits_;
    query_.world = world_;
    hits_.count = 0;
  }

  SweepHitList hits_{};
  CollisionQuery query_{};
};

TEST_F(SweepHitTest, The513thHitIsRefused) {
  Obstacle* wall = &Info(0)->obstacles[0];
  // Distances 0, 1, 2 … follow the push order, so the last slot holding 511 shows the list kept
  // every hit in order and its limit is 512.
  for (int32_t i = 0; i < kMaxSweepHits; ++i) {
    ASSERT_EQ(_vxePushObstacleHit(&query_, kHitTouch, R(0), wall, kObstaclePlane, wall->geometry, 0,
                                  static_cast<float>(i), 0),
              1);
  }
  // A push past the limit returns -1 and leaves the count where it was.
  EXPECT_EQ(_vxePushObstacleHit(&query_, kHitTouch, R(0), wall, kObstaclePlane, wall->geometry, 0,
                                999.0f, 0),
            -1);
  EXPECT_EQ(hits_.count, kMaxSweepHits);
  EXPECT_EQ(hits_.hits[kMaxSweepHits - 1].distance, 511.0f);
  // The limit is shared: an actor hit is refused the same way as an obstacle hit.
  ActorInstance* actor = MakeActor(5, 5, 5, 1);
  EXPECT_EQ(_vxePushActorHit(&query_, kHitTouch, actor, nullptr, actor->collisionVolume,
                             kObstacle3DVertex, &actor->location.x, nullptr, 0, 1.0f, 0),
            -1);
  EXPECT_EQ(hits_.count, kMaxSweepHits);
}

TEST_F(SweepHitTest, EdgeEndPointIsCopiedIntoTheHit) {
  const int32_t first = AddVertices(0, {{2, 2, 0}, {8, 2, 0}});
  Vector3* v = R(0)->vertices;
  Edge2D* edge = NewEdge2D(kEdge2DEdge, &v[first], &v[first + 1]);
  Obstacle* obstacle = AddObstacle(0, kObstacle2DEdge, edge);
  // The query's member index is copied into each hit it records.
  query_.member = 3;
  // The vertex passed is the edge's far end (8, 2); the hit keeps a copy of it and names the
  // obstacle's edge as the enclosing record.
  ASSERT_EQ(_vxePushObstacleHit(&query_, kHitTouch, R(0), obstacle, kObstacle2DVertex,
                                &v[first + 1], 0, 2.5f, 1),
            1);
  const SweepHit& hit = hits_.hits[0];
  EXPECT_EQ(hit.source, kHitSourceObstacle);
  EXPECT_EQ(hit.object, R(0));
  EXPECT_EQ(hit.part, obstacle);
  EXPECT_EQ(hit.elementKind, kObstacle2DVertex);
  EXPECT_EQ(hit.element, &hit.point);
  EXPECT_EQ(hit.point.kind, kPoint2DCopy);
  EXPECT_EQ(hit.point.x, 8.0f);
  EXPECT_EQ(hit.point.y, 2.0f);
  EXPECT_EQ(hit.enclosing, edge);
  EXPECT_EQ(hit.startsBehind, 1);
  EXPECT_EQ(hit.member, 3);

  // A copy made elsewhere still names the point inside the record it was copied from.
  const SweepHit copy = hit;
  // The copy's element is not re-pointed, so it stays valid only while the record it came from
  // lives.
  EXPECT_EQ(copy.element, &hit.point);
}

TEST_F(SweepHitTest, CentreCrossingOfAPlaneHasNoEnclosing) {
  // For a plane the element is the plane geometry itself, with nothing enclosing it.
  Obstacle* wall = &Info(0)->obstacles[0];
  ASSERT_EQ(_vxePushObstacleHit(&query_, kHitCentreCrossing, R(0), wall, kObstaclePlane,
                                wall->geometry, 0, 5.0f, 0),
            1);
  const SweepHit& hit = hits_.hits[0];
  EXPECT_EQ(hit.contact, kHitCentreCrossing);
  EXPECT_EQ(hit.elementKind, kObstaclePlane);
  EXPECT_EQ(hit.element, wall->geometry);
  EXPECT_EQ(hit.enclosing, nullptr);
}

TEST_F(SweepHitTest, ActorSphereHitAndEnclosingRule) {
  ActorInstance* actor = MakeActor(5, 6, 7, 1);
  // The location pointer is read as three floats, so x, y and z all land in the copied point.
  ASSERT_EQ(_vxePushActorHit(&query_, kHitTouch, actor, nullptr, actor->collisionVolume,
                             kObstacle3DVertex, &actor->location.x, nullptr, 0, 1.5f, 0),
            1);
  const SweepHit& hit = hits_.hits[0];
  EXPECT_EQ(hit.source, kHitSourceActor);
  EXPECT_EQ(hit.object, actor);
  EXPECT_EQ(hit.part, nullptr);
  EXPECT_EQ(hit.elementKind, kObstacle3DVertex);
  EXPECT_EQ(hit.point.kind, kPoint3DCopy);
  EXPECT_EQ(hit.point.x, 5.0f);
  EXPECT_EQ(hit.point.y, 6.0f);
  EXPECT_EQ(hit.point.z, 7.0f);

  // A face hit names the face as element; the same face as enclosing is
  // dropped, another record kept.
  Plane face{kPlane, 0, 0, 1, 0};
  Plane other{kPlane, 1, 0, 0, 0};
  _vxePushActorHit(&query_, kHitTouch, actor, nullptr, nullptr, kObstacleEdgePolygon, &face, &face,
                   0, 1.0f, 0);
  _vxePushActorHit(&query_, kHitTouch, actor, nullptr, nullptr, kObstacle3DEdge, &face, &other, 0,
                   1.0f, 0);
  // Index 1 because slot 0 holds the sphere hit above.
  EXPECT_EQ(hits_.hits[1].enclosing, nullptr);
  EXPECT_EQ(hits_.hits[2].enclosing, &other);
}

TEST_F(SweepHitTest, PointAlongMove) {
  SweepHit hit{};
  hit.distance = 2.5f;
  const float origin[3] = {1, 2, 3}, direction[3] = {0, 1, 0};
  float out[3];
  // The point is origin + distance × direction: (1, 2, 3) + 2.5 × (0, 1, 0) = (1, 4.5, 3).
  _vxePointAlongMove(&hit, origin, direction, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 4.5f);
  EXPECT_EQ(out[2], 3.0f);
}

}  // namespace
}  // namespace vxe::testing
