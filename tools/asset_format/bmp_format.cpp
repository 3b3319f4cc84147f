/*
 * Draws palette-index images and writes them as uncompressed 8-bit BMP. Fill clamps a rectangle to
 * the image, Frame builds an outline from four one-pixel Fills, and WriteBmp8 appends headers,
 * colour table and padded rows.
 */
#include "tools/asset_format/bmp_format.h"

#include <algorithm>
#include <stdexcept>

namespace assets {

void IndexedImage::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index) {
  // After clamping, a rectangle wholly outside leaves x0 >= x1 or y0 >= y1, so the loops draw
  // nothing.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) at(x, y) = index;
  }
}

void IndexedImage::Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index) {
  Fill(x0, y0, x1, y0 + 1, index);
  Fill(x0, y1 - 1, x1, y1, index);
  Fill(x0, y0, x0 + 1, y1, index);
  Fill(x1 - 1, y0, x1, y1, index);
}

Bytes WriteBmp8(const IndexedImage& image, const PaletteColours& palette) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    throw std::invalid_argument("bitmap sizes do not match its pixels");
  }
  // Each row is padded to a multiple of four bytes, so width 5 gives stride 8.
  const uint32_t stride = (static_cast<uint32_t>(image.width) + 3) / 4 * 4;
  const uint32_t bitsSize = stride * static_cast<uint32_t>(image.height);
  // A 14-byte file header, a 40-byte info header and 256 four-byte colours put the pixels at byte
  // 1078.
  const uint32_t bitsOffset = 14 + 40 + 256 * 4;
  Bytes out = {'B', 'M'};
  AppendInt32(out, bitsOffset + bitsSize);
  AppendInt32(out, 0);  // reserved
  AppendInt32(out, bitsOffset);
  AppendInt32(out, 40);
  AppendInt32(out, static_cast<uint32_t>(image.width));
  AppendInt32(out, static_cast<uint32_t>(image.height));
  AppendInt16(out, 1);  // planes
  AppendInt16(out, 8);  // bits per pixel
  AppendInt32(out, 0);  // no compression
  AppendInt32(out, bitsSize);
  AppendInt32(out, 2835);  // pixels per metre
  AppendInt32(out, 2835);
  AppendInt32(out, 256);  // colours used
  AppendInt32(out, 0);    // important colours
  // Each colour entry is stored blue, green, red, then a zero byte.
  for (const Rgb& c : palette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  // A positive height means the bottom row comes first, so rows are written in reverse.
  for (int32_t row = image.height - 1; row >= 0; --row) {
    const uint8_t* p = image.pixels.data() + static_cast<size_t>(row) * image.width;
    out.insert(out.end(), p, p + image.width);
    out.resize(out.size() + (stride - static_cast<uint32_t>(image.width)), 0);
  }
  return out;
}

}  // namespace assets
