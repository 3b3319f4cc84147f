// A display's Direct3D back end reaches what is made for the display: its
// render contexts draw through it, and the bitmaps of a world it draws are
// converted to 16 bits when the display is deeper than 8. The cases run in a
// program that links only what they call and in the full render program;
// both must answer alike.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/draw/render_context.h"
#include "engine/engine.h"
#include "engine/render/d3d_backend.h"
#include "engine/render/display.h"
#include "engine/scene/bitmap_info.h"
#include "tests/support/archive_writer.h"
#include "tests/support/bmp_writer.h"

namespace vxe {
namespace {

// A 16-bit display record with a back end that holds no device: enough for
// what the contexts and the bitmaps read of it.
class HandMadeDisplay : public ::testing::Test {
 protected:
  // Alone this program starts the engine here; among the render tests it is
  // started already, and is started once.
  static void SetUpTestSuite() {
    if (!_vxeEngineStarted()) {
      ASSERT_EQ(vxeInit(), 1);
    }
  }
  static void TearDownTestSuite() { vxeShutdown(); }

  void SetUp() override {
    backEnd_.worlds = _vxeNewArray<World*>(2);
    ASSERT_NE(backEnd_.worlds, nullptr);
    backEnd_.worldCapacity = 2;
    display_.bitsPerPixel = 16;
    for (int32_t i = 0; i < 256; ++i) {
      display_.entries[i].red = static_cast<uint8_t>(255 - i);
      display_.entries[i].green = static_cast<uint8_t>(i);
      display_.entries[i].blue = static_cast<uint8_t>(i * 7);
    }
    display_.backEnd = &backEnd_;
    backEnd_.display = &display_;
  }
  void TearDown() override { _vxeFree(backEnd_.worlds); }

  D3DBackEnd backEnd_{};
  vxeDisplay display_{};
};

TEST_F(HandMadeDisplay, ContextsDrawThroughTheDisplaysBackEnd) {
  RenderContext* forDisplay = CreateRenderContext(2, &display_);
  ASSERT_NE(forDisplay, nullptr);
  EXPECT_EQ(forDisplay->d3d, &backEnd_);
  EXPECT_EQ(DestroyRenderContext(nullptr, forDisplay, 0), 1);

  RenderContext* alone = CreateRenderContext(2, nullptr);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->d3d, nullptr);
  EXPECT_EQ(DestroyRenderContext(nullptr, alone, 0), 1);
}

TEST_F(HandMadeDisplay, BitmapsOfItsWorldsAreSixteenBitsAndJoinItsTextureCache) {
  World* world = CreateWorld(nullptr, 0, &display_);
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->display, &display_);
  testing::ScratchFile file(
      testing::BuildBmp(testing::Bmp8(3, 2, [](int x, int y) { return 10 * x + y; })), ".bmp");
  BMInfo* bitmap = BMInfoOf(vxeDefineBMInfo(world, "wall", file.path(), nullptr));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_NE(bitmap->textureNode, nullptr);
  EXPECT_EQ(backEnd_.front, bitmap->textureNode);
  const auto* pixels = reinterpret_cast<const uint16_t*>(bitmap->pixels);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const PaletteEntry& c = display_.entries[10 * x + y];
      EXPECT_EQ(pixels[y * 3 + x], _vxePixel16FromRgb(c.red, c.green, c.blue)) << x << "," << y;
    }
  }
  EXPECT_EQ(DestroyWorld(world), 0);
  EXPECT_EQ(backEnd_.front, nullptr) << "the world's bitmaps leave the cache with it";
  EXPECT_EQ(backEnd_.worldCount, 0u);
}

}  // namespace
}  // namespace vxe
