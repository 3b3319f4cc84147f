// Static overlap: the strict tests of each element kind.
#include "engine/scene/overlap.h"

#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

class OverlapTest : public CollisionTest {};

// Each case puts a radius-1 sphere at p and checks every element kind, one result column per call
// below. A distance of exactly r counts as no overlap. In "exactly r from it", (5, 1, 0) lies 1
// from the line y = 0, so every column is 0.
TEST_F(OverlapTest, StaticTestsAreStrict) {
  Vector3 v[2] = {{0, 0, 0}, {10, 0, 0}};
  // The 2D edge and the 3D edge both run from (0, 0, 0) to (10, 0, 0). Only their ends separate
  // them from the infinite line and the plane y = 0.
  Edge2D* edge2D = NewEdge2D(kEdge2DEdge, &v[0], &v[1]);  // the line y = 0
  Edge* edge = NewEdge(&v[0], &v[1]);
  Plane plane{kPlane, 0, 1, 0, 0};
  const struct {
    const char* name;
    float p[3];
    int32_t line, plane, edge2D, edge3D, vertex2D, vertex3D;
  } cases[] = {
      //                           line plane e2D e3D v2D v3D (vertices: v[0])
      {"0.5 from the middle", {5, 0.5f, 0}, 1, 1, 1, 1, 0, 0},
      {"exactly r from it", {5, 1, 0}, 0, 0, 0, 0, 0, 0},
      {"past an end, near it", {10.6f, 0.5f, 0}, 1, 1, 1, 1, 0, 0},
      {"past an end, beyond r", {11.5f, 0, 0}, 1, 1, 0, 0, 0, 0},
      {"over the middle, high up", {5, 0.5f, 3}, 1, 1, 1, 0, 0, 0},
      {"near the first vertex", {0.3f, 0.3f, 0.3f}, 1, 1, 1, 1, 1, 1},
      {"before the start", {-0.5f, 0, 0.5f}, 1, 1, 1, 1, 1, 1},
  };
  // "past an end, beyond r" at (11.5, 0, 0) still lies on the line and the plane, but it is 1.5
  // from the end (10, 0, 0), so both edge tests give 0. "over the middle, high up" overlaps the 2D
  // edge, which ignores z, but is sqrt(0.25 + 9) from the 3D edge.
  for (const auto& c : cases) {
    EXPECT_EQ(_vxeSphereOverlapsLine2D(c.p, 1, edge2D), c.line) << c.name;
    EXPECT_EQ(_vxeSphereOverlapsPlane(c.p, 1, &plane), c.plane) << c.name;
    EXPECT_EQ(_vxeSphereOverlapsEdge2D(c.p, 1, edge2D), c.edge2D) << c.name;
    EXPECT_EQ(_vxeSphereOverlapsEdge3D(c.p, 1, edge), c.edge3D) << c.name;
    // The vertex tests take the first vertex as a pointer to its three floats.
    EXPECT_EQ(_vxeSphereOverlapsVertex2D(c.p, 1, &v[0].x), c.vertex2D) << c.name;
    EXPECT_EQ(_vxeSphereOverlapsVertex3D(c.p, 1, &v[0].x), c.vertex3D) << c.name;
  }
  _vxeFree(edge2D);
  _vxeFree(edge);
}

// The square spans 0..10 in x and y on z = 0. "outside the slab" lies exactly 1 above the plane,
// so the strict tests give 0 for both. "wide of the polygon" lies 2 from the edge x = 10 but only
// 0.5 from the plane, so just the plane test gives 1.
TEST_F(OverlapTest, PolygonFaceEdgesAndSlab) {
  Vector3 corners[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
  EdgePolygon* square = NewEdgePolygon(corners, 4);
  // Only the square's normal and plane distance are copied into the region.
  RegionPolygon region{};
  region.polygon.normal = square->normal;
  region.polygon.planeDistance = square->planeDistance;
  const struct {
    const char* name;
    float p[3];
    int32_t polygon, plane;
  } cases[] = {
      {"over the face", {5, 5, 0.5f}, 1, 1},
      {"beside an edge, in the slab", {10.5f, 5, 0.5f}, 1, 1},
      {"beside a corner", {10.5f, 10.5f, 0.1f}, 1, 1},
      {"beside the middle of an edge, outside the slab", {10.2f, 5, 1}, 0, 0},
      {"wide of the polygon", {12, 5, 0.5f}, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_vxeSphereOverlapsEdgePolygon(c.p, 1, square), c.polygon) << c.name;
    EXPECT_EQ(_vxeSphereOverlapsPolygonPlane(c.p, 1, &region), c.plane) << c.name;
  }
  // The edge array is freed separately from the polygon that points to it.
  _vxeFree(square->edges);
  _vxeFree(square);
}

// p sits 0.5 above both the plane z = 2 and the edge's line, so a result of 1 comes from the type
// chosen, not from distance. Types 3 and kObstaclePlane give 1; the edge and vertex types give -1.
TEST_F(OverlapTest, CuttingObstacleTypes) {
  RegionPolygon polygon{};
  polygon.polygon.normal = Vector3{0, 0, 1};
  polygon.polygon.planeDistance = -2;  // z = 2
  Plane plane{kPlane, 0, 0, 1, -2};
  Vector3 v[2] = {{0, 0, 2}, {0, 10, 2}};
  Edge edge{kEdge, &v[0], &v[1], 10};
  const float p[3] = {0, 5, 2.5f};
  const struct {
    int32_t type;
    void* geometry;
    int32_t result;
  } cases[] = {
      {3, &polygon, 1},
      {kObstaclePlane, &plane, 1},
      {kObstacle3DEdge, &edge, -1},  // not a cutting type
      {kObstacle3DVertex, &v[0], -1},
  };
  for (const auto& c : cases) {
    // Only the type and geometry vary; the other fields are zero or null.
    Obstacle obstacle{kObstacle, c.type, c.geometry, 0, 0, 0, nullptr};
    EXPECT_EQ(_vxeSphereTouchesCuttingObstacle(p, 1, &obstacle), c.result) << c.type;
  }
}

}  // namespace
}  // namespace vxe::testing
