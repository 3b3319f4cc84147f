// The opaque exact-divide rasterizers drawn into a memory frame buffer: exact
// pixels of every pixel operation over the facing frame, edges and rows,
// span-buffer coverage and the drawn-pixel counter, zero depths, texture
// kinds, w = 0, and a receding floor checked against a reference divide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/simple_sprite.h"
#include "platform/diagnostics.h"
#include "tests/raster/divide_fixture.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/clip_point.h"

namespace vxe {
namespace {

using testing::kBackground;
using testing::RasterFn;

class DivideOpaque : public testing::DivideTest {
 protected:
  // The expected frame: `pixel(c, r)` inside the rectangle, background out.
  template <typename F>
  std::vector<std::string> Expected(int32_t c0, int32_t c1, int32_t r0, int32_t r1, F pixel) const {
    std::vector<std::string> rows(height_, std::string(width_, static_cast<char>(kBackground)));
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) rows[r][c] = static_cast<char>(pixel(c, r));
    return rows;
  }
};

TEST_F(DivideOpaque, CopyWritesTheTexelOfEachPixelAndRepeatsTheTexture) {
  // Columns 2..9, rows 3..9: u and v run from -4 (masked into the texture)
  // up to 3.
  const std::vector<ClipVertex> v = Square(2, 2, 9, 9);
  ASSERT_EQ(_vxeRasterTexture1Copy(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(Picture(),
            Expected(2, 9, 3, 9, [&](int32_t c, int32_t r) { return FacingTexel(c, r); }));
  EXPECT_EQ(context_->drawnPixels, 8u * 7u);
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(DivideOpaque, EachPixelOperationShadesTheTexel) {
  // Light 0 at the left edge, 15/16 at the right, the widened edges at
  // exactly 0 and 15 pixels: pixel c lies in light band c. Fog from 0 to
  // 15/16 the same way gives fog level c - 1 (one reciprocal of the width,
  // a step just short of 1/16). The letter table adds row + 16 x level.
  std::vector<ClipVertex> v = {AtScreen(0.1875f, 1, kDepth), AtScreen(14.8125f, 1, kDepth),
                               AtScreen(14.8125f, 5, kDepth), AtScreen(0.1875f, 5, kDepth)};
  std::vector<uint8_t> remap(256);
  for (int32_t k = 0; k < 256; ++k) remap[k] = static_cast<uint8_t>(k + 5);

  struct Case {
    const char* what;
    RasterFn raster;
    float light, fog;  // at the right edge (0 at the left); -1: constant band 1
    int32_t (*shade)(int32_t c);
  };
  const Case cases[] = {
      {"copy", &_vxeRasterTexture1Copy, 0.9375f, 0.9375f, [](int32_t) { return 0; }},
      {"remap", &_vxeRasterTexture1Remap, 0.9375f, 0.9375f, [](int32_t) { return 5; }},
      {"light", &_vxeRasterTexture1Light, 0.9375f, 0.9375f, [](int32_t c) { return c; }},
      {"light fog", &_vxeRasterTexture1LightFog, -1, 0.9375f,
       [](int32_t c) { return 1 + 16 * (c - 1); }},
  };
  for (const Case& c : cases) {
    SetScreen(16, 16);
    FaceTheEye();
    info_.remapRow = remap.data();
    for (ClipVertex& p : v) p.light = p.fog = 0;
    v[1].light = v[2].light = c.light < 0 ? 0.0625f : c.light;
    if (c.light < 0) v[0].light = v[3].light = 0.0625f;
    v[1].fog = v[2].fog = c.fog;
    ASSERT_EQ(c.raster(context_, v.data(), 4, &info_), 1) << c.what;
    EXPECT_EQ(Picture(), Expected(1, 15, 2, 5,
                                  [&](int32_t x, int32_t r) {
                                    return static_cast<uint8_t>(FacingTexel(x, r) + c.shade(x));
                                  }))
        << c.what;
    EXPECT_EQ(context_->drawnPixels, 15u * 4u) << c.what;
  }
}

TEST_F(DivideOpaque, CopyAndRemapThroughTheIdentityRowAgree) {
  std::vector<uint8_t> identity(256);
  for (int32_t k = 0; k < 256; ++k) identity[k] = static_cast<uint8_t>(k);
  info_.remapRow = identity.data();
  const std::vector<ClipVertex> v = {AtScreen(1, 1, kDepth), AtScreen(13, 4, kDepth),
                                     AtScreen(6, 14, kDepth)};
  ASSERT_EQ(_vxeRasterTexture1Copy(context_, v.data(), 3, &info_), 1);
  const auto copied = Picture();
  SetScreen(16, 16);
  ASSERT_EQ(_vxeRasterTexture1Remap(context_, v.data(), 3, &info_), 1);
  EXPECT_EQ(Picture(), copied);
  EXPECT_GT(PixelsNot(), 40);
}

TEST_F(DivideOpaque, RowsAndEdgesFollowTheWidenedChains) {
  struct Case {
    const char* what;
    std::vector<ClipVertex> v;
    int32_t c0, c1, r0, r1;
  };
  std::vector<Case> cases = {
      // Left edge widened from 10.9 - 3/16 starts at 11; the right edge
      // widened to exactly 14.0 still includes pixel 14.
      {"fractional edges",
       {AtScreen(10.9f + 0.1875f, 2, kDepth), AtScreen(13.8125f, 2, kDepth),
        AtScreen(13.8125f, 4, kDepth), AtScreen(10.9f + 0.1875f, 4, kDepth)},
       11,
       14,
       3,
       4},
      // Top above the screen starts at row 0; bottom below stops at row 15.
      {"taller than the screen", Square(3, -5, 5, 30), 3, 5, 0, 15},
  };
  for (const Case& c : cases) {
    SetScreen(16, 16);
    ASSERT_EQ(
        _vxeRasterTexture1Copy(context_, c.v.data(), static_cast<int32_t>(c.v.size()), &info_), 1)
        << c.what;
    EXPECT_EQ(Picture(), Expected(c.c0, c.c1, c.r0, c.r1,
                                  [&](int32_t x, int32_t r) { return FacingTexel(x, r); }))
        << c.what;
  }
}

TEST_F(DivideOpaque, TriangleWithAFlatTopNarrowsRowByRow) {
  // (4, 2), (8, 2), (8, 6): the hypotenuse x = r + 2 - 3/16 starts each row.
  const std::vector<ClipVertex> v = {AtScreen(4, 2, kDepth), AtScreen(8, 2, kDepth),
                                     AtScreen(8, 6, kDepth)};
  ASSERT_EQ(_vxeRasterTexture1Copy(context_, v.data(), 3, &info_), 1);
  auto expected = Expected(0, -1, 0, -1, [](int32_t, int32_t) { return 0; });
  for (int32_t r = 3; r <= 6; ++r)
    for (int32_t c = r + 2; c <= 8; ++c) expected[r][c] = static_cast<char>(FacingTexel(c, r));
  EXPECT_EQ(Picture(), expected);
  EXPECT_EQ(context_->drawnPixels, 10u);
}

TEST_F(DivideOpaque, OppositeWindingDrawsNothing) {
  std::vector<ClipVertex> v = Square(2, 2, 9, 9);
  std::swap(v[1], v[3]);
  for (RasterFn raster :
       {&_vxeRasterTexture1Copy, &_vxeRasterTexture1Light, &_vxeRasterTexture1LightFog}) {
    EXPECT_EQ(raster(context_, v.data(), 4, &info_), 1);
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
}

TEST_F(DivideOpaque, CoveredPixelsAreSkippedAndTheRowMerged) {
  // Row 5 already holds [4, 5) and [7, 8); row 6 is wholly covered.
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
  cover(5, 4, 5);
  cover(5, 7, 8);
  cover(6, 0, 16);
  const uint32_t before = context_->drawnPixels;
  const std::vector<ClipVertex> v = Square(2, 2, 9, 9);
  ASSERT_EQ(_vxeRasterTexture1Copy(context_, v.data(), 4, &info_), 1);
  std::string row5;
  for (int32_t x = 0; x < 16; ++x)
    row5 +=
        (x == 4 || x == 7) ? 'X' : (x >= 2 && x <= 9 ? static_cast<char>(FacingTexel(x, 5)) : '.');
  EXPECT_EQ(Picture()[5], row5);
  EXPECT_EQ(Picture()[6], std::string(16, 'X'));
  EXPECT_EQ(context_->drawnPixels, before + 8u * 5u + 6u);
  ASSERT_EQ(context_->rowCounts[5], 1u);
  EXPECT_EQ(context_->rows[5].intervals[0].x0, 2 << 20);
  EXPECT_EQ(context_->rows[5].intervals[0].x1, 10 << 20);
}

TEST_F(DivideOpaque, ZeroDepthStopsBeforeDrawingWithTheRasterizersCode) {
  struct Case {
    RasterFn raster;
    int32_t first, other;
  };
  const Case cases[] = {
      {&_vxeRasterTexture1Copy, -9984, -9985},
      {&_vxeRasterTexture1Remap, -10000, -10001},
      {&_vxeRasterTexture1Light, -9984, -9985},
      {&_vxeRasterTexture1LightFog, -9984, -9985},
      {&_vxeRasterTransTexture1Copy, -9984, -9985},
      {&_vxeRasterTransTexture1Remap, -9984, -9985},
      {&_vxeRasterTransTexture1Light, -9984, -9985},
      {&_vxeRasterTransTexture1LightFog, -9984, -9985},
  };
  std::vector<uint8_t> identity(256, 'r');
  info_.remapRow = identity.data();
  context_->drawnPixels = 7;
  for (const Case& c : cases) {
    std::vector<ClipVertex> v = Square(2, 2, 9, 9);
    v[0].z = 0.0f;
    EXPECT_EQ(c.raster(context_, v.data(), 4, &info_), c.first);
    v = Square(2, 2, 9, 9);
    v[2].z = -0.0f;
    EXPECT_EQ(c.raster(context_, v.data(), 4, &info_), c.other);
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 7u);
}

TEST_F(DivideOpaque, SimpleSpriteTexturesUseTheirCurrentBitmap) {
  void* slot = texture_.bitmap();
  SimpleSpriteInstance sprite{};
  sprite.header.type = kSimpleSpriteInstance;
  sprite.currentBitmap = &slot;
  info_.texture = &sprite;
  const std::vector<ClipVertex> v = Square(2, 2, 9, 9);
  ASSERT_EQ(_vxeRasterTexture1Copy(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(Pixel(5, 5), FacingTexel(5, 5));
  EXPECT_EQ(context_->drawnPixels, 56u);
}

TEST_F(DivideOpaque, UnusableTextureIsReportedAndSkipped) {
  testing::TestTexture odd(6, 3, 4, std::vector<uint8_t>(24, 'z'));
  int32_t nullObject = kNullObject;
  struct Case {
    void* texture;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "_vxeRasterTexture1Copy: texture is neither a bitmap nor a simple sprite\n"},
      {&nullObject, "_vxeRasterTexture1Copy: texture is neither a bitmap nor a simple sprite\n"},
      {odd.bitmap(), "_vxeRasterTexture1Copy: texture sizes are not powers of two\n"},
  };
  for (const Case& c : cases) {
    platform::DiagnosticsCapture capture;
    info_.texture = c.texture;
    const std::vector<ClipVertex> v = Square(2, 2, 9, 9);
    EXPECT_EQ(_vxeRasterTexture1Copy(context_, v.data(), 4, &info_), 1);
    EXPECT_EQ(capture.Text(), c.message);
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
}

TEST_F(DivideOpaque, ZeroWShowsTheFirstTexel) {
  // Parallel texture axes: w is 0 at every pixel.
  info_.vAxis[0] = info_.uAxis[0];
  info_.vAxis[1] = 0;
  const std::vector<ClipVertex> v = Square(2, 2, 9, 9);
  ASSERT_EQ(_vxeRasterTexture1Copy(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(Picture(), Expected(2, 9, 3, 9, [](int32_t, int32_t) { return 'a'; }));
}

TEST_F(DivideOpaque, SpanGrowthFailureReturnsTheCodeAndKeepsWhatWasDrawn) {
  // Row 3 is full: its first run needs a 129th slot.
  for (uint32_t k = 0; k < 128; ++k)
    context_->rows[3].intervals[k] = {static_cast<int32_t>((100 + 2 * k) << 20),
                                      static_cast<int32_t>((101 + 2 * k) << 20)};
  context_->rowCounts[3] = 128;
  testing::FailAllocationsAfter(0);
  const std::vector<ClipVertex> v = Square(2, 1, 9, 9);
  const int32_t result = _vxeRasterTexture1Copy(context_, v.data(), 4, &info_);
  testing::ResetAllocationFaults();
  EXPECT_TRUE(result == kErrSpanRowGrowth || result == kErrSpanScratchGrowth) << result;
  EXPECT_EQ(Picture()[2][2], static_cast<char>(FacingTexel(2, 2)));
  EXPECT_EQ(Picture()[3], std::string(16, '.'));
  EXPECT_EQ(context_->drawnPixels, 8u);
}

class DivideFloor : public testing::DivideTest {};

TEST_F(DivideFloor, RecedingFloorMatchesAReferenceDivideWithinOneTexel) {
  // A floor at y = -2 from depth 2.5 to 12 on a 32 x 32 screen, a 16 x 16
  // texture whose texel encodes its own column and row. Every pixel must
  // show the texel of the exact perspective divide at its whole-pixel
  // offset from the centre (u and v truncated toward zero), give or take
  // one where the quotient lies next to a texel boundary.
  SetScreen(32, 32);
  SetView();
  std::vector<uint8_t> texels(256);
  for (int32_t k = 0; k < 256; ++k) texels[k] = static_cast<uint8_t>(k);
  testing::TestTexture floor(16, 4, 16, texels);
  info_.texture = floor.bitmap();
  const float origin[3] = {0, -2, 0}, uAxis[3] = {0.25f, 0, 0}, vAxis[3] = {0, 0, 0.25f};
  for (int32_t k = 0; k < 3; ++k) {
    info_.uvOrigin[k] = origin[k];
    info_.uAxis[k] = uAxis[k];
    info_.vAxis[k] = vAxis[k];
  }
  const ClipVertex v[4] = {testing::ClipPoint(-2.5f, -2, 12), testing::ClipPoint(2.5f, -2, 12),
                           testing::ClipPoint(2.5f, -2, 2.5f), testing::ClipPoint(-2.5f, -2, 2.5f)};
  for (RasterFn raster : {&_vxeRasterTexture1Copy, &_vxeRasterTexture1Light}) {
    SetScreen(32, 32);
    std::vector<ClipVertex> lit(v, v + 4);
    for (ClipVertex& p : lit) p.light = 0.99999f;  // band 15 of the letter table: + 15
    ASSERT_EQ(raster(context_, lit.data(), 4, &info_), 1);
    const int32_t shade = raster == &_vxeRasterTexture1Light ? 15 : 0;
    // The pixels drawn are those the span buffer recorded (a texel may
    // equal the background byte).
    int32_t drawn = 0, exact = 0;
    for (int32_t r = 0; r < 32; ++r) {
      for (int32_t c = 0; c < 32; ++c) {
        bool covered = false;
        for (uint32_t k = 0; k < context_->rowCounts[r]; ++k)
          covered |= context_->rows[r].intervals[k].x0 <= (c << 20) &&
                     (c << 20) < context_->rows[r].intervals[k].x1;
        if (!covered) {
          EXPECT_EQ(Pixel(c, r), kBackground);
          continue;
        }
        ++drawn;
        const uint8_t texel = static_cast<uint8_t>(Pixel(c, r) - shade);
        const double X = c - 16, Y = r - 16;
        const double z = 2.0 * 16 / Y;  // the ray meets y = -2
        const double u = std::trunc(X / 16 * z / 0.25);
        const double vv = std::trunc(z / 0.25);
        const int32_t du = ((texel & 15) - static_cast<int32_t>(u)) & 15;
        const int32_t dv = ((texel >> 4) - static_cast<int32_t>(vv)) & 15;
        EXPECT_TRUE((du == 0 || du == 1 || du == 15) && (dv == 0 || dv == 1 || dv == 15))
            << c << "," << r;
        exact += du == 0 && dv == 0;
      }
    }
    EXPECT_GT(drawn, 150);
    EXPECT_GT(exact, drawn * 9 / 10);
    EXPECT_EQ(static_cast<uint32_t>(drawn), context_->drawnPixels);
  }
}

}  // namespace
}  // namespace vxe
