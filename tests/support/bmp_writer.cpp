/*
 * Serialises a BmpImage into a whole BMP file: a 14-byte file header, an info header of the
 * requested size, a colour table built from TableRed, TableGreen and TableBlue, and the pixel rows
 * padded to 4-byte strides. The 12-byte core header has 16-bit dimensions and 3-byte table
 * entries; any other size starts from the 40-byte layout, cut or zero-extended. Bmp8 fills an
 * 8-bit image's rows from a callback for BuildBmp to write.
 */
#include "tests/support/bmp_writer.h"

#include <stdexcept>

namespace vxe::testing {
namespace {

void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

uint8_t TableRed(int i) { return static_cast<uint8_t>(i / 2); }
uint8_t TableGreen(int i) { return static_cast<uint8_t>(255 - i); }
uint8_t TableBlue(int i) { return static_cast<uint8_t>(i); }

Bytes BuildBmp(const BmpImage& image) {
  const bool core = image.headerSize == 12;
  int32_t entries = image.tableEntries;
  if (entries < 0) {
    // colorsUsed when the header carries it and it is nonzero, else 2 to the bit count up to 8
    // bits, else none: 4 bits gives 16 entries.
    entries = !core && image.colorsUsed != 0 ? static_cast<int32_t>(image.colorsUsed)
              : image.bitCount <= 8          ? 1 << image.bitCount
                                             : 0;
  }
  const int32_t entrySize = core ? 3 : 4;
  // Bits round up to whole bytes and the stride to a multiple of 4: width 5 at 4 bits is 3 bytes,
  // stride 4.
  const size_t rowBytes = (static_cast<size_t>(image.width) * image.bitCount + 7) / 8;
  const size_t stride = (rowBytes + 3) / 4 * 4;
  // A negative height is written as given, but the row count uses its magnitude.
  const int32_t rowCount = image.height < 0 ? -image.height : image.height;
  // rows must hold exactly rowBytes per row, without padding.
  if (image.rows.size() != rowBytes * rowCount) throw std::invalid_argument("BmpImage rows");

  Bytes info;
  if (core) {
    Put32(info, 12);
    Put16(info, static_cast<uint32_t>(image.width));
    Put16(info, static_cast<uint32_t>(image.height));
    Put16(info, 1);
    Put16(info, static_cast<uint32_t>(image.bitCount));
  } else {
    Put32(info, image.headerSize);
    Put32(info, static_cast<uint32_t>(image.width));
    Put32(info, static_cast<uint32_t>(image.height));
    Put16(info, 1);
    Put16(info, static_cast<uint32_t>(image.bitCount));
    Put32(info, 0);                                         // compression
    Put32(info, static_cast<uint32_t>(stride * rowCount));  // image size
    Put32(info, 2835);                                      // pixels per metre
    Put32(info, 2835);
    Put32(info, image.colorsUsed);
    Put32(info, 0);                    // important colours
    // A 16-byte header keeps size, width, height, planes and bit count and drops the rest.
    info.resize(image.headerSize, 0);  // cut or extend to the size
  }
  Bytes table;
  for (int i = 0; i < entries; ++i) {
    table.push_back(TableBlue(i));
    table.push_back(TableGreen(i));
    table.push_back(TableRed(i));
    if (entrySize == 4) table.push_back(0);
  }
  Bytes bits;
  for (int32_t r = 0; r < rowCount; ++r) {
    bits.insert(bits.end(), image.rows.begin() + r * rowBytes,
                image.rows.begin() + (r + 1) * rowBytes);
    bits.resize(bits.size() + (stride - rowBytes), image.paddingByte);
  }
  // With a 40-byte header and 256 four-byte entries the bits start at 14 + 40 + 1024 = 1078.
  const uint32_t bitsOffset = static_cast<uint32_t>(14 + info.size() + table.size());
  Bytes out = {'B', 'M'};
  // File size field: the pixel data's offset plus the padded rows.
  Put32(out, static_cast<uint32_t>(bitsOffset + bits.size()));
  Put32(out, 0);
  Put32(out, bitsOffset);
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

BmpImage Bmp8(int32_t width, int32_t height, const std::function<uint8_t(int, int)>& pixel) {
  BmpImage image;
  image.width = width;
  image.height = height;
  for (int r = 0; r < height; ++r) {
    // Rows are unpadded, one byte per pixel, matching rowBytes for the default 8-bit depth.
    for (int x = 0; x < width; ++x) image.rows.push_back(pixel(x, r));
  }
  return image;
}

}  // namespace vxe::testing
