// The one-plane step shared by the frustum, region-plane and clip-plane-stack
// clippers (Sutherland-Hodgman): given each vertex's signed distance to the
// plane, keep the inside vertices whole and add a crossing vertex on every
// edge that goes strictly from one side to the other. Internal to the
// clippers.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/draw/render_context.h"

namespace vxe::clipcore {

// Slots interpolated into a crossing vertex besides x, y and z.
constexpr uint32_t kCarryLight = 1u << 0;
constexpr uint32_t kCarryUV = 1u << 1;
constexpr uint32_t kCarryNormal = 1u << 2;
constexpr uint32_t kCarryEdge = 1u << 3;

// Sides are decided on the float's bits: -0.0 is inside like +0.0.
inline bool Inside(float d) {
  const int32_t bits = std::bit_cast<int32_t>(d);
  return bits >= 0 || bits == INT32_MIN;
}
inline bool StrictlyInside(float d) { return std::bit_cast<int32_t>(d) > 0; }
inline bool StrictlyOutside(float d) {
  const int32_t bits = std::bit_cast<int32_t>(d);
  return bits < 0 && bits != INT32_MIN;
}
inline bool Crosses(float dq, float du) {
  return (StrictlyInside(dq) && StrictlyOutside(du)) || (StrictlyOutside(dq) && StrictlyInside(du));
}

// Vertices the step will write for these distances: one per inside vertex and
// one per crossing edge. A convex polygon gains at most one; a bent one can
// nearly double, so the caller checks this against the buffers first.
inline int32_t OutputCount(const float* dist, int32_t n) {
  int32_t count = 0;
  for (int32_t q = 0; q < n; ++q) {
    const int32_t u = q + 1 == n ? 0 : q + 1;
    if (Inside(dist[q])) ++count;
    if (Crosses(dist[q], dist[u])) ++count;
  }
  return count;
}

struct NoFix {
  void operator()(ClipVertex&) const {}
};

// One plane: in (n vertices, distances dist) to out; returns the output count.
// fix sets the coordinates that lie exactly on the plane.
template <uint32_t kCarry, typename Fix>
int32_t ClipByDistances(const ClipVertex* in, int32_t n, const float* dist, ClipVertex* out,
                        Fix fix) {
  int32_t m = 0;
  for (int32_t qi = 0; qi < n; ++qi) {
    const int32_t ui = qi + 1 == n ? 0 : qi + 1;
    const float dq = dist[qi];
    const float du = dist[ui];
    const ClipVertex& q = in[qi];
    if (Inside(dq)) out[m++] = q;
    if (!Crosses(dq, du)) continue;
    const ClipVertex& u = in[ui];
    const float t = dq / (dq - du);
    ClipVertex& c = out[m++];
    c.x = q.x + t * (u.x - q.x);
    c.y = q.y + t * (u.y - q.y);
    c.z = q.z + t * (u.z - q.z);
    if constexpr ((kCarry & kCarryLight) != 0) c.light = q.light + t * (u.light - q.light);
    if constexpr ((kCarry & kCarryUV) != 0) {
      c.u = q.u + t * (u.u - q.u);
      c.v = q.v + t * (u.v - q.v);
    }
    if constexpr ((kCarry & kCarryNormal) != 0) {
      c.nx = q.nx + t * (u.nx - q.nx);
      c.ny = q.ny + t * (u.ny - q.ny);
      c.nz = q.nz + t * (u.nz - q.nz);
    }
    // The edge after a vertex made where the polygon leaves the plane's
    // side runs along the plane.
    if constexpr ((kCarry & kCarryEdge) != 0) c.edge = StrictlyOutside(dq) ? q.edge : 1;
    fix(c);
  }
  return m;
}

}  // namespace vxe::clipcore
