/*
 * Encodes world-file tokens into a growing buffer, each builder method appending one token and
 * returning the writer so calls chain. Integers, floats and render methods go little-endian after
 * a one-byte code, while long string and blob lengths go high byte first after a two-byte keyword.
 * String is the shared path of names, quoted strings and user data: it picks the length form and
 * masks the text with kBinaryWorldKey. Raw appends bytes unchecked.
 */
#include "tests/support/binary_token_writer.h"

#include <bit>
#include <stdexcept>

#include "engine/worldfile/binary_scanner.h"

namespace vxe::testing {

BinaryTokenWriter::BinaryTokenWriter(bool signature) {
  // Without the signature the buffer starts empty.
  if (signature) bytes_ = {0x02, 0x3D, 0x51, 0x00, 0x46, 0x01};
}

BinaryTokenWriter& BinaryTokenWriter::Keyword(int32_t code) {
  // The two-byte form holds 15 bits, the first byte being 0x80 with the high 7 bits: code 144
  // gives 0x80, 0x90.
  if (code < 0 || code > 0x7FFF) throw std::invalid_argument("token code out of range");
  if (code < 128) {
    bytes_.push_back(static_cast<uint8_t>(code));
  } else {
    bytes_.push_back(static_cast<uint8_t>(0x80 | code >> 8));
    bytes_.push_back(static_cast<uint8_t>(code & 0xFF));
  }
  return *this;
}

BinaryTokenWriter& BinaryTokenWriter::Integer(int32_t value) {
  // The smallest width whose signed range holds the value: 100 takes 1 byte, 300 takes 2, 40000
  // takes 4.
  if (value >= -128 && value <= 127) return IntegerOfWidth(value, 1);
  if (value >= -32768 && value <= 32767) return IntegerOfWidth(value, 2);
  return IntegerOfWidth(value, 4);
}

BinaryTokenWriter& BinaryTokenWriter::IntegerOfWidth(int32_t value, int width) {
  // Any width other than 1, 2 or 4 maps to 0 and is rejected before anything is appended.
  uint8_t code = width == 1 ? 0x08 : width == 2 ? 0x09 : width == 4 ? 0x0A : 0;
  if (code == 0) throw std::invalid_argument("integer width");
  bytes_.push_back(code);
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

BinaryTokenWriter& BinaryTokenWriter::Float(float value) {
  bytes_.push_back(0x0C);
  // The float's IEEE bits, low byte first: 1.0f writes 00 00 80 3F.
  auto v = std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

void BinaryTokenWriter::String(uint8_t shortCode, int32_t longCode, std::string_view text) {
  if (text.size() > 0xFFFF) throw std::invalid_argument("string over 65535 bytes");
  if (text.size() <= 0xFF) {
    bytes_.push_back(shortCode);
    bytes_.push_back(static_cast<uint8_t>(text.size()));
  } else {
    // Names pass -1 here, so a name over 255 bytes throws instead of taking the long form.
    if (longCode < 0) throw std::invalid_argument("names take a one-byte length");
    Keyword(longCode);
    // A length of 300 writes 0x01, 0x2C after the keyword.
    bytes_.push_back(static_cast<uint8_t>(text.size() >> 8));  // high byte first
    bytes_.push_back(static_cast<uint8_t>(text.size() & 0xFF));
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // The key index follows the position in this text, so the 8-byte mask restarts at every
    // string.
    bytes_.push_back(static_cast<uint8_t>(static_cast<uint8_t>(text[i]) ^ kBinaryWorldKey[i % 8]));
  }
}

BinaryTokenWriter& BinaryTokenWriter::Name(std::string_view text) {
  String(0x04, -1, text);
  return *this;
}

BinaryTokenWriter& BinaryTokenWriter::QuotedString(std::string_view text) {
  String(0x10, 144, text);
  return *this;
}

BinaryTokenWriter& BinaryTokenWriter::UserData(std::string_view text) {
  String(0x18, 152, text);
  return *this;
}

BinaryTokenWriter& BinaryTokenWriter::Blob(const Bytes& data) {
  if (data.size() > 0xFFFF) throw std::invalid_argument("blob over 65535 bytes");
  if (data.size() <= 0xFF) {
    bytes_.push_back(0x1C);
    bytes_.push_back(static_cast<uint8_t>(data.size()));
  } else {
    // Keyword 156 goes out as the two bytes 0x80, 0x9C before the length; blob bytes are not
    // masked.
    Keyword(156);
    bytes_.push_back(static_cast<uint8_t>(data.size() >> 8));
    bytes_.push_back(static_cast<uint8_t>(data.size() & 0xFF));
  }
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

BinaryTokenWriter& BinaryTokenWriter::RenderMethod(int32_t method) {
  // Values that fit int16 take code 0x6F and two bytes, low first (-1 gives 6F FF FF); others take
  // 0x70 and four.
  if (method >= -32768 && method <= 32767) {
    bytes_.push_back(0x6F);
    bytes_.push_back(static_cast<uint8_t>(method & 0xFF));
    bytes_.push_back(static_cast<uint8_t>((method >> 8) & 0xFF));
  } else {
    bytes_.push_back(0x70);
    auto v = static_cast<uint32_t>(method);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  return *this;
}

BinaryTokenWriter& BinaryTokenWriter::UserDefined() {
  bytes_.push_back(0x6E);
  return *this;
}

BinaryTokenWriter& BinaryTokenWriter::End() {
  bytes_.push_back(0x03);
  return *this;
}

BinaryTokenWriter& BinaryTokenWriter::Raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

}  // namespace vxe::testing
