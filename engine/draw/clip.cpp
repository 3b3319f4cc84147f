/*
 * Clips a polygon against the view pyramid one masked plane at a time, using the clipcore step,
 * and ping-pongs between clipVertices and clipVerticesB. When the step would overflow the buffers,
 * ClipFrustum grows them first. The lit and fogged forms always interpolate light, then check
 * whether one shade row or one fog level serves the whole clipped polygon.
 */
#include "engine/draw/clip.h"

#include <utility>

#include "engine/core/numeric.h"
#include "engine/draw/clip_core.h"
#include "engine/draw/gather.h"
#include "engine/draw/shade_tables.h"

namespace vxe {

namespace {

using namespace clipcore;

constexpr int32_t kViewPlaneCount = 6;
// Bands are trunc(16 x value), so two values less than this apart share a band or sit in
// neighbouring ones.
constexpr float kOneBand = 1.0f / 16.0f;

// Signed distance, 0 or more inside: planes 0 to 3 together keep |x| <= z and |y| <= z, 4 and 5
// the near and far planes. For example, v = (0, -3, 2) gives -1 on plane 0, so it is outside.
float ViewPlaneDistance(int32_t plane, const ClipVertex& v, float nearDistance, float farDistance) {
  switch (plane) {
    case 0: return v.y + v.z;
    case 1: return v.z - v.y;
    case 2: return v.z + v.x;
    case 3: return v.z - v.x;
    case 4: return v.z - nearDistance;
    default: return farDistance - v.z;
  }
}

float ClampTo(float x, float limit) {
  if (x > limit) return limit;
  if (x < -limit) return -limit;
  return x;
}

// Sets the coordinates of a crossing vertex that lie on the plane exactly.
struct ViewPlaneFix {
  int32_t plane;
  float nearDistance;
  float farDistance;
  // For near and far, x and y are also held to ±z, so rounding cannot put the new vertex just
  // outside a side plane.
  void operator()(ClipVertex& c) const {
    switch (plane) {
      case 0: c.y = -c.z; break;
      case 1: c.y = c.z; break;
      case 2: c.x = -c.z; break;
      case 3: c.x = c.z; break;
      case 4:
        c.z = nearDistance;
        c.x = ClampTo(c.x, nearDistance);
        c.y = ClampTo(c.y, nearDistance);
        break;
      default:
        c.z = farDistance;
        c.x = ClampTo(c.x, farDistance);
        c.y = ClampTo(c.y, farDistance);
        break;
    }
  }
};

// Planes are clipped in order 0 to 5. Each plane's distances go to its own row of planeDistances,
// at plane x clipCapacity. After an odd count of clipping planes the result is in clipVerticesB.
template <uint32_t kCarry>
int32_t ClipFrustum(RenderContext* context, int32_t n, ClipVertex** out) {
  *out = context->clipVertices;
  if (n < 3) return 0;
  // A convex polygon gains at most one vertex per plane, so n + 6 slots cover all six planes; the
  // sum is taken in 64 bits so it cannot overflow.
  if (static_cast<int64_t>(context->clipCapacity) < static_cast<int64_t>(n) + 6) {
    const int32_t grown = _vxeReserveClipVertices(context, n);
    if (grown < 0) {
      *out = nullptr;
      return grown;
    }
  }
  const uint32_t mask = context->clipMask;
  const float nearDistance = context->nearDistance;
  const float farDistance = context->farDistance;
  bool inB = false;  // the current input is clipVerticesB
  for (int32_t plane = 0; plane < kViewPlaneCount; ++plane) {
    if ((mask & (1u << plane)) == 0) continue;
    float* dist = nullptr;
    // Rerun after each regrowth, so the buffers and the row offset are read again from the context
    // as it then stands.
    for (;;) {
      const ClipVertex* in = inB ? context->clipVerticesB : context->clipVertices;
      dist = context->planeDistances + static_cast<int64_t>(plane) * context->clipCapacity;
      for (int32_t k = 0; k < n; ++k)
        dist[k] = ViewPlaneDistance(plane, in[k], nearDistance, farDistance);
      // For example, the distances 1, -1, 1, -1 of a bent quad need 2 inside vertices plus 4
      // crossings, which is 6.
      const int32_t needed = OutputCount(dist, n);
      if (needed <= context->clipCapacity) break;
      // A polygon that is not convex can cross a plane many times.
      const int32_t grown = _vxeReserveClipVertices(context, needed);
      if (grown < 0) {
        *out = nullptr;
        return grown;
      }
    }
    const ClipVertex* in = inB ? context->clipVerticesB : context->clipVertices;
    ClipVertex* result = inB ? context->clipVertices : context->clipVerticesB;
    n = ClipByDistances<kCarry>(in, n, dist, result,
                                ViewPlaneFix{plane, nearDistance, farDistance});
    inB = !inB;
    *out = result;
    // Once fewer than three vertices remain, later planes are skipped, and *out names the buffer
    // holding the remains.
    if (n < 3) return 0;
  }
  *out = inB ? context->clipVerticesB : context->clipVertices;
  return n;
}

// trunc(16 x value) for a fog or light value (the bands run 0 to 15).
int32_t BandOf(float value) { return TruncToInt32(16.0f * value); }

template <uint32_t kCarry>
int32_t ClipLit(RenderContext* context, int32_t n, ClipVertex** out, const uint8_t** shadeRow) {
  *shadeRow = nullptr;
  const int32_t count = ClipFrustum<kCarry | kCarryLight>(context, n, out);
  if (count >= 3) *shadeRow = _vxeShadeRowOf(*out, count, context->table);
  return count;
}

template <uint32_t kCarry>
int32_t ClipLitFog(RenderContext* context, int32_t n, ClipVertex** out, const uint8_t** fogSlice,
                   const uint8_t** shadeRow) {
  *fogSlice = nullptr;
  *shadeRow = nullptr;
  const int32_t count = ClipFrustum<kCarry | kCarryLight>(context, n, out);
  if (count >= 3) _vxeFogSliceOf(context, *out, count, fogSlice, shadeRow);
  return count;
}

}  // namespace

// A row is taken only when the least and the greatest light truncate to one band. Lights 0.26 and
// 0.30 give trunc(4.16) = trunc(4.8) = 4, so the row is table + 4 x kShadeColumns. Lights 0.30 and
// 0.35 are closer than 1/16 but give bands 4 and 5, so the result is null.
const uint8_t* _vxeShadeRowOf(const ClipVertex* vertices, int32_t n, const uint8_t* table) {
  if (table == nullptr) return nullptr;
  float least = kMaxLightLevel;
  float greatest = 0.0f;
  for (int32_t k = 0; k < n; ++k) {
    const float light = vertices[k].light;
    if (light < least) least = light;
    if (light > greatest) greatest = light;
  }
  // greatest starts at 0 and the two lie within one band, so the band is
  // never below 0 and never above 15.
  if (greatest - least < kOneBand) {
    const int32_t band = BandOf(greatest);
    if (band == BandOf(least) && band >= 0 && band < kShadeRows) {
      return table + static_cast<int64_t>(band) * kShadeColumns;
    }
  }
  return nullptr;
}

// a is the farthest vertex's depth past fogStart, b the nearest's. A slice is chosen only when the
// depth span is under fogBand and both ends land in one level.
void _vxeFogSliceOf(const RenderContext* context, ClipVertex* vertices, int32_t n,
                    const uint8_t** fogSlice, const uint8_t** shadeRow) {
  const uint8_t* table = context->table;
  const float start = context->fogStart;
  const float d = context->fogDistance;
  const float k = context->fogScale;
  float zmin = 1e30f;
  float zmax = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    if (vertices[i].z < zmin) zmin = vertices[i].z;
    if (vertices[i].z > zmax) zmax = vertices[i].z;
  }
  const uint8_t* slice = nullptr;
  if (table != nullptr && zmax - zmin < context->fogBand) {
    const float a = zmax - start;
    const float b = zmin - start;
    int32_t level = -1;
    // The sign is read from the bits: -0.0 and anything at or before fogStart give level 0.
    if (std::bit_cast<int32_t>(a) <= 0) {
      level = 0;
    } else if (d > a) {
      level = BandOf(k * a);
    } else if (d > b) {
      // The far end lies past the fog distance, so it counts as the last level; the slice survives
      // only if the near end is in that level too.
      level = kFogLevels - 1;
    } else {
      // The whole polygon at or beyond the fog distance.
      slice = table + static_cast<int64_t>(kFogLevels - 1) * kShadeTableSize;
    }
    // For example, with fogStart 10, fogDistance 100 and fogScale 0.01, z from 30 to 35 gives
    // level trunc(16 x 0.25) = 4 but a near band of trunc(16 x 0.20) = 3. There is then no slice,
    // and fog is set per vertex.
    if (slice == nullptr && level >= 0 && level < kFogLevels) {
      const int32_t bandOfNear = std::bit_cast<int32_t>(b) <= 0 ? 0 : BandOf(k * b);
      if (bandOfNear == level) slice = table + static_cast<int64_t>(level) * kShadeTableSize;
    }
  }
  *fogSlice = slice;
  if (slice != nullptr) {
    *shadeRow = _vxeShadeRowOf(vertices, n, slice);
    return;
  }
  *shadeRow = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const float w = vertices[i].z - start;
    // Written as !(w > 0) so that a NaN depth also gets fog 0.
    if (!(w > 0.0f)) {
      vertices[i].fog = 0.0f;
    } else if (w < d) {
      vertices[i].fog = k * w;
    } else {
      vertices[i].fog = kMaxLightLevel;
    }
  }
}

// Only the pointers are exchanged, moving no vertex data; a result already in clipVertices is left
// as it is.
void _vxeClipResultToFirstBuffer(RenderContext* context, const ClipVertex* result) {
  if (result == context->clipVerticesB) std::swap(context->clipVertices, context->clipVerticesB);
}

int32_t _vxeClipPoly(RenderContext* context, int32_t n, ClipVertex** out) {
  return ClipFrustum<0>(context, n, out);
}

int32_t _vxeClipPolyEdge(RenderContext* context, int32_t n, ClipVertex** out) {
  return ClipFrustum<kCarryEdge>(context, n, out);
}

int32_t _vxeClipPolyUV(RenderContext* context, int32_t n, ClipVertex** out) {
  return ClipFrustum<kCarryUV>(context, n, out);
}

int32_t _vxeClipPolyLit(RenderContext* context, int32_t n, ClipVertex** out,
                        const uint8_t** shadeRow) {
  return ClipLit<0>(context, n, out, shadeRow);
}

int32_t _vxeClipPolyLitUV(RenderContext* context, int32_t n, ClipVertex** out,
                          const uint8_t** shadeRow) {
  return ClipLit<kCarryUV>(context, n, out, shadeRow);
}

int32_t _vxeClipPolyLitNormal(RenderContext* context, int32_t n, ClipVertex** out,
                              const uint8_t** shadeRow) {
  return ClipLit<kCarryNormal>(context, n, out, shadeRow);
}

int32_t _vxeClipPolyLitNormalUV(RenderContext* context, int32_t n, ClipVertex** out,
                                const uint8_t** shadeRow) {
  return ClipLit<kCarryNormal | kCarryUV>(context, n, out, shadeRow);
}

int32_t _vxeClipPolyLitFog(RenderContext* context, int32_t n, ClipVertex** out,
                           const uint8_t** fogSlice, const uint8_t** shadeRow) {
  return ClipLitFog<0>(context, n, out, fogSlice, shadeRow);
}

int32_t _vxeClipPolyLitFogUV(RenderContext* context, int32_t n, ClipVertex** out,
                             const uint8_t** fogSlice, const uint8_t** shadeRow) {
  return ClipLitFog<kCarryUV>(context, n, out, fogSlice, shadeRow);
}

int32_t _vxeClipPolyLitFogNormal(RenderContext* context, int32_t n, ClipVertex** out,
                                 const uint8_t** fogSlice, const uint8_t** shadeRow) {
  return ClipLitFog<kCarryNormal>(context, n, out, fogSlice, shadeRow);
}

int32_t _vxeClipPolyLitFogNormalUV(RenderContext* context, int32_t n, ClipVertex** out,
                                   const uint8_t** fogSlice, const uint8_t** shadeRow) {
  return ClipLitFog<kCarryNormal | kCarryUV>(context, n, out, fogSlice, shadeRow);
}

}  // namespace vxe
