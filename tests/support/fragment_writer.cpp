/*
 * Builds fragment world file images in memory for tests. FragmentBody appends little-endian values
 * to one body. FragmentWriter interns names into a single zero-separated block and stores typed
 * bodies in call order. Bytes() then writes a signature, six header words, the scrambled name
 * block and each fragment as size, type and body.
 */
#include "tests/support/fragment_writer.h"

#include <cstring>

#include "engine/worldfile/fragment.h"

namespace vxe::testing {

namespace {

// Least significant byte first: 0x01020304 is pushed as 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> ScrambleFragmentBytes(const std::string& bytes) {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  // The key index restarts at 0 for each call, so the byte stream is scrambled from its own first
  // byte and not from its place in the file.
  for (size_t i = 0; i < out.size(); ++i) out[i] ^= kFragmentScrambleKey[i % 8];
  return out;
}

FragmentBody& FragmentBody::U8(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

FragmentBody& FragmentBody::U16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
  return *this;
}

FragmentBody& FragmentBody::U32(uint32_t v) {
  Put32(bytes_, v);
  return *this;
}

FragmentBody& FragmentBody::F32(float v) {
  uint32_t bits;
  // Copies the IEEE bit pattern unchanged, so 1.0f becomes the word 0x3F800000, written 00 00 80
  // 3F.
  std::memcpy(&bits, &v, sizeof bits);
  return U32(bits);
}

FragmentBody& FragmentBody::Floats(std::initializer_list<float> values) {
  for (float v : values) F32(v);
  return *this;
}

FragmentBody& FragmentBody::Words(std::initializer_list<uint32_t> values) {
  for (uint32_t v : values) U32(v);
  return *this;
}

FragmentBody& FragmentBody::Scrambled(const std::string& bytes) {
  std::vector<uint8_t> s = ScrambleFragmentBytes(bytes);
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  return *this;
}

FragmentBody& FragmentBody::PlainRenderInfo(uint32_t method) { return U32(method).U32(0); }

int32_t FragmentWriter::Name(const std::string& name) {
  const std::string key = name + '\0';
  // The search starts at 1, past the leading empty name. A hit not preceded by a zero byte is only
  // the tail of a longer name, so the name is appended instead. Example: after "wall" (offset 1),
  // "all" matches at 2 behind 'w' and gets offset 6, returning -6.
  size_t at = names_.find(key, 1);
  if (at == std::string::npos || (at > 0 && names_[at - 1] != '\0')) {
    at = names_.size();
    names_ += key;
  }
  return -static_cast<int32_t>(at);
}

int32_t FragmentWriter::Add(uint32_t type, const FragmentBody& body) {
  fragments_.emplace_back(type, body.bytes());
  // The size after the append, so the first fragment is 1.
  return static_cast<int32_t>(fragments_.size());
}

std::vector<uint8_t> FragmentWriter::Bytes() const {
  std::vector<uint8_t> out = {0x02, 0x3D, 'Q', 'Z'};
  uint32_t regions = 0;
  uint32_t largest = 0;
  for (const auto& [type, body] : fragments_) {
    // Region fragments are those of types 34 to 36.
    if (type >= 34 && type <= 36) ++regions;
    if (body.size() > largest) largest = static_cast<uint32_t>(body.size());
  }
  Put32(out, version);
  Put32(out, fragmentCount >= 0 ? static_cast<uint32_t>(fragmentCount)
                                : static_cast<uint32_t>(fragments_.size()));
  Put32(out, regionCount >= 0 ? static_cast<uint32_t>(regionCount) : regions);
  Put32(out, largestBody != 0 ? largestBody : largest);
  Put32(out, static_cast<uint32_t>(names_.size()));
  // Header word always written as 0.
  Put32(out, 0);
  std::vector<uint8_t> names = ScrambleFragmentBytes(names_);
  out.insert(out.end(), names.begin(), names.end());
  for (const auto& [type, body] : fragments_) {
    Put32(out, static_cast<uint32_t>(body.size()));
    Put32(out, type);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

}  // namespace vxe::testing
