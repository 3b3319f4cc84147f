/*
 * Writes RGB pixel data as a minimal PNG file for tests. WritePng lays out each row with a zero
 * filter byte and wraps the bytes in a zlib stream made only of uncompressed stored blocks, closed
 * by an Adler-32 checksum. It then emits the PNG signature and the IHDR, IDAT and IEND chunks.
 * Chunk frames each body with its big-endian length and a CRC-32, and Put32 writes every
 * multi-byte PNG field most significant byte first.
 */
#include "tests/d3d/png_file.h"

#include <cstdio>

namespace vxe::testing {
namespace {

// Bitwise CRC-32 using the reflected polynomial that PNG specifies. The mask is all ones when the
// low bit is 1, so the polynomial is XORed in only then.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts only the body. The CRC covers the four type bytes plus the body, starting at
// `start`.
void Chunk(std::vector<uint8_t>* file, const char type[5], const std::vector<uint8_t>& body) {
  Put32(file, static_cast<uint32_t>(body.size()));
  const size_t start = file->size();
  file->insert(file->end(), type, type + 4);
  file->insert(file->end(), body.begin(), body.end());
  Put32(file, Crc32(file->data() + start, file->size() - start));
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<uint32_t>& rgb, int32_t width,
              int32_t height) {
  // Rows with filter byte 0, then a zlib stream of stored blocks.
  std::vector<uint8_t> raw;
  for (int32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int32_t x = 0; x < width; ++x) {
      // Pixels are 0xRRGGBB in row-major order. For width 2 each row takes 1 + 2 * 3 = 7 bytes.
      const uint32_t c = rgb[static_cast<size_t>(y) * width + x];
      raw.push_back(static_cast<uint8_t>(c >> 16));
      raw.push_back(static_cast<uint8_t>(c >> 8));
      raw.push_back(static_cast<uint8_t>(c));
    }
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  // Stored blocks hold at most 65535 bytes each. The `at == 0` test makes empty input still emit
  // one empty final block, and the break ends that case.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n >= raw.size() ? 1 : 0);
    // LEN and its ones' complement NLEN are written least significant byte first, as the deflate
    // format requires.
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (raw.empty()) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // The Adler-32 of the uncompressed bytes ends the zlib stream, high half b and low half a.
  Put32(&z, (b << 16) | a);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(&header, static_cast<uint32_t>(width));
  Put32(&header, static_cast<uint32_t>(height));
  // Bit depth 8, colour type 2 (truecolour), then default compression, filter and no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Chunk(&file, "IHDR", header);
  Chunk(&file, "IDAT", z);
  Chunk(&file, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // Returns false if opening, writing or closing fails, and closes the file even after a short
  // write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace vxe::testing
