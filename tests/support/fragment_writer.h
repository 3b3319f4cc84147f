// Fragment world files for tests: a header, a scrambled name block and typed
// fragments built from word-level bodies. The writer follows the layout on
// its own; literal byte fixtures in the tests guard against a mistake made
// the same way in writer and reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxe::testing {

// One fragment body, little-endian.
class FragmentBody {
 public:
  FragmentBody& U8(uint8_t v);
  FragmentBody& U16(uint16_t v);
  FragmentBody& U32(uint32_t v);
  FragmentBody& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  FragmentBody& F32(float v);
  FragmentBody& Floats(std::initializer_list<float> values);
  FragmentBody& Words(std::initializer_list<uint32_t> values);
  // Bytes scrambled with the format's key, counted from their first byte.
  FragmentBody& Scrambled(const std::string& bytes);
  // A FragRenderInfo with only the render method and flags 0.
  FragmentBody& PlainRenderInfo(uint32_t method);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class FragmentWriter {
 public:
  // The negative reference of a name in the name block (added once).
  int32_t Name(const std::string& name);
  // Appends a fragment; returns its number (from 1).
  int32_t Add(uint32_t type, const FragmentBody& body);
  // Header fields that tests change to show a fault; by default the real
  // counts (regions: fragments of types 34 to 36).
  int64_t fragmentCount = -1;
  int64_t regionCount = -1;
  uint32_t largestBody = 0;  // 0: the real largest body
  uint32_t version = 0x15400;
  std::vector<uint8_t> Bytes() const;

 private:
  std::string names_ = std::string(1, '\0');  // offset 0 is no name
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> fragments_;
};

std::vector<uint8_t> ScrambleFragmentBytes(const std::string& bytes);

}  // namespace vxe::testing
