// A render context over a small memory frame buffer for the polygon pipeline
// tests: the frame fields a frame would set, a fog table whose bytes tell
// their level, row and colour apart, and helpers to place camera-space
// vertices by their screen position and to read the frame back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/draw/render_context.h"
#include "engine/draw/shade_tables.h"
#include "engine/draw/span_buffer.h"
#include "engine/engine.h"

namespace vxe::testing {

// Frame byte never written by the tests' colours.
constexpr uint8_t kBackground = '.';
// Bytes right of each row (the pitch is wider than the frame) that no fill
// may touch.
constexpr int32_t kGuard = 5;
constexpr uint8_t kGuardByte = '#';

// table[level x 4096 + row x 256 + c] = c + row + 16 x level (mod 256): with
// colours 'a' and up, a pixel shows its light band as a letter.
inline std::vector<uint8_t> MakeLetterFogTable() {
  std::vector<uint8_t> table(kFogTableSize);
  for (int32_t level = 0; level < kFogLevels; ++level)
    for (int32_t row = 0; row < kShadeRows; ++row)
      for (int32_t c = 0; c < kShadeColumns; ++c)
        table[level * kShadeTableSize + row * kShadeColumns + c] =
            static_cast<uint8_t>(c + row + 16 * level);
  return table;
}

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = _vxeCreateRenderContext(0, nullptr);
    ASSERT_NE(context_, nullptr);
    table_ = MakeLetterFogTable();
    context_->table = table_.data();
    context_->nearDistance = 0.25f;
    context_->farDistance = 100.0f;
    SetScreen(8, 8);
  }
  void TearDown() override { EXPECT_EQ(DestroyRenderContext(nullptr, context_, 0), 1); }

  // A width x height frame (rows pitch = width + kGuard apart), cleared, with
  // the span buffer and pixel counter at the start of a frame.
  void SetScreen(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    pitch_ = width + kGuard;
    frame_.assign(static_cast<size_t>(pitch_) * height, kBackground);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t g = 0; g < kGuard; ++g) frame_[y * pitch_ + width + g] = kGuardByte;
    context_->frameBase = frame_.data();
    context_->pitch = pitch_;
    context_->halfWidth = width << 19;
    context_->halfHeight = height << 19;
    for (int32_t r = 0; r < context_->rowCount; ++r) context_->rowCounts[r] = 0;
    context_->drawnPixels = 0;
  }

  // The camera-space point (z = depth) that projects to screen position
  // (sx, sy), pixel centres being whole numbers.
  ClipVertex AtScreen(float sx, float sy, float depth = 1.0f) const {
    ClipVertex v{};
    v.x = (sx + 0.5f - width_ / 2.0f) / (width_ / 2.0f) * depth;
    v.y = (height_ / 2.0f - 0.5f - sy) / (height_ / 2.0f) * depth;
    v.z = depth;
    return v;
  }

  // Rows of the frame as text (guard bytes left out).
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < height_; ++y)
      rows.emplace_back(reinterpret_cast<const char*>(&frame_[y * pitch_]), width_);
    return rows;
  }
  bool GuardsIntact() const {
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t g = 0; g < kGuard; ++g)
        if (frame_[y * pitch_ + width_ + g] != kGuardByte) return false;
    return true;
  }
  int32_t PixelsNot(uint8_t background = kBackground) const {
    int32_t count = 0;
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x) count += frame_[y * pitch_ + x] != background;
    return count;
  }
  uint8_t Pixel(int32_t x, int32_t y) const { return frame_[y * pitch_ + x]; }

  RenderContext* context_ = nullptr;
  std::vector<uint8_t> table_;
  std::vector<uint8_t> frame_;
  int32_t width_ = 0, height_ = 0, pitch_ = 0;
};

}  // namespace vxe::testing
