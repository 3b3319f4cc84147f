// Writer of 8-bit Windows BMP files (40-byte info header, 256-entry colour
// table, rows bottom first, each padded to 4 bytes) for the generated assets.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/asset_format/archive_format.h"

namespace assets {

struct Rgb {
  uint8_t r, g, b;
};
using PaletteColours = std::array<Rgb, 256>;

// An image of palette indexes, rows top first.
struct IndexedImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width x height

  IndexedImage(int32_t w, int32_t h, uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  uint8_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  // Fills the rectangle [x0, x1) x [y0, y1), clipped to the image.
  void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index);
  // A one-pixel outline of the rectangle, clipped to the image.
  void Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index);
};

// Throws std::invalid_argument when the sizes and pixel count disagree.
Bytes WriteBmp8(const IndexedImage& image, const PaletteColours& palette);

}  // namespace assets
