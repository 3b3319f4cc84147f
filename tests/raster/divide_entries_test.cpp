// The exact-divide draw entries: their places in the four draw tables, the
// rasterizer and shade row each method chooses from its light and fog, the
// Gouraud paths through one row, one fog level or per-vertex fog, clipping
// on the way, and failures passed on.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/draw/draw_tables.h"
#include "engine/raster/divide/divide_draw_entries.h"
#include "engine/scene/light.h"
#include "tests/raster/divide_fixture.h"

namespace vxe {
namespace {

using testing::kBackground;

// Adds the draw tables to the exact-divide frame, plus helpers that place the test square and look
// up the expected shades in the letter table.
class DivideEntries : public testing::DivideTest {
 protected:
  void SetUp() override {
    DivideTest::SetUp();
    // The table entries checked below are read only after this call reports 1; ASSERT ends the
    // test at once if setup fails.
    ASSERT_EQ(_vxeInitDrawTables(), 1);
  }
  // The square (2, 2)-(9, 9) at `depth` in the sprite buffers.
  void PutSpriteSquare(float depth = kDepth) {
    // Corners on pixel centres (2, 2) and (9, 9) cover columns 2 to 9 and rows 3 to 9, so every
    // full draw of this square writes 8 x 7 = 56 pixels.
    const ClipVertex v[4] = {AtScreen(2, 2, depth), AtScreen(9, 2, depth), AtScreen(9, 9, depth),
                             AtScreen(2, 9, depth)};
    for (int32_t k = 0; k < 4; ++k) {
      // Both vertex arrays get the same corners, so the entry sees the square whichever of the two
      // it reads.
      context_->clipVertices[k] = v[k];
      context_->litVertices[k] = v[k];
    }
  }
  // Pixel (5, 5) as the letter table shows a texel through (level, row).
  uint8_t Shaded(int32_t level, int32_t row) const {
    // The letter table adds row + 16 x level to a texel, so, for example, level 8 and row 5 turn
    // texel t into t + 133.
    return table_[level * kShadeTableSize + row * kShadeColumns + FacingTexel(5, 5)];
  }
  // Returns the start of the shade row, for comparing with the pointer an entry stores in
  // remapRow.
  const uint8_t* Row(int32_t level, int32_t row) const {
    return table_.data() + level * kShadeTableSize + row * kShadeColumns;
  }
};

TEST_F(DivideEntries, EveryMethodHasItsFourNamedEntries) {
// Expands once per method name into four checks that each table holds that method's named function
// at its slot.
#define VXE_CHECK_ENTRIES(name, method)                                \
  EXPECT_EQ(DrawTableRegion[method], &_vxeDrawRegionPoly##name);       \
  EXPECT_EQ(DrawTableSprite[method], &_vxeDrawSpritePoly##name);       \
  EXPECT_EQ(DrawTableRegionFog[method], &_vxeDrawRegionPolyFog##name); \
  EXPECT_EQ(DrawTableSpriteFog[method], &_vxeDrawSpritePolyFog##name);
  VXE_TEXTURE1_METHODS(VXE_CHECK_ENTRIES)
  VXE_TRANSTEXTURE1_METHODS(VXE_CHECK_ENTRIES)
#undef VXE_CHECK_ENTRIES
  // No other slot of texture method 1 is filled, in any table.
  int32_t filled = 0;
  // Slots 256 to 511 belong to texture method 1; a slot counts once if any of the four tables
  // fills it.
  for (uint32_t m = 256; m < 512; ++m) {
    const bool any =
        DrawTableRegion[m] || DrawTableSprite[m] || DrawTableRegionFog[m] || DrawTableSpriteFog[m];
    filled += any;
  }
  // Any entry put into these slots beyond the named ones raises this count.
  EXPECT_EQ(filled, 25);
}

TEST_F(DivideEntries, FlatMethodsChooseCopyOrAShadeRow) {
  struct Case {
    uint32_t method;
    float brightness, ambient, scaledAmbient;
    // Worked case: brightness 0.93 gives 0.93 x 16 = 14.88, so row 14, while exactly 0.9375
    // (15/16) and 1.5 both draw through Copy.
    int32_t row;  // -1: the Copy rasterizer
  };
  const Case cases[] = {
      {263, 0, 0, 0, -1},        // full light
      {267, 0.9375f, 0, 0, -1},  // exactly 15/16: no lookup
      {267, 0.93f, 0, 0, 14},   {267, 1.5f, 0, 0, -1},
      {267, -0.5f, 0, 0, 0},                              // below 0: the darkest row
      {275, 0, 0.25f, 0, 4},    {279, 0, 0.5f, 0.5f, 4},  // 0.25
      {279, 0, 0.5f, 2.0f, -1},                           // 1.0
      {391, 0, 0, 0, -1},       {387, 0, 0, 0, 0},        // zero intensity: row 0, never Copy
      {395, 0.93f, 0, 0, 14},   {403, 0, 0.9375f, 0, -1},
  };
  // The address of info_ can never be a shade row, so it shows whether an entry wrote remapRow;
  // Copy cases must leave it as it is.
  const uint8_t* sentinel = reinterpret_cast<const uint8_t*>(&info_);
  for (const Case& c : cases) {
    // Resets the frame for each case, so every case is expected to count exactly 56 pixels.
    SetScreen(16, 16);
    info_.brightness = c.brightness;
    info_.scaledAmbient = c.scaledAmbient;
    info_.remapRow = sentinel;
    context_->ambient = c.ambient;
    PutSpriteSquare();
    // A successful entry returns the vertex count it was given.
    EXPECT_EQ(DrawTableSprite[c.method](context_, 4, &info_), 4) << c.method;
    EXPECT_EQ(Pixel(5, 5), c.row < 0 ? FacingTexel(5, 5) : Shaded(0, c.row))
        << c.method << " " << c.brightness;
    // The chosen rasterizer shows through remapRow: Copy leaves it, a shade row replaces it.
    EXPECT_EQ(info_.remapRow, c.row < 0 ? sentinel : Row(0, c.row)) << c.method;
    EXPECT_EQ(context_->drawnPixels, 8u * 7u) << c.method;
  }
}

TEST_F(DivideEntries, FoggedFlatMethodsTakeTheFogBandOfTheMeanDepth) {
  // With this scale, fog = depth / 16: depth 8 gives 0.5 and level 8, while depth 20 goes past the
  // fog distance and takes the last level, 15.
  context_->fogDistance = 16.0f;
  context_->fogScale = 1.0f / 16.0f;
  // 0.5 x 16 selects row 8 for methods that read brightness; the full-light methods use row 15
  // once fogged.
  info_.brightness = 0.5f;
  struct Case {
    uint32_t method;
    float depth;         // fog = depth / 16
    int32_t level, row;  // row -1: Copy
  };
  const Case cases[] = {
      {263, 0.8f, 0, -1},  // fog 0.05: no fog band
      {263, 1.0f, 1, 15},  // exactly 1/16: level 1, row 31 of the table
      {263, 8.0f, 8, 15},  // fog 0.5
      {267, 8.0f, 8, 8},  {267, 0.5f, 0, 8},   {391, 0.8f, 0, -1},
      {391, 8.0f, 8, 15}, {387, 0.8f, 0, 0},    // zero intensity never uses Copy
      {387, 8.0f, 8, 0},  {395, 20.0f, 15, 8},  // beyond the fog distance: the last level
  };
  for (const Case& c : cases) {
    SetScreen(16, 16);
    PutSpriteSquare(c.depth);
    EXPECT_EQ(DrawTableSpriteFog[c.method](context_, 4, &info_), 4) << c.method;
    EXPECT_EQ(Pixel(5, 5), c.row < 0 ? FacingTexel(5, 5) : Shaded(c.level, c.row))
        << c.method << " at " << c.depth;
  }
}

class DivideGouraudEntries : public DivideEntries {
 protected:
  void SetUp() override {
    DivideEntries::SetUp();
    // One light level of strength 1.0 in the definition the lamp's instance points to.
    definition_.levelCount = 1;
    definition_.levels.inlineLevel = 1.0f;
    instance_.definition = &definition_;
    lamp_.light = &instance_;
    lamp_.z = 1.0f;
    lamp_.radius = 10.0f;
    // The lamp, radius 10 at z = 1, sits over world corner (0, 0); PutLitSquare sets how many of
    // these lights count.
    lights_[0] = &lamp_;
    context_->regionLights = lights_;
    // Normal along +z, facing the lamp above the square.
    context_->faceNormal[2] = 1.0f;
    context_->fogDistance = 16.0f;
    context_->fogScale = kMaxLightLevel / 16.0f;
    context_->fogBand = 16.0f * 0.062499374f;
    // 0.33 x 16 = 5.28 truncates to band 5, the floor every lit pixel keeps.
    info_.brightness = 0.33f;  // band 5
  }
  // The square with its near corners at nearDepth and far ones at farDepth,
  // a point light beside the first corner when `lamp`.
  void PutLitSquare(float nearDepth, float farDepth, bool lamp) {
    // With no lights the whole polygon has one band and can go through a single shade row.
    context_->regionLightCount = lamp ? 1 : 0;
    const ClipVertex v[4] = {AtScreen(2, 2, nearDepth), AtScreen(9, 2, farDepth),
                             AtScreen(9, 9, farDepth), AtScreen(2, 9, nearDepth)};
    // World positions go into the lit vertices so each corner's distance to the lamp can vary the
    // light across the square.
    const Vector3 world[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (int32_t k = 0; k < 4; ++k) {
      context_->clipVertices[k] = v[k];
      // Cleared first so that no field left from an earlier case gives a corner light or fog.
      context_->litVertices[k] = {};
      context_->litVertices[k].x = world[k].x;
      context_->litVertices[k].y = world[k].y;
    }
  }
  // Pixel minus facing texel is the shade offset, row + 16 x level; background pixels are left
  // out.
  std::set<uint8_t> Shades() const {
    std::set<uint8_t> seen;
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        if (Pixel(x, y) != kBackground)
          seen.insert(static_cast<uint8_t>(Pixel(x, y) - FacingTexel(x, y)));
    return seen;
  }
  LightDefinition definition_{};
  LightInstance instance_{};
  PointLight lamp_{};
  PointLight* lights_[1] = {};
};

TEST_F(DivideGouraudEntries, OneBandDrawsThroughItsRowElseTheLightRasterizer) {
  for (uint32_t method : {331u, 459u}) {
    SetScreen(16, 16);
    PutLitSquare(kDepth, kDepth, false);
    EXPECT_EQ(DrawTableSprite[method](context_, 4, &info_), 4) << method;
    // No lamp: brightness alone picks band 5, and the row's address is stored.
    EXPECT_EQ(info_.remapRow, Row(0, 5)) << method;
    EXPECT_EQ(Shades(), std::set<uint8_t>{5}) << method;

    SetScreen(16, 16);
    info_.remapRow = nullptr;
    PutLitSquare(kDepth, kDepth, true);
    EXPECT_EQ(DrawTableSprite[method](context_, 4, &info_), 4) << method;
    EXPECT_EQ(info_.remapRow, nullptr) << method;  // the Light rasterizer
    const std::set<uint8_t> shades = Shades();
    EXPECT_GT(shades.size(), 1u) << method;
    // The lamp only adds light, so shades stay between the band-5 floor and the top band, 15.
    EXPECT_GE(*shades.begin(), 5) << method;
    EXPECT_LE(*shades.rbegin(), 15) << method;
  }
}

TEST_F(DivideGouraudEntries, FoggedPolygonsUseARowAFogLevelOrPerVertexFog) {
  // Kept so that a draw which switches to a fog level can be checked for putting the table back.
  const uint8_t* table = context_->table;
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
  for (uint32_t method : {331u, 459u}) {
    for (const Case& c : cases) {
      SetScreen(16, 16);
      info_.remapRow = nullptr;
      PutLitSquare(c.nearDepth, c.farDepth, c.lamp);
      EXPECT_EQ(DrawTableSpriteFog[method](context_, 4, &info_), 4) << c.what;
      EXPECT_EQ(context_->table, table) << c.what;  // put back after a fog-level draw
      const std::set<uint8_t> shades = Shades();
      ASSERT_FALSE(shades.empty()) << c.what;
      if (!c.lamp && c.nearDepth == c.farDepth) {
        // 8.5 / 16 x 0.99999 lies in level 8.
        EXPECT_EQ(info_.remapRow, Row(8, 5)) << c.what;
        // 8 x 16 + 5 = 133: level 8, band 5.
        EXPECT_EQ(shades, std::set<uint8_t>{8 * 16 + 5}) << c.what;
      } else if (c.lamp) {
        // The Light rasterizer over level 8: bands 5 to 15 of that level.
        EXPECT_EQ(info_.remapRow, nullptr) << c.what;
        EXPECT_GT(shades.size(), 1u) << c.what;
        for (uint8_t s : shades) {
          EXPECT_GE(s, 8 * 16 + 5) << c.what;
          EXPECT_LE(s, 8 * 16 + 15) << c.what;
        }
      } else {
        // LightFog: band 5 everywhere, the level growing with depth.
        EXPECT_GT(shades.size(), 1u) << c.what;
        // Depth changes only the level, so each shade modulo 16 stays at band 5.
        for (uint8_t s : shades) EXPECT_EQ(s % 16, 5) << c.what << " " << int(s);
      }
    }
  }
}

TEST_F(DivideEntries, ClippedAwayPolygonDrawsNothingAndKeepsTheRemapRow) {
  // Bit 4 enables the near plane at 0.25; a square at depth 0.125 lies wholly in front of it.
  context_->clipMask = 1u << 4;  // near plane at 0.25
  const uint8_t* sentinel = reinterpret_cast<const uint8_t*>(&info_);
  for (uint32_t method : {267u, 331u, 387u, 459u}) {
    info_.remapRow = sentinel;
    PutSpriteSquare(0.125f);
    // Nothing survives clipping, so the entry returns 0 and chooses no rasterizer.
    EXPECT_EQ(DrawTableSprite[method](context_, 4, &info_), 0) << method;
    EXPECT_EQ(info_.remapRow, sentinel) << method;
  }
  EXPECT_EQ(PixelsNot(), 0);
}

TEST_F(DivideEntries, RasterizerFailuresReplaceTheVertexCount) {
  struct Case {
    uint32_t method;
    float brightness;
    int32_t code;
  };
  const Case cases[] = {
      {263, 0, -9985},      // Copy
      {267, 0.5f, -10001},  // opaque Remap
      {395, 0.5f, -9985},   // keyed Remap
  };
  for (const Case& c : cases) {
    info_.brightness = c.brightness;
    PutSpriteSquare();
    // A zero depth on a later vertex makes the rasterizer fail; the entry returns that code in
    // place of 4.
    context_->clipVertices[2].z = 0.0f;
    EXPECT_EQ(DrawTableSprite[c.method](context_, 4, &info_), c.code) << c.method;
  }
  // Without a shade table, Copy still draws, but opaque Remap reports kErrNoPenArrayTable.
  context_->table = nullptr;
  PutSpriteSquare();
  EXPECT_EQ(DrawTableSprite[263](context_, 4, &info_), 4);  // Copy needs no table
  PutSpriteSquare();
  EXPECT_EQ(DrawTableSprite[267](context_, 4, &info_), kErrNoPenArrayTable);
}

TEST_F(DivideEntries, RegionEntryGathersByIndexListAndChecksIt) {
  const ClipVertex corner[4] = {AtScreen(9, 9, kDepth), AtScreen(2, 2, kDepth),
                                AtScreen(9, 2, kDepth), AtScreen(2, 9, kDepth)};
  for (int32_t k = 0; k < 4; ++k)
    context_->viewVertices[k] = {corner[k].x, corner[k].y, corner[k].z};
  // This gathering order, 1, 2, 0, 3, brings back the corners (2, 2), (9, 2), (9, 9), (2, 9),
  // wound like PutSpriteSquare.
  int32_t indices[4] = {1, 2, 0, 3};
  IndexedPolygon polygon{kIndexedPolygon, 4, indices, context_->viewVertices, {0, 0, -1}, 0};
  EXPECT_EQ(DrawTableRegion[263](context_, &polygon, &info_), 4);
  EXPECT_EQ(Pixel(2, 3), FacingTexel(2, 3));
  EXPECT_EQ(Pixel(9, 9), FacingTexel(9, 9));
  EXPECT_EQ(context_->drawnPixels, 56u);

  // An index equal to the capacity is one past the array, and -1 lies before it; both region
  // tables reject such lists with kErrGeneral.
  indices[2] = context_->viewVertexCapacity;
  EXPECT_EQ(DrawTableRegion[263](context_, &polygon, &info_), kErrGeneral);
  indices[2] = -1;
  EXPECT_EQ(DrawTableRegionFog[459](context_, &polygon, &info_), kErrGeneral);
}

}  // namespace
}  // namespace vxe
