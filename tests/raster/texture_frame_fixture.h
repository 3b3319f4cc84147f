// Render context, frame and textures shared by the texture method tests that
// work in an identity view: the polygon-pipeline fixture's memory frame with
// camera space = world space (lens 1), textures owned by the test, and a
// texture frame that maps one texel to one pixel on a plane parallel to the
// screen, so that pixel (X, Y) shows texel (X + du, Y + dv).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/types.h"
#include "engine/draw/render_context.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe::testing {

// A texture owned by the test: width x height texels, row r at r x width.
struct FrameTexture {
  FrameTexture(int32_t w, int32_t h, std::vector<uint8_t> texels) : pixels(std::move(texels)) {
    bitmap.header.type = kBMInfo;
    bitmap.pixels = pixels.data();
    bitmap.width = w;
    bitmap.height = h;
    int32_t log2 = 0;
    while ((1 << log2) < w) ++log2;
    bitmap.log2Width = log2;
  }
  // Rows given as strings of equal length.
  explicit FrameTexture(const std::vector<std::string>& rows)
      : FrameTexture(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()),
                     Join(rows)) {}
  static std::vector<uint8_t> Join(const std::vector<std::string>& rows) {
    std::vector<uint8_t> out;
    for (const std::string& r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
  }
  // Texel (u, v) = first + (u + stride x v) mod 64: every texel of a row
  // tells its column, rows differ by the stride.
  static FrameTexture Ramp(int32_t w, int32_t h, int32_t stride = 8, uint8_t first = 'A') {
    std::vector<uint8_t> t(static_cast<size_t>(w) * h);
    for (int32_t v = 0; v < h; ++v)
      for (int32_t u = 0; u < w; ++u)
        t[v * w + u] = static_cast<uint8_t>(first + (u + stride * v) % 64);
    return FrameTexture(w, h, std::move(t));
  }
  static FrameTexture Uniform(int32_t w, int32_t h, uint8_t value) {
    return FrameTexture(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, value));
  }
  // The texel at column u, row v, both wrapped into the texture.
  uint8_t At(int64_t u, int64_t v) const {
    const int64_t w = bitmap.width, h = bitmap.height;
    return pixels[((v % h + h) % h) * w + (u % w + w) % w];
  }
  std::vector<uint8_t> pixels;
  BMInfo bitmap{};
};

class TextureFrameTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    context_->viewMatrix[8] = 1.0f;
    SetScreen(8, 8);
    info_.type = kRenderInfo;
  }

  // The frame and a view that makes lens-scaled camera space world space.
  void SetScreen(int32_t width, int32_t height) {
    PipelineTest::SetScreen(width, height);
    for (float& f : context_->screenX) f = 0.0f;
    for (float& f : context_->screenY) f = 0.0f;
    context_->screenX[0] = static_cast<float>(context_->halfWidth) / 16.0f;
    context_->screenY[1] = static_cast<float>(context_->halfHeight) / 16.0f;
  }

  // The texture frame on the plane at `depth` parallel to the screen that
  // gives pixel (X, Y) the texel centre (X + du + 0.5, Y + dv + 0.5).
  void ScreenAligned(float depth, float du = 0.0f, float dv = 0.0f) {
    const float hw = static_cast<float>(width_) / 2.0f;
    const float hh = static_cast<float>(height_) / 2.0f;
    info_.uAxis[0] = depth / hw;
    info_.uAxis[1] = info_.uAxis[2] = 0.0f;
    info_.vAxis[1] = -depth / hh;
    info_.vAxis[0] = info_.vAxis[2] = 0.0f;
    info_.uvOrigin[0] = (-hw - 0.5f - du) * depth / hw;
    info_.uvOrigin[1] = (hh + 0.5f + dv) * depth / hh;
    info_.uvOrigin[2] = depth;
  }

  // Clockwise screen rectangle with corners at pixel positions, at depth.
  std::vector<ClipVertex> Rect(float left, float top, float right, float bottom,
                               float depth = 1.0f) const {
    return {AtScreen(left, top, depth), AtScreen(right, top, depth), AtScreen(right, bottom, depth),
            AtScreen(left, bottom, depth)};
  }

  // Interval list of a frame row, in pixels.
  std::vector<std::pair<int32_t, int32_t>> Intervals(int32_t row) const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (uint32_t k = 0; k < context_->rowCounts[row]; ++k)
      out.emplace_back(context_->rows[row].intervals[k].x0 >> 20,
                       context_->rows[row].intervals[k].x1 >> 20);
    return out;
  }
  // Pre-covers pixels [a, b) of a row as an earlier polygon would have.
  void Cover(int32_t row, int32_t a, int32_t b) {
    uint32_t& n = context_->rowCounts[row];
    context_->rows[row].intervals[n++] = {a << 20, b << 20};
  }

  RenderInfo info_{};
};

}  // namespace vxe::testing
