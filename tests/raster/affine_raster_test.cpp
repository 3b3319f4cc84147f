// The opaque affine rasterizers drawn into a memory frame: exact pixels of
// small textured polygons, the row and column rules of the edge walk, the
// span buffer's gaps and merges, the drawn-pixel count, zero depths, the
// pixel operations with their light and fog bands, texture wrap and the
// texture kinds.
#include "engine/raster/affine/affine_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/draw/shade_tables.h"
#include "engine/scene/simple_sprite.h"
#include "platform/diagnostics.h"
#include "tests/raster/affine_fixture.h"

namespace vxe {
namespace {

using testing::Pairs;
using testing::Rows;

class AffineRaster : public testing::AffineTest {};

TEST_F(AffineRaster, FullScreenRectangleShowsOneTexelPerPixel) {
  std::vector<ClipVertex> v = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
  ASSERT_EQ(_vxeRasterTexture4Copy(context_, v.data(), 4, &info_), 1);
  const Rows expected = {"01234567", "89:;<=>?",  "@ABCDEFG", "HIJKLMNO",
                         "PQRSTUVW", "XYZ[\\]^_", "`abcdefg", "hijklmno"};
  EXPECT_EQ(Picture(), expected);
  EXPECT_EQ(context_->drawnPixels, 64u);
  for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(Intervals(y), (Pairs{{0, 8}})) << y;
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(AffineRaster, TriangleCoversPixelCentresInsideItsWidenedEdges) {
  std::vector<ClipVertex> v = {Corner(1, 1), Corner(6, 6), Corner(1, 6)};
  context_->drawnPixels = 5;
  ASSERT_EQ(_vxeRasterTexture4Copy(context_, v.data(), 3, &info_), 1);
  const Rows mask = {"........", "........", ".XX.....", ".XXX....",
                     ".XXXX...", ".XXXXX..", ".XXXXXX.", "........"};
  EXPECT_EQ(Picture(), Textured(mask));
  EXPECT_EQ(context_->drawnPixels, 25u);
}

TEST_F(AffineRaster, PolygonsThatCoverNoPixelCentreDrawNothing) {
  const std::vector<std::vector<ClipVertex>> polygons = {
      {Corner(1, 1), Corner(1, 6), Corner(6, 6)},  // wound the other way
      Rect(1, -6, 6, -1),                          // above the screen
      Rect(1, 8.5f, 6, 12),                        // below it
      Rect(2.3f, 1, 2.6f, 6),                      // between two pixel centres
      Rect(-9, 1, -1, 6),                          // left of it
  };
  for (std::vector<ClipVertex> v : polygons) {
    for (auto raster :
         {_vxeRasterTexture4Copy, _vxeRasterTexture4Light, _vxeRasterTexture4LightFog}) {
      EXPECT_EQ(raster(context_, v.data(), static_cast<int32_t>(v.size()), &info_), 1);
    }
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
  for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(context_->rowCounts[y], 0u);
}

TEST_F(AffineRaster, RowsAndColumnsFollowTheWholeNumberRules) {
  const struct {
    float left, top, right, bottom;
    Rows mask;
  } cases[] = {
      // Top exactly on row 1: not drawn; bottom exactly on row 3: drawn.
      {0.5f,
       1.0f,
       2.5f,
       3.0f,
       {"........", "........", ".XX.....", ".XX.....", "........", "........", "........",
        "........"}},
      // Left edge 3/16 right of centre 2: moved exactly onto 2, not drawn;
      // right edge moved exactly onto 5: drawn.
      {2.1875f,
       0.5f,
       4.8125f,
       1.5f,
       {"........", "...XXX..", "........", "........", "........", "........", "........",
        "........"}},
      // A little less than 3/16 right of centre 2: column 2 is drawn.
      {2.18f,
       0.5f,
       4.8f,
       1.5f,
       {"........", "..XXX...", "........", "........", "........", "........", "........",
        "........"}},
  };
  for (const auto& c : cases) {
    SetScreen(8, 8);
    std::vector<ClipVertex> v = Rect(c.left, c.top, c.right, c.bottom);
    ASSERT_EQ(_vxeRasterTexture4Copy(context_, v.data(), 4, &info_), 1);
    const Rows picture = Picture();
    for (int32_t r = 0; r < 8; ++r)
      for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(picture[r][x] != '.', c.mask[r][x] == 'X') << c.left << " " << x << "," << r;
  }
}

TEST_F(AffineRaster, EitherOfTwoTopVerticesGivesTheSamePicture) {
  std::vector<ClipVertex> v = Rect(0.7f, 0.5f, 6.2f, 6.5f);
  ASSERT_EQ(_vxeRasterTexture4Copy(context_, v.data(), 4, &info_), 1);
  const Rows first = Picture();
  SetScreen(8, 8);
  std::vector<ClipVertex> rotated = {v[1], v[2], v[3], v[0]};
  ASSERT_EQ(_vxeRasterTexture4Copy(context_, rotated.data(), 4, &info_), 1);
  EXPECT_EQ(Picture(), first);
  EXPECT_EQ(context_->drawnPixels, 36u);
}

// A run [2, 6) on row 0 against the intervals already there.
TEST_F(AffineRaster, RunsFillOnlyTheGapsAndMergeWithTheirNeighbours) {
  const struct {
    Pairs before;
    const char* picture;
    Pairs after;
  } cases[] = {
      {{}, "..2345..", {{2, 6}}},
      {{{0, 2}}, "..2345..", {{0, 6}}},          // starts at the last end
      {{{0, 2}, {6, 8}}, "..2345..", {{0, 8}}},  // fills the gap exactly
      {{{1, 7}}, "........", {{1, 7}}},          // covered already
      {{{3, 4}}, "..2.45..", {{2, 6}}},          // around an interval
      {{{0, 1}, {3, 4}, {7, 8}}, "..2.45..", {{0, 1}, {2, 6}, {7, 8}}},
      {{{4, 5}, {7, 8}}, "..23.5..", {{2, 6}, {7, 8}}},
  };
  for (const auto& c : cases) {
    SetScreen(8, 1);
    SetIntervals(0, c.before);
    std::vector<ClipVertex> v = RowRun(2, 6);
    ASSERT_EQ(_vxeRasterTexture4Copy(context_, v.data(), 4, &info_), 1);
    EXPECT_EQ(Picture()[0], c.picture);
    EXPECT_EQ(Intervals(0), c.after);
    EXPECT_EQ(context_->drawnPixels, static_cast<uint32_t>(PixelsNot()));
  }
}

TEST_F(AffineRaster, ZeroDepthReturnsItsCodeAndDrawsNothing) {
  SetIntervals(3, {{1, 2}});
  context_->drawnPixels = 9;
  const struct {
    int32_t vertex;
    float z;
    int32_t code;
  } cases[] = {{0, 0.0f, -9984}, {0, -0.0f, -9984}, {2, -0.0f, -9985}, {3, 0.0f, -9985}};
  using Raster = int32_t (*)(RenderContext*, ClipVertex*, int32_t, RenderInfo*);
  for (const auto& c : cases) {
    for (Raster raster : {_vxeRasterTexture4Copy, _vxeRasterTexture4Remap, _vxeRasterTexture4Light,
                          _vxeRasterTexture4LightFog, _vxeRasterTransTexture4Copy,
                          _vxeRasterTransTexture4LightFog}) {
      std::vector<ClipVertex> v = Rect(0.5f, 0.5f, 6.5f, 6.5f);
      v[c.vertex].z = c.z;
      info_.remapRow = context_->table;
      EXPECT_EQ(raster(context_, v.data(), 4, &info_), c.code);
    }
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 9u);
  EXPECT_EQ(Intervals(3), (Pairs{{1, 2}}));
  EXPECT_EQ(context_->rowCounts[2], 0u);
}

// The letter table: level k, row r, colour c holds c + r + 16 k.
TEST_F(AffineRaster, PixelOperationsReadTheirTables) {
  const Rows full = {"XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX",
                     "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX"};
  std::vector<ClipVertex> v = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
  for (ClipVertex& p : v) {
    p.light = 0.53f;  // band 8
    p.fog = 0.27f;    // band 4
  }
  info_.remapRow = context_->table + 3 * 256;
  ASSERT_EQ(_vxeRasterTexture4Remap(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(Picture(), Textured(full, 3));
  SetScreen(8, 8);
  ASSERT_EQ(_vxeRasterTexture4Light(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(Picture(), Textured(full, 8));
  SetScreen(8, 8);
  ASSERT_EQ(_vxeRasterTexture4LightFog(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(Picture(), Textured(full, 8 + 4 * 16));
  EXPECT_EQ(context_->drawnPixels, 64u);
}

TEST_F(AffineRaster, LightAndFogBandsStepOncePerSixteenPixels) {
  SetScreen(32, 1);
  SetRowTexture(std::string(32, 'a'));
  std::vector<ClipVertex> v = RowRun(0, 32);
  // Light runs 0 to about 1 over the row, fog 0 to about 1/2.
  v[0].light = v[3].light = 0.0f;
  v[1].light = v[2].light = 0.99999f;
  v[0].fog = v[3].fog = 0.0f;
  v[1].fog = v[2].fog = 0.5f;
  ASSERT_EQ(_vxeRasterTexture4LightFog(context_, v.data(), 4, &info_), 1);
  const std::string row = Picture()[0];
  // Pixels 0-15 at the bands of the first pixel, 16-31 at those 16 steps on.
  EXPECT_EQ(row.substr(0, 16), std::string(16, row[0]));
  EXPECT_EQ(row.substr(16), std::string(16, row[16]));
  EXPECT_EQ(row[0], 'a');                                      // light band 0, fog band 0
  EXPECT_EQ(static_cast<uint8_t>(row[16]), 'a' + 8 + 16 * 4);  // light band 8, fog band 4
}

TEST_F(AffineRaster, TextureCoordinatesWrapBothWays) {
  std::vector<ClipVertex> v = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
  ASSERT_EQ(_vxeRasterTexture4Copy(context_, v.data(), 4, &info_), 1);
  const Rows plain = Picture();
  for (float offset : {-8.0f, -16.0f, 24.0f}) {
    SetScreen(8, 8);
    std::vector<ClipVertex> shifted = Rect(-0.5f, -0.5f, 7.5f, 7.5f, offset);
    for (ClipVertex& p : shifted) p.v -= 8.0f;
    ASSERT_EQ(_vxeRasterTexture4Copy(context_, shifted.data(), 4, &info_), 1);
    EXPECT_EQ(Picture(), plain) << offset;
  }
}

TEST_F(AffineRaster, SimpleSpriteTexturesDrawTheirCurrentBitmap) {
  void* slot = &bitmap_;
  SimpleSpriteInstance sprite{};
  sprite.header.type = kSimpleSpriteInstance;
  sprite.currentBitmap = &slot;
  info_.texture = &sprite;
  std::vector<ClipVertex> v = Rect(-0.5f, -0.5f, 7.5f, 0.5f);
  ASSERT_EQ(_vxeRasterTexture4Copy(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(Picture()[0], "01234567");
}

TEST_F(AffineRaster, OtherTexturesAreAFaultAndDrawNothing) {
  SimpleSpriteDefinition notATexture{};
  notATexture.header.type = kSimpleSpriteDefinition;
  SimpleSpriteInstance empty{};
  empty.header.type = kSimpleSpriteInstance;  // no bitmap
  for (void* texture : {static_cast<void*>(&notATexture), static_cast<void*>(&empty),
                        static_cast<void*>(nullptr)}) {
    info_.texture = texture;
    platform::DiagnosticsCapture capture;
    std::vector<ClipVertex> v = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
    EXPECT_EQ(_vxeRasterTexture4Copy(context_, v.data(), 4, &info_), 1);
    EXPECT_EQ(_vxeRasterTransTexture4Copy(context_, v.data(), 4, &info_), 1);
    EXPECT_NE(capture.Text().find("_vxeRasterTexture4Copy"), std::string::npos);
  }
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
}

TEST_F(AffineRaster, SidesThatAreNotPowersOfTwoStayInsideTheTexture) {
  // 12 x 6 texels: the 8 x 4 block at the start of the array serves, rows
  // 8 texels apart; nothing outside the 72 texels is read (the sanitizer
  // would stop an overrun).
  std::vector<uint8_t> texels(72);
  for (int32_t k = 0; k < 72; ++k) texels[k] = static_cast<uint8_t>('A' + k % 40);
  SetTexture(12, 6, texels);
  std::vector<ClipVertex> v = Rect(-0.5f, -0.5f, 7.5f, 7.5f, 5.0f);
  ASSERT_EQ(_vxeRasterTexture4Copy(context_, v.data(), 4, &info_), 1);
  const Rows picture = Picture();
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 8; ++c)
      EXPECT_EQ(picture[r][c], texels[(r % 4) * 8 + (c + 5) % 8]) << c << "," << r;
}

TEST_F(AffineRaster, ANegativeLightStillReadsInsideTheShadeTable) {
  // Light and fog are not clamped: bits 16-19 pick the band. A vertex light
  // slightly below 0 reads band 15, never memory before the table.
  std::vector<ClipVertex> v = Rect(-0.5f, -0.5f, 7.5f, 0.5f);
  for (ClipVertex& p : v) p.light = -0.01f;
  ASSERT_EQ(_vxeRasterTexture4Light(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(Picture()[0], Textured({"XXXXXXXX"}, 15)[0]);
}

}  // namespace
}  // namespace vxe
