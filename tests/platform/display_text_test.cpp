/*
 * Checks text drawing through drawing contexts on a 40 x 20 8-bit surface pre-filled with index 3.
 * It covers glyphs drawn in one solid palette index, clipping at every edge, font metrics and
 * extents, RGB colours mapped to the nearest system palette entry, tab stops, and how a drawing
 * context holds its surface against locks, a second context and loss.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/display_headless.h"
#include "platform/text.h"

namespace {

using namespace platform;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ASSERT_EQ(DisplayDevice::Create(&device_), kDisplayOk);
    ASSERT_EQ(device_->CreateSurface(SurfaceRequest{40, 20, MemoryKind::kSystem, false}, &surface_),
              kDisplayOk);
    ASSERT_EQ(surface_->ColourFill(nullptr, 3), kDisplayOk);
  }
  void TearDown() override {
    surface_->Release();
    device_->Release();
    headless::Reset();
  }
  uint8_t At(int32_t x, int32_t y) const { return surface_->pixels()[y * surface_->pitch() + x]; }
  int32_t Count(uint8_t value) const {
    int32_t n = 0;
    for (int32_t y = 0; y < surface_->height(); ++y)
      for (int32_t x = 0; x < surface_->width(); ++x) n += At(x, y) == value;
    return n;
  }
  DisplayDevice* device_ = nullptr;
  Surface* surface_ = nullptr;
};

TEST_F(TextTest, GlyphsAreSolidInOneIndexOverATransparentBackground) {
  Font* font = CreateFont(FontDesc{"Arial", 16, 100});
  ASSERT_NE(font, nullptr);
  std::unique_ptr<DrawingContext> dc;
  ASSERT_EQ(GetDrawingContext(surface_, &dc), kDisplayOk);
  dc->SelectFont(font);
  dc->SetTextColour(PaletteIndexColour(200));
  ASSERT_TRUE(dc->SetBackgroundMode(1));
  // A refused mode returns false and leaves mode 1 in place.
  EXPECT_FALSE(dc->SetBackgroundMode(0)) << "mode 0 is refused and the mode kept";
  EXPECT_EQ(dc->backgroundMode(), 1);
  ASSERT_TRUE(dc->TextOut(2, 1, "A B"));
  ReleaseDrawingContext(&dc);
  // The advance places the three characters at 2, 2 + advance and 2 + 2 * advance. Row 1 + 8 falls
  // inside the 16-pixel glyph cell.
  int32_t advance = headless::GlyphAdvance(16);
  // Only text-colour and untouched pixels: no anti-aliasing, no background.
  EXPECT_EQ(Count(200) + Count(3), 40 * 20);
  EXPECT_GT(Count(200), 0);
  EXPECT_EQ(At(2, 1 + 8), 200);                // inside the A
  EXPECT_EQ(At(2 + advance + 1, 1 + 8), 3);    // the blank draws nothing
  EXPECT_EQ(At(2 + 2 * advance, 1 + 8), 200);  // the B
  DeleteFont(font);
}

TEST_F(TextTest, TextIsClippedAtEverySurfaceEdge) {
  std::unique_ptr<DrawingContext> dc;
  ASSERT_EQ(GetDrawingContext(surface_, &dc), kDisplayOk);
  dc->SetTextColour(PaletteIndexColour(9));
  dc->SetBackgroundMode(static_cast<int32_t>(BackgroundMode::kOpaque));
  dc->SetBackgroundColour(PaletteIndexColour(4));
  // Both strings hang off the surface, one past the top-left corner and one past the bottom-right.
  // Drawing still succeeds and only the visible part is written.
  EXPECT_TRUE(dc->TextOut(-5, -6, "WWWWWWWWWW"));
  EXPECT_TRUE(dc->TextOut(35, 16, "WWWW"));
  ReleaseDrawingContext(&dc);
  EXPECT_EQ(At(0, 0), 9);
  // The opaque background fills the cell around the glyph, so a corner pixel without ink takes
  // colour 4.
  EXPECT_EQ(At(39, 19), 4) << "opaque background, clipped at the corner";
}

TEST_F(TextTest, ExtentMetricsAndRgbColours) {
  // A negative height still gives a 16-pixel font.
  Font* font = CreateFont(FontDesc{"Ariel", -16, 700});
  std::unique_ptr<DrawingContext> dc;
  ASSERT_EQ(GetDrawingContext(surface_, &dc), kDisplayOk);
  TextSize defaultSize = dc->TextExtent("abc");
  EXPECT_EQ(dc->GetTextMetrics().height, 16) << "the default font";
  dc->SelectFont(font);
  TextMetrics m = dc->GetTextMetrics();
  EXPECT_EQ(m.height, 16);
  EXPECT_EQ(m.ascent + m.descent, m.height);
  // The extent of a string is its length times averageCharWidth, so "abcd" is 4 times that width.
  EXPECT_EQ(dc->TextExtent("abcd").width, 4 * m.averageCharWidth);
  EXPECT_EQ(dc->TextExtent("").width, 0);
  // An empty string has no width but keeps the full line height.
  EXPECT_EQ(dc->TextExtent("").height, 16);
  EXPECT_EQ(defaultSize.width, dc->TextExtent("abc").width);

  // An RGB colour lands on the nearest system palette entry (pure red: 249).
  ASSERT_TRUE(dc->FillRect(Rect{-3, -3, 2, 2}, RgbColour(250, 5, 5)));
  EXPECT_EQ(At(0, 0), 249);
  EXPECT_EQ(At(2, 2), 3);

  // Tabs move to the next stop counted from the origin.
  ASSERT_EQ(surface_->pixels()[0], 249);
  dc->SetTextColour(PaletteIndexColour(77));
  dc->SetBackgroundMode(1);
  ASSERT_TRUE(dc->TabbedTextOut(0, 0, "\tI", 16, 4));
  ReleaseDrawingContext(&dc);
  EXPECT_EQ(At(20, 8), 77);
  EXPECT_NE(At(19, 8), 77);
  DeleteFont(font);
}

TEST_F(TextTest, ADrawingContextHoldsTheSurface) {
  std::unique_ptr<DrawingContext> dc;
  ASSERT_EQ(GetDrawingContext(surface_, &dc), kDisplayOk);
  LockedSurface lock;
  // While the context exists, the surface refuses a lock and a second context.
  EXPECT_EQ(surface_->Lock(&lock), kDisplaySurfaceBusy);
  std::unique_ptr<DrawingContext> second;
  EXPECT_EQ(GetDrawingContext(surface_, &second), kDisplaySurfaceBusy);
  ReleaseDrawingContext(&dc);
  ASSERT_EQ(surface_->Lock(&lock), kDisplayOk);
  // The reverse holds too: a locked surface refuses a new context.
  EXPECT_EQ(GetDrawingContext(surface_, &second), kDisplaySurfaceBusy);
  surface_->Unlock(lock.pixels);
  headless::LoseAllSurfaces();
  // A lost surface refuses a context until Restore.
  EXPECT_EQ(GetDrawingContext(surface_, &second), kDisplaySurfaceLost);
  surface_->Restore();
  headless::InjectFault(headless::Op::kGetDrawingContext, kDisplayFailed);
  EXPECT_EQ(GetDrawingContext(surface_, &second), kDisplayFailed);
  // A failed GetDrawingContext leaves the pointer null.
  EXPECT_EQ(second, nullptr);
}

}  // namespace
