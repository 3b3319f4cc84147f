// Fog on the 3D device's drawer. Untextured colours are fogged per vertex
// before they are sent. A texture modulates the vertex colour and cannot be
// fogged that way: an opaque textured triangle writes the part of its colour
// fog leaves into the target's alpha, and the end of the scene blends each
// such pixel toward the fog colour (BlendFog); where the texture's alpha
// holds its key instead, the fog colour is laid over it in a second pass.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/sdl/d3d_sdl_vertex.h"

namespace platform::sdl::d3d {

struct Rgb {
  float r, g, b;
};

Rgb FogColour(const DrawState3D& s);

// The vertex's colour blended toward the fog colour (inline, as Byte, for
// the loops over vertices).
inline SDL_Color Fogged(const CutVertex& p, const Rgb& fog) {
  const float k = p.keep / 255.0f;
  return SDL_Color{Byte(p.r * k + fog.r * (1.0f - k)), Byte(p.g * k + fog.g * (1.0f - k)),
                   Byte(p.b * k + fog.b * (1.0f - k)), 255};
}

// The part of a colour fog leaves (0-255) as a pixel's alpha, 1-255: alpha 0
// marks what no polygon covers.
inline uint8_t KeepAlpha(float keep) { return Byte(1.0f + keep * (254.0f / 255.0f)); }

// Every pixel of the frame (ARGB) whose alpha holds a KeepAlpha below 255
// blended toward `fogColour` (0xRRGGBB) and made opaque.
void BlendFog(std::vector<uint32_t>& frame, uint32_t fogColour);

}  // namespace platform::sdl::d3d
