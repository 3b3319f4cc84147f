/*
 * Splits the 0xRRGGBB fog colour into float channels and, at scene end, blends frame pixels toward
 * it by their alpha, skipping uncovered (alpha 0) and unfogged (alpha 255) pixels.
 */
#include "platform/sdl/d3d_sdl_fog.h"

namespace platform::sdl::d3d {

Rgb FogColour(const DrawState3D& s) {
  return Rgb{static_cast<float>((s.fogColour >> 16) & 0xFF),
             static_cast<float>((s.fogColour >> 8) & 0xFF), static_cast<float>(s.fogColour & 0xFF)};
}

void BlendFog(std::vector<uint32_t>& frame, uint32_t fogColour) {
  const uint32_t f[3] = {(fogColour >> 16) & 0xFF, (fogColour >> 8) & 0xFF, fogColour & 0xFF};
  for (uint32_t& c : frame) {
    const uint32_t a = c >> 24;
    if (a == 0 || a == 255) continue;
    // Alpha 128 keeps 127/254 of the pixel and takes 127/254 of fog; adding 127 rounds to nearest.
    const uint32_t keep = a - 1, fog = 254 - keep;  // out of 254
    uint32_t out = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
      const uint32_t v = (c >> (16 - 8 * i)) & 0xFF;
      out |= ((v * keep + f[i] * fog + 127) / 254) << (16 - 8 * i);
    }
    c = out;
  }
}

}  // namespace platform::sdl::d3d
