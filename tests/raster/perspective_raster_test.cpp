// The perspective rasterizers drawn into a memory frame: golden pixels of a
// screen-aligned textured quad for every pixel operation, colour-keyed holes
// left open for the polygons behind, the span buffer (covered pixels left
// alone, the row lists the union of what is drawn, runs split anywhere
// giving the same texels), frame edges, texture kinds and sizes, and the
// floating-point status.
#include "engine/raster/perspective/perspective_raster.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/draw/untextured_fill.h"
#include "engine/raster/perspective/perspective_setup.h"
#include "engine/scene/simple_sprite.h"
#include "platform/diagnostics.h"
#include "tests/raster/perspective_fixture.h"

namespace vxe {
namespace {

using testing::FrameTexture;
using testing::kBackground;
using testing::PerspectiveTest;
using Rows = std::vector<std::string>;
using Runs = std::vector<std::pair<int32_t, int32_t>>;
using SetupFn = int32_t (*)(RenderContext*, ClipVertex*, int32_t, RenderInfo*);
using RasterFn = int32_t (*)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*);

class PerspectiveRaster : public PerspectiveTest {
 protected:
  void SetUp() override {
    PerspectiveTest::SetUp();
    info_.texture = &letters_.bitmap;
    ScreenAligned(1.0f);
  }
  int32_t Draw(std::vector<ClipVertex> v, SetupFn setup = _vxeSetupPerspective,
               RasterFn raster = _vxeRasterTexture5Copy) {
    const int32_t n = static_cast<int32_t>(v.size());
    EXPECT_EQ(setup(context_, v.data(), n, &info_), 1);
    return raster(context_, context_->screenVertices, n, &info_);
  }
  // Maximal runs of non-background pixels of a frame row.
  Runs DrawnRuns(int32_t y) const {
    Runs runs;
    for (int32_t x = 0; x < width_; ++x) {
      if (Pixel(x, y) == kBackground) continue;
      if (!runs.empty() && runs.back().second == x) {
        ++runs.back().second;
      } else {
        runs.emplace_back(x, x + 1);
      }
    }
    return runs;
  }
  FrameTexture letters_{{"ABCD", "EFGH", "IJKL", "MNOP"}};
};

// Pixel (X, Y) shows texel (X mod 4, Y mod 4).
const Rows kQuadPicture = {"........", ".FGHEFG.", ".JKLIJK.", ".NOPMNO.",
                           ".BCDABC.", ".FGHEFG.", ".JKLIJK.", "........"};

TEST_F(PerspectiveRaster, ScreenAlignedQuadShowsTheTextureTexelForTexel) {
  EXPECT_EQ(Draw(Rect(0.5f, 0.5f, 6.5f, 6.5f)), 1);
  EXPECT_EQ(Picture(), kQuadPicture);
  EXPECT_EQ(context_->drawnPixels, 36u);
  EXPECT_TRUE(GuardsIntact());
  for (int32_t y = 1; y <= 6; ++y) EXPECT_EQ(Intervals(y), (Runs{{1, 7}})) << y;
}

TEST_F(PerspectiveRaster, EveryPixelOperationMapsTheTexel) {
  // The letter table: level f, row b, colour c gives c + b + 16 f.
  struct Case {
    const char* what;
    SetupFn setup;
    RasterFn raster;
    float light, fog;
    int32_t add;
  };
  const Case cases[] = {
      {"copy", _vxeSetupPerspective, _vxeRasterTexture5Copy, 0.0f, 0.0f, 0},
      {"remap", _vxeSetupPerspective, _vxeRasterTexture5Remap, 0.0f, 0.0f, 3},
      {"light", _vxeSetupPerspectiveLight, _vxeRasterTexture5Light, 0.5f, 0.9f, 8},
      {"light and fog", _vxeSetupPerspectiveLightFog, _vxeRasterTexture5LightFog, 0.5f, 0.25f,
       8 + 64},
      {"keyed remap", _vxeSetupPerspective, _vxeRasterTransTexture5Remap, 0.0f, 0.0f, 3},
      {"keyed light and fog", _vxeSetupPerspectiveLightFog, _vxeRasterTransTexture5LightFog, 0.5f,
       0.25f, 8 + 64},
  };
  for (const Case& c : cases) {
    SetScreen(8, 8);
    info_.remapRow = table_.data() + 3 * 256;
    std::vector<ClipVertex> v = Rect(0.5f, 0.5f, 6.5f, 6.5f);
    for (ClipVertex& p : v) p.light = c.light, p.fog = c.fog;
    EXPECT_EQ(Draw(v, c.setup, c.raster), 1) << c.what;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const uint8_t expected = kQuadPicture[y][x] == '.'
                                     ? kBackground
                                     : static_cast<uint8_t>(kQuadPicture[y][x] + c.add);
        EXPECT_EQ(Pixel(x, y), expected) << c.what << " " << x << "," << y;
      }
    EXPECT_EQ(context_->drawnPixels, 36u) << c.what;
  }
}

// Light (and fog) from 0 on the left to 1/2 on the right over a row whose
// widened edges lie exactly on 0 and 32: the step is 1/64 a pixel and the
// band of each 16-pixel block is that of its grid point (columns 1 and 17).
TEST_F(PerspectiveRaster, LightAndFogBandsAreTakenAtEachBlocksGridPoint) {
  FrameTexture plain(1, 1, {'a'});
  info_.texture = &plain.bitmap;
  struct Case {
    SetupFn setup;
    RasterFn raster;
    int32_t fogWeight;  // 16: fog follows the light
  };
  for (const Case& c : {Case{_vxeSetupPerspectiveLight, _vxeRasterTexture5Light, 0},
                        Case{_vxeSetupPerspectiveLightFog, _vxeRasterTexture5LightFog, 16},
                        Case{_vxeSetupPerspectiveLight, _vxeRasterTransTexture5Light, 0}}) {
    SetScreen(32, 2);
    std::vector<ClipVertex> v = Rect(0.1875f, -1.0f, 31.8125f, 1.5f);
    v[1].light = v[2].light = v[1].fog = v[2].fog = 0.5f;
    EXPECT_EQ(Draw(v, c.setup, c.raster), 1);
    for (int32_t x = 1; x < 32; ++x) {
      const int32_t band = x < 17 ? 0 : 4;
      EXPECT_EQ(Pixel(x, 1), 'a' + band + c.fogWeight * band) << x;
    }
    EXPECT_EQ(Pixel(0, 1), kBackground);
  }
}

TEST_F(PerspectiveRaster, ColourKeyLeavesItsPixelsOpenForThePolygonsBehind) {
  context_->colourKey = 'K';
  EXPECT_EQ(Draw(Rect(0.5f, 0.5f, 6.5f, 6.5f), _vxeSetupPerspective, _vxeRasterTransTexture5Copy),
            1);
  const Rows keyed = {"........", ".FGHEFG.", ".J.LIJ..", ".NOPMNO.",
                      ".BCDABC.", ".FGHEFG.", ".J.LIJ..", "........"};
  EXPECT_EQ(Picture(), keyed);
  EXPECT_EQ(context_->drawnPixels, 32u);
  EXPECT_EQ(Intervals(2), (Runs{{1, 2}, {3, 6}}));
  // A polygon behind fills the holes and the rest of the frame, nothing else.
  const std::vector<ClipVertex> all = {AtScreen(-1, -1), AtScreen(8, -1), AtScreen(8, 8),
                                       AtScreen(-1, 8)};
  ASSERT_EQ(_vxeRasterSolidFill(context_, all.data(), 4, '*'), 1);
  EXPECT_EQ(Pixel(2, 2), '*');
  EXPECT_EQ(Pixel(6, 6), '*');
  EXPECT_EQ(Pixel(1, 2), 'J');
  EXPECT_EQ(context_->drawnPixels, 64u);
  for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(Intervals(y), (Runs{{0, 8}})) << y;
}

// A slanted polygon drawn once into an empty frame and once between
// intervals that earlier polygons covered: the pixels it still draws show
// the same texels, the covered ones are left alone, and every row's list is
// the union of both, in maximal runs, with the pixels counted once.
TEST_F(PerspectiveRaster, RunsSplitByCoveredIntervalsSampleTheSameTexels) {
  std::vector<uint8_t> texels(64 * 64);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>('A' + i * 7 % 53);
  FrameTexture big(64, 64, texels);
  info_.texture = &big.bitmap;
  // A floor plane receding from the viewer, sampled well off the texture.
  const float origin[3] = {-3.0f, -1.0f, 2.0f}, u[3] = {0.05f, 0.0f, 0.0f},
              v[3] = {0.0f, 0.0f, 0.04f};
  for (int k = 0; k < 3; ++k)
    info_.uvOrigin[k] = origin[k], info_.uAxis[k] = u[k], info_.vAxis[k] = v[k];
  struct Covered {
    int32_t row, a, b;
  };
  const Covered covers[] = {{2, 10, 13}, {2, 30, 31}, {5, 0, 4},   {5, 60, 64}, {7, 20, 52},
                            {8, 3, 9},   {8, 9, 11},  {9, 25, 26}, {9, 41, 47}};
  for (const bool keyed : {false, true}) {
    SetScreen(64, 12);
    context_->colourKey = keyed ? 'B' : 0;
    const RasterFn raster = keyed ? _vxeRasterTransTexture5Copy : _vxeRasterTexture5Copy;
    const std::vector<ClipVertex> poly = {AtScreen(4.3f, 0.6f, 3.0f), AtScreen(59.2f, 1.1f, 3.5f),
                                          AtScreen(62.0f, 10.7f, 1.0f),
                                          AtScreen(1.4f, 10.2f, 1.2f)};
    ASSERT_EQ(Draw(poly, _vxeSetupPerspective, raster), 1);
    const std::vector<uint8_t> alone = frame_;
    const uint32_t aloneDrawn = context_->drawnPixels;

    SetScreen(64, 12);
    std::vector<uint8_t> covered(frame_.size(), 0);
    uint32_t coveredDrawn = 0;
    for (const Covered& c : covers) {
      if (!(c.row == 8 && c.a == 9)) {
        Cover(c.row, c.a, c.b);
      } else {
        // Touching its neighbour: the list holds them as one interval.
        context_->rows[8].intervals[context_->rowCounts[8] - 1].x1 = c.b << 20;
      }
      for (int32_t x = c.a; x < c.b; ++x) {
        covered[c.row * pitch_ + x] = 1;
        frame_[c.row * pitch_ + x] = '=';
        coveredDrawn += alone[c.row * pitch_ + x] != kBackground;
      }
    }
    ASSERT_EQ(Draw(poly, _vxeSetupPerspective, raster), 1);
    EXPECT_EQ(context_->drawnPixels, aloneDrawn - coveredDrawn) << keyed;
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = 0; x < width_; ++x) {
        const size_t at = static_cast<size_t>(y) * pitch_ + x;
        EXPECT_EQ(frame_[at], covered[at] ? '=' : alone[at]) << keyed << " " << x << "," << y;
      }
      EXPECT_EQ(Intervals(y), DrawnRuns(y)) << keyed << " row " << y;
    }
  }
}

TEST_F(PerspectiveRaster, FullRowGrowsForANewInterval) {
  SetScreen(300, 2);
  const uint32_t capacity = context_->rows[1].capacity;
  for (uint32_t k = 0; k < capacity; ++k) Cover(1, 2 * k, 2 * k + 1);
  for (const RasterFn raster : {_vxeRasterTexture5Copy, _vxeRasterTransTexture5Copy}) {
    context_->rowCounts[1] = capacity;
    EXPECT_EQ(Draw(Rect(279.5f, 0.5f, 290.5f, 1.5f), _vxeSetupPerspective, raster), 1);
    EXPECT_EQ(context_->rowCounts[1], capacity + 1);
    EXPECT_EQ(context_->rows[1].intervals[capacity].x0, 280 << 20);
    EXPECT_EQ(context_->rows[1].intervals[capacity].x1, 291 << 20);
    EXPECT_EQ(context_->rows[1].intervals[capacity - 1].x1, static_cast<int32_t>(2 * capacity - 1)
                                                                << 20);
  }
  EXPECT_EQ(context_->rows[1].capacity, capacity + 16);
}

TEST_F(PerspectiveRaster, FrameEdgesClampTheRowsAndTheGridStartsAtColumnZero) {
  SetScreen(40, 4);
  ScreenAligned(1.0f);
  // Runs off the left edge: Nrow is clamped to 0 and the texels are those of
  // the columns on the screen.
  EXPECT_EQ(Draw(Rect(-9.5f, -2.0f, 50.5f, 9.0f)), 1);
  EXPECT_EQ(context_->drawnPixels, 160u);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(Pixel(x, y), letters_.At(x, y)) << x << "," << y;
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(PerspectiveRaster, NothingVisibleDrawsNothingAndSucceeds) {
  const std::vector<std::vector<ClipVertex>> polygons = {
      Rect(1, -6, 6, -2),                                // above
      Rect(1, 9, 6, 12),                                 // below
      Rect(-9, 1, -2, 6),                                // left
      Rect(9, 1, 14, 6),                                 // right
      {AtScreen(1, 1), AtScreen(1, 6), AtScreen(6, 6)},  // the other winding
  };
  for (const auto& p : polygons) {
    EXPECT_EQ(Draw(p), 1);
    EXPECT_EQ(Draw(p, _vxeSetupPerspective, _vxeRasterTransTexture5Copy), 1);
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
  for (int32_t y = 0; y < 8; ++y) EXPECT_TRUE(Intervals(y).empty());
}

TEST_F(PerspectiveRaster, TextureIsASimpleSpritesCurrentBitmapOrABitmap) {
  void* slot = &letters_.bitmap;
  SimpleSpriteInstance sprite{};
  sprite.header.type = kSimpleSpriteInstance;
  sprite.currentBitmap = &slot;
  info_.texture = &sprite;
  EXPECT_EQ(Draw(Rect(0.5f, 0.5f, 6.5f, 6.5f)), 1);
  EXPECT_EQ(Picture(), kQuadPicture);
}

TEST_F(PerspectiveRaster, TexturesItCannotAddressAreReportedAndSkipped) {
  FrameTexture sixWide(6, 4, std::vector<uint8_t>(24, 'x'));
  FrameTexture tooTall(1, 4096, std::vector<uint8_t>(4096, 'x'));
  SimpleSpriteDefinition notAnInstance{};
  notAnInstance.header.type = kSimpleSpriteDefinition;
  struct Case {
    void* texture;
    const char* message;
  };
  const Case cases[] = {
      {&notAnInstance, "_vxeRasterTexture5Copy: texture is neither a bitmap nor a simple sprite\n"},
      {nullptr, "_vxeRasterTexture5Copy: texture is neither a bitmap nor a simple sprite\n"},
      {&sixWide.bitmap, "_vxeRasterTexture5Copy: texture is not a power-of-two bitmap\n"},
      {&tooTall.bitmap, "_vxeRasterTexture5Copy: texture is not a power-of-two bitmap\n"},
  };
  for (const Case& c : cases) {
    info_.texture = c.texture;
    platform::DiagnosticsCapture capture;
    EXPECT_EQ(Draw(Rect(0.5f, 0.5f, 6.5f, 6.5f)), 1);
    EXPECT_EQ(capture.Text(), c.message);
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
}

TEST_F(PerspectiveRaster, FloatingPointStatusIsClearedOnEveryPath) {
  for (const bool visible : {true, false}) {
    std::feraiseexcept(FE_DIVBYZERO | FE_INEXACT | FE_INVALID);
    info_.texture = visible ? &letters_.bitmap : nullptr;
    EXPECT_EQ(Draw(Rect(0.5f, 0.5f, 6.5f, 6.5f), _vxeSetupPerspective, _vxeRasterTransTexture5Copy),
              1);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << visible;
  }
}

}  // namespace
}  // namespace vxe
