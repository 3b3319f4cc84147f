// The perspective set-up: projection to 12.20 screen positions, the rows and
// top vertex, the light and fog it carries, zero depths, and the gradient
// planes checked against a ray-plane intersection done independently.
#include "engine/raster/perspective/perspective_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/raster/perspective_fixture.h"
#include "tests/support/clip_point.h"

namespace vxe {
namespace {

using testing::PerspectiveTest;

class PerspectiveSetup : public PerspectiveTest {};

TEST_F(PerspectiveSetup, ProjectsTheViewEdgesHalfAPixelOutside) {
  SetScreen(640, 16);
  std::vector<ClipVertex> v(3);
  v[0] = testing::ClipPoint(-2.0f, 0.0f, 2.0f);  // x / z = -1
  v[1] = testing::ClipPoint(2.0f, 0.0f, 2.0f);   // x / z = +1
  v[2] = testing::ClipPoint(0.0f, -1.0f, 1.0f);  // y / z = -1: the bottom edge
  ASSERT_EQ(_vxeSetupPerspective(context_, v.data(), 3, &info_), 1);
  const ScreenVertex* s = context_->screenVertices;
  EXPECT_EQ(s[0].x, -0x80000);
  EXPECT_EQ(s[1].x, 639 * 0x100000 + 0x80000);
  EXPECT_EQ(s[0].y, 8 * 0x100000 - 0x80000);
  EXPECT_EQ(s[2].y, 16 * 0x100000 - 0x80000);
  // Least y 7.5: row 8 first; greatest y 15.5: row 15 last.
  EXPECT_EQ(context_->firstRow, 8 << 20);
  EXPECT_EQ(context_->lastRow, 15 << 20);
}

TEST_F(PerspectiveSetup, RowsAndTopVertex) {
  struct Case {
    const char* what;
    std::vector<ClipVertex> vertices;
    int32_t firstRow, lastRow, top;
  };
  const Case cases[] = {
      // Least y on a pixel centre: that row is not drawn.
      {"centre", {AtScreen(1, 2), AtScreen(5, 4), AtScreen(1, 6)}, 3, 6, 0},
      {"between", {AtScreen(1, 2.25f), AtScreen(5, 4), AtScreen(1, 5.75f)}, 3, 5, 0},
      // Horizontal top edge: the earlier of its two vertices.
      {"flat top", {AtScreen(5, 6), AtScreen(1, 1), AtScreen(6, 1)}, 2, 6, 1},
      // Above the frame: first row 0.
      {"above", {AtScreen(1, -3), AtScreen(5, 2), AtScreen(1, 4)}, 0, 4, 0},
      // Wholly below: first row beyond the last.
      {"below", {AtScreen(1, 9), AtScreen(5, 10), AtScreen(1, 12)}, 10, 7, 0},
  };
  for (const Case& c : cases) {
    std::vector<ClipVertex> v = c.vertices;
    ASSERT_EQ(_vxeSetupPerspective(context_, v.data(), 3, &info_), 1) << c.what;
    EXPECT_EQ(context_->firstRow, c.firstRow << 20) << c.what;
    EXPECT_EQ(context_->lastRow, c.lastRow << 20) << c.what;
    EXPECT_EQ(context_->topVertex, context_->screenVertices + c.top) << c.what;
  }
}

TEST_F(PerspectiveSetup, LightVariantsCarryTruncatedLightAndFog) {
  using Setup = int32_t (*)(RenderContext*, ClipVertex*, int32_t, RenderInfo*);
  struct Case {
    Setup setup;
    bool light, fog;
  };
  const Case cases[] = {{_vxeSetupPerspective, false, false},
                        {_vxeSetupPerspectiveLight, true, false},
                        {_vxeSetupPerspectiveLightFog, true, true}};
  for (const Case& c : cases) {
    std::vector<ClipVertex> v = {AtScreen(1, 1), AtScreen(5, 3), AtScreen(1, 5)};
    v[1].light = 0.99999f;  // 0x3F7FFF58
    v[1].fog = 0.3f;
    for (int32_t k = 0; k < 3; ++k) context_->screenVertices[k].light = -7;
    for (int32_t k = 0; k < 3; ++k) context_->screenVertices[k].fog = -7;
    ASSERT_EQ(c.setup(context_, v.data(), 3, &info_), 1);
    const ScreenVertex& s = context_->screenVertices[1];
    EXPECT_EQ(s.light, c.light ? static_cast<int32_t>(0.99999f * 1048576.0f) : -7);
    EXPECT_EQ(s.fog, c.fog ? static_cast<int32_t>(0.3f * 1048576.0f) : -7);
  }
  EXPECT_EQ(static_cast<int32_t>(0.99999f * 1048576.0f), 1048565);
}

TEST_F(PerspectiveSetup, ZeroDepthLeavesTheContextAlone) {
  std::vector<ClipVertex> good = {AtScreen(1, 1), AtScreen(5, 3), AtScreen(1, 5)};
  ASSERT_EQ(_vxeSetupPerspective(context_, good.data(), 3, &info_), 1);
  const int32_t first = context_->firstRow, last = context_->lastRow;
  const ScreenVertex* top = context_->topVertex;
  const float w0 = context_->gradW0;

  struct Case {
    int32_t index;
    float z;
    int32_t code;
  };
  for (const Case& c :
       {Case{0, 0.0f, -9984}, Case{0, -0.0f, -9984}, Case{2, 0.0f, -9985}, Case{1, -0.0f, -9985}}) {
    std::vector<ClipVertex> v = {AtScreen(2, 0), AtScreen(7, 7), AtScreen(0, 7)};
    v[c.index].z = c.z;
    info_.uvOrigin[2] = 5.0f;  // would change the planes
    for (int32_t k = 0; k < 3; ++k) context_->screenVertices[k].x = 12345;
    EXPECT_EQ(_vxeSetupPerspective(context_, v.data(), 3, &info_), c.code);
    EXPECT_EQ(context_->firstRow, first);
    EXPECT_EQ(context_->lastRow, last);
    EXPECT_EQ(context_->topVertex, top);
    EXPECT_EQ(context_->gradW0, w0);
    // The vertices before the failing one were projected.
    for (int32_t k = 0; k < 3; ++k)
      EXPECT_EQ(context_->screenVertices[k].x == 12345, k >= c.index) << k;
  }
}

TEST_F(PerspectiveSetup, PlaneParallelToTheScreenHasConstantW) {
  ScreenAligned(2.0f);
  std::vector<ClipVertex> v = Rect(1, 1, 6, 6, 2.0f);
  ASSERT_EQ(_vxeSetupPerspective(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(context_->gradWX, 0.0f);
  EXPECT_EQ(context_->gradWY, 0.0f);
  EXPECT_NE(context_->gradW0, 0.0f);
}

// u = s / w and v = t / w at a pixel are where the pixel's ray meets the
// textured plane: solved here as O + u U + v V = lambda D in the world (the
// view is the identity, so the ray of pixel (X, Y) has the direction
// ((X - hw) / hw, -(Y - hh) / hh, 1), no half-pixel offset).
TEST_F(PerspectiveSetup, GradientPlanesGiveTheTexelWhereThePixelRayMeetsThePlane) {
  SetScreen(64, 48);
  const double o[3] = {-3.0, 2.0, 6.0}, u[3] = {0.25, 0.0, 0.125}, v[3] = {0.0, -0.2, 0.3};
  for (int k = 0; k < 3; ++k) {
    info_.uvOrigin[k] = static_cast<float>(o[k]);
    info_.uAxis[k] = static_cast<float>(u[k]);
    info_.vAxis[k] = static_cast<float>(v[k]);
  }
  context_->eyeOffset[0] = 0.5f;  // the eye at (-0.5, 0, 0)
  std::vector<ClipVertex> poly = {AtScreen(1, 1), AtScreen(5, 3), AtScreen(1, 5)};
  ASSERT_EQ(_vxeSetupPerspective(context_, poly.data(), 3, &info_), 1);
  const RenderContext& c = *context_;
  for (const auto& [X, Y] : {std::pair{0, 0}, {10, 40}, {63, 5}, {32, 24}}) {
    const double x = X - 32.0, y = Y - 24.0;
    const double s = c.gradSX * x + c.gradSY * y + c.gradS0;
    const double t = c.gradTX * x + c.gradTY * y + c.gradT0;
    const double w = c.gradWX * x + c.gradWY * y + c.gradW0;
    // Cramer's rule on [U V -D] (u v lambda)^T = -(O + eye offset).
    const double d[3] = {x / 32.0, -y / 24.0, 1.0};
    const double r[3] = {-(o[0] + 0.5), -o[1], -o[2]};
    auto det = [](const double a[3], const double b[3], const double e[3]) {
      return a[0] * (b[1] * e[2] - b[2] * e[1]) - b[0] * (a[1] * e[2] - a[2] * e[1]) +
             e[0] * (a[1] * b[2] - a[2] * b[1]);
    };
    const double nd[3] = {-d[0], -d[1], -d[2]};
    const double m = det(u, v, nd);
    EXPECT_NEAR(s / w, det(r, v, nd) / m, 1e-3) << X << "," << Y;
    EXPECT_NEAR(t / w, det(u, r, nd) / m, 1e-3) << X << "," << Y;
  }
}

}  // namespace
}  // namespace vxe
