// A headless screen, a shown window and a camera for display and overlay tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/draw/palette.h"
#include "engine/render/display.h"
#include "engine/render/overlay.h"
#include "engine/scene/camera.h"
#include "platform/display_headless.h"
#include "platform/window.h"

namespace vxe::testing {

// Each test gets a freshly reset headless platform with cleared display statistics, a shown main
// window and a camera. The fixture owns the display pointer, and TearDown closes it for every
// test.
class DisplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Headless state and statistics are cleared first, so surface counts and call counts from an
    // earlier test cannot leak into this one.
    platform::headless::Reset();
    _vxeDDrawResetStatistics();
    platform::WindowDesc desc;
    desc.title = "Veltmoor";
    desc.x = 500;
    desc.y = 100;
    desc.width = 650;
    desc.height = 500;
    desc.style = platform::kStylePopup | platform::kStyleCaption | platform::kStyleSystemMenu |
                 platform::kStyleSizingFrame;
    window_ = platform::CreateMainWindow(desc);
    // A fatal assertion here ends SetUp, and gtest then skips the test body.
    ASSERT_NE(window_, 0u);
    platform::ShowWindow(window_, true);
    camera_ = CreateCamera();
    ASSERT_NE(camera_, nullptr);
    // With this default, a display opened without calling Screen first is 640 x 480.
    Screen(640, 480);
  }
  void TearDown() override {
    // A full close runs even when nothing was opened, because closing a null display returns 0.
    vxeDDrawClose(&display_, 1);
    DeleteCamera(camera_);
    // Every surface the display layer made must be gone by now, so a leak in any test fails here.
    EXPECT_EQ(platform::headless::LiveSurfaceCount(), 0) << "every surface released";
    platform::headless::Reset();
  }
  // The screen size and the render buffer size are set together. Tests call this before an open or
  // a mode change to choose the mode size.
  void Screen(int32_t width, int32_t height) {
    SetCameraScreen(camera_, nullptr, width, height);
    SetCameraRenderBuffer(camera_, nullptr, width, height);
  }
  // A palette whose entry i is (i, 255 - i, i / 2) unless set otherwise.
  static Palette MakePalette() {
    Palette p{};
    for (int32_t i = 0; i < kPaletteSize; ++i)
      p.entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                      static_cast<uint8_t>(i / 2), kPaletteEntryNoCollapse};
    return p;
  }
  static uint32_t Rgb(const PaletteEntry& e) {
    // Packs an entry as 0xRRGGBB, which is the form that frame.At returns, so frames can be
    // compared against palette entries.
    return (static_cast<uint32_t>(e.red) << 16) | (static_cast<uint32_t>(e.green) << 8) | e.blue;
  }
  // Renders one frame that sets pixel (x, y) of the render surface to value.
  void RenderPixel(int32_t x, int32_t y, uint8_t value) {
    ASSERT_EQ(vxeDDrawLockBackBuffer(display_, camera_), 0);
    // Placing the render buffer at (0, 0) points renderBuffer into the locked back buffer. The
    // pointer is only usable until the unlock.
    ASSERT_EQ(vxeDDrawSetCameraBuffer(display_, camera_, 0, 0), 0);
    // Rows of the locked surface lie screenPitch bytes apart, so the index uses the pitch rather
    // than the width.
    camera_->renderBuffer[y * camera_->screenPitch + x] = value;
    ASSERT_EQ(vxeDDrawUnlockBackBuffer(display_, camera_), 0);
  }

  platform::WindowHandle window_ = 0;
  Camera* camera_ = nullptr;
  vxeDisplay* display_ = nullptr;
};

}  // namespace vxe::testing
