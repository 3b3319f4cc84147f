/*
 * Builds an in-memory RIFF WAVE image for tests. Little-endian 16- and 32-bit writers fill a
 * format chunk from the WaveSpec, and PutChunk frames that chunk, each extra chunk and the data.
 * BuildWave then wraps them all in a size-prefixed RIFF form, and RampBytes supplies sample bytes
 * whose values show their position.
 */
#include "tests/support/wave_writer.h"

namespace vxe::testing {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutChunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& body) {
  // Only the first four characters of id are written, so id must have at least four.
  out.insert(out.end(), id.begin(), id.begin() + 4);
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);
}

}  // namespace

std::vector<uint8_t> BuildWave(const WaveSpec& spec) {
  std::vector<uint8_t> fmt;
  // Bytes per sample frame: 2 channels of 16 bits give 4, so a rate of 22050 writes a byte rate of
  // 88200.
  uint16_t block = static_cast<uint16_t>(spec.channels * spec.bits / 8);
  Put16(fmt, spec.formatTag);
  Put16(fmt, spec.channels);
  Put32(fmt, spec.rate);
  Put32(fmt, spec.rate * block);
  Put16(fmt, block);
  Put16(fmt, spec.bits);
  if (spec.formatChunkSize >= 18) Put16(fmt, 0);
  fmt.resize(spec.formatChunkSize, 0xEE);  // longer chunks carry filler

  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  PutChunk(body, "fmt ", fmt);
  for (const auto& [id, bytes] : spec.extraChunks) PutChunk(body, id, bytes);
  PutChunk(body, "data", spec.data);

  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> RampBytes(uint32_t count, uint8_t first) {
  std::vector<uint8_t> out(count);
  for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

}  // namespace vxe::testing
