// Test-only writer of BMP files, following the file layout independently of
// the engine's reader (literal fixtures in the tests guard the writer).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/archive_writer.h"

namespace vxe::testing {

struct BmpImage {
  uint32_t headerSize = 40;  // 12, 40, or any other size of 16 or more
  int32_t width = 1;
  int32_t height = 1;
  int32_t bitCount = 8;
  uint32_t colorsUsed = 0;  // written when the header has the field
  // Entries written to the colour table; -1: colorsUsed, or the depth's full
  // table when that is 0 (none above 8 bits).
  int32_t tableEntries = -1;
  // height rows of ceil(width x bitCount / 8) bytes each, bottom row first;
  // the writer pads every row to 4 bytes with `paddingByte`.
  std::vector<uint8_t> rows;
  uint8_t paddingByte = 0xEE;
};

// Colour table entry i of every written table: red i / 2, green 255 - i, blue i.
uint8_t TableRed(int i);
uint8_t TableGreen(int i);
uint8_t TableBlue(int i);

Bytes BuildBmp(const BmpImage& image);

// An 8-bit image whose pixel at column x of stored row `row` (0 = bottom) is
// pixel(x, row).
BmpImage Bmp8(int32_t width, int32_t height, const std::function<uint8_t(int, int)>& pixel);

}  // namespace vxe::testing
