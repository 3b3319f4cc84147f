// What every rasterizer (the untextured fills and the texture families)
// says the same way: the half-pixel shift of 12.20 screen positions, the
// codes of a vertex at zero depth, and the projection of a clipped
// camera-space vertex to the screen. Each family keeps its own arithmetic:
// the projection is written once over the precision (float or double) and
// the float-to-integer conversion that the family uses.
#pragma once

#include <cstdint>

#include "engine/core/fixed.h"
#include "engine/core/numeric.h"
#include "engine/draw/render_context.h"

namespace vxe {

// Screen positions are 12.20 with pixel centres on whole numbers: a
// projected x is shifted left by half a pixel. The mask keeps a position's
// whole pixels.
constexpr int32_t kPixel = 0x100000;
constexpr int32_t kHalfPixel = 0x80000;
constexpr uint32_t kPixelMask = 0xFFF00000u;

// One 12.20 unit in single precision, and its inverse, for the conversions
// between floats and 12.20 words.
constexpr float kF1220Scale = static_cast<float>(kF1220One);
constexpr float kF1220Unit = 1.0f / kF1220Scale;

// A vertex with z = +0 or -0: the code of the first vertex, or of a later
// one. The untextured fills; the texture rasterizers and the screen-polygon
// set-up; the Remap members of the exact-divide and reciprocal-table
// families.
constexpr int32_t kErrFillZeroDepthFirst = -9728;
constexpr int32_t kErrFillZeroDepthOther = -9729;
constexpr int32_t kErrTextureZeroDepthFirst = -9984;
constexpr int32_t kErrTextureZeroDepthOther = -9985;
constexpr int32_t kErrRemapZeroDepthFirst = -10000;
constexpr int32_t kErrRemapZeroDepthOther = -10001;

// Projects a camera-space vertex (z not zero) to 12.20 screen x and y:
// x = toInt(X (1/Z) hw) + hw - half pixel, y = hh - half pixel - toInt(Y
// (1/Z) hh), the products formed in T (float or double) with hw and hh as
// T. Sums wrap.
template <typename T, typename ToInt>
inline void ProjectToScreen(const ClipVertex& v, int32_t hw, int32_t hh, ToInt&& toInt, int32_t* x,
                            int32_t* y) {
  const T r = T{1} / static_cast<T>(v.z);
  const T fhw = static_cast<T>(static_cast<float>(hw));
  const T fhh = static_cast<T>(static_cast<float>(hh));
  *x = static_cast<int32_t>(static_cast<uint32_t>(toInt(static_cast<T>(v.x) * r * fhw)) +
                            static_cast<uint32_t>(hw - kHalfPixel));
  *y = static_cast<int32_t>(static_cast<uint32_t>(hh - kHalfPixel) -
                            static_cast<uint32_t>(toInt(static_cast<T>(v.y) * r * fhh)));
}

// Projects n clipped vertices into the context's screen vertices, in double
// precision with truncation (the untextured fills and the exact-divide
// family), with light (kLight) and fog (kFog) as 12.20 words. 1, or
// zeroFirst / zeroOther for a vertex with z = +-0 (nothing after it is
// projected).
template <bool kLight, bool kFog>
int32_t ProjectVerticesExact(RenderContext* context, const ClipVertex* vertices, int32_t n,
                             int32_t zeroFirst, int32_t zeroOther) {
  const int32_t hw = context->halfWidth;
  const int32_t hh = context->halfHeight;
  ScreenVertex* sv = context->screenVertices;
  auto trunc = [](double t) { return TruncToInt32(t); };
  for (int32_t k = 0; k < n; ++k) {
    const ClipVertex& v = vertices[k];
    if (v.z == 0.0f) return k == 0 ? zeroFirst : zeroOther;
    ProjectToScreen<double>(v, hw, hh, trunc, &sv[k].x, &sv[k].y);
    if constexpr (kLight) sv[k].light = trunc(static_cast<double>(v.light) * kF1220One);
    if constexpr (kFog) sv[k].fog = trunc(static_cast<double>(v.fog) * kF1220One);
  }
  return 1;
}

}  // namespace vxe
