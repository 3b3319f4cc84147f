// The draw entries of the reciprocal-table (TEXTURE2, TRANSTEXTURE2) and the
// constant-depth (TEXTURE3) methods: their slots in the four draw tables,
// the choice of pixel operation and shade row by light and fog, clipping
// that leaves nothing, region gathering, and a constant-depth set-up that
// refuses its polygon.
#include "engine/raster/reciprocal/reciprocal_draw_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/draw/draw_tables.h"
#include "engine/raster/reciprocal/const_depth.h"
#include "engine/raster/reciprocal/const_depth_draw_entries.h"
#include "engine/raster/reciprocal/textured_entry.h"
#include "tests/raster/reciprocal_fixture.h"

namespace vxe::testing {
namespace {

TEST(TextureDrawTables, EveryMethodHoldsItsNamedEntryInAllFourTables) {
  ASSERT_EQ(_vxeInitDrawTables(), 1);
#define VXE_CHECK_SLOTS(name, method)                                           \
  EXPECT_EQ(DrawTableRegion[method], &_vxeDrawRegionPoly##name) << #name;       \
  EXPECT_EQ(DrawTableSprite[method], &_vxeDrawSpritePoly##name) << #name;       \
  EXPECT_EQ(DrawTableRegionFog[method], &_vxeDrawRegionPolyFog##name) << #name; \
  EXPECT_EQ(DrawTableSpriteFog[method], &_vxeDrawSpritePolyFog##name) << #name;
  VXE_TEXTURE2_METHODS(VXE_CHECK_SLOTS)
  VXE_TRANSTEXTURE2_METHODS(VXE_CHECK_SLOTS)
  VXE_TEXTURE3_METHODS(VXE_CHECK_SLOTS)
#undef VXE_CHECK_SLOTS
  // No colour-keyed constant-depth methods, and the zero-intensity TEXTURE2
  // keyword is a solid fill.
  EXPECT_EQ(DrawTableRegion[775 + 128], nullptr);
  EXPECT_NE(DrawTableRegion[3], &_vxeDrawRegionPolyTexture2);
}

using SpriteEntry = int32_t (*)(RenderContext*, int32_t, RenderInfo*);

// What Offset reports for a Copy draw.
constexpr int32_t kCopy = -1;

// A uniform texture of 'a' over the letter fog table: a pixel minus 'a' is
// the shade row used plus 16 x its fog level.
class EntryTest : public ReciprocalTest {
 protected:
  void SetUp() override {
    ReciprocalTest::SetUp();
    texture_ = FrameTexture::Uniform(8, 8, 'a');
    info_.texture = &texture_.bitmap;
    ScreenAligned(1.0f);
    context_->clipMask = 0;
    context_->fogDistance = 1.0f;
    context_->fogScale = 0.99999f;
    context_->fogBand = 0.062499374f;
  }
  // The polygon fog level f of a polygon at depth 1.
  void PolygonFog(float f) { context_->fogStart = 1.0f - f / 0.99999f; }
  // Draws the full-screen rectangle through a sprite entry; the pixel offset
  // in the middle of the frame, or -1000 - result when nothing was drawn.
  int32_t Offset(SpriteEntry entry) {
    SetScreen(8, 8);
    const uint8_t* sentinel = table_.data() + 7;
    info_.remapRow = sentinel;
    LoadClip(Rect(-0.5f, -0.5f, 7.5f, 7.5f));
    const int32_t r = entry(context_, 4, &info_);
    if (r <= 0) return -1000 - r;
    EXPECT_EQ(r, 4);
    EXPECT_EQ(context_->table, table_.data());
    const int32_t offset = Pixel(4, 4) - 'a';
    // Copy leaves the row alone; Remap stores the row it draws through.
    if (info_.remapRow == sentinel) {
      EXPECT_EQ(offset, 0);
      return kCopy;
    }
    EXPECT_EQ(info_.remapRow, table_.data() + 256 * (offset % 16) + 4096 * (offset / 16));
    return offset;
  }
  FrameTexture texture_ = FrameTexture::Uniform(1, 1, 0);
};

struct Family {
  SpriteEntry plain, constant, ambient, scaledAmbient, constantGouraud1;
  SpriteEntry fog, fogConstant, fogAmbient, fogConstantGouraud1, fogGouraud2;
};
const Family kTexture2 = {_vxeDrawSpritePolyTexture2,
                          _vxeDrawSpritePolyTexture2Constant,
                          _vxeDrawSpritePolyTexture2Ambient,
                          _vxeDrawSpritePolyTexture2ScaledAmbient,
                          _vxeDrawSpritePolyTexture2ConstantGouraud1,
                          _vxeDrawSpritePolyFogTexture2,
                          _vxeDrawSpritePolyFogTexture2Constant,
                          _vxeDrawSpritePolyFogTexture2Ambient,
                          _vxeDrawSpritePolyFogTexture2ConstantGouraud1,
                          _vxeDrawSpritePolyFogTexture2Gouraud2};
const Family kTransTexture2 = {_vxeDrawSpritePolyTransTexture2,
                               _vxeDrawSpritePolyTransTexture2Constant,
                               _vxeDrawSpritePolyTransTexture2Ambient,
                               _vxeDrawSpritePolyTransTexture2ScaledAmbient,
                               _vxeDrawSpritePolyTransTexture2ConstantGouraud1,
                               _vxeDrawSpritePolyFogTransTexture2,
                               _vxeDrawSpritePolyFogTransTexture2Constant,
                               _vxeDrawSpritePolyFogTransTexture2Ambient,
                               _vxeDrawSpritePolyFogTransTexture2ConstantGouraud1,
                               _vxeDrawSpritePolyFogTransTexture2Gouraud2};
const Family kTexture3 = {_vxeDrawSpritePolyTexture3,
                          _vxeDrawSpritePolyTexture3Constant,
                          _vxeDrawSpritePolyTexture3Ambient,
                          _vxeDrawSpritePolyTexture3ScaledAmbient,
                          _vxeDrawSpritePolyTexture3ConstantGouraud1,
                          _vxeDrawSpritePolyFogTexture3,
                          _vxeDrawSpritePolyFogTexture3Constant,
                          _vxeDrawSpritePolyFogTexture3Ambient,
                          _vxeDrawSpritePolyFogTexture3ConstantGouraud1,
                          _vxeDrawSpritePolyFogTexture3Gouraud2};
const Family* const kFamilies[] = {&kTexture2, &kTransTexture2, &kTexture3};

TEST_F(EntryTest, FlatLightChoosesCopyOrTheRowOfItsBand) {
  for (const Family* f : kFamilies) {
    EXPECT_EQ(Offset(f->plain), kCopy);
    struct Case {
      float brightness;
      int32_t offset;
    };
    // 15/16 and above need no lookup; a light below 0 uses row 0.
    for (const Case& c :
         {Case{0.9375f, kCopy}, Case{0.9f, 14}, Case{2.0f, kCopy}, Case{0.3f, 4}, Case{-0.5f, 0}}) {
      info_.brightness = c.brightness;
      EXPECT_EQ(Offset(f->constant), c.offset) << c.brightness;
    }
    context_->ambient = 0.3f;
    EXPECT_EQ(Offset(f->ambient), 4);
    // Scaled ambient 2.0 x 0.5 is full light.
    info_.scaledAmbient = 2.0f;
    context_->ambient = 0.5f;
    EXPECT_EQ(Offset(f->scaledAmbient), kCopy);
  }
}

TEST_F(EntryTest, ZeroIntensityAlwaysUsesTheDarkestRow) {
  info_.brightness = 1.0f;
  EXPECT_EQ(Offset(_vxeDrawSpritePolyTransTexture2ZeroIntensity), 0);
  PolygonFog(0.03f);
  EXPECT_EQ(Offset(_vxeDrawSpritePolyFogTransTexture2ZeroIntensity), 0);
  PolygonFog(0.53f);
  EXPECT_EQ(Offset(_vxeDrawSpritePolyFogTransTexture2ZeroIntensity), 128);
}

TEST_F(EntryTest, FoggedFlatPolygonsAddTheirFogLevel) {
  for (const Family* f : kFamilies) {
    PolygonFog(0.03f);
    EXPECT_EQ(Offset(f->fog), kCopy);
    PolygonFog(0.2f);
    EXPECT_EQ(Offset(f->fog), 16 * 3 + 15);
    info_.brightness = 0.5f;
    PolygonFog(0.53f);
    EXPECT_EQ(Offset(f->fogConstant), 16 * 8 + 8);
    context_->ambient = 0.95f;
    PolygonFog(0.2f);
    EXPECT_EQ(Offset(f->fogAmbient), 16 * 3 + 15);
  }
}

TEST_F(EntryTest, GouraudPolygonInOneBandUsesTheClipsRow) {
  for (const Family* f : kFamilies) {
    info_.brightness = 0.2f;  // every vertex in band 3
    EXPECT_EQ(Offset(f->constantGouraud1), 3);
    // Fogged, wholly nearer than the fog start: level 0, row 3.
    context_->fogStart = 5.0f;
    EXPECT_EQ(Offset(f->fogConstantGouraud1), 3);
  }
}

// A fogged Gouraud polygon whose depths span more than a fog band gets
// per-vertex fog and the LightFog rasterizer, even in front of the fog start.
TEST_F(EntryTest, DeepGouraudPolygonIsDrawnWithPerVertexFog) {
  for (const Family* f : kFamilies) {
    SetScreen(8, 8);
    std::vector<ClipVertex> rect = {AtScreen(-0.5f, -0.5f, 1.0f), AtScreen(7.5f, -0.5f, 1.0f),
                                    AtScreen(7.5f, 7.5f, 2.0f), AtScreen(-0.5f, 7.5f, 2.0f)};
    LoadClip(rect);
    const float origin[3] = {-1.0f, 1.0f, 1.0f}, u[3] = {0.25f, 0.0f, 0.0f},
                v[3] = {0.0f, -0.25f, 0.125f};
    Frame(origin, u, v);
    context_->fogStart = 0.5f;
    context_->fogDistance = 2.0f;
    context_->fogScale = 0.99999f / 2.0f;
    context_->fogBand = 2.0f * 0.062499374f;
    ASSERT_EQ(f->fogGouraud2(context_, 4, &info_), 4);
    // Light 0 (Gouraud2 without lights): the pixels show their fog level.
    // Depth 1 at the top row: fog 0.25 (level 4); nearly 2 at the bottom.
    EXPECT_EQ(Pixel(3, 0) - 'a', 16 * 4);
    EXPECT_EQ(static_cast<uint8_t>(Pixel(3, 7) - 'a'), 16 * 11);
    EXPECT_EQ(context_->table, table_.data());
  }
}

TEST_F(EntryTest, NothingLeftAfterClippingDrawsNothing) {
  context_->clipMask = 1u << 4;  // z >= near (0.25)
  for (const Family* f : kFamilies) {
    SetScreen(8, 8);
    const uint8_t* sentinel = table_.data() + 7;
    info_.remapRow = sentinel;
    LoadClip(Rect(-0.5f, -0.5f, 7.5f, 7.5f, 0.1f));
    info_.brightness = 0.3f;
    EXPECT_EQ(f->constant(context_, 4, &info_), 0);
    EXPECT_EQ(info_.remapRow, sentinel);
    EXPECT_EQ(PixelsNot(), 0);
  }
}

TEST_F(EntryTest, RegionEntriesGatherThroughTheIndexList) {
  ASSERT_EQ(_vxeAllocViewVertices(context_, 6), 1);
  std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
  // The mesh holds the corners at indices 5, 1, 3, 0.
  const int32_t order[4] = {5, 1, 3, 0};
  for (int i = 0; i < 4; ++i) context_->viewVertices[order[i]] = {rect[i].x, rect[i].y, rect[i].z};
  int32_t indices[4] = {5, 1, 3, 0};
  IndexedPolygon polygon{};
  polygon.vertexCount = 4;
  polygon.indices = indices;
  info_.brightness = 0.3f;
  EXPECT_EQ(_vxeDrawRegionPolyTexture2Constant(context_, &polygon, &info_), 4);
  EXPECT_EQ(Pixel(0, 0), 'a' + 4);
  SetScreen(8, 8);
  EXPECT_EQ(_vxeDrawRegionPolyTexture3Constant(context_, &polygon, &info_), 4);
  EXPECT_EQ(Pixel(7, 7), 'a' + 4);
  indices[2] = 6;  // beyond the view vertices
  EXPECT_EQ(_vxeDrawRegionPolyTexture2Constant(context_, &polygon, &info_), kErrGeneral);
  EXPECT_EQ(_vxeDrawRegionPolyFogTexture3(context_, &polygon, &info_), kErrGeneral);
}

// A constant-depth set-up that refuses the polygon (a vertex at depth 0,
// which no clip plane removed here) skips it: nothing drawn, remapRow kept,
// and the clipped count returned.
TEST_F(EntryTest, RefusedConstantDepthSetupSkipsThePolygon) {
  std::vector<ClipVertex> rect = Rect(-0.5f, -0.5f, 7.5f, 7.5f);
  rect[2].z = 0.0f;
  LoadClip(rect);
  const uint8_t* sentinel = table_.data() + 7;
  info_.remapRow = sentinel;
  info_.brightness = 0.3f;
  EXPECT_EQ(_vxeDrawSpritePolyTexture3Constant(context_, 4, &info_), 4);
  EXPECT_EQ(info_.remapRow, sentinel);
  EXPECT_EQ(PixelsNot(), 0);
  // The reciprocal-table entries pass the rasterizer's code on.
  LoadClip(rect);
  EXPECT_EQ(_vxeDrawSpritePolyTexture2Constant(context_, 4, &info_), -10001);
  LoadClip(rect);
  EXPECT_EQ(_vxeDrawSpritePolyTexture2(context_, 4, &info_), -9985);
}

// The Light draw on one fog level puts that level in the context's table for
// the call only, also when the rasterizer fails.
TEST_F(EntryTest, FogLevelTableIsRestoredAfterTheCall) {
  const uint8_t* level = table_.data() + 4096 * 5;
  const reciprocal::DrawChoice choice{reciprocal::PixelOp::kLight, nullptr, level};
  const uint8_t* seen = nullptr;
  EXPECT_EQ(reciprocal::RunChoice(context_, &info_, choice,
                                  [&](reciprocal::PixelOp) {
                                    seen = context_->table;
                                    return -8256;
                                  }),
            -8256);
  EXPECT_EQ(seen, level);
  EXPECT_EQ(context_->table, table_.data());
}

// The constant-depth entries dispatch on the set-up's mode: an upright wall
// turned away is drawn by the steep rasterizer.
TEST_F(EntryTest, ConstantDepthEntryDrawsInTheSetupsMode) {
  SetScreen(32, 24);
  const float origin[3] = {-1.0f, 1.0f, 1.2f}, u[3] = {0.1f, 0.0f, 0.2f},
              v[3] = {0.0f, -0.1f, 0.0f};
  Frame(origin, u, v);
  auto at = [&](float a, float b) {
    ClipVertex c{};
    c.x = origin[0] + a * u[0] + b * v[0];
    c.y = origin[1] + a * u[1] + b * v[1];
    c.z = origin[2] + a * u[2] + b * v[2];
    return c;
  };
  LoadClip({at(0, 0), at(24, 0), at(24, 24), at(0, 24)});
  EXPECT_EQ(_vxeDrawSpritePolyTexture3(context_, 4, &info_), 4);
  EXPECT_EQ(context_->constZMode, kConstZSteep);
  EXPECT_GT(PixelsNot(), 100);
  EXPECT_EQ(context_->drawnPixels, static_cast<uint32_t>(PixelsNot()));
}

}  // namespace
}  // namespace vxe::testing
