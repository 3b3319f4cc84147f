// The affine rasterizer tests: the polygon pipeline's memory frame
// (tests/support/pipeline_fixture.h) with a texture of the test's own and
// rectangles given by their screen corners, whose u, v at each corner is its
// screen position plus half a pixel, so that pixel (c, r) shows texel (c, r).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/types.h"
#include "engine/draw/render_context.h"
#include "engine/raster/affine/affine_raster.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe::testing {

using Rows = std::vector<std::string>;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

class AffineTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    info_.type = kRenderInfo;
    info_.texture = &bitmap_;
    // 8 x 8: texel (c, r) is '0' + 8 r + c.
    std::vector<uint8_t> texels(64);
    for (int32_t k = 0; k < 64; ++k) texels[k] = static_cast<uint8_t>('0' + k);
    SetTexture(8, 8, texels);
  }

  void SetTexture(int32_t width, int32_t height, std::vector<uint8_t> texels) {
    texels_ = std::move(texels);
    bitmap_ = {};
    bitmap_.header.type = kBMInfo;
    bitmap_.pixels = texels_.data();
    bitmap_.width = width;
    bitmap_.height = height;
    int32_t log2 = 0;
    while ((1 << log2) < width) ++log2;
    bitmap_.log2Width = log2;
  }
  // A texture one row high from text, texel k = text[k].
  void SetRowTexture(const std::string& text) {
    SetTexture(static_cast<int32_t>(text.size()), 1,
               std::vector<uint8_t>(text.begin(), text.end()));
  }
  uint8_t Texel(int32_t c, int32_t r) const {
    return texels_[static_cast<size_t>((r & (bitmap_.height - 1)) * bitmap_.width +
                                       (c & (bitmap_.width - 1)))];
  }

  // The corner at screen (sx, sy), u and v half a pixel on.
  ClipVertex Corner(float sx, float sy, float uOffset = 0) const {
    ClipVertex v = AtScreen(sx, sy);
    v.u = sx + 0.5f + uOffset;
    v.v = sy + 0.5f;
    return v;
  }
  // Top left, top right, bottom right, bottom left: the winding whose
  // chains meet.
  std::vector<ClipVertex> Rect(float left, float top, float right, float bottom,
                               float uOffset = 0) const {
    return {Corner(left, top, uOffset), Corner(right, top, uOffset), Corner(right, bottom, uOffset),
            Corner(left, bottom, uOffset)};
  }
  // A one-row rectangle covering pixels [a, b) of row 0.
  std::vector<ClipVertex> RowRun(int32_t a, int32_t b) const {
    return Rect(static_cast<float>(a) - 0.5f, -0.5f, static_cast<float>(b) - 0.5f, 0.5f);
  }

  // Pre-set intervals of row y, in pixels.
  void SetIntervals(int32_t y, const Pairs& list) {
    context_->rowCounts[y] = static_cast<uint32_t>(list.size());
    for (size_t k = 0; k < list.size(); ++k)
      context_->rows[y].intervals[k] = {list[k].first << 20, list[k].second << 20};
  }
  Pairs Intervals(int32_t y) const {
    Pairs list;
    for (uint32_t k = 0; k < context_->rowCounts[y]; ++k)
      list.emplace_back(context_->rows[y].intervals[k].x0 >> 20,
                        context_->rows[y].intervals[k].x1 >> 20);
    return list;
  }

  // The picture of a fully textured frame where `mask` has 'X', '.'
  // elsewhere; `add` is added to every texel.
  Rows Textured(const Rows& mask, int32_t add = 0) const {
    Rows rows = mask;
    for (int32_t r = 0; r < static_cast<int32_t>(mask.size()); ++r)
      for (int32_t c = 0; c < static_cast<int32_t>(mask[r].size()); ++c)
        rows[r][c] = mask[r][c] == 'X' ? static_cast<char>(Texel(c, r) + add) : '.';
    return rows;
  }

  RenderInfo info_{};
  BMInfo bitmap_{};
  std::vector<uint8_t> texels_;
};

}  // namespace vxe::testing
