// The 3D device's drawer on SDL: the vertices it cuts triangles with, and
// the planes of a triangle over the screen.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/d3d_device.h"

namespace platform::sdl::d3d {

// A vertex being cut: screen position, w = 1/z, the perspective numerators
// U = u w and V = v w, colour, and the part of the colour fog leaves (255:
// no fog). Everything but U and V is interpolated linearly on the screen.
struct CutVertex {
  float x, y, w, U, V;
  float r, g, b, keep;
};

// The small functions below run once per vertex or per colour channel of
// every piece drawn: they are defined here so that each file's loops have
// them inline.

// The point of a triangle with screen weights and surface weights:
// position, w, U and V go linearly on the screen, colour and fog on the
// surface (fog follows depth). A corner's own weight 1 gives that corner bit
// for bit, so that pieces on both sides of an edge share their corners.
inline CutVertex Blend(const CutVertex (&p)[3], const float (&screen)[3],
                       const float (&surface)[3]) {
  auto m = [&](const float(&k)[3], float CutVertex::*f) {
    return k[0] * (p[0].*f) + k[1] * (p[1].*f) + k[2] * (p[2].*f);
  };
  return CutVertex{
      m(screen, &CutVertex::x),  m(screen, &CutVertex::y),  m(screen, &CutVertex::w),
      m(screen, &CutVertex::U),  m(screen, &CutVertex::V),  m(surface, &CutVertex::r),
      m(surface, &CutVertex::g), m(surface, &CutVertex::b), m(surface, &CutVertex::keep)};
}

// A colour component rounded into 0-255.
inline uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// A device vertex with the lit colour and fog part the colour model gives
// `lit` (a flat triangle's first vertex, or the vertex itself).
CutVertex ToCut(const TLVertex& v, const TLVertex& lit, const DrawState3D& s);

// U, V and w of a triangle as planes over the screen, to find the texture
// coordinates at any point of it.
struct ScreenPlanes {
  float x0 = 0, y0 = 0;
  float a[3] = {}, dx[3] = {}, dy[3] = {};  // w, U, V
  bool ok = false;

  void Set(const CutVertex (&p)[3]);
  // w, U and V at a point.
  void Values(float x, float y, float (&out)[3]) const {
    const float ddx = x - x0, ddy = y - y0;
    for (int i = 0; i < 3; ++i) out[i] = a[i] + dx[i] * ddx + dy[i] * ddy;
  }
  // False outside the part of the plane in front of the eye.
  bool At(float x, float y, float* u, float* v) const {
    if (!ok) return false;
    float at[3];
    Values(x, y, at);
    if (!(at[0] > 0.0f)) return false;
    *u = at[1] / at[0];
    *v = at[2] / at[0];
    return std::isfinite(*u) && std::isfinite(*v);
  }
};

// Calls f(triangle, from, to, opposite) with the vertex indices of every edge a
// triangle marks as an outer edge of its polygon (the edges wire frames draw).
template <typename F>
void ForEachMarkedEdge(const DrawTriangle3D* triangles, size_t count, F&& f) {
  for (size_t i = 0; i < count; ++i) {
    const DrawTriangle3D& t = triangles[i];
    const uint16_t corner[3] = {t.v1, t.v2, t.v3};
    const uint16_t edge[3] = {kTriangleEdge01, kTriangleEdge12, kTriangleEdge20};
    for (int e = 0; e < 3; ++e) {
      if ((t.flags & edge[e]) != 0) f(t, corner[e], corner[(e + 1) % 3], corner[(e + 2) % 3]);
    }
  }
}

}  // namespace platform::sdl::d3d
