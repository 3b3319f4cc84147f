// Test-only writer of binary world files. It encodes tokens on its own,
// from the layout rather than from the reader's code; literal byte fixtures
// in the tests guard against a mistake made the same way in both.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vxe::testing {

class BinaryTokenWriter {
 public:
  using Bytes = std::vector<uint8_t>;

  // Starts with the 6-byte signature unless told not to.
  explicit BinaryTokenWriter(bool signature = true);

  // A keyword by its token code: one byte below 128, else two.
  BinaryTokenWriter& Keyword(int32_t code);
  // The shortest integer form that holds the value.
  BinaryTokenWriter& Integer(int32_t value);
  // An integer in a chosen width (1, 2 or 4 bytes).
  BinaryTokenWriter& IntegerOfWidth(int32_t value, int width);
  BinaryTokenWriter& Float(float value);
  // Strings take a one-byte length up to 255 bytes (names always do).
  BinaryTokenWriter& Name(std::string_view text);
  BinaryTokenWriter& QuotedString(std::string_view text);
  BinaryTokenWriter& UserData(std::string_view text);
  BinaryTokenWriter& Blob(const Bytes& data);
  BinaryTokenWriter& RenderMethod(int32_t method);
  BinaryTokenWriter& UserDefined();
  BinaryTokenWriter& End();
  BinaryTokenWriter& Raw(const Bytes& bytes);

  const Bytes& bytes() const { return bytes_; }

 private:
  void String(uint8_t shortCode, int32_t longCode, std::string_view text);

  Bytes bytes_;
};

}  // namespace vxe::testing
