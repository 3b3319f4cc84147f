// The constant-depth method: set-up and classification, the line tables of
// the steep and shallow modes, and the horizontal, steep and shallow
// rasterizers against golden pixels and a geometric reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/draw/line_records.h"
#include "engine/raster/reciprocal/const_depth.h"
#include "tests/raster/reciprocal_fixture.h"
#include "tests/support/alloc_fault.h"

namespace vxe::testing {
namespace {

using Setup = int32_t (*)(RenderContext*, const ClipVertex*, int32_t, RenderInfo*);
using Raster = int32_t (*)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*);

// The rasterizer of each mode and operation, [mode - 1][op].
const Raster kRasters[3][4] = {
    {_vxeRasterTexture3SteepCopy, _vxeRasterTexture3SteepRemap, _vxeRasterTexture3SteepLight,
     _vxeRasterTexture3SteepLightFog},
    {_vxeRasterTexture3ShallowCopy, _vxeRasterTexture3ShallowRemap, _vxeRasterTexture3ShallowLight,
     _vxeRasterTexture3ShallowLightFog},
    {_vxeRasterTexture3HorizontalCopy, _vxeRasterTexture3HorizontalRemap,
     _vxeRasterTexture3HorizontalLight, _vxeRasterTexture3HorizontalLightFog},
};
const char* const kOpNames[4] = {"Copy", "Remap", "Light", "LightFog"};

class ConstDepthTest : public ReciprocalTest {
 protected:
  void SetUp() override {
    ReciprocalTest::SetUp();
    texture_ = FrameTexture::Ramp(16, 16, 8, 'A');
    info_.texture = &texture_.bitmap;
    info_.remapRow = table_.data() + 3 * 256;
  }
  // The plane through `origin` spanned by the axes, its texels (0..24)^2 as
  // the clipped polygon, clockwise on the screen when `flip` is false.
  std::vector<ClipVertex> PlanePolygon(const float origin[3], const float u[3], const float v[3],
                                       float extent = 24.0f, bool flip = false) {
    Frame(origin, u, v);
    auto at = [&](float a, float b) {
      ClipVertex c{};
      c.x = origin[0] + a * u[0] + b * v[0];
      c.y = origin[1] + a * u[1] + b * v[1];
      c.z = origin[2] + a * u[2] + b * v[2];
      c.light = 0.5f;
      c.fog = 0.25f;
      return c;
    };
    std::vector<ClipVertex> p = {at(0, extent), at(extent, extent), at(extent, 0), at(0, 0)};
    if (flip) p = {p[3], p[2], p[1], p[0]};
    return p;
  }
  // Draws the polygon through the set-up and the rasterizer of its mode;
  // returns the mode.
  int32_t DrawPolygon(std::vector<ClipVertex>& poly, int op) {
    const int32_t n = static_cast<int32_t>(poly.size());
    const int32_t r = op == 3 ? _vxeSetupConstZLightFog(context_, poly.data(), n, &info_)
                              : _vxeSetupConstZ(context_, poly.data(), n, &info_);
    EXPECT_EQ(r, 1);
    const int32_t mode = context_->constZMode;
    EXPECT_GE(mode, 1);
    EXPECT_LE(mode, 3);
    EXPECT_EQ(kRasters[mode - 1][op](context_, context_->screenVertices, n, &info_), 1);
    return mode;
  }
  // Every drawn pixel against the geometric reference, away from texel
  // edges; returns the number checked.
  int32_t CheckAgainstGeometry(int32_t offset, double margin) {
    int32_t checked = 0;
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x) {
        if (Pixel(x, y) == kBackground) continue;
        double u, v;
        // Pixels of the widened edges may lie off the plane's extent, where
        // near the horizon the coordinates run far.
        if (!ReferenceUV(x, y, &u, &v) || NearBoundary(u, margin) || NearBoundary(v, margin) ||
            u < 0.0 || v < 0.0 || u > 24.0 || v > 24.0)
          continue;
        ++checked;
        const uint8_t want = static_cast<uint8_t>(
            texture_.At(static_cast<int64_t>(std::floor(u)), static_cast<int64_t>(std::floor(v))) +
            offset);
        EXPECT_EQ(Pixel(x, y), want) << x << "," << y << " u " << u << " v " << v;
        if (Pixel(x, y) != want) return -1;
      }
    return checked;
  }
  const ConstZLineRecord& Rec0() const { return context_->lineRecords[0]; }
  FrameTexture texture_ = FrameTexture::Uniform(1, 1, 0);
};

struct PlaneCase {
  const char* name;
  float origin[3], u[3], v[3];
  int32_t mode;
  bool flip;  // the corners' order that runs clockwise on the screen
};
// A floor (depth constant along rows), an upright wall turned away (depth
// constant along columns) and a leaning wall seen with a roll (shallow lines). The
// planes' vanishing lines stay well off the polygons: next to them the
// quadratic segments cannot follow 1 / w to a texel.
const PlaneCase kPlanes[] = {
    {"floor", {-3.0f, -1.0f, 1.2f}, {0.25f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.15f}, 3, false},
    {"wall", {-1.0f, 1.0f, 1.2f}, {0.1f, 0.0f, 0.2f}, {0.0f, -0.1f, 0.0f}, 1, true},
    {"rolled wall", {-3.0f, -1.2f, 1.5f}, {0.25f, 0.02f, 0.0f}, {0.0f, 0.1f, 0.03f}, 2, false},
};

TEST_F(ConstDepthTest, EveryModeAndOperationMatchesTheGeometry) {
  const int32_t offsets[4] = {0, 3, 8, 8 + 16 * 4};
  for (const PlaneCase& plane : kPlanes) {
    for (int op = 0; op < 4; ++op) {
      SetScreen(32, 24);
      std::vector<ClipVertex> poly =
          PlanePolygon(plane.origin, plane.u, plane.v, 24.0f, plane.flip);
      ASSERT_EQ(DrawPolygon(poly, op), plane.mode) << plane.name;
      const int32_t checked = CheckAgainstGeometry(offsets[op], 0.1);
      EXPECT_GT(checked, 50) << plane.name << " " << kOpNames[op];
      EXPECT_EQ(context_->drawnPixels, static_cast<uint32_t>(PixelsNot())) << plane.name;
      EXPECT_TRUE(GuardsIntact());
    }
  }
}

TEST_F(ConstDepthTest, SetupBoundsAndTopVertex) {
  SetScreen(12, 10);
  ScreenAligned(1.0f);
  // Least x 2.9 and greatest 7.9 pixels; two vertices share the least y.
  std::vector<ClipVertex> poly = {AtScreen(2.9f, 1.5f), AtScreen(7.9f, 1.5f), AtScreen(7.9f, 4.2f),
                                  AtScreen(2.9f, 4.2f)};
  ASSERT_EQ(_vxeSetupConstZ(context_, poly.data(), 4, &info_), 1);
  EXPECT_EQ(context_->constZMode, kConstZHorizontal);  // a wall seen straight on
  EXPECT_EQ(context_->topVertex, context_->screenVertices);
  EXPECT_EQ(context_->firstColumn, 3 << 20);
  EXPECT_EQ(context_->lastColumn, 8 << 20);
  EXPECT_EQ(context_->firstRow, 2 << 20);
  EXPECT_EQ(context_->lastRow, 4 << 20);
  EXPECT_EQ(context_->gradWX, 0.0f);
  EXPECT_EQ(context_->gradWY, 0.0f);
  // Wholly above the screen: firstRow 0 and lastRow below it.
  poly = {AtScreen(2.0f, -6.0f), AtScreen(7.0f, -6.0f), AtScreen(7.0f, -2.0f),
          AtScreen(2.0f, -2.0f)};
  ASSERT_EQ(_vxeSetupConstZ(context_, poly.data(), 4, &info_), 1);
  EXPECT_EQ(context_->firstRow, 0);
  EXPECT_LT(context_->lastRow, context_->firstRow);
  EXPECT_EQ(_vxeRasterTexture3HorizontalCopy(context_, context_->screenVertices, 4, &info_), 1);
  // Wholly below: lastRow is the frame's last row, firstRow beyond it.
  poly = {AtScreen(2.0f, 12.0f), AtScreen(7.0f, 12.0f), AtScreen(7.0f, 14.0f),
          AtScreen(2.0f, 14.0f)};
  ASSERT_EQ(_vxeSetupConstZ(context_, poly.data(), 4, &info_), 1);
  EXPECT_EQ(context_->lastRow, 9 << 20);
  EXPECT_GT(context_->firstRow, context_->lastRow);
  EXPECT_EQ(PixelsNot(), 0);
}

TEST_F(ConstDepthTest, ZeroDepthStopsTheSetupBeforeAnyField) {
  const float origin[3] = {-1.0f, 1.0f, 1.2f}, u[3] = {0.1f, 0.0f, 0.2f},
              v[3] = {0.0f, -0.1f, 0.0f};
  std::vector<ClipVertex> poly = PlanePolygon(origin, u, v, 24.0f, true);
  ASSERT_EQ(_vxeSetupConstZ(context_, poly.data(), 4, &info_), 1);
  const int32_t mode = context_->constZMode;
  const float gradWX = context_->gradWX;
  for (ScreenVertex* s = context_->screenVertices; s < context_->screenVertices + 4; ++s) *s = {};
  std::vector<ClipVertex> bad = poly;
  bad[2].z = -0.0f;
  info_.uAxis[2] = 0.0f;  // would change the gradients and the mode
  EXPECT_EQ(_vxeSetupConstZ(context_, bad.data(), 4, &info_), kErrTextureZeroDepthOther);
  EXPECT_EQ(_vxeSetupConstZLightFog(context_, bad.data(), 4, &info_), kErrTextureZeroDepthOther);
  bad[0].z = 0.0f;
  EXPECT_EQ(_vxeSetupConstZ(context_, bad.data(), 4, &info_), kErrTextureZeroDepthFirst);
  EXPECT_EQ(context_->constZMode, mode);
  EXPECT_EQ(context_->gradWX, gradWX);
}

// Line tables built from gradients set by hand: s = X, t = Y, w = W0 + X so
// that along a steep line (slope 0) u = X / (W0 + X) and v = Y / (W0 + X).
class LineTableTest : public ConstDepthTest {
 protected:
  void Planes(float w0, float gradWX) {
    context_->gradSX = 1.0f, context_->gradSY = 0.0f, context_->gradS0 = 0.0f;
    context_->gradTX = 0.0f, context_->gradTY = 1.0f, context_->gradT0 = 0.0f;
    context_->gradWX = gradWX, context_->gradWY = 0.0f, context_->gradW0 = w0;
    context_->steepSlope = 0.0f;
    context_->firstRow = 3 << 20;
  }
  int32_t Steep(int32_t first, int32_t last) {
    context_->steepLineFirst = first;
    context_->steepLineLast = last;
    return _vxeBuildLineRecordsSteep(context_);
  }
  const ConstZLineRecord& Rec(int32_t i) const { return context_->lineRecords[i]; }
};

TEST_F(LineTableTest, SmallestRangeIsOneLeftoverSegment) {
  Planes(100.0f, 1.0f);
  ASSERT_EQ(Steep(5, 7), 1);
  EXPECT_EQ(context_->lineRecordsUsed, 1);
  EXPECT_EQ(context_->lineFixed16, 0);
  EXPECT_EQ(Rec(0).rowPos, 5 << 20);
  EXPECT_EQ(Rec(0).segWidth, 2 << 20);
  EXPECT_EQ(Rec(0).segLines, 10);
  EXPECT_EQ(Rec(1).rowPos, 15 << 20);
}

// Segment lengths follow the distance |D| = |W / gradWX| to the vanishing
// line, truncated: 16 -> 4 lines, 17 -> 8, 32 -> 8, 33 -> 16, 128 -> 32,
// 129 and 512 -> 64, 1024 -> 128, 1025 -> 256; a quotient of -16.9 counts
// as 16.
TEST_F(LineTableTest, LevelsFollowTheDistanceToTheVanishingLine) {
  struct Case {
    float w0;
    int32_t lines;
  };
  const Case cases[] = {{16.0f, 4},   {17.0f, 8},   {32.0f, 8},     {33.0f, 16},    {128.0f, 32},
                        {129.0f, 64}, {512.0f, 64}, {1024.0f, 128}, {1025.0f, 256}, {-16.9f, 4}};
  for (const Case& c : cases) {
    Planes(c.w0, 1.0f);
    ASSERT_EQ(Steep(0, 600), 1);
    EXPECT_EQ(Rec(0).segLines, c.lines) << c.w0;
    EXPECT_EQ(Rec(0).segWidth, c.lines << 20) << c.w0;
  }
}

// Every segment's quadratic meets s / w, t / w (x 2^22) at its first,
// middle and last line; positions run on without gaps; a range that ends
// on a whole segment has no leftover and closes 8 lines after its end.
TEST_F(LineTableTest, SegmentsFitTheQuotientsAtTheirThreeLines) {
  Planes(20.0f, 1.0f);
  ASSERT_EQ(Steep(0, 16), 1);  // D 20: 8 lines, then D 28: 8 lines
  const int32_t used = context_->lineRecordsUsed;
  ASSERT_GE(used, 2);
  int32_t pos = 0;
  for (int32_t i = 0; i < used; ++i) {
    const ConstZLineRecord& r = Rec(i);
    ASSERT_EQ(r.rowPos, pos);
    const int32_t n = r.segWidth >> 20;
    for (int32_t t : {0, n / 2, n}) {
      const double x = (pos >> 20) + t;
      const double u = r.u + r.uLin * t + r.uQuad * t * t;
      const double v = r.v + r.vLin * t + r.vQuad * t * t;
      EXPECT_NEAR(u / 4194304.0, x / (20.0 + x), 1e-5) << i << " " << t;
      EXPECT_NEAR(v / 4194304.0, 3.0 / (20.0 + x), 1e-5) << i << " " << t;
    }
    EXPECT_FLOAT_EQ(r.du, r.uLin + r.uQuad);
    EXPECT_FLOAT_EQ(r.ddu, 2.0f * r.uQuad);
    pos += r.segWidth;
  }
  EXPECT_EQ(pos, 16 << 20);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(Rec(used - 1).segLines, Rec(used - 1).segWidth >> 20);  // no leftover
  EXPECT_EQ(Rec(used).rowPos, 24 << 20);
}

TEST_F(LineTableTest, SteepPositionsSwitchTo16Dot16BeyondTheRange) {
  struct Case {
    int32_t first, last, fixed16;
  };
  const Case cases[] = {{-2038, 2038, 0}, {-2039, 0, 1}, {0, 2039, 1}};
  for (const Case& c : cases) {
    Planes(5000.0f, 1.0f);
    ASSERT_EQ(Steep(c.first, c.last), 1);
    EXPECT_EQ(context_->lineFixed16, c.fixed16) << c.first;
    EXPECT_EQ(Rec(0).rowPos, c.fixed16 ? c.first << 16 : c.first << 20);
  }
  // A shallow build leaves the flag as it is.
  context_->gradWY = 1.0f;
  context_->shallowSlope = 0.0f;
  context_->shallowLineFirst = 0;
  context_->shallowLineLast = 10;
  ASSERT_EQ(_vxeBuildLineRecordsShallow(context_), 1);
  EXPECT_EQ(context_->lineFixed16, 1);
  EXPECT_EQ(Rec(0).colPos, 0);
}

TEST_F(LineTableTest, TableGrowsAndKeepsItsRecords) {
  ASSERT_EQ(_vxeAllocLineRecords(context_, 2), 1);
  Planes(0.5f, 1.0f);  // next to the vanishing line: 4-line segments
  ASSERT_EQ(Steep(0, 40), 1);
  EXPECT_GE(context_->lineRecordCapacity, static_cast<uint32_t>(context_->lineRecordsUsed + 1));
  int32_t pos = 0;
  for (int32_t i = 0; i < context_->lineRecordsUsed; ++i) {
    EXPECT_EQ(Rec(i).rowPos, pos) << i;
    pos += Rec(i).segWidth;
  }
  EXPECT_EQ(pos, 40 << 20);
}

TEST_F(LineTableTest, FailedGrowthReturnsMinusOne) {
  if (!AllocationFaultsAvailable()) GTEST_SKIP();
  ASSERT_EQ(_vxeAllocLineRecords(context_, 2), 1);
  Planes(0.5f, 1.0f);
  AllocationFaults faults(0);
  EXPECT_EQ(Steep(0, 40), -1);
  EXPECT_EQ(context_->lineRecords, nullptr);
  EXPECT_EQ(context_->lineRecordCapacity, 0u);
}

// The gap walk of the horizontal rasterizer, in whole pixels.
TEST_F(ConstDepthTest, HorizontalGapWalk) {
  struct Case {
    Runs before;
    int32_t left, right;  // the polygon's columns [left, right)
    Runs after;
    std::string row;
  };
  const Case cases[] = {
      {{{2, 5}, {8, 10}}, 4, 9, {{2, 10}}, ".....FGH...."},
      {{{6, 9}}, 2, 4, {{2, 4}, {6, 9}}, "..CD........"},
      {{{2, 5}}, 7, 9, {{2, 5}, {7, 9}}, ".......HI..."},
      {{{2, 5}}, 5, 9, {{2, 9}}, ".....FGHI..."},
      {{{0, 12}}, 3, 7, {{0, 12}}, "............"},
  };
  for (const Case& c : cases) {
    SetScreen(12, 2);
    ScreenAligned(1.0f);
    for (const auto& [a, b] : c.before) Cover(0, a, b);
    std::vector<ClipVertex> rect =
        Rect(static_cast<float>(c.left) - 0.5f, -0.5f, static_cast<float>(c.right) - 0.5f, 0.5f);
    ASSERT_EQ(_vxeSetupConstZ(context_, rect.data(), 4, &info_), 1);
    ASSERT_EQ(context_->constZMode, kConstZHorizontal);
    ASSERT_EQ(_vxeRasterTexture3HorizontalCopy(context_, context_->screenVertices, 4, &info_), 1);
    EXPECT_EQ(Intervals(0), c.after) << c.row;
    EXPECT_EQ(Picture()[0], c.row);
  }
}

// A row whose w is zero shows texel (0, 0); light 1.0 reads band 0.
TEST_F(ConstDepthTest, HorizontalZeroDepthRowAndLightWrap) {
  SetScreen(4, 1);
  ScreenAligned(1.0f);
  std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 3.5f, 0.5f);
  ASSERT_EQ(_vxeSetupConstZ(context_, rect.data(), 4, &info_), 1);
  context_->gradWY = 0.0f;
  context_->gradW0 = -0.0f;
  ASSERT_EQ(_vxeRasterTexture3HorizontalCopy(context_, context_->screenVertices, 4, &info_), 1);
  EXPECT_EQ(Picture()[0], "AAAA");
  SetScreen(4, 1);
  for (ClipVertex& v : rect) v.light = 1.0f;
  ASSERT_EQ(_vxeSetupConstZ(context_, rect.data(), 4, &info_), 1);
  ASSERT_EQ(_vxeRasterTexture3HorizontalLight(context_, context_->screenVertices, 4, &info_), 1);
  EXPECT_EQ(Picture()[0], "ABCD");  // band 0 of the letter table: unchanged
}

// The steep span routine over a hand-built table: record 0 at line 0 shows
// texel k at line k; record 1 at line 4 starts 16 texels further on, so the
// pixels that each segment draws can be told apart. Both position formats.
TEST_F(ConstDepthTest, SteepSpanWalksItsSegments) {
  const float unit = 4194304.0f;
  for (bool fixed16 : {false, true}) {
    const int32_t one = fixed16 ? 0x10000 : 0x100000;
    ConstZLineRecord table[4] = {};
    table[0].rowPos = 0;
    table[0].segWidth = 4 * one;
    table[0].segLines = 4;
    table[0].u = 0.5f * unit;
    table[0].du = table[0].uLin = unit;
    table[1] = table[0];
    table[1].rowPos = 4 * one;
    table[1].u = 20.5f * unit;
    table[1].segLines = 12;  // a leftover of 4 lines
    table[2].rowPos = 16 * one;
    table[2].segLines = kClosingRecordLines;
    struct Case {
      int32_t x, n;
      std::string want;  // texel columns shown, as letters 'A' + column
    };
    const Case cases[] = {
        {0, 8, "ABCDEVWX"},  // t = 0: segLines + 1 pixels from record 0
        {4, 3, "EVW"},       // on record 1's first line: still record 0
        {6, 3, "WXY"},       // inside record 1
    };
    FrameTexture ramp = FrameTexture::Ramp(64, 1, 0, 'A');
    for (const Case& c : cases) {
      std::vector<uint8_t> out(c.n);
      using Span = int32_t (*)(const ConstZLineRecord*, uint8_t*, uint8_t*, const uint8_t*, int32_t,
                               int32_t, int32_t, int32_t);
      const Span span = fixed16 ? _vxeSpanTexture3SteepCopy16 : _vxeSpanTexture3SteepCopy;
      ASSERT_EQ(
          span(table + 1, out.data(), out.data() + c.n, ramp.pixels.data(), 63, 0, 16, c.x << 20),
          1);
      EXPECT_EQ(std::string(out.begin(), out.end()), c.want) << fixed16 << " x " << c.x;
    }
  }
}

// Column run lists: pixels of one column in rows 3, 4, 5 and 8 make the runs
// [3, 6) and [8, 9); the shade byte of a LightFog pixel is fog band x 16 +
// light band (light bands clamp at 15).
TEST_F(ConstDepthTest, ColumnRunsAndShadeBytes) {
  ColumnSpanList& column = context_->columns[0];
  column.count = 1;
  column.lastRun = column.runs;
  column.nextRow = 0x7FFFFFFF;
  uint8_t frame[16] = {};
  for (int32_t row : {3, 4, 5, 8})
    ASSERT_EQ(_vxeAddColumnRunsLightFog(&column, &column + 1, row << 20, &frame[row], 0x40000, 0,
                                        0x80000, 0),
              0);
  column.lastRun->x1 = column.nextRow;
  ASSERT_EQ(column.count, 3u);
  EXPECT_EQ(column.runs[1].x0, 3 << 20);
  EXPECT_EQ(column.runs[1].x1, 6 << 20);
  EXPECT_EQ(column.runs[2].x0, 8 << 20);
  EXPECT_EQ(column.runs[2].x1, 9 << 20);
  EXPECT_EQ(frame[3], 0x84);
  ASSERT_EQ(_vxeAddColumnRunsLight(&column, &column + 1, 10 << 20, &frame[10], 0xEFFFF, 0), 0);
  ASSERT_EQ(_vxeAddColumnRunsLight(&column, &column + 1, 11 << 20, &frame[11], 0xF0000, 0), 0);
  ASSERT_EQ(_vxeAddColumnRunsLight(&column, &column + 1, 12 << 20, &frame[12], 0x120000, 0), 0);
  EXPECT_EQ(frame[10], 14);
  EXPECT_EQ(frame[11], 15);
  EXPECT_EQ(frame[12], 15);
}

TEST_F(ConstDepthTest, ColumnListGrowsAtItsCapacity) {
  ColumnSpanList& column = context_->columns[1];
  column.count = 1;
  column.lastRun = column.runs;
  column.nextRow = 0x7FFFFFFF;
  uint8_t frame[128] = {};
  const uint32_t capacity = column.capacity;
  // Every other row: each pixel starts a run of its own.
  for (uint32_t k = 0; k + 1 < capacity; ++k)
    ASSERT_EQ(_vxeAddColumnRunsLight(&column, &column + 1, (2 * k) << 20, frame, 0, 0), 0);
  EXPECT_EQ(column.capacity, capacity);
  ASSERT_EQ(_vxeAddColumnRunsLight(&column, &column + 1, (2 * capacity) << 20, frame, 0, 0), 0);
  EXPECT_EQ(column.capacity, capacity + 16);
  EXPECT_EQ(column.count, capacity + 1);
  EXPECT_EQ(column.runs[1].x0, 0);
  if (!AllocationFaultsAvailable()) return;
  while (column.count < column.capacity)
    ASSERT_EQ(_vxeAddColumnRunsLight(&column, &column + 1, (4 * column.count) << 20, frame, 0, 0),
              0);
  AllocationFaults faults(0);
  EXPECT_EQ(_vxeAddColumnRunsLight(&column, &column + 1, 1000 << 20, frame, 0, 0), -1);
}

// A polygon behind what is drawn already draws nothing, yet the steep and
// shallow rasterizers still advance the line table over all its rows or
// columns.
TEST_F(ConstDepthTest, CoveredPolygonStillAdvancesTheTable) {
  struct Case {
    const PlaneCase* plane;
    bool steep;
  };
  for (const Case& c : {Case{&kPlanes[1], true}, Case{&kPlanes[2], false}}) {
    SetScreen(32, 24);
    for (int32_t y = 0; y < 24; ++y) Cover(y, 0, 32);
    std::vector<ClipVertex> poly =
        PlanePolygon(c.plane->origin, c.plane->u, c.plane->v, 24.0f, c.plane->flip);
    ASSERT_EQ(_vxeSetupConstZ(context_, poly.data(), 4, &info_), 1);
    const int32_t before = c.steep ? Rec0().rowPos : Rec0().colPos;
    const int32_t steps = c.steep ? ((context_->lastRow - context_->firstRow) >> 20) + 1
                                  : ((context_->lastColumn - context_->firstColumn) >> 20) + 1;
    const int32_t slope = c.steep ? context_->steepSlopeFixed : context_->shallowSlopeFixed;
    Raster raster = c.steep ? _vxeRasterTexture3SteepCopy : _vxeRasterTexture3ShallowCopy;
    ASSERT_EQ(raster(context_, context_->screenVertices, 4, &info_), 1);
    EXPECT_EQ(PixelsNot(), 0);
    EXPECT_EQ(context_->drawnPixels, 0u);
    EXPECT_EQ(c.steep ? Rec0().rowPos : Rec0().colPos, before + steps * slope);
  }
}

}  // namespace
}  // namespace vxe::testing
