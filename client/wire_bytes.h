// Bounded little-endian readers and writers for the bodies of letters and
// wire messages. A reader never reads past its data; a read beyond the end
// yields zeros and marks the reader as short.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace client {

class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // True when every read so far lay inside the data.
  bool ok() const { return ok_; }
  size_t size() const { return size_; }

  uint8_t U8(size_t offset) {
    uint8_t b = 0;
    Bytes(offset, &b, 1);
    return b;
  }
  uint16_t U16(size_t offset) {
    uint8_t b[2] = {};
    Bytes(offset, b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  int16_t I16(size_t offset) { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(size_t offset) {
    uint8_t b[4] = {};
    Bytes(offset, b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  int32_t I32(size_t offset) { return static_cast<int32_t>(U32(offset)); }
  float F32(size_t offset) { return std::bit_cast<float>(U32(offset)); }

  // Copies `count` raw bytes; zeros where the data ends.
  void Bytes(size_t offset, void* out, size_t count) {
    if (offset > size_ || count > size_ - offset) {
      ok_ = false;
      std::memset(out, 0, count);
      return;
    }
    std::memcpy(out, data_ + offset, count);
  }

  // Reads a text field of `field_size` bytes into `out` (the same size): the
  // bytes are copied as they are, and a text without its terminator inside
  // the field is cut so that the last byte is one.
  void Text(size_t offset, char* out, size_t field_size) {
    Bytes(offset, out, field_size);
    if (field_size > 0 && std::memchr(out, 0, field_size) == nullptr) out[field_size - 1] = 0;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool ok_ = true;
};

// Writes into a caller's buffer of a known size; writes outside it are
// dropped and mark the writer as short.
class WireWriter {
 public:
  WireWriter(uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }

  void U8(size_t offset, uint8_t v) { Bytes(offset, &v, 1); }
  void U16(size_t offset, uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Bytes(offset, b, 2);
  }
  void I16(size_t offset, int16_t v) { U16(offset, static_cast<uint16_t>(v)); }
  void U32(size_t offset, uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Bytes(offset, b, 4);
  }
  void I32(size_t offset, int32_t v) { U32(offset, static_cast<uint32_t>(v)); }
  void F32(size_t offset, float v) { U32(offset, std::bit_cast<uint32_t>(v)); }

  void Bytes(size_t offset, const void* in, size_t count) {
    if (offset > size_ || count > size_ - offset) {
      ok_ = false;
      return;
    }
    std::memcpy(data_ + offset, in, count);
  }
  void Zeros(size_t offset, size_t count) {
    if (offset > size_ || count > size_ - offset) {
      ok_ = false;
      return;
    }
    std::memset(data_ + offset, 0, count);
  }

  // Writes a text field of `field_size` bytes: the text, cut to leave room
  // for its terminator, then zeros to the end of the field.
  void Text(size_t offset, const char* text, size_t field_size) {
    if (offset > size_ || field_size > size_ - offset) {
      ok_ = false;
      return;
    }
    size_t n = text == nullptr ? 0 : strnlen(text, field_size);
    if (n >= field_size) n = field_size == 0 ? 0 : field_size - 1;
    if (n > 0) std::memcpy(data_ + offset, text, n);
    std::memset(data_ + offset + n, 0, field_size - n);
  }

 private:
  uint8_t* data_;
  size_t size_;
  bool ok_ = true;
};

// Copies `text` into a fixed text field of `field_size` bytes, cut to fit
// with its terminator; the rest of the field is zeroed.
inline void CopyTextField(char* field, size_t field_size, const char* text) {
  WireWriter(reinterpret_cast<uint8_t*>(field), field_size).Text(0, text, field_size);
}

}  // namespace client
