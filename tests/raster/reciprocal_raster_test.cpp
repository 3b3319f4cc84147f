// The reciprocal-table rasterizers, opaque and colour-keyed: golden pixels
// of a screen-aligned texture, a tilted plane against a geometric
// reference, the pixel operations, span coverage, zero depth, winding,
// textures through simple sprites, colour keys and failed row growth.
#include "engine/raster/reciprocal/reciprocal_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/scene/simple_sprite.h"
#include "tests/raster/reciprocal_fixture.h"
#include "tests/support/alloc_fault.h"

namespace vxe::testing {
namespace {

using Raster = int32_t (*)(RenderContext*, const ClipVertex*, int32_t, RenderInfo*);

struct OpCase {
  const char* name;
  Raster raster;
  bool keyed;
};
const OpCase kAll[] = {
    {"Copy", _vxeRasterTexture2Copy, false},
    {"Remap", _vxeRasterTexture2Remap, false},
    {"Light", _vxeRasterTexture2Light, false},
    {"LightFog", _vxeRasterTexture2LightFog, false},
    {"TransCopy", _vxeRasterTransTexture2Copy, true},
    {"TransRemap", _vxeRasterTransTexture2Remap, true},
    {"TransLight", _vxeRasterTransTexture2Light, true},
    {"TransLightFog", _vxeRasterTransTexture2LightFog, true},
};

class Texture2Test : public ReciprocalTest {
 protected:
  void SetUp() override {
    ReciprocalTest::SetUp();
    texture_ = FrameTexture::Ramp(16, 16, 8, 'A');
    info_.texture = &texture_.bitmap;
    info_.remapRow = table_.data() + 3 * 256;  // letter table: c + 3
  }
  // The expected byte of pixel (x, y) for a screen-aligned frame shifted by
  // (du, dv) texels, through the letter table's offset.
  uint8_t Expected(int32_t x, int32_t y, int32_t du, int32_t dv, int32_t offset) const {
    return static_cast<uint8_t>(texture_.At(x + du, y + dv) + offset);
  }
  FrameTexture texture_ = FrameTexture::Uniform(1, 1, 0);
};

// Every member over the whole screen: each pixel shows texel (X + 3, Y + 5)
// through its operation; lights 0.5 (band 8), fog 0.25 (level 4).
TEST_F(Texture2Test, EveryMemberDrawsTheScreenAlignedTexture) {
  for (const OpCase& op : kAll) {
    SetScreen(8, 8);
    ScreenAligned(2.0f, 3.0f, 5.0f);
    std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f, 2.0f);
    for (ClipVertex& v : rect) {
      v.light = 0.5f;
      v.fog = 0.25f;
    }
    const std::string name = op.name;
    int32_t offset = 0;
    if (name.find("Remap") != std::string::npos) offset = 3;
    if (name.find("Light") != std::string::npos) offset = 8;
    if (name.find("LightFog") != std::string::npos) offset = 8 + 16 * 4;
    ASSERT_EQ(op.raster(context_, rect.data(), 4, &info_), 1) << op.name;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        ASSERT_EQ(Pixel(x, y), Expected(x, y, 3, 5, offset)) << op.name << " " << x << "," << y;
    EXPECT_EQ(context_->drawnPixels, 64u) << op.name;
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(Intervals(y), (Runs{{0, 8}})) << op.name;
    EXPECT_TRUE(GuardsIntact());
  }
}

// A plane seen at an angle: every pixel shows the texel of the true
// intersection, except where that lies within 6% of a texel edge (the
// table's reciprocals carry 12 significant bits).
TEST_F(Texture2Test, TiltedPlaneMatchesTheGeometry) {
  for (const OpCase& op : {kAll[0], kAll[4]}) {
    SetScreen(32, 24);
    const float origin[3] = {-3.0f, -1.2f, 1.5f};
    const float u[3] = {0.25f, 0.0f, 0.04f};
    const float v[3] = {0.0f, 0.08f, 0.2f};
    Frame(origin, u, v);
    // The plane's corners (u, v from 0 to 24) as the clipped polygon.
    auto at = [&](float a, float b) {
      ClipVertex c{};
      c.x = origin[0] + a * u[0] + b * v[0];
      c.y = origin[1] + a * u[1] + b * v[1];
      c.z = origin[2] + a * u[2] + b * v[2];
      return c;
    };
    std::vector<ClipVertex> poly = {at(0, 24), at(24, 24), at(24, 0), at(0, 0)};
    ASSERT_EQ(op.raster(context_, poly.data(), 4, &info_), 1);
    int32_t checked = 0;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        if (Pixel(x, y) == kBackground) continue;
        double ru, rv;
        ASSERT_TRUE(ReferenceUV(x, y, &ru, &rv));
        if (NearBoundary(ru, 0.06) || NearBoundary(rv, 0.06)) continue;
        ++checked;
        ASSERT_EQ(Pixel(x, y), texture_.At(static_cast<int64_t>(std::floor(ru)),
                                           static_cast<int64_t>(std::floor(rv))))
            << op.name << " " << x << "," << y << " u " << ru << " v " << rv;
      }
    EXPECT_GT(checked, 120);
    EXPECT_EQ(context_->drawnPixels, static_cast<uint32_t>(PixelsNot()));
  }
}

TEST_F(Texture2Test, CoveredPixelsAreLeftAndMerged) {
  for (const OpCase& op : {kAll[0], kAll[4]}) {
    SetScreen(8, 8);
    ScreenAligned(1.0f);
    Cover(3, 2, 5);
    Cover(4, 0, 8);
    Cover(5, 1, 2);
    Cover(5, 6, 7);
    std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
    ASSERT_EQ(op.raster(context_, rect.data(), 4, &info_), 1);
    auto expect = [&](int32_t y, std::string covered) {
      std::string row;
      for (int32_t x = 0; x < 8; ++x)
        row += covered[x] == 'x' ? '.' : static_cast<char>(texture_.At(x, y));
      EXPECT_EQ(Picture()[y], row) << y;
    };
    expect(3, "..xxx...");
    expect(4, "xxxxxxxx");
    expect(5, ".x....x.");
    EXPECT_EQ(Intervals(3), (Runs{{0, 8}}));
    EXPECT_EQ(Intervals(5), (Runs{{0, 8}}));
    EXPECT_EQ(context_->drawnPixels, 64u - 3 - 8 - 2);
  }
}

// Part of a row: a range wholly right of the last interval is appended, one
// touching it joins it.
TEST_F(Texture2Test, RowRangesJoinOrAppend) {
  ScreenAligned(1.0f);
  Cover(0, 0, 2);
  Cover(1, 0, 4);
  std::vector<ClipVertex> rect = Rect(3.5f, -0.5f, 7.5f, 1.5f);  // columns 4 to 7
  ASSERT_EQ(_vxeRasterTexture2Copy(context_, rect.data(), 4, &info_), 1);
  EXPECT_EQ(Intervals(0), (Runs{{0, 2}, {4, 8}}));
  EXPECT_EQ(Intervals(1), (Runs{{0, 8}}));
}

TEST_F(Texture2Test, ZeroDepthCodes) {
  struct Case {
    Raster raster;
    int32_t first, other;
  };
  const Case cases[] = {
      {_vxeRasterTexture2Copy, -9984, -9985},       {_vxeRasterTexture2Remap, -10000, -10001},
      {_vxeRasterTexture2Light, -9984, -9985},      {_vxeRasterTexture2LightFog, -9984, -9985},
      {_vxeRasterTransTexture2Copy, -9984, -9985},  {_vxeRasterTransTexture2Remap, -9984, -9985},
      {_vxeRasterTransTexture2Light, -9984, -9985}, {_vxeRasterTransTexture2LightFog, -9984, -9985},
  };
  ScreenAligned(1.0f);
  context_->drawnPixels = 17;
  for (const Case& c : cases) {
    std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
    rect[0].z = -0.0f;
    EXPECT_EQ(c.raster(context_, rect.data(), 4, &info_), c.first);
    rect[0].z = 1.0f;
    rect[2].z = 0.0f;
    EXPECT_EQ(c.raster(context_, rect.data(), 4, &info_), c.other);
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 17u);
}

TEST_F(Texture2Test, ReversedWindingDrawsNothing) {
  ScreenAligned(1.0f);
  std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
  std::vector<ClipVertex> reversed(rect.rbegin(), rect.rend());
  EXPECT_EQ(_vxeRasterTexture2Copy(context_, reversed.data(), 4, &info_), 1);
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
}

TEST_F(Texture2Test, PolygonOffTheFrameDrawsNothing) {
  ScreenAligned(1.0f);
  std::vector<ClipVertex> above = Rect(0.0f, -9.0f, 7.0f, -3.0f);
  std::vector<ClipVertex> below = Rect(0.0f, 9.0f, 7.0f, 12.0f);
  EXPECT_EQ(_vxeRasterTexture2Copy(context_, above.data(), 4, &info_), 1);
  EXPECT_EQ(_vxeRasterTexture2Copy(context_, below.data(), 4, &info_), 1);
  EXPECT_EQ(PixelsNot(), 0);
}

// Sides of 2048 texels: the frame shows texels beyond the 1024th column
// (or row), opaque and colour-keyed alike.
TEST_F(Texture2Test, TexturesOf2048TexelsASideAreDrawn) {
  struct Case {
    int32_t w, h;
    float du, dv;
  };
  for (const Case& c : {Case{2048, 16, 1500.0f, 3.0f}, Case{16, 2048, 5.0f, 1500.0f}}) {
    std::vector<uint8_t> texels(static_cast<size_t>(c.w) * c.h);
    std::mt19937 random(static_cast<uint32_t>(c.w));
    for (uint8_t& t : texels) {
      do t = static_cast<uint8_t>(random());
      while (t == context_->colourKey);
    }
    FrameTexture texture(c.w, c.h, texels);
    info_.texture = &texture.bitmap;
    for (const OpCase& op : {kAll[0], kAll[4]}) {
      SetScreen(8, 8);
      ScreenAligned(2.0f, c.du, c.dv);
      std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f, 2.0f);
      ASSERT_EQ(op.raster(context_, rect.data(), 4, &info_), 1) << op.name;
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
          ASSERT_EQ(Pixel(x, y),
                    texture.At(x + static_cast<int64_t>(c.du), y + static_cast<int64_t>(c.dv)))
              << op.name << " " << c.w << "x" << c.h << " at " << x << "," << y;
      EXPECT_EQ(context_->drawnPixels, 64u) << op.name;
    }
  }
}

TEST_F(Texture2Test, SimpleSpriteTextureUsesItsCurrentBitmap) {
  ScreenAligned(1.0f);
  FrameTexture other = FrameTexture::Uniform(4, 4, 'z');
  void* slot = &other.bitmap;
  SimpleSpriteInstance sprite{};
  sprite.header.type = kSimpleSpriteInstance;
  sprite.currentBitmap = &slot;
  info_.texture = &sprite;
  std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
  ASSERT_EQ(_vxeRasterTexture2Copy(context_, rect.data(), 4, &info_), 1);
  EXPECT_EQ(Picture()[2], std::string("zzzzzzzz"));
  // Any other kind is an internal fault: nothing is drawn.
  SetScreen(8, 8);
  int32_t notATexture = kPointLight;
  info_.texture = &notATexture;
  EXPECT_EQ(_vxeRasterTexture2Copy(context_, rect.data(), 4, &info_), 1);
  EXPECT_EQ(PixelsNot(), 0);
}

// Colour keys: key texels leave their pixels open, the runs written become
// intervals, and a polygon drawn later fills exactly the open pixels.
TEST_F(Texture2Test, ColourKeyLeavesPixelsOpenForLaterPolygons) {
  for (uint8_t key : {uint8_t{0}, uint8_t{'C'}, uint8_t{255}}) {
    SetScreen(8, 8);
    // Every row reads "AB?DE??H" with the key at the question marks.
    std::vector<uint8_t> texels(16 * 16);
    for (int32_t i = 0; i < 256; ++i) texels[i] = static_cast<uint8_t>('A' + i % 8);
    for (int32_t i = 0; i < 256; ++i)
      if (i % 8 == 2 || i % 8 == 5 || i % 8 == 6) texels[i] = key;
    texture_ = FrameTexture(16, 16, texels);
    info_.texture = &texture_.bitmap;
    context_->colourKey = key;
    ScreenAligned(1.0f);
    std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
    ASSERT_EQ(_vxeRasterTransTexture2Copy(context_, rect.data(), 4, &info_), 1);
    EXPECT_EQ(Picture()[0], std::string("AB.DE..H"));
    EXPECT_EQ(Intervals(0), (Runs{{0, 2}, {3, 5}, {7, 8}}));
    EXPECT_EQ(context_->drawnPixels, 64u - 8 * 3);
    FrameTexture fill = FrameTexture::Uniform(1, 1, '*');
    info_.texture = &fill.bitmap;
    ASSERT_EQ(_vxeRasterTransTexture2Copy(context_, rect.data(), 4, &info_), 1);
    EXPECT_EQ(Picture()[0], std::string("AB*DE**H"));
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(Intervals(y), (Runs{{0, 8}})) << y;
    EXPECT_EQ(context_->drawnPixels, 64u);
  }
}

TEST_F(Texture2Test, AllKeyTextureDrawsNothingAndKeepsTheLists) {
  texture_ = FrameTexture::Uniform(8, 8, 253);
  info_.texture = &texture_.bitmap;
  ScreenAligned(1.0f);
  Cover(2, 1, 3);
  std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
  ASSERT_EQ(_vxeRasterTransTexture2Copy(context_, rect.data(), 4, &info_), 1);
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
  EXPECT_EQ(Intervals(2), (Runs{{1, 3}}));
  EXPECT_EQ(Intervals(3), Runs{});
}

// Gaps between intervals: a written run that reaches an interval joins it,
// one that ends on a key pixel does not.
TEST_F(Texture2Test, KeyedGapsJoinOnlyWhatTheyTouch) {
  ScreenAligned(1.0f);
  texture_.pixels[3] = 253;  // row 0, column 3: key
  Cover(0, 0, 1);
  Cover(0, 4, 5);
  Cover(0, 7, 8);
  std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 0.5f);
  ASSERT_EQ(_vxeRasterTransTexture2Copy(context_, rect.data(), 4, &info_), 1);
  EXPECT_EQ(Picture()[0], std::string(".BC..FG."));
  EXPECT_EQ(Intervals(0), (Runs{{0, 3}, {4, 8}}));
  EXPECT_EQ(context_->drawnPixels, 4u);
}

TEST_F(Texture2Test, FailedRowGrowthStopsTheRasterizer) {
  if (!AllocationFaultsAvailable()) GTEST_SKIP();
  ScreenAligned(1.0f);
  // Row 1 full of intervals left of the screen: a new one needs growth.
  const uint32_t capacity = context_->rows[1].capacity;
  for (uint32_t k = 0; k < capacity; ++k)
    context_->rows[1].intervals[k] = {(int32_t(k) - 1000) << 20, (int32_t(k) - 999) << 20};
  context_->rowCounts[1] = capacity;
  std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
  for (const OpCase& op : {kAll[0], kAll[4]}) {
    SetScreen(8, 8);
    context_->rowCounts[1] = capacity;
    AllocationFaults faults(0);
    EXPECT_EQ(op.raster(context_, rect.data(), 4, &info_), kErrSpanRowGrowth) << op.name;
    EXPECT_EQ(Picture()[2], std::string("........"));
    EXPECT_EQ(context_->drawnPixels, 8u) << op.name;  // row 0 only
  }
}

}  // namespace
}  // namespace vxe::testing
