// Collision response: slides on the contact normal of each element kind.
#include "engine/collision/response.h"

#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

// Tolerance for comparing the slid direction components and lengths, which come out of float
// arithmetic.
constexpr float kNear = 1e-4f;

// Each test pushes hits through query_ into hits_ and hands one of them to GetCollisionResponse
// with a position and a move given as a unit direction plus a length.
class ResponseTest : public CollisionTest {
 protected:
  void SetUp() override {
    Use(BuildTwoRoomWorld());
    // The query must point at hits_ before RegionHit runs, because RegionHit reads the pushed hit
    // back as the last entry of hits_.
    query_.hits = &hits_;
    query_.world = world_;
  }

  // A region hit on `element` (recorded as the query would).
  const SweepHit& RegionHit(int32_t kind, const void* element) {
    // Every region hit is recorded on region 0 against its first obstacle, so only the element
    // kind and element change from case to case.
    _vxePushObstacleHit(&query_, kHitTouch, R(0), &Info(0)->obstacles[0], kind, element, 0, 1, 0);
    return hits_.hits[hits_.count - 1];
  }

  SweepHitList hits_{};
  CollisionQuery query_{};
};

struct Slide {
  float direction[3];
  float length;
};

// The plane's normal is +x. The oblique move (-0.6, 0.8, 0) times 10 loses its normal part,
// leaving (0, 8, 0): direction (0, 1, 0), length 8. Moving away from the wall gives the same
// result.
TEST_F(ResponseTest, WallPlaneSlides) {
  Plane wall{kPlane, 1, 0, 0, 0};
  const SweepHit& hit = RegionHit(kObstaclePlane, &wall);
  const float at[3] = {1, 5, 5};
  const struct {
    const char* name;
    Slide in;
    Slide out;
  } cases[] = {
      {"oblique", {{-0.6f, 0.8f, 0}, 10}, {{0, 1, 0}, 8}},
      {"head on", {{-1, 0, 0}, 10}, {{0, 0, 0}, 0}},
      {"exactly parallel", {{0, 1, 0}, 10}, {{0, 1, 0}, 0}},
      {"leaving the wall", {{0.6f, 0.8f, 0}, 10}, {{0, 1, 0}, 8}},
  };
  for (const auto& c : cases) {
    Slide s = c.in;
    ASSERT_EQ(GetCollisionResponse(world_, &hit, at, s.direction, &s.length), 1) << c.name;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.direction[k], c.out.direction[k], kNear) << c.name;
    EXPECT_NEAR(s.length, c.out.length, kNear) << c.name;
  }
}

TEST_F(ResponseTest, NormalsOfEachElementKind) {
  Vector3 v[4] = {{0, 0, 0}, {0, 0, 10}, {0, 10, 0}, {3, 0, 0}};
  Edge2D* edge2D = NewEdge2D(kEdge2DEdge, &v[2], &v[0]);  // the line x = 0
  Edge edge{kEdge, &v[0], &v[1], 10};                     // the z axis
  Vector3 corners[4] = {{0, 0, 0}, {0, 0, 10}, {0, 10, 10}, {0, 10, 0}};
  EdgePolygon* face = NewEdgePolygon(corners, 4);
  // The expected edge-polygon slide assumes this +x normal: (-0.8, 0.6, 0) times 10 loses its x
  // part, leaving length 6 along y.
  ASSERT_NEAR(face->normal.x, 1, kNear);

  const struct {
    const char* name;
    int32_t kind;
    const void* element;
    float at[3];
    Slide in;
    Slide out;
  } cases[] = {
      // A 2D edge slides horizontally even when the move climbs.
      {"2D edge", kObstacle2DEdge, edge2D, {1, 5, 5}, {{-0.6f, 0, 0.8f}, 10}, {{0, 0, 1}, 8}},
      // The 3D edge along z, centre at (2, 0, 5): normal (2, 0, 0).
      {"3D edge head on", kObstacle3DEdge, &edge, {2, 0, 5}, {{-1, 0, 0}, 10}, {{0, 0, 0}, 0}},
      {"3D edge oblique", kObstacle3DEdge, &edge, {2, 0, 5}, {{-0.6f, 0.8f, 0}, 5}, {{0, 1, 0}, 4}},
      {"edge polygon",
       kObstacleEdgePolygon,
       face,
       {1, 5, 5},
       {{-0.8f, 0.6f, 0}, 10},
       {{0, 1, 0}, 6}},
      // Points: 2D from the hit's copy in x and y only, 3D in full.
      {"2D point", kObstacle2DVertex, &v[3], {4, 0, 9}, {{-0.6f, 0.8f, 0}, 10}, {{0, 1, 0}, 8}},
      {"3D point", kObstacle3DVertex, &v[3], {3, 0, 1}, {{0, 0.6f, -0.8f}, 10}, {{0, 1, 0}, 6}},
  };
  // Each case pushes a fresh hit, so every response is computed from its own element.
  for (const auto& c : cases) {
    const SweepHit& hit = RegionHit(c.kind, c.element);
    Slide s = c.in;
    ASSERT_EQ(GetCollisionResponse(world_, &hit, c.at, s.direction, &s.length), 1) << c.name;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.direction[k], c.out.direction[k], kNear) << c.name;
    EXPECT_NEAR(s.length, c.out.length, kNear) << c.name;
  }
  // The elements are freed only after the loop, because every recorded hit still points at them
  // until then.
  _vxeFree(edge2D);
  _vxeFree(face->edges);
  _vxeFree(face);
}

// The hit records the centre (5, 5, 5). The offset from it to (3, 5, 5) is -x, so the move (0.6,
// 0.8, 0) times 10 keeps only (0, 8, 0), giving length 8.
TEST_F(ResponseTest, ActorSphereSlidesAroundTheRecordedCentre) {
  ActorInstance* actor = MakeActor(5, 5, 5, 1);
  _vxePushActorHit(&query_, kHitTouch, actor, nullptr, actor->collisionVolume, kObstacle3DVertex,
                   &actor->location.x, nullptr, 0, 2, 0);
  // The actor moves on afterwards: the slide uses the centre of the hit.
  actor->location.x = 50;
  const float at[3] = {3, 5, 5};
  Slide s{{0.6f, 0.8f, 0}, 10};
  ASSERT_EQ(GetCollisionResponse(world_, &hits_.hits[0], at, s.direction, &s.length), 1);
  EXPECT_NEAR(s.direction[1], 1, kNear);
  EXPECT_NEAR(s.length, 8, kNear);
}

// An indexed polygon passed as an edge-polygon element, and a hit whose object is an obstacle,
// both give -1. The move is left exactly as it was passed in.
TEST_F(ResponseTest, UnknownKindsChangeNothing) {
  IndexedPolygon polygon{};
  polygon.kind = kIndexedPolygon;
  const float at[3] = {1, 1, 1};
  Slide s{{1, 0, 0}, 10};
  const SweepHit& odd = RegionHit(kObstacleEdgePolygon, &polygon);
  EXPECT_EQ(GetCollisionResponse(world_, &odd, at, s.direction, &s.length), -1);
  SweepHit notAnObject = odd;
  notAnObject.object = &Info(0)->obstacles[0];
  EXPECT_EQ(GetCollisionResponse(world_, &notAnObject, at, s.direction, &s.length), -1);
  EXPECT_EQ(s.direction[0], 1.0f);
  EXPECT_EQ(s.length, 10.0f);
}

// The position lies on the point, so there is no normal to slide along: the length becomes 0 and
// the direction is kept.
TEST_F(ResponseTest, CentreOnThePointStopsTheMove) {
  Vector3 point{3, 3, 3};
  const SweepHit& hit = RegionHit(kObstacle3DVertex, &point);
  const float at[3] = {3, 3, 3};
  Slide s{{1, 0, 0}, 10};
  ASSERT_EQ(GetCollisionResponse(world_, &hit, at, s.direction, &s.length), 1);
  EXPECT_EQ(s.length, 0.0f);
  EXPECT_EQ(s.direction[0], 1.0f);
}

}  // namespace
}  // namespace vxe::testing
