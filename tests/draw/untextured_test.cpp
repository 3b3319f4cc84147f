// The untextured fills and draw entries, drawn into a memory frame buffer:
// exact pixels of tiny polygons, span-buffer coverage, the drawn-pixel
// counter, zero depths, the colour each method chooses, and clipping on the
// way to the fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "engine/core/fixed.h"
#include "engine/core/geometry.h"
#include "engine/core/types.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/untextured_draw_entries.h"
#include "engine/draw/untextured_fill.h"
#include "engine/scene/light.h"
#include "engine/scene/render_info.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe {
namespace {

using testing::kBackground;
using Rows = std::vector<std::string>;

class UntexturedFill : public testing::PipelineTest {
 protected:
  // The right triangle (1, 1), (6, 6), (1, 6) on the 8 x 8 screen, wound so
  // that its chains meet (forward from the top runs down the right side).
  std::vector<ClipVertex> RightTriangle() const {
    return {AtScreen(1, 1), AtScreen(6, 6), AtScreen(1, 6)};
  }
};

using FillFn = int32_t (*)(RenderContext*, const ClipVertex*, int32_t, uint8_t);

TEST_F(UntexturedFill, FlatTriangleCoversPixelCentresInsideItsWidenedEdges) {
  std::vector<ClipVertex> v = RightTriangle();
  ASSERT_EQ(_vxeRasterSolidFill(context_, v.data(), 3, 'A'), 1);
  const Rows expected = {
      "........", "........", ".AA.....", ".AAA....",
      ".AAAA...", ".AAAAA..", ".AAAAAA.", "........",
  };
  EXPECT_EQ(Picture(), expected);
  EXPECT_EQ(context_->drawnPixels, 20u);
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(UntexturedFill, OppositeWindingDrawsNothingAndSucceeds) {
  const std::vector<ClipVertex> v = {AtScreen(1, 1), AtScreen(1, 6), AtScreen(6, 6)};
  for (FillFn fill :
       {&_vxeRasterSolidFill, &_vxeRasterSolidFillLight, &_vxeRasterSolidFillLightFog}) {
    EXPECT_EQ(fill(context_, v.data(), 3, 'a'), 1);
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
}

TEST_F(UntexturedFill, WireframeJoinsEachRowToItsNeighbours) {
  std::vector<ClipVertex> v = RightTriangle();
  ASSERT_EQ(_vxeRasterWireframe(context_, v.data(), 3, 'W'), 1);
  // No widening: the vertical edge on pixel centre 1 starts at pixel 2.
  const Rows expected = {
      "........", "........", "..W.....", "..WW....",
      "..W.W...", "..W..W..", "..WWWWW.", "........",
  };
  EXPECT_EQ(Picture(), expected);
  EXPECT_EQ(context_->drawnPixels, 12u);
}

TEST_F(UntexturedFill, WireframeSteepLeftEdgeRunsToTheFartherNeighbour) {
  SetScreen(16, 8);
  // The left edge moves three pixels a row.
  const std::vector<ClipVertex> v = {AtScreen(10, 1), AtScreen(14, 4), AtScreen(1, 4)};
  ASSERT_EQ(_vxeRasterWireframe(context_, v.data(), 3, 'W'), 1);
  const Rows expected = {
      "................", "................", "........WWWW....", ".....WWW....W...",
      "..WWWWWWWWWWWW..", "................", "................", "................",
  };
  EXPECT_EQ(Picture(), expected);
}

TEST_F(UntexturedFill, GouraudQuadStepsOneBandAPixel) {
  SetScreen(16, 4);
  // Widened edges at exactly 0 and 15 pixels; light 0 on the left, 15/16 on
  // the right: the step is 1/16 a pixel and pixel x shows band x.
  std::vector<ClipVertex> v = {AtScreen(0.1875f, 0), AtScreen(14.8125f, 0), AtScreen(14.8125f, 4),
                               AtScreen(0.1875f, 4)};
  v[1].light = v[2].light = 0.9375f;
  v[1].fog = v[2].fog = 0.5f;  // the Light fill ignores fog
  ASSERT_EQ(_vxeRasterSolidFillLight(context_, v.data(), 4, 'a'), 1);
  const Rows expected = {"................", ".bcdefghijklmnop", ".bcdefghijklmnop",
                         ".bcdefghijklmnop"};
  EXPECT_EQ(Picture(), expected);
  EXPECT_EQ(context_->drawnPixels, 45u);
}

TEST_F(UntexturedFill, LightFogAddsSixteenPerFogBand) {
  SetScreen(16, 2);
  // Constant light in band 1; fog from 0 to 15/16 across 15 pixels. The
  // steps come from one reciprocal of the width, F1220Div(1, 15) = 69905,
  // so the fog step is 65535, just short of 1/16: pixel x lies in fog level
  // x - 1, which the letter table shows as c + 1 + 16 (x - 1).
  std::vector<ClipVertex> v = {AtScreen(0.1875f, 0), AtScreen(14.8125f, 0), AtScreen(14.8125f, 2),
                               AtScreen(0.1875f, 2)};
  for (ClipVertex& c : v) c.light = 0.0625f;
  v[1].fog = v[2].fog = 0.9375f;
  ASSERT_EQ(_vxeRasterSolidFillLightFog(context_, v.data(), 4, 0), 1);
  for (int32_t x = 1; x < 16; ++x) EXPECT_EQ(Pixel(x, 1), 1 + 16 * (x - 1)) << x;
  EXPECT_EQ(Pixel(0, 1), kBackground);
}

TEST_F(UntexturedFill, RowNarrowerThanAFractionOfAPixelUsesLightStepOne) {
  // Crossed chains whose widened ends lie 1/512 pixel apart around pixel
  // centre 3: the left chain at 3 - 1/1024 + 3/16, the right 3/8 further
  // left. Light 0.5 on the left, 0 on the right: a real step would saturate;
  // step 1 keeps the left light.
  const float left = 3.0f - 1.0f / 1024 + 0.1875f;
  const float right = left - 0.375f + 1.0f / 512;
  std::vector<ClipVertex> v = {AtScreen(left, 1), AtScreen(right, 1), AtScreen(right, 5),
                               AtScreen(left, 5)};
  v[0].light = v[3].light = 0.5f;
  ASSERT_EQ(_vxeRasterSolidFillLight(context_, v.data(), 4, 'a'), 1);
  for (int32_t y = 2; y <= 5; ++y) EXPECT_EQ(Picture()[y], "...i....") << y;
}

TEST_F(UntexturedFill, CoveredPixelsAreLeftAloneAndCountedOnce) {
  // Row 4 already holds [2, 3) and [5, 6) from an earlier polygon.
  auto cover = [&](int32_t row, int32_t a, int32_t b) {
    uint32_t drawn = context_->drawnPixels;
    ASSERT_EQ(_vxeInsertOpaqueSpan(context_, row, a << 20, b << 20, &drawn,
                                   [&](int32_t x0, int32_t x1) {
                                     for (int32_t x = x0 >> 20; x < (x1 >> 20); ++x)
                                       frame_[row * pitch_ + x] = 'X';
                                   }),
              1);
    context_->drawnPixels = drawn;
  };
  cover(4, 2, 3);
  cover(4, 5, 6);
  std::vector<ClipVertex> v = RightTriangle();
  ASSERT_EQ(_vxeRasterSolidFill(context_, v.data(), 3, 'A'), 1);
  EXPECT_EQ(Picture()[4], ".AXAAX..");
  EXPECT_EQ(context_->drawnPixels, 2u + 19u);
  EXPECT_EQ(context_->rowCounts[4], 1u);  // merged into [1, 6)
}

TEST_F(UntexturedFill, TwoPolygonsSharingAnEdgeLeaveNoGapAndNoOverdraw) {
  // The square (1, 1)-(6, 6) split on its diagonal.
  const std::vector<ClipVertex> first = {AtScreen(1, 1), AtScreen(6, 6), AtScreen(1, 6)};
  const std::vector<ClipVertex> second = {AtScreen(1, 1), AtScreen(6, 1), AtScreen(6, 6)};
  ASSERT_EQ(_vxeRasterSolidFill(context_, first.data(), 3, 'A'), 1);
  ASSERT_EQ(_vxeRasterSolidFill(context_, second.data(), 3, 'B'), 1);
  const Rows expected = {
      "........", "........", ".AABBBB.", ".AAABBB.",
      ".AAAABB.", ".AAAAAB.", ".AAAAAA.", "........",
  };
  EXPECT_EQ(Picture(), expected);
  EXPECT_EQ(context_->drawnPixels, static_cast<uint32_t>(PixelsNot()));
}

TEST_F(UntexturedFill, PolygonsOffTheScreenStopAtItsRows) {
  // Entirely above the screen.
  const std::vector<ClipVertex> above = {AtScreen(1, -6), AtScreen(6, -2), AtScreen(1, -2)};
  EXPECT_EQ(_vxeRasterSolidFill(context_, above.data(), 3, 'A'), 1);
  EXPECT_EQ(PixelsNot(), 0);
  // Crossing the bottom and both sides: rows 5 to 7, every column.
  const std::vector<ClipVertex> low = {AtScreen(-20, 4), AtScreen(30, 4), AtScreen(30, 40),
                                       AtScreen(-20, 40)};
  EXPECT_EQ(_vxeRasterSolidFill(context_, low.data(), 4, 'A'), 1);
  EXPECT_EQ(Picture()[4], "........");
  for (int32_t y = 5; y < 8; ++y) EXPECT_EQ(Picture()[y], "AAAAAAAA") << y;
  EXPECT_EQ(context_->drawnPixels, 24u);
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(UntexturedFill, ZeroDepthFailsBeforeDrawing) {
  struct Case {
    int32_t zeroAt;
    float zero;
    int32_t expected;
  };
  const Case cases[] = {{0, 0.0f, kErrFillZeroDepthFirst},
                        {1, 0.0f, kErrFillZeroDepthOther},
                        {2, -0.0f, kErrFillZeroDepthOther},
                        {0, -0.0f, kErrFillZeroDepthFirst}};
  const FillFn fills[] = {&_vxeRasterSolidFill, &_vxeRasterSolidFillLight,
                          &_vxeRasterSolidFillLightFog, &_vxeRasterWireframe};
  context_->drawnPixels = 7;
  for (const Case& c : cases) {
    for (FillFn fill : fills) {
      std::vector<ClipVertex> v = RightTriangle();
      v[c.zeroAt].z = c.zero;
      EXPECT_EQ(fill(context_, v.data(), 3, 'A'), c.expected) << c.zeroAt;
    }
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 7u);
}

TEST_F(UntexturedFill, SpanGrowthFailureKeepsWhatWasDrawn) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP();
  // Rows of one interval each, every row already holding [7, 8): the
  // triangle's runs lie left of it and need a second slot.
  ASSERT_EQ(_vxeAllocRowIntervals(context_, 8, 1), 1);
  for (int32_t r = 0; r < 8; ++r) {
    context_->rows[r].intervals[0] = {7 << 20, 8 << 20};
    context_->rowCounts[r] = 1;
  }
  // Row 2 grows; row 3's growth fails.
  std::vector<ClipVertex> v = RightTriangle();
  int32_t result;
  {
    testing::AllocationFaults faults(1);
    result = _vxeRasterSolidFill(context_, v.data(), 3, 'A');
  }
  EXPECT_TRUE(result == kErrSpanRowGrowth || result == kErrSpanScratchGrowth) << result;
  EXPECT_EQ(Picture()[2], ".AA.....");
  EXPECT_EQ(Picture()[3], "........");
  EXPECT_EQ(context_->drawnPixels, 2u);
}

// Random convex polygons, overlapping each other and the screen's edges,
// drawn one after another: every pixel is written by the first polygon whose
// widened row covers it, once, and each row's intervals are exactly the runs
// of written pixels. The reference walks the edges row by row as the fills
// must (12.20 slopes, one step a row) and paints through a per-pixel
// coverage map instead of interval lists.
TEST_F(UntexturedFill, FlatFillMatchesAPixelCoverageReference) {
  constexpr int32_t kW = 97, kH = 70;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SetScreen(kW, kH);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sx(-20.0f, kW + 20.0f), sy(-10.0f, kH + 10.0f);
    std::uniform_real_distribution<float> size(0.3f, 40.0f);
    std::vector<uint8_t> expected(static_cast<size_t>(kW) * kH, kBackground);
    std::vector<bool> covered(static_cast<size_t>(kW) * kH, false);
    uint32_t expectedDrawn = 0;
    for (int32_t polygon = 0; polygon < 60; ++polygon) {
      // Corners around a centre, in clockwise screen order so the chains meet.
      const int32_t n = 3 + static_cast<int32_t>(random() % 4);
      const float cx = sx(random), cy = sy(random);
      std::vector<float> angles(static_cast<size_t>(n));
      for (float& a : angles) a = std::uniform_real_distribution<float>(0.0f, 6.2831853f)(random);
      std::sort(angles.begin(), angles.end());
      std::vector<ClipVertex> v;
      for (float a : angles) {
        const float r = size(random);
        v.push_back(AtScreen(cx + r * std::cos(a), cy + r * std::sin(a)));
      }
      const uint8_t colour = static_cast<uint8_t>('A' + polygon % 26);
      ASSERT_EQ(_vxeRasterSolidFill(context_, v.data(), n, colour), 1);

      // The reference, from the vertices the fill projected.
      const ScreenVertex* sv = context_->screenVertices;
      int32_t top = 0;
      int32_t ymax = sv[0].y;
      for (int32_t k = 1; k < n; ++k) {
        if (sv[k].y < sv[top].y) top = k;
        ymax = std::max(ymax, sv[k].y);
      }
      struct Walk {
        int32_t step, cur, edge = -1, x = 0, slope = 0;
      };
      Walk chains[2] = {{n - 1, top}, {1, top}};
      auto xAt = [&](Walk& w, int32_t r) {
        int32_t next = (w.cur + w.step) % n;
        for (int32_t guard = 0; sv[next].y < r && guard < n; ++guard) {
          w.cur = next;
          next = (w.cur + w.step) % n;
        }
        if (w.edge == w.cur) {
          w.x = static_cast<int32_t>(static_cast<uint32_t>(w.x) + static_cast<uint32_t>(w.slope));
        } else {
          w.edge = w.cur;
          w.slope = F1220Div(sv[next].x - sv[w.cur].x, sv[next].y - sv[w.cur].y);
          w.x = sv[w.cur].x + static_cast<int32_t>((int64_t{r - sv[w.cur].y} * w.slope) >> 20);
        }
        return int64_t{w.x};
      };
      const int32_t first = std::max((sv[top].y >> 20) + 1, 0);
      const int32_t last = std::min(ymax >> 20, kH - 1);
      for (int32_t row = first; row <= last; ++row) {
        const int64_t left = xAt(chains[0], row << 20) - 0x30000;
        const int64_t right = xAt(chains[1], row << 20) + 0x30000;
        const int64_t g = std::max<int64_t>((left >> 20) + 1, 0);
        const int64_t i = std::min<int64_t>((right >> 20) + 1, kW);
        for (int64_t x = g; x < i; ++x) {
          const size_t at = static_cast<size_t>(row) * kW + static_cast<size_t>(x);
          if (covered[at]) continue;
          covered[at] = true;
          expected[at] = colour;
          ++expectedDrawn;
        }
      }
    }
    ASSERT_TRUE(GuardsIntact()) << seed;
    EXPECT_EQ(context_->drawnPixels, expectedDrawn) << seed;
    for (int32_t y = 0; y < kH; ++y) {
      std::vector<CoveredInterval> runs;
      for (int32_t x = 0; x < kW; ++x) {
        if (!covered[static_cast<size_t>(y) * kW + x]) continue;
        if (!runs.empty() && runs.back().x1 == x << 20) {
          runs.back().x1 = (x + 1) << 20;
        } else {
          runs.push_back({x << 20, (x + 1) << 20});
        }
      }
      ASSERT_EQ(context_->rowCounts[y], runs.size()) << seed << " row " << y;
      for (size_t k = 0; k < runs.size(); ++k) {
        EXPECT_EQ(context_->rows[y].intervals[k].x0, runs[k].x0) << seed << " row " << y;
        EXPECT_EQ(context_->rows[y].intervals[k].x1, runs[k].x1) << seed << " row " << y;
      }
      for (int32_t x = 0; x < kW; ++x) {
        ASSERT_EQ(Pixel(x, y), expected[static_cast<size_t>(y) * kW + x])
            << seed << " at " << x << "," << y;
      }
    }
  }
}

// Draw entries.

class UntexturedEntries : public testing::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    ASSERT_EQ(_vxeInitDrawTables(), 1);
    info_.type = kRenderInfo;
    info_.pen = 40;
  }
  // Puts the right triangle into the sprite buffers (camera and world space
  // the same; no lights).
  void PutSpriteTriangle(float depth = 1.0f) {
    const ClipVertex v[3] = {AtScreen(1, 1, depth), AtScreen(6, 6, depth), AtScreen(1, 6, depth)};
    for (int32_t k = 0; k < 3; ++k) {
      context_->clipVertices[k] = v[k];
      context_->litVertices[k] = v[k];
    }
  }
  uint8_t At(int32_t level, int32_t row, uint8_t c) const {
    return table_[level * kShadeTableSize + row * kShadeColumns + c];
  }
  RenderInfo info_{};
};

TEST_F(UntexturedEntries, EveryMethodHasItsFourNamedEntries) {
  EXPECT_EQ(DrawTableRegion[7], &_vxeDrawRegionPolySolidFill);
  EXPECT_EQ(DrawTableRegion[6], &_vxeDrawRegionPolyWireframe);
  EXPECT_EQ(DrawTableSpriteFog[22], &_vxeDrawSpritePolyFogWireframeScaledAmbient);
  EXPECT_EQ(DrawTableRegionFog[107], &_vxeDrawRegionPolyFogSolidFillConstantGouraud2);
  EXPECT_EQ(DrawTableSprite[3], &_vxeDrawSpritePolySolidFillZeroIntensity);
  for (uint32_t m :
       {2u, 3u, 6u, 7u, 10u, 11u, 18u, 19u, 22u, 23u, 67u, 75u, 83u, 87u, 99u, 107u, 115u, 119u}) {
    EXPECT_NE(DrawTableRegion[m], nullptr) << m;
    EXPECT_NE(DrawTableSprite[m], nullptr) << m;
    EXPECT_NE(DrawTableRegionFog[m], nullptr) << m;
    EXPECT_NE(DrawTableSpriteFog[m], nullptr) << m;
  }
}

TEST_F(UntexturedEntries, FlatMethodsChooseTheirColour) {
  struct Case {
    uint32_t method;
    float brightness, ambient, scaledAmbient;
    int32_t row;  // -1: the pen itself
  };
  const Case cases[] = {
      {7, 0, 0, 0, -1},         // full light
      {3, 0.9f, 0.9f, 0, 0},    // zero intensity: row 0 always
      {11, 0.5f, 0, 0, 8},      // constant 0.5
      {11, 0.95f, 0, 0, -1},    // at or above 15/16: no lookup
      {11, -0.5f, 0, 0, 0},     // below 0: row 0
      {19, 0, 0.25f, 0, 4},     // ambient
      {23, 0, 0.5f, 0.5f, 4},   // scaled ambient 0.25
      {23, 0, 0.5f, 4.0f, -1},  // scaled ambient clamped to 0.99999
      {10, 0.5f, 0, 0, 8},      // wire frame, constant
  };
  for (const Case& c : cases) {
    SetScreen(8, 8);
    info_.brightness = c.brightness;
    info_.scaledAmbient = c.scaledAmbient;
    context_->ambient = c.ambient;
    PutSpriteTriangle();
    EXPECT_EQ(DrawTableSprite[c.method](context_, 3, &info_), 3) << c.method;
    const uint8_t expected = c.row < 0 ? 40 : At(0, c.row, 40);
    EXPECT_EQ(Pixel(2, 4), expected) << c.method << " " << c.brightness;
  }
}

TEST_F(UntexturedEntries, FoggedFlatMethodsTakeTheFogLevelOfTheMeanDepth) {
  struct Case {
    uint32_t method;
    float depth;    // fog distance 16: fog = depth / 16 x 0.99999
    int32_t level;  // 0: the unfogged colour
    int32_t row;    // -1: the pen itself
  };
  context_->fogDistance = 16.0f;
  context_->fogScale = kMaxLightLevel / 16.0f;
  info_.brightness = 0.5f;
  const Case cases[] = {
      {7, 0.8f, 0, -1},  // fog 0.05 keeps the pen
      {7, 8.0f, 7, 15},  // 0.5 x 0.99999 lies in level 7 ...
      {7, 8.5f, 8, 15},  // ... 0.53 in level 8: table[8 x 4096 + 3840 + pen]
      {3, 8.5f, 8, 0},  {11, 8.5f, 8, 8}, {11, 0.5f, 0, 8},
  };
  for (const Case& c : cases) {
    SetScreen(8, 8);
    PutSpriteTriangle(c.depth);
    EXPECT_EQ(DrawTableSpriteFog[c.method](context_, 3, &info_), 3) << c.method;
    const uint8_t expected = c.row < 0 ? 40 : At(c.level, c.row, 40);
    EXPECT_EQ(Pixel(2, 4), expected) << c.method << " at " << c.depth;
  }
}

TEST_F(UntexturedEntries, GouraudPolygonInOneBandIsDrawnFlatInThatRow) {
  // Constant base light 5/16 + a little: every vertex in band 5.
  info_.brightness = 0.33f;
  PutSpriteTriangle();
  EXPECT_EQ(DrawTableSprite[75](context_, 3, &info_), 3);
  EXPECT_EQ(Pixel(2, 6), At(0, 5, 40));
  EXPECT_EQ(PixelsNot(), 20);
}

TEST_F(UntexturedEntries, FoggedGouraudPicksFlatLightOrLightFogFill) {
  // Fog distance 16: a triangle at depth 8.5 lies in fog level 8; one from
  // depth 2 to 12 spans levels. A point light beside the first corner puts
  // it in the top band while the others stay near the base light.
  context_->fogDistance = 16.0f;
  context_->fogScale = kMaxLightLevel / 16.0f;
  context_->fogBand = 16.0f * 0.062499374f;
  LightDefinition definition{};
  definition.levelCount = 1;
  definition.levels.inlineLevel = 1.0f;
  LightInstance instance{};
  instance.definition = &definition;
  PointLight lamp{};
  lamp.light = &instance;
  lamp.z = 1.0f;
  lamp.radius = 10.0f;
  PointLight* lights[1] = {&lamp};
  context_->faceNormal[2] = 1.0f;
  info_.brightness = 0.33f;  // band 5

  struct Case {
    const char* what;
    float nearDepth, farDepth;
    bool lamp;
  };
  const Case cases[] = {
      {"one level, one band", 8.5f, 8.5f, false},
      {"one level, two bands", 8.5f, 8.5f, true},
      {"across levels", 2.0f, 12.0f, false},
  };
  for (const Case& c : cases) {
    SetScreen(8, 8);
    context_->regionLightCount = c.lamp ? 1 : 0;
    context_->regionLights = lights;
    const ClipVertex v[3] = {AtScreen(1, 1, c.nearDepth), AtScreen(6, 6, c.farDepth),
                             AtScreen(1, 6, c.nearDepth)};
    const Vector3 world[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    for (int32_t k = 0; k < 3; ++k) {
      context_->clipVertices[k] = v[k];
      context_->litVertices[k] = {};
      context_->litVertices[k].x = world[k].x;
      context_->litVertices[k].y = world[k].y;
    }
    EXPECT_EQ(DrawTableSpriteFog[75](context_, 3, &info_), 3) << c.what;
    std::set<uint8_t> seen;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        if (Pixel(x, y) != kBackground) seen.insert(Pixel(x, y));
    ASSERT_FALSE(seen.empty()) << c.what;
    if (!c.lamp && c.nearDepth == c.farDepth) {
      EXPECT_EQ(seen, std::set<uint8_t>{At(8, 5, 40)}) << c.what;
    } else if (c.lamp) {
      // Light fill through level 8: bands 5 up to 15 of that level.
      EXPECT_GT(seen.size(), 1u) << c.what;
      for (uint8_t px : seen) {
        EXPECT_GE(px, At(8, 5, 40)) << c.what;
        EXPECT_LE(px, At(8, 15, 40)) << c.what;
      }
    } else {
      // LightFog fill: band 5 everywhere, the level growing with depth.
      EXPECT_GT(seen.size(), 1u) << c.what;
      for (uint8_t px : seen) EXPECT_EQ((px - 40 - 5) % 16, 0) << c.what << " " << int(px);
    }
  }
}

TEST_F(UntexturedEntries, SpritePolygonClippedAwayDrawsNothing) {
  context_->clipMask = 1u << 4;  // near plane at 0.25
  PutSpriteTriangle(0.125f);
  EXPECT_EQ(DrawTableSprite[7](context_, 3, &info_), 0);
  EXPECT_EQ(DrawTableSprite[75](context_, 3, &info_), 0);
  EXPECT_EQ(PixelsNot(), 0);
}

TEST_F(UntexturedEntries, PolygonCrossingTheNearPlaneIsClippedNotRefused) {
  // One corner behind the eye: unclipped it would be a zero or negative depth.
  PutSpriteTriangle();
  context_->clipVertices[1].z = 0.0f;
  EXPECT_EQ(DrawTableSprite[7](context_, 3, &info_), kErrFillZeroDepthOther);
  PutSpriteTriangle();
  context_->clipVertices[1].z = 0.0f;
  context_->clipMask = 1u << 4;
  const int32_t count = DrawTableSprite[7](context_, 3, &info_);
  EXPECT_EQ(count, 4);
  EXPECT_GT(PixelsNot(), 0);
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(UntexturedEntries, ViewPyramidClipKeepsALargeQuadOnTheScreen) {
  // A quad far wider than the view, clipped by the four side planes, covers
  // every pixel exactly once.
  const ClipVertex v[4] = {AtScreen(-50, -50), AtScreen(60, -50), AtScreen(60, 60),
                           AtScreen(-50, 60)};
  for (int32_t k = 0; k < 4; ++k) context_->clipVertices[k] = v[k];
  context_->clipMask = 0x0F;
  EXPECT_EQ(DrawTableSprite[7](context_, 4, &info_), 4);
  EXPECT_EQ(PixelsNot(static_cast<uint8_t>(40)), 0);
  EXPECT_EQ(context_->drawnPixels, 64u);
}

TEST_F(UntexturedEntries, RegionEntryGathersByIndexListAndChecksIt) {
  // View vertices in a different order from the polygon's corners.
  const ClipVertex corner[3] = {AtScreen(1, 6), AtScreen(1, 1), AtScreen(6, 6)};
  for (int32_t k = 0; k < 3; ++k)
    context_->viewVertices[k] = {corner[k].x, corner[k].y, corner[k].z};
  int32_t indices[3] = {1, 2, 0};
  IndexedPolygon polygon{kIndexedPolygon, 3, indices, context_->viewVertices, {0, 0, -1}, 0};
  EXPECT_EQ(DrawTableRegion[7](context_, &polygon, &info_), 3);
  // Pen 40 is '('.
  const Rows expected = {
      "........", "........", ".((.....", ".(((....",
      ".((((...", ".(((((..", ".((((((.", "........",
  };
  EXPECT_EQ(Picture(), expected);

  indices[2] = context_->viewVertexCapacity;
  EXPECT_EQ(DrawTableRegion[7](context_, &polygon, &info_), kErrGeneral);
  indices[2] = -1;
  EXPECT_EQ(DrawTableRegion[67](context_, &polygon, &info_), kErrGeneral);
}

TEST_F(UntexturedEntries, RegionHeadlightLightsTheClippedPolygonWhicheverBufferHoldsIt) {
  // A region triangle facing the eye (identity lens rows), a point light
  // near one corner so that the corners span light bands, and the headlight.
  // Clipping by one plane that cuts nothing leaves the result in the second
  // buffer; the picture must be the one drawn without clipping.
  context_->lensX[0] = 1;
  context_->lensY[1] = 1;
  context_->viewMatrix[8] = 1;
  const ClipVertex corner[3] = {AtScreen(1, 1), AtScreen(6, 6), AtScreen(1, 6)};
  for (int32_t k = 0; k < 3; ++k)
    context_->viewVertices[k] = {corner[k].x, corner[k].y, corner[k].z};
  int32_t indices[3] = {0, 1, 2};
  IndexedPolygon polygon{kIndexedPolygon, 3, indices, context_->viewVertices, {0, 0, -1}, 0};
  LightDefinition definition{};
  definition.levelCount = 1;
  definition.levels.inlineLevel = 1.0f;
  LightInstance instance{};
  instance.definition = &definition;
  PointLight lamp{};
  lamp.light = &instance;
  lamp.x = corner[0].x;
  lamp.y = corner[0].y;
  lamp.z = 0.5f;
  lamp.radius = 3.0f;
  PointLight* lights[1] = {&lamp};
  context_->regionLightCount = 1;
  context_->regionLights = lights;

  for (uint32_t method : {67u, 99u}) {
    auto draw = [&](uint32_t mask, float headlight) {
      SetScreen(8, 8);
      context_->clipMask = mask;
      context_->headlightIntensity = headlight;
      for (int32_t k = 0; k < 3; ++k) {  // vertex normals, as the world walk leaves them
        context_->litVertices[k].nx = 0;
        context_->litVertices[k].ny = 0;
        context_->litVertices[k].nz = -1;
      }
      EXPECT_EQ(DrawTableRegion[method](context_, &polygon, &info_), 3) << method;
      return Picture();
    };
    const Rows unclipped = draw(0, 1.0f);
    EXPECT_NE(unclipped, draw(0, 0.0f)) << method;  // the headlight shows
    EXPECT_EQ(draw(1u << 5, 1.0f), unclipped) << method;
  }
}

TEST_F(UntexturedEntries, EntriesNeedingATableFailWithoutOne) {
  context_->table = nullptr;
  PutSpriteTriangle();
  EXPECT_EQ(DrawTableSprite[7](context_, 3, &info_), 3);  // full light: no lookup
  PutSpriteTriangle();
  EXPECT_EQ(DrawTableSprite[11](context_, 3, &info_), kErrNoPenArrayTable);
  PutSpriteTriangle();
  EXPECT_EQ(DrawTableSprite[75](context_, 3, &info_), kErrNoPenArrayTable);
}

}  // namespace
}  // namespace vxe
