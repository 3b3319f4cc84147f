/*
 * The display layer is tested against the headless platform. Each test opens a display on the
 * fixture's window and camera, drives it through lock, camera buffer placement, unlock and
 * present, and reads the finished frame back from the headless screen. Injected platform, Direct3D
 * and allocation faults make single steps fail. The tests then check the returned error code and
 * that no surface stays alive. Per-operation call counts show whether a mode change keeps the
 * existing surfaces or builds new ones.
 */
#include <gtest/gtest.h>

#include "platform/d3d_device_headless.h"
#include "tests/render/display_fixture.h"
#include "tests/support/alloc_fault.h"

namespace vxe {
namespace {

using platform::headless::Op;
using testing::DisplayFixture;

using DisplayTest = DisplayFixture;

TEST_F(DisplayTest, WindowedFrameGoesThroughLockRenderUnlockPresent) {
  Palette palette = MakePalette();
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, &palette, window_), 0);
  ASSERT_NE(display_, nullptr);
  EXPECT_EQ(display_->open, 1);
  EXPECT_EQ(vxeDDrawGetWidth(display_), 640);
  EXPECT_EQ(vxeDDrawGetHeight(display_), 480);
  EXPECT_EQ(display_->bitsPerPixel, 8);
  EXPECT_EQ(display_->keyIndex, 253);
  EXPECT_EQ(display_->keyValue, 253u);
  EXPECT_EQ(display_->entries[7].flags, kPaletteEntryNoCollapse | 0x40);
  EXPECT_EQ(display_->scaledBuffer, nullptr);
  EXPECT_NE(display_->clipper, nullptr);
  EXPECT_EQ(display_->targetRect.left, 504);
  EXPECT_EQ(display_->targetRect.top, 123);
  EXPECT_EQ(display_->targetRect.right, 504 + 642);
  EXPECT_EQ(display_->targetRect.bottom, 123 + 473);

  // Windowed colours come from the system palette the window realized.
  platform::PaletteColor system[256];
  platform::GetSystemPaletteEntries(system);
  system[20] = {1, 2, 3, 0};
  platform::SetSystemPaletteEntries(system);
  // Pixel value 20 becomes (1, 2, 3) from the system palette rather than (20, 235, 10) from
  // MakePalette, which proves the windowed path ignores the display palette.
  RenderPixel(0, 0, 20);
  EXPECT_EQ(camera_->screenBase, nullptr) << "unlock clears the screen base";
  ASSERT_EQ(vxeDDrawPresent(display_), 0);
  const auto& frame = platform::headless::LastFrame();
  EXPECT_FALSE(frame.fullScreen);
  ASSERT_EQ(frame.width, 642);
  ASSERT_EQ(frame.height, 473);
  EXPECT_EQ(frame.At(0, 0), 0x010203u);

  // The close nulls the caller's pointer, so a second close sees nothing and still returns 0.
  ASSERT_EQ(vxeDDrawClose(&display_, 1), 0);
  EXPECT_EQ(display_, nullptr);
  EXPECT_EQ(vxeDDrawClose(&display_, 1), 0) << "closing nothing";
}

TEST_F(DisplayTest, OpeningFailsCleanlyAtEveryAllocation) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP() << "allocation faults not linked";
  Palette palette = MakePalette();
  // Step grows until the open succeeds, so each allocation in the Direct3D open path fails in
  // turn. The bound of 64 stops the loop if the open never succeeds.
  for (int32_t step = 0;; ++step) {
    ASSERT_LT(step, 64) << "opening never succeeded";
    testing::FailAllocationsAfter(step);
    const int32_t result =
        vxeDDrawOpen(&display_, camera_, 0, 1, kDisplayFlagDirect3D, &palette, window_);
    // Faults are reset before the checks below, so a failed open cannot leave later allocations
    // failing.
    testing::ResetAllocationFaults();
    if (result == 0) break;
    // Every allocation failure must be reported as -1, leave the pointer null and release all
    // surfaces.
    EXPECT_EQ(result, -1) << step;
    EXPECT_EQ(display_, nullptr) << step;
    EXPECT_EQ(platform::headless::LiveSurfaceCount(), 0) << step;
  }
  ASSERT_NE(display_, nullptr);
  EXPECT_NE(display_->backEnd, nullptr);
}

TEST_F(DisplayTest, SecondOpenWithoutCloseIsRefusedAndChangesNothing) {
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  vxeDisplay* before = display_;
  int32_t surfaces = platform::headless::LiveSurfaceCount();
  Screen(320, 200);
  // This request differs in both size and full-screen state. The refusal must leave the old record
  // as it was, which the unchanged width of 640 and the unchanged surface count confirm.
  EXPECT_EQ(vxeDDrawOpen(&display_, camera_, 1, 1, 0, nullptr, window_), -1);
  EXPECT_EQ(display_, before);
  EXPECT_EQ(display_->width, 640);
  EXPECT_EQ(display_->fullScreen, 0);
  EXPECT_EQ(platform::headless::LiveSurfaceCount(), surfaces);
}

TEST_F(DisplayTest, FullScreenWithScaleTwoRendersIntoAStretchedScaledBuffer) {
  Screen(320, 200);
  Palette palette = MakePalette();
  // With Scale2 and a 320 x 200 camera, the mode becomes 640 x 400. Rendering goes to a 320 x 200
  // scaled buffer, which the present stretches into the 640-wide back buffer.
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 1, 0, kDisplayFlagScale2, &palette, window_), 0);
  int32_t w = 0, h = 0;
  platform::GetScreenSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  EXPECT_TRUE(platform::IsWindowTopMost(window_));
  EXPECT_EQ(display_->pixelScale, 2);
  ASSERT_NE(display_->scaledBuffer, nullptr);
  EXPECT_EQ(display_->scaledBuffer->width(), 320);
  EXPECT_EQ(display_->scaledBuffer->height(), 200);
  EXPECT_EQ(vxeDDrawGetBackBufferWidth(display_), 640);

  RenderPixel(1, 1, 40);
  ASSERT_EQ(vxeDDrawPresent(display_), 0);
  const auto& frame = platform::headless::LastFrame();
  EXPECT_TRUE(frame.fullScreen);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 400);
  // Full-screen colours come from the display's own palette.
  EXPECT_EQ(frame.At(2, 2), Rgb(palette.entries[40]));
  EXPECT_EQ(frame.At(3, 3), Rgb(palette.entries[40]));
  EXPECT_EQ(frame.At(4, 4), Rgb(palette.entries[0]));
  EXPECT_EQ(vxeDDrawIsModeX(display_), 0);

  ASSERT_EQ(vxeDDrawClose(&display_, 1), 0);
  EXPECT_FALSE(platform::IsScreenFullScreen()) << "the close restores the desktop mode";
}

TEST_F(DisplayTest, ModeXNeedsTheFlagAndASmallMode) {
  Screen(320, 240);
  // The fourth argument is 1 here, and the mode is 320 x 240. The scale test passes 0 there and
  // gets no mode X.
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 1, 1, 0, nullptr, window_), 0);
  EXPECT_EQ(vxeDDrawIsModeX(display_), 1);
  EXPECT_EQ(vxeDDrawFlipToGDI(display_), 0);
}

TEST_F(DisplayTest, ModeFittingKeepsMatchingDisplaysAndReopensOthers) {
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  int32_t creations = platform::headless::CallCount(Op::kCreateSurface);
  int32_t levels = platform::headless::CallCount(Op::kSetCooperativeLevel);
  // Asking for the mode the display already has must not create surfaces or call
  // SetCooperativeLevel again.
  EXPECT_EQ(vxeDDrawSetModeForCamera(display_, camera_, 0, 0), 0);
  EXPECT_EQ(platform::headless::CallCount(Op::kCreateSurface), creations);
  EXPECT_EQ(platform::headless::CallCount(Op::kSetCooperativeLevel), levels);

  // Staying windowed at a new size replaces only the back buffer.
  platform::Surface* primary = display_->primary;
  Screen(320, 240);
  ASSERT_EQ(vxeDDrawSetModeForCamera(display_, camera_, 0, 0), 0);
  EXPECT_EQ(display_->primary, primary);
  EXPECT_EQ(vxeDDrawGetBackBufferWidth(display_), 320);
  EXPECT_EQ(display_->backBuffer->width(), 320);

  // Windowed to full screen: a new primary with its flip chain.
  creations = platform::headless::CallCount(Op::kCreateSurface);
  // Exactly one new surface is made: the primary, which brings its back buffer along as the flip
  // chain. The clipper is dropped because it is only used when windowed.
  ASSERT_EQ(vxeDDrawSetModeForCamera(display_, camera_, 1, 0), 0);
  EXPECT_EQ(platform::headless::CallCount(Op::kCreateSurface), creations + 1);
  EXPECT_TRUE(platform::IsScreenFullScreen());
  EXPECT_EQ(display_->clipper, nullptr);
  EXPECT_EQ(display_->backBuffer, display_->primary->BackBuffer());

  // A full-screen display with a scale that already fits is kept as well.
  ASSERT_EQ(vxeDDrawSetModeForCamera(display_, camera_, 1, kDisplayFlagScale2), 0);
  EXPECT_EQ(display_->width, 640);
  creations = platform::headless::CallCount(Op::kCreateSurface);
  EXPECT_EQ(vxeDDrawSetModeForCamera(display_, camera_, 1, kDisplayFlagScale2), 0);
  EXPECT_EQ(platform::headless::CallCount(Op::kCreateSurface), creations);

  // A null display is rejected with -1.
  EXPECT_EQ(vxeDDrawSetModeForCamera(nullptr, camera_, 0, 0), -1);
}

TEST_F(DisplayTest, FailedReopenFallsBackToWindowedAndReportsTheFirstError) {
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  platform::headless::SetDisplayModes({{800, 600, 8}});  // 640 x 480 is not offered now
  // The error from the failed full-screen attempt is the value returned. The display is still
  // reopened windowed, stays open and leaves the window not topmost.
  EXPECT_EQ(vxeDDrawSetModeForCamera(display_, camera_, 1, 0), platform::kDisplayFailed);
  ASSERT_NE(display_, nullptr);
  EXPECT_EQ(display_->open, 1);
  EXPECT_EQ(display_->fullScreen, 0);
  EXPECT_FALSE(platform::IsWindowTopMost(window_));
}

TEST_F(DisplayTest, LockRecoversFromLostAndBusySurfacesWithinThreeAttempts) {
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 1, 1, 0, nullptr, window_), 0);
  platform::headless::LoseAllSurfaces();
  EXPECT_EQ(vxeDDrawPresent(display_), platform::kDisplaySurfaceLost) << "present does not restore";
  // The lock restores lost surfaces, which present does not do.
  ASSERT_EQ(vxeDDrawLockBackBuffer(display_, camera_), 0);
  // Locked again while locked: the busy surface is unlocked and locked anew.
  uint8_t* base = camera_->screenBase;
  ASSERT_EQ(vxeDDrawLockBackBuffer(display_, camera_), 0);
  EXPECT_EQ(camera_->screenBase, base);
  // Lost while locked: the unlock restores and unlocks once more.
  platform::headless::LoseAllSurfaces();
  ASSERT_EQ(vxeDDrawUnlockBackBuffer(display_, camera_), 0);
  EXPECT_EQ(camera_->screenBase, nullptr);

  // Three lost answers in a row: the lock gives up with the last one.
  platform::headless::InjectFault(Op::kLock, platform::kDisplaySurfaceLost, 3);
  // Three lost answers use up every attempt. Two lost answers let the third attempt succeed, and
  // then the screen base is set again.
  EXPECT_EQ(vxeDDrawLockBackBuffer(display_, camera_), platform::kDisplaySurfaceLost);
  EXPECT_EQ(camera_->screenBase, nullptr);
  platform::headless::InjectFault(Op::kLock, platform::kDisplaySurfaceLost, 2);
  EXPECT_EQ(vxeDDrawLockBackBuffer(display_, camera_), 0);
  // Any other error stops at once.
  ASSERT_EQ(vxeDDrawUnlockBackBuffer(display_, camera_), 0);
  platform::headless::InjectFault(Op::kLock, platform::kDisplayFailed, 1);
  int32_t before = platform::headless::CallCount(Op::kLock);
  EXPECT_EQ(vxeDDrawLockBackBuffer(display_, camera_), platform::kDisplayFailed);
  // A non-lost error is returned after a single lock call, with no retry.
  EXPECT_EQ(platform::headless::CallCount(Op::kLock), before + 1);
}

TEST_F(DisplayTest, CameraBufferChecksDisplayLockAndPlacement) {
  EXPECT_EQ(vxeDDrawSetCameraBuffer(nullptr, camera_, 0, 0), -1);
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  EXPECT_EQ(vxeDDrawSetCameraBuffer(display_, nullptr, 0, 0), -2);
  // A null camera and an unlocked display both give -2.
  EXPECT_EQ(vxeDDrawSetCameraBuffer(display_, camera_, 0, 0), -2) << "not locked";
  SetCameraRenderBuffer(camera_, nullptr, 320, 200);
  ASSERT_EQ(vxeDDrawLockBackBuffer(display_, camera_), 0);
  // A 320 x 200 render buffer fits inside 640 x 480 up to offset (320, 280), because 320 + 320 =
  // 640 and 280 + 200 = 480. One more step in any direction, or any negative offset, gives -3.
  ASSERT_EQ(vxeDDrawSetCameraBuffer(display_, camera_, 320, 280), 0);
  EXPECT_EQ(camera_->renderBuffer, camera_->screenBase + 320 + 280 * camera_->screenPitch);
  struct Case {
    int32_t x, y;
  } outside[] = {{321, 0}, {0, 281}, {-1, 0}, {0, -1}};
  for (const Case& c : outside)
    EXPECT_EQ(vxeDDrawSetCameraBuffer(display_, camera_, c.x, c.y), -3) << c.x << "," << c.y;
  ASSERT_EQ(vxeDDrawUnlockBackBuffer(display_, camera_), 0);
}

TEST_F(DisplayTest, ModeQueryCopiesAtMostWhatWasAskedAndWhatExists) {
  platform::headless::SetDisplayModes({{320, 200, 8},
                                       {320, 240, 8},
                                       {640, 400, 8},
                                       {640, 480, 8},
                                       {800, 600, 8},
                                       {1024, 768, 8},
                                       {640, 480, 16}});
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  DisplayMode modes[50] = {};
  int32_t count = 50;
  ASSERT_EQ(vxeDDrawEnumDisplayModes(display_, modes, &count), 0);
  // All 7 modes fit in a capacity of 50, so count becomes 7. With a capacity of 3, only the first
  // three modes are copied, the third being 640 x 400.
  EXPECT_EQ(count, 7);
  EXPECT_EQ(modes[6].bitsPerPixel, 16);
  DisplayMode few[3] = {};
  count = 3;
  ASSERT_EQ(vxeDDrawEnumDisplayModes(display_, few, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(few[2].width, 640);
  EXPECT_EQ(few[2].height, 400);

  // The table is kept until a full close, then read again.
  platform::headless::SetDisplayModes({{640, 480, 8}});
  count = 50;
  vxeDDrawEnumDisplayModes(display_, modes, &count);
  EXPECT_EQ(count, 7);
  // A full close drops the cached mode table, so the next open reads the single offered mode.
  vxeDDrawClose(&display_, 1);
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  count = 50;
  vxeDDrawEnumDisplayModes(display_, modes, &count);
  EXPECT_EQ(count, 1);

  // More than 20 offered: 20 kept.
  vxeDDrawClose(&display_, 1);
  platform::headless::SetDisplayModes(std::vector<platform::DisplayModeInfo>(25, {640, 480, 8}));
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  count = 50;
  vxeDDrawEnumDisplayModes(display_, modes, &count);
  // Of 25 offered modes, only kMaxDisplayModes are stored, however large the caller's capacity.
  EXPECT_EQ(count, kMaxDisplayModes);
}

TEST_F(DisplayTest, KeyValueOnADeepDesktopIsTheEntryIn555) {
  platform::headless::SetDesktop(1280, 1024, 16);
  Palette palette = MakePalette();
  palette.entries[253] = {255, 128, 8, 0};
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, &palette, window_), 0);
  EXPECT_EQ(display_->bitsPerPixel, 16);
  EXPECT_EQ(display_->palette, nullptr) << "no display palette above 8 bits";
  // In 555 form, (255, 128, 8) becomes (255 >> 3) << 10 | (128 >> 3) << 5 | (8 >> 3). That is
  // 0x7C00 | 0x200 | 1, which equals 0x7E01.
  EXPECT_EQ(display_->keyValue, 0x7E01u);
  // A palette change recomputes the key value from the key index.
  palette.entries[253] = {0, 0, 255, 0};
  ASSERT_EQ(vxeDDrawSetPalette(display_, &palette), 0);
  // Blue 255 becomes 31, giving 0x001F.
  EXPECT_EQ(display_->keyValue, 0x001Fu);
  // Indices outside 0 to 255 give -2 and leave the key index at 253.
  EXPECT_EQ(vxeDDrawSetColorKeyIndex(display_, 256), -2);
  EXPECT_EQ(vxeDDrawSetColorKeyIndex(display_, -1), -2);
  EXPECT_EQ(display_->keyIndex, 253);
}

TEST_F(DisplayTest, FailedOpenReleasesWhatItMade) {
  struct Case {
    const char* name;
    Op op;
    int32_t error;
    int32_t expected;
    int32_t skip = 0;
  } cases[] = {
      // The first device made is the mode query's own.
      {"device", Op::kCreateDevice, platform::kDisplayFailed, platform::kDisplayFailed, 1},
      {"mode", Op::kSetDisplayMode, platform::kDisplayFailed, platform::kDisplayFailed},
      {"flip chain", Op::kCreateSurface, platform::kDisplayOutOfMemory,
       platform::kDisplayOutOfMemory},
      {"palette", Op::kCreatePalette, platform::kDisplayOutOfMemory, platform::kDisplayOutOfMemory},
      {"primary palette", Op::kSetPalette, platform::kDisplayFailed, platform::kDisplayFailed},
  };
  for (const Case& c : cases) {
    // Each case fails one platform operation once. The open must return that operation's error,
    // leave the pointer null, restore the window and desktop mode, and release every surface.
    // ClearFaults keeps each case's fault from reaching the next case.
    platform::headless::InjectFault(c.op, c.error, 1, c.skip);
    EXPECT_EQ(vxeDDrawOpen(&display_, camera_, 1, 1, 0, nullptr, window_), c.expected) << c.name;
    EXPECT_EQ(display_, nullptr) << c.name;
    EXPECT_FALSE(platform::IsWindowTopMost(window_)) << c.name;
    EXPECT_FALSE(platform::IsScreenFullScreen()) << c.name;
    EXPECT_EQ(platform::headless::LiveSurfaceCount(), 0) << c.name;
    platform::headless::ClearFaults();
  }
  // A Direct3D back end that cannot be made fails the open.
  platform::headless3d::InjectFault(platform::headless3d::Op::kCreateSystem);
  // A failed Direct3D back end is reported as -1, not as a platform error code.
  EXPECT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, kDisplayFlagDirect3D, nullptr, window_), -1);
  EXPECT_EQ(display_, nullptr);
  EXPECT_EQ(platform::headless::LiveSurfaceCount(), 0);
  platform::headless3d::ClearFaults();

  // An existing record survives a failed re-open, closed.
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  // Close mode 2 leaves the record allocated, so the failed open below keeps it with open set to
  // 0. Queries, present and lock on that closed record return -1.
  vxeDDrawClose(&display_, 2);
  platform::headless::InjectFault(Op::kCreateSurface, platform::kDisplayOutOfMemory);
  EXPECT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_),
            platform::kDisplayOutOfMemory);
  ASSERT_NE(display_, nullptr);
  EXPECT_EQ(display_->open, 0);
  EXPECT_EQ(vxeDDrawGetWidth(display_), -1);
  EXPECT_EQ(vxeDDrawPresent(display_), -1);
  EXPECT_EQ(vxeDDrawLockBackBuffer(display_, camera_), -1);
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
}

TEST_F(DisplayTest, ClearAndPaletteChangeReachTheScreen) {
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 1, 1, 0, nullptr, window_), 0);
  // The clear fills the whole back buffer with index 9, and the palette set after it still applies
  // at present. The bottom-right pixel (639, 479) therefore shows entry 9.
  ASSERT_EQ(vxeDDrawClear(display_, 9), 0);
  Palette palette = MakePalette();
  ASSERT_EQ(vxeDDrawSetPalette(display_, &palette), 0);
  ASSERT_EQ(vxeDDrawPresent(display_), 0);
  EXPECT_EQ(platform::headless::LastFrame().At(639, 479), Rgb(palette.entries[9]));
  EXPECT_EQ(vxeDDrawClear(nullptr, 0), -1);
  EXPECT_EQ(vxeDDrawSetPalette(nullptr, &palette), -1);

  platform::DisplayCaps caps;
  EXPECT_EQ(vxeDDrawGetCaps(display_, &caps), 0);
  EXPECT_EQ(caps.size, sizeof caps);
  // Caps can be read without a display, because a temporary device answers the query.
  EXPECT_EQ(vxeDDrawGetCaps(nullptr, &caps), 0) << "a temporary device answers";
  EXPECT_GT(caps.videoMemoryTotal, 0u);
}

}  // namespace
}  // namespace vxe
