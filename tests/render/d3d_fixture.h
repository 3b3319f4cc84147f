// A display opened with a Direct3D back end on the headless 3D device, and
// hand-made bitmaps for the texture cache.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/engine.h"
#include "engine/render/d3d_backend.h"
#include "engine/scene/bitmap_info.h"
#include "platform/d3d_device_headless.h"
#include "tests/render/display_fixture.h"

namespace vxe::testing {

class D3DFixture : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    platform::headless3d::Reset();
    Screen(64, 48);
  }
  void TearDown() override {
    for (BMInfo* bitmap : bitmaps_) {
      if (display_ != nullptr && display_->backEnd != nullptr)
        _vxeD3DRemoveTextureNode(display_->backEnd, bitmap);
      _vxeFree(bitmap->pixels);
      _vxeFree(bitmap);
    }
    bitmaps_.clear();
    DisplayFixture::TearDown();
    EXPECT_EQ(platform::headless3d::LiveObjectCount(), 0) << "every 3D object released";
    platform::headless3d::Reset();
  }

  // Opens the windowed display with the palette of MakePalette; by default
  // with the Direct3D flag that leaves the device's choice free.
  static constexpr int32_t kAnyDevice = kDisplayFlagDirect3D & ~kDisplayFlagSoftware3D;
  int32_t Open(int32_t flags = kAnyDevice) {
    palette_ = MakePalette();
    return vxeDDrawOpen(&display_, camera_, 0, 1, flags, &palette_, window_);
  }
  D3DBackEnd* BackEnd() const { return display_ != nullptr ? display_->backEnd : nullptr; }

  // A width x height bitmap of one palette index, not in any world.
  BMInfo* MakeBitmap(int32_t width, int32_t height, uint8_t index) {
    auto* bitmap = _vxeNew<BMInfo>();
    bitmap->header.type = kBMInfo;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels = static_cast<uint8_t*>(_vxeMalloc(width * height));
    for (int32_t i = 0; i < width * height; ++i) bitmap->pixels[i] = index;
    bitmaps_.push_back(bitmap);
    return bitmap;
  }
  // The bitmaps of the texture list from front to back.
  std::vector<BMInfo*> Order() const {
    std::vector<BMInfo*> order;
    for (D3DTextureNode* n = BackEnd()->front; n != nullptr; n = n->towardBack)
      order.push_back(n->bitmap);
    return order;
  }

  Palette palette_{};
  std::vector<BMInfo*> bitmaps_;
};

}  // namespace vxe::testing
