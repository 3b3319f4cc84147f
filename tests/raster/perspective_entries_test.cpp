// The perspective draw entries: the hundred named entries in the four draw
// tables, the pixel operation and shade row each method chooses for flat
// light and polygon fog, the Gouraud choices between one row, the Light and
// the LightFog rasterizers, region gathering with the headlight, and the
// results for clipped-away polygons, zero depths and a missing table.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/types.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/shade_tables.h"
#include "engine/raster/perspective/perspective_draw_entries.h"
#include "engine/scene/light.h"
#include "tests/raster/perspective_fixture.h"

namespace vxe {
namespace {

using testing::FrameTexture;
using testing::kBackground;
using testing::PerspectiveTest;

constexpr uint8_t kTexel = 'a';
constexpr uint8_t kKey = 'K';

class PerspectiveEntries : public PerspectiveTest {
 protected:
  void SetUp() override {
    PerspectiveTest::SetUp();
    ASSERT_EQ(_vxeInitDrawTables(), 1);
    // Row 0 differs from the texel itself, so that Copy and row 0 differ.
    for (int32_t i = 0; i < kFogTableSize; ++i)
      table_[i] = static_cast<uint8_t>(Shade(i / kShadeTableSize, i / kShadeColumns % 16,
                                             static_cast<uint8_t>(i % kShadeColumns)));
    info_.texture = &texture_.bitmap;
    ScreenAligned(1.0f);
    context_->colourKey = kKey;
    context_->fogStart = 0.0f;
    context_->fogDistance = 1.0f;
    context_->fogScale = 1.0f;
    context_->fogBand = 0.062499374f;
  }
  static int32_t Shade(int32_t level, int32_t row, uint8_t c) {
    return (c + row + 16 * level + 1) & 0xFF;
  }
  // The quad over pixels 1..6 in the sprite buffers at depth 1.
  void PutSpriteQuad() {
    const std::vector<ClipVertex> v = Rect(0.5f, 0.5f, 6.5f, 6.5f);
    for (int32_t k = 0; k < 4; ++k) context_->clipVertices[k] = context_->litVertices[k] = v[k];
  }
  std::set<uint8_t> Drawn() const {
    std::set<uint8_t> seen;
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        if (Pixel(x, y) != kBackground) seen.insert(Pixel(x, y));
    return seen;
  }
  // Every texel 'a' but the key at (2, 2); and one without a key.
  FrameTexture texture_{{"aaaa", "aaaa", "aaKa", "aaaa"}};
  FrameTexture plain_{{"aaaa", "aaaa", "aaaa", "aaaa"}};
};

TEST_F(PerspectiveEntries, EveryMethodHasItsFourNamedEntries) {
  int32_t methods = 0;
#define VXE_CHECK_ENTRIES(name, method)                                          \
  EXPECT_EQ(DrawTableRegion[method], &_vxeDrawRegionPoly##name) << method;       \
  EXPECT_EQ(DrawTableSprite[method], &_vxeDrawSpritePoly##name) << method;       \
  EXPECT_EQ(DrawTableRegionFog[method], &_vxeDrawRegionPolyFog##name) << method; \
  EXPECT_EQ(DrawTableSpriteFog[method], &_vxeDrawSpritePolyFog##name) << method; \
  ++methods;
  VXE_TEXTURE5_METHODS(VXE_CHECK_ENTRIES)
#undef VXE_CHECK_ENTRIES
  EXPECT_EQ(methods, 25);
  EXPECT_EQ(DrawTableRegionFog[1287], &_vxeDrawRegionPolyFogTexture5);
  EXPECT_EQ(DrawTableSpriteFog[1287], &_vxeDrawSpritePolyFogTexture5);
  // The method words of the texture family without entries stay empty.
  for (uint32_t m : {1283u, 1295u, 1407u, 1410u}) EXPECT_EQ(DrawTableRegion[m], nullptr) << m;
}

TEST_F(PerspectiveEntries, FlatMethodsChooseCopyOrTheirShadeRow) {
  struct Case {
    const char* what;
    uint32_t method;
    bool fog;
    float brightness, ambient, scaled, fogStart;
    int32_t level, row;  // row -1: the texel unchanged (Copy)
  };
  const Case cases[] = {
      {"full", 1287, false, 0, 0, 0, 0, 0, -1},
      {"constant 15/16", 1291, false, 0.9375f, 0, 0, 0, 0, -1},
      {"constant above 1", 1291, false, 1.5f, 0, 0, 0, 0, -1},
      {"constant 0.93", 1291, false, 0.93f, 0, 0, 0, 0, 14},
      {"constant 0", 1291, false, 0.0f, 0, 0, 0, 0, 0},
      {"constant below 0", 1291, false, -0.5f, 0, 0, 0, 0, 0},
      {"ambient", 1299, false, 0, 0.5f, 0, 0, 0, 8},
      {"scaled ambient full", 1303, false, 0, 0.5f, 2.0f, 0, 0, -1},
      {"scaled ambient", 1303, false, 0, 0.5f, 0.5f, 0, 0, 4},
      {"fog below the first band", 1287, true, 0, 0, 0, 0.95f, 0, -1},
      {"full light in fog 0.5", 1287, true, 0, 0, 0, 0.5f, 8, 15},
      {"constant 0.5 in fog 0.25", 1291, true, 0.5f, 0, 0, 0.75f, 4, 8},
      {"zero intensity", 1411, false, 0, 0, 0, 0, 0, 0},
      {"zero intensity in fog 0.5", 1411, true, 0, 0, 0, 0.5f, 8, 0},
      {"keyed full", 1415, false, 0, 0, 0, 0, 0, -1},
      {"keyed constant in fog", 1419, true, 0.5f, 0, 0, 0.75f, 4, 8},
  };
  for (const Case& c : cases) {
    SetScreen(8, 8);
    ScreenAligned(1.0f);
    info_.brightness = c.brightness;
    info_.scaledAmbient = c.scaled;
    context_->ambient = c.ambient;
    context_->fogStart = c.fogStart;
    PutSpriteQuad();
    const SpriteDrawEntry entry = (c.fog ? DrawTableSpriteFog : DrawTableSprite)[c.method];
    ASSERT_NE(entry, nullptr) << c.what;
    EXPECT_EQ(entry(context_, 4, &info_), 4) << c.what;
    const int32_t expected = c.row < 0 ? kTexel : Shade(c.level, c.row, kTexel);
    EXPECT_EQ(Pixel(1, 1), expected) << c.what;
    EXPECT_EQ(Pixel(5, 6), expected) << c.what;
    // Colour-keyed methods leave the key texel's pixel open.
    const bool keyed = (c.method & 0x80) != 0;
    EXPECT_EQ(Pixel(2, 2) == kBackground, keyed) << c.what;
    EXPECT_EQ(context_->drawnPixels, keyed ? 32u : 36u) << c.what;
  }
}

TEST_F(PerspectiveEntries, GouraudPolygonInOneBandIsDrawnThroughThatRow) {
  info_.brightness = 0.33f;  // band 5
  info_.texture = &plain_.bitmap;
  for (uint32_t method : {1355u, 1483u, 1387u}) {
    SetScreen(8, 8);
    ScreenAligned(1.0f);
    PutSpriteQuad();
    EXPECT_EQ(DrawTableSprite[method](context_, 4, &info_), 4) << method;
    EXPECT_EQ(Drawn(), (std::set<uint8_t>{static_cast<uint8_t>(Shade(0, 5, kTexel))})) << method;
  }
}

TEST_F(PerspectiveEntries, FoggedGouraudPicksRowLightOrLightFog) {
  // Fog distance 16: a quad at depth 8.5 lies in fog level 8; one from depth
  // 2 to 12 spans levels. A point light beside the first corner puts it in
  // the top band while the others stay near the base light.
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
  info_.texture = &plain_.bitmap;
  const uint8_t* fogTable = context_->table;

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
  for (const uint32_t method : {1355u, 1483u}) {
    for (const Case& c : cases) {
      SetScreen(8, 8);
      context_->regionLightCount = c.lamp ? 1 : 0;
      context_->regionLights = lights;
      // The far corner on the left edge: the bands are taken once per
      // 16-pixel block, at the row's left end.
      const ClipVertex v[4] = {AtScreen(0.5f, 0.5f, c.nearDepth), AtScreen(6.5f, 0.5f, c.nearDepth),
                               AtScreen(6.5f, 6.5f, c.nearDepth), AtScreen(0.5f, 6.5f, c.farDepth)};
      const Vector3 world[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
      for (int32_t k = 0; k < 4; ++k) {
        context_->clipVertices[k] = v[k];
        context_->litVertices[k] = {};
        context_->litVertices[k].x = world[k].x;
        context_->litVertices[k].y = world[k].y;
      }
      // Any texture frame will do: every texel is 'a'.
      EXPECT_EQ(DrawTableSpriteFog[method](context_, 4, &info_), 4) << c.what;
      EXPECT_EQ(context_->table, fogTable) << c.what;
      const std::set<uint8_t> seen = Drawn();
      ASSERT_FALSE(seen.empty()) << c.what;
      if (!c.lamp && c.nearDepth == c.farDepth) {
        EXPECT_EQ(seen, std::set<uint8_t>{static_cast<uint8_t>(Shade(8, 5, kTexel))}) << c.what;
      } else if (c.lamp) {
        // Light through level 8 alone: bands 5 up to 15 of that level.
        EXPECT_GT(seen.size(), 1u) << c.what;
        for (uint8_t px : seen) {
          EXPECT_GE(px, Shade(8, 5, kTexel)) << c.what;
          EXPECT_LE(px, Shade(8, 15, kTexel)) << c.what;
        }
      } else {
        // LightFog: band 5 everywhere, the level growing with depth.
        EXPECT_GT(seen.size(), 1u) << c.what;
        for (uint8_t px : seen)
          EXPECT_EQ(static_cast<uint8_t>(px - Shade(0, 5, kTexel)) % 16, 0) << c.what;
      }
    }
  }
}

TEST_F(PerspectiveEntries, RegionEntryGathersByIndexListAndKeepsTheClippersRowUnderTheHeadlight) {
  context_->lensX[0] = 1;
  context_->lensY[1] = 1;
  const std::vector<ClipVertex> corner = Rect(0.5f, 0.5f, 6.5f, 6.5f);
  // View vertices in another order than the polygon's corners.
  const int32_t order[4] = {2, 0, 3, 1};
  for (int32_t k = 0; k < 4; ++k)
    context_->viewVertices[order[k]] = {corner[k].x, corner[k].y, corner[k].z};
  int32_t indices[4] = {2, 0, 3, 1};
  IndexedPolygon polygon{kIndexedPolygon, 4, indices, context_->viewVertices, {0, 0, -1}, 0};
  EXPECT_EQ(DrawTableRegion[1415](context_, &polygon, &info_), 4);
  EXPECT_EQ(Pixel(1, 1), kTexel);
  EXPECT_EQ(context_->drawnPixels, 32u);

  // Constant base light in band 5; the headlight, added after clipping,
  // would lift the corners by several bands.
  info_.brightness = 0.33f;
  info_.texture = &plain_.bitmap;
  context_->headlightIntensity = 1.0f;
  for (uint32_t method : {1355u, 1387u}) {
    SetScreen(8, 8);
    for (int32_t k = 0; k < 4; ++k) context_->litVertices[k].nz = -1;
    EXPECT_EQ(DrawTableRegion[method](context_, &polygon, &info_), 4) << method;
    EXPECT_EQ(Drawn(), (std::set<uint8_t>{static_cast<uint8_t>(Shade(0, 5, kTexel))})) << method;
  }

  indices[3] = context_->viewVertexCapacity;
  EXPECT_EQ(DrawTableRegion[1287](context_, &polygon, &info_), kErrGeneral);
  indices[3] = -1;
  EXPECT_EQ(DrawTableRegionFog[1355](context_, &polygon, &info_), kErrGeneral);
}

TEST_F(PerspectiveEntries, NothingDrawnResults) {
  // Clipped away by the near plane: 0.
  context_->clipMask = 1u << 4;
  const std::vector<ClipVertex> behind = Rect(0.5f, 0.5f, 6.5f, 6.5f, 0.125f);
  for (uint32_t method : {1287u, 1355u, 1415u}) {
    for (int32_t k = 0; k < 4; ++k)
      context_->clipVertices[k] = context_->litVertices[k] = behind[k];
    EXPECT_EQ(DrawTableSprite[method](context_, 4, &info_), 0) << method;
  }
  // A corner at depth 0 (no clipping asked for): the count, nothing drawn.
  context_->clipMask = 0;
  for (uint32_t method : {1287u, 1291u, 1379u}) {
    PutSpriteQuad();
    context_->clipVertices[2].z = -0.0f;
    context_->litVertices[2].z = -0.0f;
    EXPECT_EQ(DrawTableSprite[method](context_, 4, &info_), 4) << method;
  }
  EXPECT_EQ(Drawn().size(), 0u);
  EXPECT_EQ(context_->drawnPixels, 0u);
}

TEST_F(PerspectiveEntries, EntriesNeedingATableFailWithoutOne) {
  context_->table = nullptr;
  PutSpriteQuad();
  EXPECT_EQ(DrawTableSprite[1287](context_, 4, &info_), 4);  // Copy: no lookup
  PutSpriteQuad();
  EXPECT_EQ(DrawTableSprite[1291](context_, 4, &info_), kErrNoPenArrayTable);
  PutSpriteQuad();
  EXPECT_EQ(DrawTableSprite[1347](context_, 4, &info_), kErrNoPenArrayTable);
}

}  // namespace
}  // namespace vxe
