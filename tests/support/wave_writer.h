// RIFF WAVE images for tests: a "RIFF"/"WAVE" form with a format chunk, any
// extra chunks, and a data chunk, every body padded to an even length.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vxe::testing {

struct WaveSpec {
  uint16_t formatTag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 8;
  uint32_t formatChunkSize = 16;  // 16, 18 (with the extra-size field) or more
  // Chunks written between the format and the data chunk (id of 4 characters).
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extraChunks;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> BuildWave(const WaveSpec& spec);

// `count` bytes counting up from `first` (wrapping at 256).
std::vector<uint8_t> RampBytes(uint32_t count, uint8_t first = 0);

}  // namespace vxe::testing
