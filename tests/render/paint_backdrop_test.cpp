/*
 * Tests how the background painter draws a region's backdrop, and the screen-polygon setup it
 * uses. SetUp registers a 64 x 32 bitmap as the frame of a simple sprite named "sky", builds a
 * region with sprite geometry, and turns the camera. Each test fills the walk's render info with
 * Choose, calls _vxePaintBackground through Paint, and then reads the context. It checks the
 * screen quad and texture gradients, the remap row picked from light and fog, or the draw recorded
 * for methods that go to a sprite entry.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/memory.h"
#include "engine/draw/shade_tables.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/region.h"
#include "engine/scene/simple_sprite.h"
#include "tests/render/paint_fixture.h"
#include "tests/support/clip_point.h"

namespace vxe::testing {
namespace {

constexpr uint32_t kTexture3 = 775;          // TEXTURE3, full light
constexpr uint32_t kTexture3Constant = 779;  // TEXTURE3 with constant light

class PaintBackdropTest : public PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    auto* bitmap = _vxeNew<BMInfo>();
    bitmap->header.type = kBMInfo;
    bitmap->width = 64;
    bitmap->height = 32;
    bitmap->invWidth = 1.0f / 64.0f;
    bitmap->pixels = static_cast<uint8_t*>(_vxeMalloc(64 * 32));
    ASSERT_EQ(AddItemToList(world_, bitmap), 0);
    bitmap_ = bitmap;
    // The handle is the address of the world's list slot holding the bitmap, found through the
    // listIndex that AddItemToList set.
    BMInfoHandle handle = &world_->itemLists[kBMInfo].slots[bitmap->header.listIndex];
    SimpleSpriteDefinition* sky = DefineSimpleSprite(world_, "sky", 1, &handle, 0, 100, 0);
    ASSERT_NE(sky, nullptr);
    texture_ = sky->defaultInstance;
    geometry_.kind = kRegionSpriteGeometry;
    region_.header.type = kRegion;
    region_.geometry = &geometry_;
    region_.boundingSphere.centre[0] = 30.0f;
    camera_->heading = 10;
    camera_->pitch = 3;
  }
  // The walk's copy of the chosen backdrop render info.
  void Choose(uint32_t method, void* texture) {
    // The render info is reset to zero before each paint, so fields from a previous paint such as
    // remapRow cannot carry over.
    context_->renderInfo = RenderInfo{};
    context_->renderInfo.type = kRenderInfo;
    context_->renderInfo.renderMethod = method;
    context_->renderInfo.texture = texture;
    context_->renderInfo.brightness = 0.5f;
    context_->renderInfo.pen = 'k';
  }
  int32_t Paint() { return _vxePaintBackground(context_, camera_, &region_); }
  void Gradients(float* out) const {
    // The order is S, T, then W, with the x, y and constant terms of each, so two paints can be
    // compared element by element.
    const float g[9] = {context_->gradSX, context_->gradSY, context_->gradS0,
                        context_->gradTX, context_->gradTY, context_->gradT0,
                        context_->gradWX, context_->gradWY, context_->gradW0};
    std::memcpy(out, g, sizeof g);
  }

  BMInfo* bitmap_ = nullptr;
  SimpleSpriteInstance* texture_ = nullptr;
  RegionSpriteGeometry geometry_{};
  Region region_{};
};

TEST_F(PaintBackdropTest, TransparentBackdropDrawsNothing) {
  Choose(0, texture_);
  // Method 0 still returns 1, but nothing is counted or recorded.
  EXPECT_EQ(Paint(), 1);
  EXPECT_EQ(context_->polygonsDrawn, 0);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(PaintBackdropTest, ScreenQuadSetUpCoversEveryPixel) {
  Choose(kTexture3, texture_);
  ASSERT_EQ(Paint(), 1);
  EXPECT_EQ(context_->firstRow, 0);
  // Rows and columns are shifted left by 20, so 15 << 20 is the last of the 16 rows.
  EXPECT_EQ(context_->lastRow, 15 << 20);
  EXPECT_EQ(context_->firstColumn, 0);
  EXPECT_EQ(context_->lastColumn, 15 << 20);
  EXPECT_EQ(context_->constZMode, 3);
  EXPECT_EQ(context_->topVertex, &context_->screenVertices[1]);  // top left, first of two
  // Vertices use half that scale, 1 << 19 per pixel. The quad runs from -0.5 to 15.5 pixels, half
  // a pixel beyond each screen edge.
  EXPECT_EQ(context_->screenVertices[0].x, -(1 << 19));
  EXPECT_EQ(context_->screenVertices[2].x, (31 << 19));
  // The sprite in the render info is replaced by the bitmap behind it.
  EXPECT_EQ(context_->renderInfo.texture, bitmap_);
  EXPECT_EQ(context_->polygonsDrawn, 1);
}

TEST_F(PaintBackdropTest, GradientsGiveTheTexelOfEachPixel) {
  // A plane at depth 1 (origin z 1, axes without z): the texel (u, v) at a
  // pixel is where O + u U + v V meets the pixel's ray.
  RenderInfo info{};
  const float O[3] = {0.2f, 0.1f, 1.0f}, U[3] = {0.5f, 0.1f, 0.0f}, V[3] = {-0.1f, 0.4f, 0.0f};
  std::memcpy(info.uvOrigin, O, sizeof O);
  std::memcpy(info.uAxis, U, sizeof U);
  std::memcpy(info.vAxis, V, sizeof V);
  ClipVertex quad[4] = {ClipPoint(-1, -1, 1), ClipPoint(-1, 1, 1), ClipPoint(1, 1, 1),
                        ClipPoint(1, -1, 1)};
  ASSERT_EQ(_vxeSetupScreenPoly(context_, quad, 4, &info), 1);
  for (float x : {0.0f, 5.0f, 16.0f}) {
    for (float y : {0.0f, 9.0f, 16.0f}) {
      // A pixel maps to the plane at depth 1 as X = x / 8 - 1, Y = 1 - y / 8. Solving O + u U + v
      // V = (X, Y) uses det = 0.5 * 0.4 - 0.1 * (-0.1) = 0.21, so pixel (0, 0) at (-1, 1) has u =
      // -1.52 and v = 2.19.
      const float X = x / 8.0f - 1.0f, Y = 1.0f - y / 8.0f;
      const float det = U[0] * V[1] - U[1] * V[0];
      const float u = ((X - O[0]) * V[1] - (Y - O[1]) * V[0]) / det;
      const float v = (U[0] * (Y - O[1]) - U[1] * (X - O[0])) / det;
      const float d = context_->gradWX * x + context_->gradWY * y + context_->gradW0;
      EXPECT_NEAR((context_->gradSX * x + context_->gradSY * y + context_->gradS0) / d, u, 1e-4f);
      EXPECT_NEAR((context_->gradTX * x + context_->gradTY * y + context_->gradT0) / d, v, 1e-4f);
    }
  }
  ClipVertex flat[2] = {ClipPoint(0, 0, 0.0f), ClipPoint(0, 0, -0.0f)};
  // A zero depth on the first vertex, here -0.0 after 0.0, gives kErrTextureZeroDepthFirst, while
  // a single vertex is accepted with 1. A zero depth on a later vertex gives
  // kErrTextureZeroDepthOther.
  EXPECT_EQ(_vxeSetupScreenPoly(context_, flat, 2, &info), kErrTextureZeroDepthFirst);
  EXPECT_EQ(_vxeSetupScreenPoly(context_, quad, 1, &info), 1);
  ClipVertex later[2] = {ClipPoint(0, 0, 1), ClipPoint(0, 0, -0.0f)};
  EXPECT_EQ(_vxeSetupScreenPoly(context_, later, 2, &info), kErrTextureZeroDepthOther);
}

TEST_F(PaintBackdropTest, SkyRepeatsEveryQuarterTurnOfHeading) {
  Choose(kTexture3, texture_);
  ASSERT_EQ(Paint(), 1);
  float before[9], after[9];
  Gradients(before);
  camera_->heading += 128;
  Choose(kTexture3, texture_);
  ASSERT_EQ(Paint(), 1);
  Gradients(after);
  // A heading change of 128 leaves all nine gradients bit-identical, but one more step changes the
  // S constant term.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(before[i], after[i]) << i;
  camera_->heading += 1;
  Choose(kTexture3, texture_);
  ASSERT_EQ(Paint(), 1);
  Gradients(after);
  EXPECT_NE(before[2], after[2]);
}

TEST_F(PaintBackdropTest, LightAndFogChooseCopyOrRemapRow) {
  struct Case {
    const char* name;
    uint32_t method;
    int32_t fogMode;
    float skyFog;
    const uint8_t* row;  // null: drawn by the copy rasterizer
  };
  const uint8_t* t = table_.data();
  // Rows sit 4096 bytes per fog level and 256 per light level. Constant light 0.5 picks light row
  // 8. With the region's fog distance 5 against the context's 10, fog is at level 8, and fog
  // distances past 10 give level 15. Full light without fog needs no row.
  const Case cases[] = {
      {"full light, no fog", kTexture3, 0, 0.0f, nullptr},
      {"constant 0.5", kTexture3Constant, 0, 0.0f, t + 8 * 256},
      {"fog mode 2 beyond the fog distance", kTexture3, 2, 50.0f, t + 15 * 4096 + 15 * 256},
      {"fog mode 2 halfway", kTexture3, 2, 5.0f, t + 8 * 4096 + 15 * 256},
      {"fog mode 1 by distance", kTexture3, 1, 0.0f, t + 15 * 4096 + 15 * 256},
  };
  context_->fogDistance = 10.0f;
  context_->fogScale = 0.1f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_->fogMode = c.fogMode;
    geometry_.fogDistance = c.skyFog;
    Choose(c.method, texture_);
    EXPECT_EQ(Paint(), 1);
    EXPECT_EQ(context_->renderInfo.remapRow, c.row);
  }
}

TEST_F(PaintBackdropTest, OtherMethodsGoToTheNoFogSpriteEntryWithTheFogLevel) {
  context_->fogMode = 2;
  context_->fogDistance = 10.0f;
  context_->fogScale = 0.1f;
  geometry_.fogDistance = 20.0f;
  context_->activeSpriteTable = nullptr;  // the entry comes from the no-fog table
  Choose(kRecordedFlat, nullptr);
  EXPECT_EQ(Paint(), 4);
  ASSERT_EQ(Recorded().size(), 1u);
  const RecordedDraw& d = Recorded()[0];
  // Fog distance 20 is past the context's 10, so the entry gets shade table 15 while the context's
  // own table is left at the start.
  EXPECT_EQ(d.table, table_.data() + 15 * kShadeTableSize);
  EXPECT_EQ(context_->table, table_.data());
  // The entry receives the backdrop as a unit square at camera depth 1, corners in this order.
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.camera[i].x, corners[i][0]);
    EXPECT_EQ(d.camera[i].y, corners[i][1]);
    EXPECT_EQ(d.camera[i].z, 1.0f);
  }
  EXPECT_EQ(context_->polygonsDrawn, 1);
}

}  // namespace
}  // namespace vxe::testing
