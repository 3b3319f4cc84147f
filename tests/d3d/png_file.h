// Writes 0x00RRGGBB pictures as PNG files (uncompressed deflate blocks), so
// that rendered frames can be looked at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxe::testing {

bool WritePng(const std::string& path, const std::vector<uint32_t>& rgb, int32_t width,
              int32_t height);

}  // namespace vxe::testing
