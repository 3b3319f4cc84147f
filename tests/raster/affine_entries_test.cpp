// The affine draw entries: their places in the four draw tables, the pixel
// operation and shade row each method chooses by light and fog, Gouraud
// polygons by light bands and fog levels, and what they pass up. With the
// letter table (level k, row r, colour c holds c + r + 16 k) a drawn pixel
// minus its texel tells the row and level that drew it.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/types.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/render_context.h"
#include "engine/draw/shade_tables.h"
#include "engine/raster/affine/affine_draw_entries.h"
#include "engine/scene/light.h"
#include "tests/raster/affine_fixture.h"

namespace vxe {
namespace {

struct EntrySet {
  uint32_t method;
  RegionDrawEntry region;
  SpriteDrawEntry sprite;
  RegionDrawEntry regionFog;
  SpriteDrawEntry spriteFog;
};

const std::vector<EntrySet>& EntryTable() {
  static const std::vector<EntrySet> entries = {
#define VXE_ENTRY_SET(name, method)                                                         \
  {method, _vxeDrawRegionPoly##name, _vxeDrawSpritePoly##name, _vxeDrawRegionPolyFog##name, \
   _vxeDrawSpritePolyFog##name},
      VXE_AFFINE_METHODS(VXE_ENTRY_SET)
#undef VXE_ENTRY_SET
  };
  return entries;
}

// A point light of one level, made without a world.
struct Lamp {
  Lamp(float x, float y, float z, float radius) {
    definition.levelCount = 1;
    definition.levels.inlineLevel = 1.0f;
    instance.definition = &definition;
    light.light = &instance;
    light.x = x;
    light.y = y;
    light.z = z;
    light.radius = radius;
  }
  LightDefinition definition{};
  LightInstance instance{};
  PointLight light{};
};

class AffineEntries : public testing::AffineTest {
 protected:
  void SetUp() override {
    AffineTest::SetUp();
    fullScreen_ = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
    // Region polygon: the same corners through the view vertices, world
    // space equal to camera space.
    for (int32_t k = 0; k < 4; ++k) {
      const ClipVertex& c = fullScreen_[k];
      context_->viewVertices[k] = {c.x, c.y, c.z};
      world_[k] = {c.x, c.y, c.z};
      uvs_[2 * k] = c.u;
      uvs_[2 * k + 1] = c.v;
    }
    polygon_ = {kIndexedPolygon, 4, indices_, world_, {0, 0, -1}, 1.0f};
    info_.uvs = uvs_;
    info_.remapRow = kUntouched;
  }
  void TearDown() override {
    info_.uvs = nullptr;
    AffineTest::TearDown();
  }

  // The painter's hand-over to a sprite entry: camera space in the clip
  // buffer, world space and u, v in the lighting buffer.
  void PutSprite(const std::vector<ClipVertex>& v) {
    for (size_t k = 0; k < v.size(); ++k) {
      context_->clipVertices[k] = v[k];
      context_->litVertices[k] = v[k];
    }
    context_->faceNormal[0] = context_->faceNormal[1] = 0;
    context_->faceNormal[2] = -1;
  }
  // Fog value f of the polygons at depth 1: start 1 - f, scale 1.
  void SetFog(float f) {
    context_->fogStart = 1.0f - f;
    context_->fogScale = 1.0f;
    context_->fogDistance = 2.0f;
    context_->fogBand = 0.125f;
  }
  // Pixel (c, r) minus its texel: row + 16 x level of the draw.
  int32_t Added(int32_t c, int32_t r) const {
    return static_cast<uint8_t>(Pixel(c, r) - Texel(c, r));
  }
  std::set<int32_t> AddedEverywhere() const {
    std::set<int32_t> added;
    for (int32_t r = 0; r < 8; ++r)
      for (int32_t c = 0; c < 8; ++c) added.insert(Added(c, r));
    return added;
  }

  static inline const uint8_t* const kUntouched = reinterpret_cast<const uint8_t*>(0x10);
  std::vector<ClipVertex> fullScreen_;
  Vector3 world_[4]{};
  int32_t indices_[4] = {0, 1, 2, 3};
  float uvs_[8]{};
  IndexedPolygon polygon_{};
};

TEST_F(AffineEntries, EachMethodHoldsItsOwnFourEntriesInEveryTable) {
  ASSERT_EQ(_vxeInitDrawTables(), 1);
  ASSERT_EQ(EntryTable().size(), static_cast<size_t>(kAffineMethodCount));
  for (const EntrySet& e : EntryTable()) {
    EXPECT_TRUE(_vxeRenderMethodHasDrawEntry(e.method)) << e.method;
    EXPECT_EQ(RenderMethodTexture(e.method), 4u) << e.method;
    EXPECT_EQ(DrawTableRegion[e.method], e.region) << e.method;
    EXPECT_EQ(DrawTableSprite[e.method], e.sprite) << e.method;
    EXPECT_EQ(DrawTableRegionFog[e.method], e.regionFog) << e.method;
    EXPECT_EQ(DrawTableSpriteFog[e.method], e.spriteFog) << e.method;
    // Each entry stands in exactly one slot of its table and in no other table.
    int32_t slots = 0;
    for (int32_t m = 0; m < kDrawTableSize; ++m) {
      for (RegionDrawEntry entry : {e.region, e.regionFog}) {
        slots += (DrawTableRegion[m] == entry) + (DrawTableRegionFog[m] == entry);
      }
      for (SpriteDrawEntry entry : {e.sprite, e.spriteFog}) {
        slots += (DrawTableSprite[m] == entry) + (DrawTableSpriteFog[m] == entry);
      }
    }
    EXPECT_EQ(slots, 4) << e.method;
  }
  // The full-light method's fogged slots hold its fogged entries.
  EXPECT_EQ(DrawTableRegionFog[1031], _vxeDrawRegionPolyFogTexture4);
  EXPECT_EQ(DrawTableSpriteFog[1031], _vxeDrawSpritePolyFogTexture4);
  EXPECT_EQ(DrawTableRegion[1155], _vxeDrawRegionPolyTransTexture4ZeroIntensity);
  // TEXTURE4ZEROINTENSITY is the solid fill 3, not an affine method.
  EXPECT_NE(DrawTableRegion[3], nullptr);
  EXPECT_EQ(DrawTableRegion[1027], nullptr);
}

TEST_F(AffineEntries, FlatMethodsChooseCopyOrTheRowOfTheirLightAndFog) {
  const int32_t kCopy = -1;
  const struct {
    const char* name;
    SpriteDrawEntry entry;
    float brightness, ambient, scaled, fog;
    int32_t offset;  // of the remap row in the table, or kCopy
  } cases[] = {
      {"plain full light", _vxeDrawSpritePolyTexture4, 0, 0, 0, 0, kCopy},
      {"plain constant 15/16", _vxeDrawSpritePolyTexture4Constant, 0.9375f, 0, 0, 0, kCopy},
      {"plain constant 0.9", _vxeDrawSpritePolyTexture4Constant, 0.9f, 0, 0, 0, 3584},
      {"plain constant 2", _vxeDrawSpritePolyTexture4Constant, 2.0f, 0, 0, 0, kCopy},
      {"plain constant below 0", _vxeDrawSpritePolyTexture4Constant, -0.5f, 0, 0, 0, 0},
      {"plain zero intensity", _vxeDrawSpritePolyTransTexture4ZeroIntensity, 1, 1, 1, 0, 0},
      {"plain ambient 0.3", _vxeDrawSpritePolyTransTexture4Ambient, 0, 0.3f, 0, 0, 4 * 256},
      {"plain scaled ambient 1.0", _vxeDrawSpritePolyTexture4ScaledAmbient, 0, 0.5f, 2.0f, 0,
       kCopy},
      {"plain scaled ambient 0.25", _vxeDrawSpritePolyTransTexture4ScaledAmbient, 0, 0.5f, 0.5f, 0,
       4 * 256},
      {"fogged full light 0.06", _vxeDrawSpritePolyFogTexture4, 0, 0, 0, 0.06f, kCopy},
      {"fogged full light 1/16", _vxeDrawSpritePolyFogTexture4, 0, 0, 0, 0.0625f, 4096 + 3840},
      {"fogged zero intensity 0.03", _vxeDrawSpritePolyFogTransTexture4ZeroIntensity, 1, 0, 0,
       0.03f, 0},
      {"fogged zero intensity 0.5", _vxeDrawSpritePolyFogTransTexture4ZeroIntensity, 1, 0, 0, 0.5f,
       32768},
      {"fogged constant 0.5", _vxeDrawSpritePolyFogTexture4Constant, 0.5f, 0, 0, 0.5f, 256 * 136},
      {"fogged ambient 0.95", _vxeDrawSpritePolyFogTexture4Ambient, 0, 0.95f, 0, 0.2f,
       12288 + 3840},
      {"fogged constant full, no fog", _vxeDrawSpritePolyFogTransTexture4Constant, 0.97f, 0, 0,
       0.01f, kCopy},
  };
  for (const auto& c : cases) {
    SetScreen(8, 8);
    info_.brightness = c.brightness;
    info_.scaledAmbient = c.scaled;
    context_->ambient = c.ambient;
    SetFog(c.fog);
    info_.remapRow = kUntouched;
    PutSprite(fullScreen_);
    ASSERT_EQ(c.entry(context_, 4, &info_), 4) << c.name;
    if (c.offset == kCopy) {
      EXPECT_EQ(info_.remapRow, kUntouched) << c.name;
      EXPECT_EQ(AddedEverywhere(), std::set<int32_t>{0}) << c.name;
    } else {
      EXPECT_EQ(info_.remapRow, context_->table + c.offset) << c.name;
      const int32_t added = (c.offset >> 8 & 15) + 16 * (c.offset >> 12);
      EXPECT_EQ(AddedEverywhere(), std::set<int32_t>{added & 255}) << c.name;
    }
    EXPECT_EQ(context_->drawnPixels, 64u) << c.name;
  }
}

TEST_F(AffineEntries, RegionEntriesTakeCornersAndPairsByTheIndexList) {
  ASSERT_EQ(_vxeDrawRegionPolyTexture4(context_, &polygon_, &info_), 4);
  const testing::Rows straight = Picture();
  EXPECT_EQ(straight[0], "01234567");
  // The same corners listed from another start, the pairs in the list's
  // order: the same picture.
  SetScreen(8, 8);
  const int32_t rotated[4] = {2, 3, 0, 1};
  for (int32_t k = 0; k < 4; ++k) {
    indices_[k] = rotated[k];
    uvs_[2 * k] = fullScreen_[rotated[k]].u;
    uvs_[2 * k + 1] = fullScreen_[rotated[k]].v;
  }
  ASSERT_EQ(_vxeDrawRegionPolyTexture4(context_, &polygon_, &info_), 4);
  EXPECT_EQ(Picture(), straight);
  // Without pairs every corner samples texel (0, 0).
  SetScreen(8, 8);
  info_.uvs = nullptr;
  ASSERT_EQ(_vxeDrawRegionPolyTransTexture4(context_, &polygon_, &info_), 4);
  EXPECT_EQ(Picture()[3], "00000000");
  // An index beyond the view vertices is refused before anything is read.
  SetScreen(8, 8);
  indices_[2] = context_->viewVertexCapacity;
  EXPECT_EQ(_vxeDrawRegionPolyTexture4(context_, &polygon_, &info_), kErrGeneral);
  EXPECT_EQ(PixelsNot(), 0);
}

TEST_F(AffineEntries, GouraudPolygonsInOneBandUseTheClipsRow) {
  info_.brightness = 0.2f;  // band 3
  PutSprite(fullScreen_);
  ASSERT_EQ(_vxeDrawSpritePolyTexture4ConstantGouraud1(context_, 4, &info_), 4);
  EXPECT_EQ(info_.remapRow, context_->table + 768);
  EXPECT_EQ(AddedEverywhere(), std::set<int32_t>{3});

  // Fogged, nearer than the fog start, depths within one level: row 3 of level 0.
  SetScreen(8, 8);
  context_->fogStart = 5.0f;
  context_->fogDistance = 2.0f;
  context_->fogScale = 0.5f;
  context_->fogBand = 0.125f;
  info_.remapRow = kUntouched;
  ASSERT_EQ(_vxeDrawRegionPolyFogTransTexture4ConstantGouraud2(context_, &polygon_, &info_), 4);
  EXPECT_EQ(info_.remapRow, context_->table + 768);
  EXPECT_EQ(AddedEverywhere(), std::set<int32_t>{3});
}

TEST_F(AffineEntries, GouraudPolygonsAcrossBandsUseLightOnTheirFogLevel) {
  // A lamp in front of corner 0 lifts it two bands above the others.
  Lamp lamp(world_[0].x, world_[0].y, 0.5f, 2.0f);
  PointLight* lights[] = {&lamp.light};
  context_->regionLights = lights;
  context_->regionLightCount = 1;
  info_.brightness = 0.1f;
  ASSERT_EQ(_vxeDrawRegionPolyTexture4ConstantGouraud1(context_, &polygon_, &info_), 4);
  EXPECT_EQ(info_.remapRow, kUntouched);
  std::set<int32_t> bands = AddedEverywhere();
  EXPECT_GT(bands.size(), 1u);
  EXPECT_EQ(*bands.begin(), 1);  // the far corners stay at 0.1

  // Fogged, the whole polygon at fog level 8: Light with the table set to
  // that level for the call and restored after it.
  SetScreen(8, 8);
  context_->fogStart = 0.5f;
  context_->fogDistance = 2.0f;
  context_->fogScale = 1.0f;
  context_->fogBand = 0.125f;
  const uint8_t* table = context_->table;
  ASSERT_EQ(_vxeDrawRegionPolyFogTransTexture4ConstantGouraud1(context_, &polygon_, &info_), 4);
  EXPECT_EQ(context_->table, table);
  EXPECT_EQ(info_.remapRow, kUntouched);
  bands = AddedEverywhere();
  EXPECT_GT(bands.size(), 1u);
  for (int32_t added : bands) EXPECT_EQ(added >> 4, 8) << added;

  // Depths spanning more than a fog band: per-vertex fog, LightFog.
  SetScreen(8, 8);
  // The bottom left corner three times as deep: the rows' first pixels,
  // whose fog a span keeps for 16 pixels, go from level 8 to 15.
  context_->viewVertices[3].z = 3.0f;
  context_->viewVertices[3].x *= 3.0f;
  context_->viewVertices[3].y *= 3.0f;
  context_->regionLightCount = 0;
  ASSERT_EQ(_vxeDrawRegionPolyFogTexture4Gouraud1(context_, &polygon_, &info_), 4);
  EXPECT_EQ(context_->table, table);
  EXPECT_EQ(info_.remapRow, kUntouched);
  std::set<int32_t> levels;
  for (int32_t added : AddedEverywhere()) levels.insert(added >> 4);
  EXPECT_GT(levels.size(), 1u);
}

TEST_F(AffineEntries, HeadlitSmoothRegionPolygonsKeepTheirNormalsThroughClipping) {
  // Corners facing the eye with normal (0, 0, -1); the polygon reaches past
  // the right view plane, so clipping makes new vertices. Their normals
  // must be interpolated, not left over from earlier polygons.
  for (int32_t k = 0; k < 4; ++k) {
    context_->viewVertices[k].x *= 2.0f;
    context_->litVertices[k].nx = 0;
    context_->litVertices[k].ny = 0;
    context_->litVertices[k].nz = -1;
  }
  for (int32_t k = 0; k < context_->clipCapacity; ++k) {
    context_->clipVerticesB[k].nx = context_->clipVerticesB[k].ny = 9.0f;
    if (k >= 4) context_->clipVertices[k].nx = context_->clipVertices[k].ny = 9.0f;
  }
  context_->clipMask = 1u << 3;  // z - x >= 0
  context_->headlightIntensity = 0.5f;
  context_->viewMatrix[8] = 1.0f;
  context_->lensX[0] = 1.0f;
  context_->lensY[1] = 1.0f;
  info_.brightness = 0.2f;
  const int32_t count = _vxeDrawRegionPolyTexture4ConstantGouraud2(context_, &polygon_, &info_);
  ASSERT_EQ(count, 4);
  for (int32_t k = 0; k < count; ++k) {
    EXPECT_EQ(context_->clipVertices[k].x <= context_->clipVertices[k].z, true) << k;
    EXPECT_EQ(context_->clipVertices[k].nx, 0.0f) << k;
    EXPECT_EQ(context_->clipVertices[k].ny, 0.0f) << k;
    EXPECT_EQ(context_->clipVertices[k].nz, -1.0f) << k;
  }
  EXPECT_GT(PixelsNot(), 0);
}

TEST_F(AffineEntries, NothingLeftAfterClippingOrAFailureIsPassedUp) {
  // Behind the near plane: 0, nothing drawn, remapRow kept.
  std::vector<ClipVertex> behind = fullScreen_;
  for (ClipVertex& p : behind) p.z = 0.1f;
  context_->clipMask = 1u << 4;
  info_.brightness = 0.5f;
  PutSprite(behind);
  EXPECT_EQ(_vxeDrawSpritePolyTexture4Constant(context_, 4, &info_), 0);
  EXPECT_EQ(info_.remapRow, kUntouched);

  // A zero depth reaches the rasterizer unclipped: its code comes back,
  // with the Remap row already chosen.
  context_->clipMask = 0;
  std::vector<ClipVertex> flat = fullScreen_;
  flat[2].z = 0.0f;
  PutSprite(flat);
  EXPECT_EQ(_vxeDrawSpritePolyTexture4Constant(context_, 4, &info_), -9985);
  EXPECT_EQ(info_.remapRow, context_->table + 8 * 256);

  // No shade table where a row is needed.
  context_->table = nullptr;
  PutSprite(fullScreen_);
  EXPECT_EQ(_vxeDrawSpritePolyTexture4Constant(context_, 4, &info_), kErrNoPenArrayTable);
  EXPECT_EQ(_vxeDrawSpritePolyTexture4Gouraud1(context_, 4, &info_), kErrNoPenArrayTable);
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
}

}  // namespace
}  // namespace vxe
