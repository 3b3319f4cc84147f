// The exact-divide rasterizer tests: the polygon pipeline's memory frame
// (tests/support/pipeline_fixture.h) with a view in which world space is
// lens-scaled camera space, small letter textures, and a square facing the
// eye whose texture frame puts texel column c - 6 and row r - 6 at pixel
// (c, r) of a 16 x 16 screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/raster/divide/divide_raster.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe::testing {

// A power-of-two texture in a BMInfo of the test's own.
class TestTexture {
 public:
  TestTexture(int32_t width, int32_t log2Width, int32_t height, std::vector<uint8_t> texels)
      : texels_(std::move(texels)) {
    bitmap_.header.type = kBMInfo;
    bitmap_.pixels = texels_.data();
    bitmap_.width = width;
    bitmap_.log2Width = log2Width;
    bitmap_.height = height;
  }
  BMInfo* bitmap() { return &bitmap_; }
  uint8_t At(int32_t u, int32_t v) const {
    return texels_[((v & (bitmap_.height - 1)) << bitmap_.log2Width) + (u & (bitmap_.width - 1))];
  }

 private:
  std::vector<uint8_t> texels_;
  BMInfo bitmap_{};
};

// 4 x 4 letters 'a' to 'p', row by row.
inline TestTexture LetterTexture() {
  std::vector<uint8_t> texels(16);
  for (int32_t k = 0; k < 16; ++k) texels[k] = static_cast<uint8_t>('a' + k);
  return TestTexture(4, 2, 4, texels);
}

class DivideTest : public PipelineTest {
 protected:
  static constexpr float kDepth = 4.0f;

  void SetUp() override {
    PipelineTest::SetUp();
    SetScreen(16, 16);
    info_.type = kRenderInfo;
    info_.texture = texture_.bitmap();
    FaceTheEye();
  }

  // World space = lens-scaled camera space: eye at the origin, depth along z.
  void SetView() {
    for (float& f : context_->eyeOffset) f = 0;
    for (float& f : context_->viewMatrix) f = 0;
    context_->viewMatrix[8] = 1.0f;
    for (int32_t k = 0; k < 3; ++k) context_->screenX[k] = context_->screenY[k] = 0;
    context_->screenX[0] = static_cast<float>(width_ / 2) * 65536.0f;
    context_->screenY[1] = static_cast<float>(height_ / 2) * 65536.0f;
  }

  // A texture frame in the plane z = kDepth with one texel per pixel: texel
  // column u = c - 6 and row v = r - 6 at pixel (c, r) of the 16 x 16 screen
  // (the planes are evaluated at whole pixel offsets from the centre).
  void FaceTheEye() {
    SetView();
    const float step = kDepth / static_cast<float>(width_ / 2);
    const float origin[3] = {-2 * step, 2 * step, kDepth};
    for (int32_t k = 0; k < 3; ++k) {
      info_.uvOrigin[k] = origin[k];
      info_.uAxis[k] = info_.vAxis[k] = 0;
    }
    info_.uAxis[0] = step;
    info_.vAxis[1] = -step;
  }

  // The square with corners on pixel centres (left, top) and (right,
  // bottom) at kDepth, wound so that its chains meet: it covers columns
  // left to right and rows top + 1 to bottom.
  std::vector<ClipVertex> Square(float left, float top, float right, float bottom) const {
    return {AtScreen(left, top, kDepth), AtScreen(right, top, kDepth),
            AtScreen(right, bottom, kDepth), AtScreen(left, bottom, kDepth)};
  }

  // The texel that the facing frame shows at pixel (c, r).
  uint8_t FacingTexel(int32_t c, int32_t r) const { return texture_.At(c - 6, r - 6); }

  TestTexture texture_ = LetterTexture();
  RenderInfo info_{};
};

using RasterFn = int32_t (*)(RenderContext*, const ClipVertex*, int32_t, RenderInfo*);

}  // namespace vxe::testing
