// The swept-sphere primitive tests on small hand-made geometry.
#include "engine/collision/sweep_tests.h"

#include <cmath>

#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

// Tolerance for every distance compared below; the expected values are themselves float
// expressions such as 5 - sqrt(0.75).
constexpr float kNear = 1e-4f;
// How far short of the nearest approach a radius-1 sphere first touches a point 0.5 off its path:
// contact comes with sqrt(1 - 0.5²) ≈ 0.866 still to go, so a point at x = 5 is met at about
// 4.134.
const float kRootThreeQuarters = std::sqrt(0.75f);

class SweepTestsTest : public CollisionTest {};

// One point against the +x segment below; distance is checked only when hit is nonzero.
struct PointCase {
  const char* name;
  float point[3];
  int32_t hit;
  float distance;
};

// "overlapping and ahead" sits inside the starting sphere but in front of its centre, so it is hit
// at 0, while 0.0005 is also inside but not far enough ahead, so it is not hit. "beside the path"
// lies 1.5 off against radius 1, and 11.5 lies past the end 10 plus the radius.
TEST_F(SweepTestsTest, PointsAheadBehindAndOverlapping) {
  // Radius 1 along +x from the origin for 10.
  const SweepSegment s = Segment({0, 0, 0}, {1, 0, 0}, 10, 1);
  const PointCase cases[] = {
      {"ahead, off the line", {5, 0.5f, 0}, 1, 5 - kRootThreeQuarters},
      {"behind", {-3, 0, 0}, 0, 0},
      {"overlapping and ahead", {0.5f, 0, 0}, 1, 0},
      {"not more than 1/1024 ahead", {0.0005f, 0, 0}, 0, 0},
      {"beside the path", {5, 1.5f, 0}, 0, 0},
      {"beyond the end", {11.5f, 0, 0}, 0, 0},
  };
  for (const PointCase& c : cases) {
    SweepTestResult r2{};
    _vxeSweepCircleVertex2D(&s, c.point, kTestAll, &r2);
    EXPECT_EQ(r2.hit, c.hit) << c.name;
    if (c.hit) {
      EXPECT_NEAR(r2.distance, c.distance, kNear) << c.name;
    }

    // The same points lifted off the path's plane by the y offset in z.
    const float lifted[3] = {c.point[0], 0, c.point[1]};
    SweepTestResult r3{};
    // Moving the offset from y into z keeps its distance from the x axis, so the 3D result must
    // equal the 2D one.
    _vxeSweepSphereVertex3D(&s, lifted, kTestAll, &r3);
    EXPECT_EQ(r3.hit, c.hit) << c.name;
    if (c.hit) {
      EXPECT_NEAR(r3.distance, c.distance, kNear) << c.name;
    }
  }
  // The 2D test ignores height; the 3D one does not.
  const float high[3] = {5, 0.5f, 30};
  SweepTestResult r{};
  // The flags are 0 here; only the hit field is checked.
  _vxeSweepCircleVertex2D(&s, high, 0, &r);
  EXPECT_EQ(r.hit, 1);
  // r still holds the 2D hit, so this expects the 3D call to write hit = 0 on a miss, the point
  // being 30 above the path.
  _vxeSweepSphereVertex3D(&s, high, 0, &r);
  EXPECT_EQ(r.hit, 0);
}

TEST_F(SweepTestsTest, ReachCountsPointsBesideAndBehindTheStart) {
  const SweepSegment s = Segment({0, 0, 0}, {1, 0, 0}, 10, 1);
  const struct {
    float point[3];
    int32_t reach;
  } cases[] = {
      {{0, 0.5f, 0}, 1},   // beside the start
      {{-0.5f, 0, 0}, 1},  // behind it, within r
      {{10.5f, 0, 0}, 1},  // past the end, within r of the final sphere
      {{5, 0, 1.5f}, 0},   // too far to the side
      {{12, 0, 0}, 0},     // outside the box
  };
  for (const auto& c : cases) {
    // Unlike the directional tests, this counts a point within r of the start or end sphere
    // whatever the direction: -0.5 behind and 10.5 past the end both count, while 12 lies beyond
    // the end plus r.
    EXPECT_EQ(_vxeSweepSphereHitsVertex3D(&s, c.point), c.reach)
        << c.point[0] << " " << c.point[1] << " " << c.point[2];
  }
}

TEST_F(SweepTestsTest, LineAndPlaneTouchAndCrossing) {
  Edge2D line{kEdge2DLine, 1, 0, 0, nullptr, nullptr, 0};  // x = 0
  Plane plane{kPlane, 1, 0, 0, 0};
  const struct {
    const char* name;
    Vector3 start;
    Vector3 direction;
    int32_t flags;
    int32_t hit, crossing, behind;
    float distance, crossingDistance;
  } cases[] = {
      {"approaching from the front", {5, 0, 0}, {-1, 0, 0}, kTestAll, 1, 1, 0, 4, 5},
      {"approaching from behind", {-5, 0, 0}, {1, 0, 0}, kTestAll, 1, 1, 1, 4, 5},
      {"touch only", {5, 0, 0}, {-1, 0, 0}, kTestTouch, 1, 0, 0, 4, 0},
      {"crossing only", {5, 0, 0}, {-1, 0, 0}, kTestCrossing, 0, 1, 0, 0, 5},
      {"already touching", {0.5f, 0, 0}, {-1, 0, 0}, kTestAll, 1, 1, 0, 0, 0.5f},
      {"starting on it, leaving backwards", {0, 0, 0}, {-1, 0, 0}, kTestAll, 0, 0, 0, 0, 0},
      {"moving away", {5, 0, 0}, {1, 0, 0}, kTestAll, 0, 0, 0, 0, 0},
      {"stopping short", {15, 0, 0}, {-1, 0, 0}, kTestAll, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const SweepSegment s = Segment(c.start, c.direction, 10, 1);
    SweepTestResult r{};
    _vxeSweepCircleLine2D(&s, &line, c.flags, &r);
    SweepTestResult p{};
    _vxeSweepSpherePlane(&s, &plane, c.flags, &p);
    // The 2D line and the 3D plane describe the same surface x = 0, so every case expects
    // identical results from both.
    for (const SweepTestResult* out : {&r, &p}) {
      EXPECT_EQ(out->hit, c.hit) << c.name;
      EXPECT_EQ(out->crossing, c.crossing) << c.name;
      EXPECT_EQ(out->startsBehind, c.behind) << c.name;
      if (c.hit) {
        EXPECT_NEAR(out->distance, c.distance, kNear) << c.name;
      }
      if (c.crossing) {
        EXPECT_NEAR(out->crossingDistance, c.crossingDistance, kNear) << c.name;
      }
    }
  }
}

TEST_F(SweepTestsTest, Edge2DMiddleAndEndPoints) {
  Vector3 v[2] = {{0, 0, 0}, {10, 0, 0}};
  Edge2D* edge = NewEdge2D(kEdge2DEdge, &v[0], &v[1]);
  const struct {
    const char* name;
    Vector3 start;
    Vector3 direction;
    int32_t hit;
    float distance;
    int32_t kind;
    const void* element;
    int32_t crossing;
  } cases[] = {
      {"across the middle", {5, 5, 0}, {0, -1, 0}, 1, 4, kObstacle2DEdge, edge, 1},
      {"parallel toward V1",
       {15, 0.5f, 0},
       {-1, 0, 0},
       1,
       5 - kRootThreeQuarters,
       kObstacle2DVertex,
       &v[1],
       0},
      {"parallel toward V0",
       {-5, 0.5f, 0},
       {1, 0, 0},
       1,
       5 - kRootThreeQuarters,
       kObstacle2DVertex,
       &v[0],
       0},
      {"past the end, clear of it", {15, 5, 0}, {0, -1, 0}, 0, 0, 0, nullptr, 0},
      {"past the end, grazing V1",
       {10.5f, 5, 0},
       {0, -1, 0},
       1,
       5 - kRootThreeQuarters,
       kObstacle2DVertex,
       &v[1],
       0},
  };
  for (const auto& c : cases) {
    const SweepSegment s = Segment(c.start, c.direction, 10, 1);
    SweepTestResult r{};
    _vxeSweepCircleEdge2D(&s, edge, kTestAll, &r);
    EXPECT_EQ(r.hit, c.hit) << c.name;
    EXPECT_EQ(r.crossing, c.crossing) << c.name;
    // Distance, kind and element are compared only for hits.
    if (!c.hit) continue;
    EXPECT_NEAR(r.distance, c.distance, kNear) << c.name;
    EXPECT_EQ(r.elementKind, c.kind) << c.name;
    EXPECT_EQ(r.element, c.element) << c.name;
  }
  // The edge built by NewEdge2D is released with _vxeFree; the vertices it points at are the local
  // array v.
  _vxeFree(edge);
}

TEST_F(SweepTestsTest, ClimbingMovesAreMeasuredAlongTheMove) {
  // A 2D obstacle is a vertical wall: a move that climbs 0.8 per unit covers
  // only 0.6 per unit in the plane, so a contact 4 ahead in the plane lies
  // 4 / 0.6 along the move.
  Vector3 v[2] = {{0, 0, 0}, {10, 0, 0}};
  Edge2D* edge = NewEdge2D(kEdge2DEdge, &v[0], &v[1]);
  const float point[3] = {5, 0, 0};
  const struct {
    const char* name;
    Vector3 start;
    Vector3 direction;
    bool onEdge;
    float distance;
  } cases[] = {
      {"point ahead", {0, 0, 0}, {0.6f, 0, 0.8f}, false, 4 / 0.6f},
      {"point ahead, falling", {0, 0, 0}, {0.6f, 0, -0.8f}, false, 4 / 0.6f},
      {"edge end, parallel",
       {15, 0.5f, 0},
       {-0.6f, 0, 0.8f},
       true,
       (5 - kRootThreeQuarters) / 0.6f},
      {"edge end, crossing its line",
       {10.5f, 5, 0},
       {0, -0.6f, 0.8f},
       true,
       (5 - kRootThreeQuarters) / 0.6f},
  };
  for (const auto& c : cases) {
    // Length 20 keeps the in-plane contacts, about 6.67 and 6.89 along the move, inside the
    // segment.
    const SweepSegment s = Segment(c.start, c.direction, 20, 1);
    SweepTestResult r{};
    if (c.onEdge) {
      _vxeSweepCircleEdge2D(&s, edge, kTestAll, &r);
    } else {
      _vxeSweepCircleVertex2D(&s, point, kTestAll, &r);
    }
    // The falling case expects the same distance as the climbing one: only the in-plane share 0.6
    // scales it, not the sign of z.
    EXPECT_EQ(r.hit, 1) << c.name;
    EXPECT_NEAR(r.distance, c.distance, kNear) << c.name;
  }
  // Straight up: nothing lies ahead in the plane.
  const SweepSegment up = Segment({4.5f, 0, 0}, {0, 0, 1}, 20, 1);
  SweepTestResult r{};
  // The point lies 0.5 from the start, inside the circle, yet no hit is expected: with no in-plane
  // motion nothing is ahead.
  _vxeSweepCircleVertex2D(&up, point, kTestAll, &r);
  EXPECT_EQ(r.hit, 0);
  _vxeFree(edge);
}

// Vertical edge from (0,0,0) to (0,0,10). Moving along its line from below meets V0 at 5 -
// sqrt(0.75) since the path runs 0.5 off it, while starting 0.5 beside it and moving parallel
// gives no hit. "over the top end" uses radius 2 with the centre 1 above V1, so contact comes with
// sqrt(2² - 1²) = sqrt(3) still to go.
TEST_F(SweepTestsTest, Edge3DSidesParallelMovesAndEnds) {
  Vector3 v[2] = {{0, 0, 0}, {0, 0, 10}};
  Edge* edge = NewEdge(&v[0], &v[1]);
  const struct {
    const char* name;
    Vector3 start;
    Vector3 direction;
    float radius;
    int32_t hit;
    float distance;
    int32_t kind;
    const void* element;
  } cases[] = {
      {"across the side", {5, 0, 5}, {-1, 0, 0}, 1, 1, 4, kObstacle3DEdge, edge},
      {"along its line toward V0",
       {0.5f, 0, -5},
       {0, 0, 1},
       1,
       1,
       5 - kRootThreeQuarters,
       kObstacle3DVertex,
       &v[0]},
      {"parallel, starting beside it", {0.5f, 0, 5}, {0, 0, 1}, 1, 0, 0, 0, nullptr},
      {"over the top end",
       {5, 0, 11},
       {-1, 0, 0},
       2,
       1,
       5 - std::sqrt(3.0f),
       kObstacle3DVertex,
       &v[1]},
      {"passing wide", {5, 3, 5}, {-1, 0, 0}, 1, 0, 0, 0, nullptr},
      // Moving almost along the line, away from it, from beyond an end: the
      // line is never approached but the end point is met.
      {"almost along its line toward V1",
       {0.001f, 0, 15},
       {1e-4f, 0, -1},
       1,
       1,
       4,
       kObstacle3DVertex,
       &v[1]},
  };
  for (const auto& c : cases) {
    // The radius comes from each case; only "over the top end" uses 2.
    const SweepSegment s = Segment(c.start, c.direction, 10, c.radius);
    SweepTestResult r{};
    _vxeSweepSphereEdge3D(&s, edge, kTestAll, &r);
    EXPECT_EQ(r.hit, c.hit) << c.name;
    if (!c.hit) continue;
    EXPECT_NEAR(r.distance, c.distance, kNear) << c.name;
    EXPECT_EQ(r.elementKind, c.kind) << c.name;
    EXPECT_EQ(r.element, c.element) << c.name;
  }
  _vxeFree(edge);
}

// Both ends of this edge are the same point 5 ahead on the path, so the result is the 3D vertex
// case at 5 - 1 = 4.
TEST_F(SweepTestsTest, ZeroLengthEdgeActsAsItsPoint) {
  Vector3 v[2] = {{5, 0, 0}, {5, 0, 0}};
  Edge edge{kEdge, &v[0], &v[1], 0};
  const SweepSegment s = Segment({0, 0, 0}, {1, 0, 0}, 10, 1);
  SweepTestResult r{};
  _vxeSweepSphereEdge3D(&s, &edge, kTestAll, &r);
  EXPECT_EQ(r.hit, 1);
  EXPECT_NEAR(r.distance, 4, kNear);
  EXPECT_EQ(r.elementKind, kObstacle3DVertex);
}

TEST_F(SweepTestsTest, EdgePolygonFaceEdgesAndCorners) {
  // A 10 x 10 square in z = 0 with normal +z.
  Vector3 corners[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
  EdgePolygon* square = NewEdgePolygon(corners, 4);
  // The startsBehind expectations below take +z as the front, so the normal is checked first.
  ASSERT_NEAR(square->normal.z, 1, kNear);
  const struct {
    const char* name;
    Vector3 start;
    Vector3 direction;
    int32_t hit;
    float distance;
    int32_t kind;
    int32_t behind;
    int32_t crossing;
  } cases[] = {
      {"onto the face", {5, 5, 5}, {0, 0, -1}, 1, 4, kObstacleEdgePolygon, 0, 1},
      {"onto the face from behind", {5, 5, -5}, {0, 0, 1}, 1, 4, kObstacleEdgePolygon, 1, 1},
      {"beside an edge, within r",
       {10.5f, 5, 5},
       {0, 0, -1},
       1,
       5 - kRootThreeQuarters,
       kObstacle3DEdge,
       0,
       0},
      {"beside a corner",
       {10.5f, 10.5f, 5},
       {0, 0, -1},
       1,
       5 - std::sqrt(0.5f),
       kObstacle3DVertex,
       0,
       0},
      {"wide of it", {12, 5, 5}, {0, 0, -1}, 0, 0, 0, 0, 0},
      {"resting on it, moving in", {5, 5, 0.5f}, {0, 0, -1}, 1, 0, kObstacleEdgePolygon, 0, 1},
      {"resting on it, moving away", {5, 5, 0.5f}, {0, 0, 1}, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const SweepSegment s = Segment(c.start, c.direction, 10, 1);
    SweepTestResult r{};
    _vxeSweepSphereEdgePolygon(&s, square, kTestAll, &r);
    EXPECT_EQ(r.hit, c.hit) << c.name;
    EXPECT_EQ(r.crossing, c.crossing) << c.name;
    if (!c.hit) continue;
    EXPECT_NEAR(r.distance, c.distance, kNear) << c.name;
    EXPECT_EQ(r.elementKind, c.kind) << c.name;
    EXPECT_EQ(r.startsBehind, c.behind) << c.name;
  }
  // Both the polygon's edges array and the polygon itself are released with _vxeFree.
  _vxeFree(square->edges);
  _vxeFree(square);
}

// A point exactly r from the segment's box is rejected: y = 1 and x = -1 both fail against r = 1,
// while y = 0.5 passes. The 2D filter passes a point 3 above the path that the 3D one rejects. An
// edge crossing the segment passes; one lying from x = 20 to 30 fails.
TEST_F(SweepTestsTest, BoxPrefiltersAreStrict) {
  const float s[3] = {0, 0, 0}, e[3] = {10, 0, 0};
  const struct {
    float p[3];
    int32_t pass2D, pass3D;
  } cases[] = {
      {{5, 0.5f, 0}, 1, 1},
      {{5, 1, 0}, 0, 0},  // exactly r off: strict
      {{-1, 0, 0}, 0, 0},
      {{5, 0, 3}, 1, 0},  // 2D ignores z
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_vxeSweepBoxPrefilter2D(c.p, s, e, 1), c.pass2D);
    EXPECT_EQ(_vxeSweepBoxPrefilter3D(c.p, s, e, 1), c.pass3D);
  }
  const float v0[3] = {5, -5, 0}, v1[3] = {5, 5, 0}, far0[3] = {20, 0, 0}, far1[3] = {30, 0, 0};
  EXPECT_EQ(_vxeSweepBoxPrefilterEdge(s, e, v0, v1, 1), 1);
  EXPECT_EQ(_vxeSweepBoxPrefilterEdge(s, e, far0, far1, 1), 0);
}

// The side sweep runs at z = 2, and the touch at 3 puts the centre 2 from the axis at x = 5: the
// sphere's 1 plus the cylinder's first field. r is reused by the second call, whose hit, kind and
// distance must all be rewritten.
TEST_F(SweepTestsTest, CylinderSideAndTop) {
  const CollisionCylinder cylinder{1, 4};
  const float base[3] = {5, 0, 0};
  SweepTestResult r{};
  const SweepSegment side = Segment({0, 0, 2}, {1, 0, 0}, 10, 1);
  _vxeSweepSphereCylinder(&side, &cylinder, base, kTestAll, &r);
  EXPECT_EQ(r.hit, 1);
  EXPECT_NEAR(r.distance, 3, kNear);
  EXPECT_EQ(r.elementKind, kElementCylinderSide);

  const SweepSegment over = Segment({0, 0, 5.5f}, {1, 0, 0}, 10, 1);
  _vxeSweepSphereCylinder(&over, &cylinder, base, kTestAll, &r);
  EXPECT_EQ(r.hit, 1);
  EXPECT_EQ(r.elementKind, kElementCylinderTop);
  // 5.5 is 1.5 above z = 4; the expected contact leaves a horizontal gap of sqrt(2² - 1.5²) ≈ 1.32
  // to the axis, about 3.68 along the move.
  EXPECT_NEAR(r.distance, 5 - std::sqrt(4 - 1.5f * 1.5f), kNear);
}

}  // namespace
}  // namespace vxe::testing
