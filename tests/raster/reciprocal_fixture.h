// Render context, frame and textures for the reciprocal-table and
// constant-depth texture tests: the polygon-pipeline fixture's memory frame
// with an identity view (camera space = world space, lens 1), textures
// built in the test, texture frames on planes in front of the eye, and an
// independent floating-point reference of the texel every pixel centre sees.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/types.h"
#include "engine/render/render_context.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"
#include "tests/render/pipeline_fixture.h"

namespace vxe::testing {

// A texture owned by the test: width x height texels, row r at r x width.
struct RecipTexture {
  RecipTexture(int32_t w, int32_t h, std::vector<uint8_t> texels) : pixels(std::move(texels)) {
    bitmap.header.type = kBMInfo;
    bitmap.pixels = pixels.data();
    bitmap.width = w;
    bitmap.height = h;
    int32_t log2 = 0;
    while ((1 << log2) < w) ++log2;
    bitmap.log2Width = log2;
  }
  // Texel (u, v) = first + (u + stride x v) mod 64: every texel of a row
  // tells its column, rows differ by the stride.
  static RecipTexture Ramp(int32_t w, int32_t h, int32_t stride = 8, uint8_t first = 'A') {
    std::vector<uint8_t> t(static_cast<size_t>(w) * h);
    for (int32_t v = 0; v < h; ++v)
      for (int32_t u = 0; u < w; ++u) t[v * w + u] = static_cast<uint8_t>(first + (u + stride * v) % 64);
    return RecipTexture(w, h, std::move(t));
  }
  static RecipTexture Uniform(int32_t w, int32_t h, uint8_t value) {
    return RecipTexture(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, value));
  }
  uint8_t At(int64_t u, int64_t v) const {
    const int64_t w = bitmap.width, h = bitmap.height;
    return pixels[((v % h + h) % h) * w + (u % w + w) % w];
  }
  std::vector<uint8_t> pixels;
  BMInfo bitmap{};
};

class ReciprocalTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    context_->viewMatrix[8] = 1.0f;
    SetScreen(8, 8);
    info_.type = kRenderInfo;
  }

  void SetScreen(int32_t width, int32_t height) {
    PipelineTest::SetScreen(width, height);
    for (float& f : context_->screenX) f = 0.0f;
    for (float& f : context_->screenY) f = 0.0f;
    context_->screenX[0] = static_cast<float>(context_->halfWidth) / 16.0f;
    context_->screenY[1] = static_cast<float>(context_->halfHeight) / 16.0f;
  }

  // A texture frame on the plane at `depth` parallel to the screen that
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

  // A general texture frame: origin and axes in camera space (= world).
  void Frame(const float origin[3], const float uAxis[3], const float vAxis[3]) {
    for (int i = 0; i < 3; ++i) {
      info_.uvOrigin[i] = origin[i];
      info_.uAxis[i] = uAxis[i];
      info_.vAxis[i] = vAxis[i];
    }
  }

  // Where the ray through pixel (X, Y) meets the texture
  // plane, as texel coordinates (u, v); false when it does not (parallel or
  // behind the eye). Double precision, straight from the geometry.
  bool ReferenceUV(int32_t x, int32_t y, double* u, double* v) const {
    const double hw = width_ / 2.0, hh = height_ / 2.0;
    // The rasterizers evaluate the texture planes at the offset (x - hw,
    // hh - y) of a pixel's whole-number position.
    const double d[3] = {(x - hw) / hw, (hh - y) / hh, 1.0};
    double O[3], U[3], V[3];
    for (int i = 0; i < 3; ++i) {
      O[i] = info_.uvOrigin[i];
      U[i] = info_.uAxis[i];
      V[i] = info_.vAxis[i];
    }
    // O + u U + v V = lambda d: solve by Cramer's rule.
    auto det = [](const double a[3], const double b[3], const double c[3]) {
      return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
             a[2] * (b[0] * c[1] - b[1] * c[0]);
    };
    double minusD[3] = {-d[0], -d[1], -d[2]};
    double minusO[3] = {-O[0], -O[1], -O[2]};
    const double den = det(U, V, minusD);
    if (std::fabs(den) < 1e-12) return false;
    *u = det(minusO, V, minusD) / den;
    *v = det(U, minusO, minusD) / den;
    const double lambda = det(U, V, minusO) / den;
    return lambda > 0.0;
  }
  // Whether a coordinate lies near a texel boundary, where rounding of any
  // correct method may fall either way.
  static bool NearBoundary(double c, double margin) {
    const double f = c - std::floor(c);
    return f < margin || f > 1.0 - margin;
  }

  // Clockwise screen rectangle with corners at pixel positions, at depth.
  std::vector<ClipVertex> Rect(float left, float top, float right, float bottom,
                               float depth = 1.0f) const {
    return {AtScreen(left, top, depth), AtScreen(right, top, depth),
            AtScreen(right, bottom, depth), AtScreen(left, bottom, depth)};
  }

  std::vector<std::pair<int32_t, int32_t>> Intervals(int32_t row) const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (uint32_t k = 0; k < context_->rowCounts[row]; ++k)
      out.emplace_back(context_->rows[row].intervals[k].x0 >> 20,
                       context_->rows[row].intervals[k].x1 >> 20);
    return out;
  }
  void Cover(int32_t row, int32_t a, int32_t b) {
    uint32_t& n = context_->rowCounts[row];
    context_->rows[row].intervals[n++] = {a << 20, b << 20};
  }
  // Copies the polygon into the first clip buffer, as a sprite painter does.
  void LoadClip(const std::vector<ClipVertex>& v) {
    for (size_t i = 0; i < v.size(); ++i) context_->clipVertices[i] = v[i];
  }

  RenderInfo info_{};
};

using Runs = std::vector<std::pair<int32_t, int32_t>>;

}  // namespace vxe::testing
