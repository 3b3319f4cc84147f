/*
 * Tests the display's overlay table and overlay drawing through the vxeDDraw calls, on a headless
 * platform where tests inject surface faults, surface loss and allocation failures. Each test
 * opens a display through Open, makes overlays either by size or from a Bitmap record, then checks
 * handles, widths, overlay surface pixels or back-buffer pixels read with BackPixel. Handles are
 * 1-based slot numbers. The cases show that -1 marks a handle outside the table or a null display,
 * and -2 marks an empty slot or a surface that could not be made.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/render/display_fixture.h"
#include "tests/support/alloc_fault.h"

namespace vxe {
namespace {

using platform::headless::Op;
using testing::DisplayFixture;

class OverlayTest : public DisplayFixture {
 protected:
  // ASSERT_EQ inside a void helper returns only from Open, so a failed open still lets the test
  // body run on.
  void Open(int32_t fullScreen = 0, int32_t flags = 0) {
    Palette palette = MakePalette();
    ASSERT_EQ(vxeDDrawOpen(&display_, camera_, fullScreen, 1, flags, &palette, window_), 0);
  }
  // A bitmap record of width x |height| pixels, row r filled with r + 1.
  struct Bitmap {
    BMInfo info{};
    // handle() returns the address of this pointer, so a handle is a pointer to a pointer to info;
    // the object must stay where it was built, because slot and info.pixels both point into it.
    void* slot = &info;
    std::vector<uint8_t> pixels;
    Bitmap(int32_t width, int32_t height) {
      // A negative height marks top-down rows and only its size counts as rows, so Bitmap(32, -16)
      // holds 16 rows of 32 bytes.
      int32_t rows = height < 0 ? -height : height;
      for (int32_t r = 0; r < rows; ++r)
        pixels.insert(pixels.end(), width, static_cast<uint8_t>(r + 1));
      // pixels.data() is taken only after every insert, so later vector growth cannot leave it
      // dangling.
      info.pixels = pixels.data();
      info.width = width;
      info.height = height;
    }
    BMInfoHandle handle() { return &slot; }
  };
  uint8_t BackPixel(int32_t x, int32_t y) {
    // The offset is y times pitch plus x, so x counts bytes and not pixels; at 16 bits pixel 3
    // starts at byte 6.
    return display_->backBuffer->pixels()[y * display_->backBuffer->pitch() + x];
  }
};

// Handles are given to the lowest empty slot. The table starts with four slots and the fifth
// create grows it to 8, after which closed slot 2 is the one handed out again.
TEST_F(OverlayTest, HandlesFillTheLowestSlotAndTheTableGrowsByFour) {
  Open();
  int32_t handle = 0;
  for (int32_t expected = 1; expected <= 5; ++expected) {
    ASSERT_EQ(vxeDDrawCreateOverlay(display_, 8, 4, 0, 0, &handle), 0);
    EXPECT_EQ(handle, expected);
  }
  EXPECT_EQ(display_->overlayCapacity, 8);
  ASSERT_EQ(vxeDDrawCloseOverlay(display_, 2), 0);
  ASSERT_EQ(vxeDDrawCreateOverlay(display_, 8, 4, 0, 0, &handle), 0);
  EXPECT_EQ(handle, 2);
  ASSERT_EQ(vxeDDrawCloseOverlay(display_, 3), 0);

  struct Case {
    int32_t handle;
    int32_t result;
  } cases[] = {{0, -1}, {9, -1}, {-1, -1}, {3, -2}, {6, -2}, {1, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(vxeDDrawGetOverlayWidth(display_, c.handle), c.result) << c.handle;
    // Closing follows the width result: it returns 0 only on a live overlay, so slot 1 is empty
    // once the loop ends.
    EXPECT_EQ(vxeDDrawCloseOverlay(display_, c.handle), c.result == 8 ? 0 : c.result) << c.handle;
  }
  EXPECT_EQ(vxeDDrawGetOverlayWidth(nullptr, 1), -1);

  // A surface that cannot be made leaves the slot empty.
  platform::headless::InjectFault(Op::kCreateSurface, platform::kDisplayOutOfMemory);
  EXPECT_EQ(vxeDDrawCreateOverlay(display_, 8, 4, 0, 0, &handle), -2);
  // Slot 1 is the lowest empty slot, so a create that got a surface would have filled it; -2 shows
  // the slot stayed empty.
  EXPECT_EQ(vxeDDrawGetOverlayWidth(display_, 1), -2);
}

TEST_F(OverlayTest, AFullTableThatCannotGrowRefusesAndStaysUsable) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP() << "allocation faults not linked";
  Open();
  int32_t handle = 0;
  for (int32_t i = 0; i < kDisplayOverlaySlotsAtCreation; ++i)
    ASSERT_EQ(vxeDDrawCreateOverlay(display_, 8, 4, 0, 0, &handle), 0);
  {
    // While faults is in scope the growth allocation fails. The create refuses with -1 and the
    // existing slots and capacity stay as they were.
    testing::AllocationFaults faults(0);
    EXPECT_EQ(vxeDDrawCreateOverlay(display_, 8, 4, 0, 0, &handle), -1);
  }
  EXPECT_EQ(display_->overlayCapacity, kDisplayOverlaySlotsAtCreation);
  for (int32_t h = 1; h <= kDisplayOverlaySlotsAtCreation; ++h)
    EXPECT_EQ(vxeDDrawGetOverlayWidth(display_, h), 8) << h;
  // With faults gone, growth succeeds and the new overlay takes slot 5, the first added slot.
  ASSERT_EQ(vxeDDrawCreateOverlay(display_, 6, 4, 0, 0, &handle), 0);
  EXPECT_EQ(handle, 5);
  EXPECT_EQ(vxeDDrawGetOverlayWidth(display_, 5), 6);
  // The slots the growth added are empty.
  for (int32_t h = 6; h <= display_->overlayCapacity; ++h)
    EXPECT_EQ(vxeDDrawGetOverlayWidth(display_, h), -2) << h;
}

TEST_F(OverlayTest, BitmapRowsAreTurnedOverUnlessTopDown) {
  Open();
  // bottomUp stores row r as value r + 1, last row last; topDown has the same rows but height -16.
  Bitmap bottomUp(32, 16), topDown(32, -16);
  int32_t a = 0, b = 0;
  ASSERT_EQ(vxeDDrawOpenOverlayFromDIB(display_, 0, 0, bottomUp.handle(), &a), 0);
  ASSERT_EQ(vxeDDrawOpenOverlayFromDIB(display_, 0, 0, topDown.handle(), &b), 0);
  // A top-down bitmap reports its height as the positive 16.
  EXPECT_EQ(vxeDDrawGetOverlayHeight(display_, b), 16);
  platform::Surface* s = nullptr;
  ASSERT_EQ(vxeDDrawGetOverlaySurface(display_, a, &s), 0);
  EXPECT_EQ(s->pixels()[0], 16) << "first row: the last stored row";
  // The bottom-up copy is turned over: surface row 0 holds the stored row 16 and row 15 column 31
  // holds row 1.
  EXPECT_EQ(s->pixels()[15 * s->pitch() + 31], 1);
  ASSERT_EQ(vxeDDrawGetOverlaySurface(display_, b, &s), 0);
  EXPECT_EQ(s->pixels()[0], 1);
  EXPECT_EQ(s->pixels()[15 * s->pitch()], 16);

  // A bitmap without pixels cannot make an overlay.
  Bitmap empty(4, 4);
  empty.info.pixels = nullptr;
  // A null pixel pointer and a null handle both fail with -2.
  EXPECT_EQ(vxeDDrawOpenOverlayFromDIB(display_, 0, 0, empty.handle(), &a), -2);
  EXPECT_EQ(vxeDDrawOpenOverlayFromDIB(display_, 0, 0, nullptr, &a), -2);

  // A lock that fails otherwise leaves the overlay made but unfilled.
  platform::headless::InjectFault(Op::kLock, platform::kDisplayFailed);
  ASSERT_EQ(vxeDDrawOpenOverlayFromDIB(display_, 0, 0, bottomUp.handle(), &a), 0);
  ASSERT_EQ(vxeDDrawGetOverlaySurface(display_, a, &s), 0);
  // The injected lock fault still lets creation return 0; pixel 0 stays 0 because no row was
  // copied.
  EXPECT_EQ(s->pixels()[0], 0);
}

TEST_F(OverlayTest, KeyedOverlaysSkipKeyPixelsAndFillWithTheKey) {
  Open();
  // The overlay opened next with keyed flag 1 takes the display's key index, 11.
  ASSERT_EQ(vxeDDrawSetColorKeyIndex(display_, 11), 0);
  Bitmap bitmap(4, 2);
  int32_t keyed = 0;
  ASSERT_EQ(vxeDDrawOpenOverlayFromDIB(display_, 0, 1, bitmap.handle(), &keyed), 0);
  EXPECT_EQ(vxeDDrawIsOverlayColorKeyed(display_, keyed), 1);
  EXPECT_EQ(vxeDDrawGetOverlayColorKey(display_, keyed), 11);
  ASSERT_EQ(vxeDDrawClear(display_, 5), 0);
  // Fill with -1 fills with the key, so the blit at 130 skips every pixel and the back buffer
  // keeps its 5.
  ASSERT_EQ(vxeDDrawFillOverlay(display_, keyed, -1), 0);
  platform::Rect to{10, 10, 14, 12};
  ASSERT_EQ(vxeDDrawBltOverlay(display_, keyed, 1, nullptr, &to), 0);
  EXPECT_EQ(BackPixel(10, 10), 5) << "an overlay filled with the key copies nothing";

  ASSERT_EQ(vxeDDrawFillOverlay(display_, keyed, 7), 0);
  ASSERT_EQ(vxeDDrawSetOverlayColorKey(display_, keyed, 7), 0);
  EXPECT_EQ(vxeDDrawGetOverlayColorKey(display_, keyed), 7);
  ASSERT_EQ(vxeDDrawBltOverlay(display_, keyed, 1, nullptr, &to), 0);
  // With key 7 and every pixel 7, the blit again copies nothing.
  EXPECT_EQ(BackPixel(10, 10), 5);
  ASSERT_EQ(vxeDDrawSetOverlayColorKey(display_, keyed, -1), 0);
  ASSERT_EQ(vxeDDrawBltOverlay(display_, keyed, 1, nullptr, &to), 0);
  // After the key is set to -1 the 7s are copied. The target rectangle {10, 10, 14, 12} excludes
  // its right edge, so (13, 11) changes and (14, 11) keeps 5.
  EXPECT_EQ(BackPixel(13, 11), 7);
  EXPECT_EQ(BackPixel(14, 11), 5);

  // Colour-key changes on the display reach every overlay.
  ASSERT_EQ(vxeDDrawSetColorKeyIndex(display_, 7), 0);
  EXPECT_EQ(vxeDDrawGetOverlayColorKey(display_, keyed), 7);
  // An unkeyed overlay has no key to report.
  int32_t plain = 0;
  // Keyed flag 0 makes an unkeyed overlay.
  ASSERT_EQ(vxeDDrawCreateOverlay(display_, 2, 2, 1, 0, &plain), 0);
  EXPECT_EQ(vxeDDrawGetOverlayColorKey(display_, plain), platform::kDisplayFailed);
}

TEST_F(OverlayTest, FastBlitsAreHonouredOnlyAtEightBits) {
  for (int32_t bits : {8, 16}) {
    // Each pass sets the desktop depth before opening, and closes at the end so the next pass
    // opens fresh.
    platform::headless::SetDesktop(1280, 1024, bits);
    Open();
    int32_t h = 0;
    ASSERT_EQ(vxeDDrawCreateOverlay(display_, 2, 2, 0, 0, &h), 0);
    ASSERT_EQ(vxeDDrawFillOverlay(display_, h, 9), 0);
    ASSERT_EQ(vxeDDrawClear(display_, 0), 0);
    platform::Rect to{0, 0, 4, 4};
    ASSERT_EQ(vxeDDrawBltOverlay(display_, h, 1, nullptr, &to), 0);
    // A fast copy puts the 2 x 2 picture at the corner; the normal blit
    // stretches it over the whole rectangle.
    EXPECT_EQ(BackPixel(3 * (bits / 8), 3), bits == 8 ? 0 : 9) << bits;
    vxeDDrawClose(&display_, 1);
  }
}

TEST_F(OverlayTest, OverlayToOverlayChecksBothHandlesAndMayReuseOneOverlay) {
  Open();
  // Negative height keeps the single row as stored.
  Bitmap bitmap(4, -1);  // one row: 1 1 1 1
  int32_t h = 0;
  ASSERT_EQ(vxeDDrawOpenOverlayFromDIB(display_, 0, 0, bitmap.handle(), &h), 0);
  uint8_t* pixels = nullptr;
  ASSERT_EQ(vxeDDrawLockOverlay(display_, h, &pixels), 0);
  pixels[0] = 4;
  ASSERT_EQ(vxeDDrawUnlockOverlay(display_, h, &pixels), 0);
  platform::Rect from{0, 0, 1, 1}, to{3, 0, 4, 1};
  // Source and destination may be the same overlay: pixel 0 (4) is copied to pixel 3.
  ASSERT_EQ(vxeDDrawBltOverlayToOverlay(display_, h, h, 1, &from, &to), 0);
  platform::Surface* s = nullptr;
  vxeDDrawGetOverlaySurface(display_, h, &s);
  EXPECT_EQ(s->pixels()[3], 4);
  // Handle 0 in the second place is out of range and gives -1; handle 2 in the first place is an
  // empty slot and gives -2.
  EXPECT_EQ(vxeDDrawBltOverlayToOverlay(display_, h, 0, 1, &from, &to), -1);
  EXPECT_EQ(vxeDDrawBltOverlayToOverlay(display_, 2, h, 1, &from, &to), -2);
}

TEST_F(OverlayTest, LostOverlaysAreRestoredByLocksAndUnlocks) {
  Open();
  int32_t h = 0;
  ASSERT_EQ(vxeDDrawCreateOverlay(display_, 4, 4, 0, 0, &h), 0);
  // The surface is lost before the lock; the lock restores it and still sets the camera's screen
  // base.
  platform::headless::LoseAllSurfaces();
  ASSERT_EQ(vxeDDrawLockOverlayForCamera(display_, h, camera_), 0);
  EXPECT_NE(camera_->screenBase, nullptr);
  // A loss between lock and unlock must not stop the unlock from releasing the surface.
  platform::headless::LoseAllSurfaces();
  uint8_t* base = camera_->screenBase;
  ASSERT_EQ(vxeDDrawUnlockOverlayForCamera(display_, h, camera_), 0);
  EXPECT_EQ(camera_->screenBase, base) << "the screen base is left as it was";
  uint8_t* pixels = nullptr;
  ASSERT_EQ(vxeDDrawLockOverlay(display_, h, &pixels), 0) << "the overlay was really unlocked";
  ASSERT_EQ(vxeDDrawUnlockOverlay(display_, h, &pixels), 0);
  // A surface that never comes back: the lock gives up instead of hanging.
  platform::headless::InjectFault(Op::kLock, platform::kDisplaySurfaceLost, 100);
  EXPECT_EQ(vxeDDrawLockOverlay(display_, h, &pixels), platform::kDisplaySurfaceLost);
}

TEST_F(OverlayTest, DisplayCloseEmptiesSlotsButKeepsTheirNumbers) {
  Open();
  int32_t h = 0;
  // The display close in mode 2 frees each overlay surface (no live surfaces remain) but keeps the
  // table at four slots, with the slot empty.
  ASSERT_EQ(vxeDDrawCreateOverlay(display_, 4, 4, 0, 1, &h), 0);
  vxeDDrawClose(&display_, 2);
  EXPECT_EQ(vxeDDrawGetOverlayWidth(display_, h), -2);
  EXPECT_EQ(display_->overlayCapacity, 4);
  EXPECT_EQ(platform::headless::LiveSurfaceCount(), 0);
}

TEST_F(OverlayTest, ScaledFrameIsCopiedUnderTheFirstOverlayOnly) {
  Screen(320, 200);
  // The scaled mode renders the frame into a separate buffer; scaledPending marks that it is not
  // yet in the back buffer.
  Open(1, kDisplayFlagScale1);
  RenderPixel(0, 0, 30);
  int32_t h = 0;
  ASSERT_EQ(vxeDDrawCreateOverlay(display_, 1, 1, 0, 0, &h), 0);
  ASSERT_EQ(vxeDDrawFillOverlay(display_, h, 31), 0);
  platform::Rect to{1, 0, 2, 1};
  ASSERT_EQ(vxeDDrawBltOverlay(display_, h, 1, nullptr, &to), 0);
  // The first overlay blit first copies the pending scaled frame into the back buffer, so pixel
  // (0, 0) keeps the rendered 30 and the overlay lands beside it.
  EXPECT_EQ(display_->scaledPending, 0);
  EXPECT_EQ(BackPixel(0, 0), 30);
  EXPECT_EQ(BackPixel(1, 0), 31);
  // The present does not copy the frame over the overlay, and the next frame
  // is rendered into the scaled buffer again.
  ASSERT_EQ(vxeDDrawPresent(display_), 0);
  EXPECT_EQ(BackPixel(1, 0), 31);
  EXPECT_EQ(display_->scaledPending, 1);
}

TEST_F(OverlayTest, StatisticsRedrawOnTheFirstAndEverySixthDrawing) {
  Open();
  // ShowStatistics returns the previous state: 0 the first time, 1 when called again.
  EXPECT_EQ(vxeDDrawShowStatistics(display_, 1), 0);
  EXPECT_EQ(vxeDDrawShowStatistics(display_, 1), 1);
  EXPECT_EQ(vxeDDrawIsShowingStatistics(display_), 1);
  ASSERT_EQ(vxeDDrawSetPolygonCount(display_, 12), 1);
  ASSERT_EQ(vxeDDrawSetRegionCount(display_, 0), 1);
  ASSERT_EQ(vxeDDrawClear(display_, 0), 0);
  std::vector<int32_t> redraws;
  for (int frame = 1; frame <= 7; ++frame) {
    ASSERT_EQ(vxeDDrawPresent(display_), 0);
    redraws.push_back(platform::headless::CallCount(Op::kGetDrawingContext));
  }
  // Each entry is the running count of drawing-context requests. The text is drawn at present 1
  // and again only at present 7, six presents later.
  EXPECT_EQ(redraws, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 2}));
  // Text only, in the colour nearest RGB(0, 200, 100); the key colour is see-through.
  uint8_t ink = platform::NearestPaletteIndex(nullptr, 0, 200, 100);
  int32_t inkPixels = 0, others = 0;
  // In the 160 x 80 corner every non-zero pixel must be the ink colour; zero-valued pixels are not
  // counted.
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 160; ++x)
      (BackPixel(x, y) == ink ? inkPixels : others) += BackPixel(x, y) != 0;
  EXPECT_GT(inkPixels, 0);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(BackPixel(5, 45), 0) << "no region line while the count is 0";

  // A close in mode 2 drops the surface; the re-open makes it again.
  vxeDDrawClose(&display_, 2);
  // The close clears the showing state; the re-open with a null palette turns it back on by making
  // a new surface.
  EXPECT_EQ(vxeDDrawIsShowingStatistics(display_), 0);
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  EXPECT_EQ(vxeDDrawIsShowingStatistics(display_), 1);
  // Turning statistics off releases the surface, leaving statsSurface null.
  EXPECT_EQ(vxeDDrawShowStatistics(display_, 0), 1);
  EXPECT_EQ(display_->statsSurface, nullptr);

  // A surface that cannot be made leaves statistics off.
  platform::headless::InjectFault(Op::kCreateSurface, platform::kDisplayOutOfMemory, 2);
  // With surface creation failing, turning statistics on returns the previous state 0 and leaves
  // showStats 0. A null display also returns 0.
  EXPECT_EQ(vxeDDrawShowStatistics(display_, 1), 0);
  EXPECT_EQ(vxeDDrawIsShowingStatistics(display_), 0);
  EXPECT_EQ(display_->showStats, 0);
  EXPECT_EQ(vxeDDrawShowStatistics(nullptr, 1), 0);
}

}  // namespace
}  // namespace vxe
