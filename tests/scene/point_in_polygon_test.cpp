// The point-in-polygon test of the static overlap tests, on a unit square
// lying in each of the three projection planes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/float_math.h"
#include "engine/core/geometry.h"
#include "engine/core/math_tables.h"
#include "engine/scene/overlap.h"

namespace vxe::testing {
namespace {

// A polygon over four consecutive corners, its plane from the first three.
struct Square {
  Square(const Square&) = delete;
  explicit Square(const Vector3 (&at)[4]) {
    for (int i = 0; i < 4; ++i) corners[i] = at[i];
    for (int i = 0; i < 4; ++i) {
      Vector3* v0 = &corners[i];
      Vector3* v1 = &corners[(i + 1) % 4];
      const float dx = v1->x - v0->x, dy = v1->y - v0->y, dz = v1->z - v0->z;
      edges[i] = Edge{kEdge, v0, v1, std::sqrt(dx * dx + dy * dy + dz * dz)};
    }
    polygon.kind = kEdgePolygon;
    polygon.edgeCount = 4;
    polygon.edges = edges;
    vxeEdgePolygonPlane(&polygon);
  }
  Vector3 corners[4];
  Edge edges[4];
  EdgePolygon polygon{};
};

// The polygon's plane is found with the engine's square roots.
class PointInEdgePolygonTest : public ::testing::Test {};

TEST_F(PointInEdgePolygonTest, BoundaryToleranceAndProjections) {
  const Square square({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  const struct {
    float p[3];
    int32_t where;
  } cases[] = {
      {{0.5f, 0.5f, 0}, 1},    {{1, 0.5f, 0}, 0},     // on an edge
      {{1.002f, 0.5f, 0}, -1},                        // 0.002 outside
      {{1.0005f, 0.5f, 0}, 0},                        // 0.0005 outside: on the boundary
      {{1, 1.5f, 0}, -1},                             // on an edge's line beyond its end
      {{2, 2, 0}, -1},         {{0.5f, 0.5f, 7}, 1},  // the projection drops the normal's axis
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_vxePointInEdgePolygon(c.p, &square.polygon), c.where) << c.p[0] << " " << c.p[1];
  }
  // The same square standing in x = 0 and in y = 0 (other projections).
  const Square x({{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}});
  const Square y({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
  const float inX[3] = {0, 0.5f, 0.5f}, outX[3] = {0, 1.5f, 0.5f};
  const float inY[3] = {0.5f, 0, 0.5f}, outY[3] = {0.5f, 0, 1.5f};
  EXPECT_EQ(_vxePointInEdgePolygon(inX, &x.polygon), 1);
  EXPECT_EQ(_vxePointInEdgePolygon(outX, &x.polygon), -1);
  EXPECT_EQ(_vxePointInEdgePolygon(inY, &y.polygon), 1);
  EXPECT_EQ(_vxePointInEdgePolygon(outY, &y.polygon), -1);
}

}  // namespace
}  // namespace vxe::testing
