/*
 * Prepares a polygon for the perspective rasterizers. It projects the RenderInfo's texture origin
 * and u and v axes, whose cross products give the s, t and w planes over the screen. It then
 * projects each clip vertex to 12.20 screen coordinates and, in the Light and LightFog variants,
 * converts light and fog too. While projecting it tracks the extents and the topmost vertex. Only
 * at the end does it store the top vertex, the first and last rows and the nine plane coefficients
 * in the context, where Draw reads them; a zero-depth vertex returns before these change.
 */
#include "engine/raster/perspective/perspective_setup.h"

#include <bit>
#include <cstdint>

#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/render_context.h"
#include "engine/scene/render_info.h"

namespace vxe {

namespace {

constexpr float kOneOver65536 = 1.0f / 65536.0f;

enum class Carry { kNone, kLight, kLightFog };

// a' = (a . Xs / 65536, a . Ys / 65536, a . Zd).
void Project(const RenderContext* context, const float a[3], float out[3]) {
  const float* xs = context->screenX;
  const float* ys = context->screenY;
  const float* zd = &context->viewMatrix[6];
  out[0] = (a[0] * xs[0] + a[1] * xs[1] + a[2] * xs[2]) * kOneOver65536;
  out[1] = (a[0] * ys[0] + a[1] * ys[1] + a[2] * ys[2]) * kOneOver65536;
  out[2] = a[0] * zd[0] + a[1] * zd[1] + a[2] * zd[2];
}

// Matches both +0 and -0 by ignoring the sign bit.
bool IsZero(float z) { return (std::bit_cast<uint32_t>(z) & 0x7FFFFFFFu) == 0; }

template <Carry kCarry>
int32_t Setup(RenderContext* context, ClipVertex* vertices, int32_t count, RenderInfo* info) {
  // A count beyond clipCapacity or a missing screen vertex array gives kErrGeneral.
  if (count < 1 || count > context->clipCapacity || context->screenVertices == nullptr)
    return kErrGeneral;

  // The planes first; they are stored only once every vertex projected.
  const float origin[3] = {info->uvOrigin[0] + context->eyeOffset[0],
                           info->uvOrigin[1] + context->eyeOffset[1],
                           info->uvOrigin[2] + context->eyeOffset[2]};
  float o[3], u[3], v[3];
  Project(context, origin, o);
  Project(context, info->uAxis, u);
  Project(context, info->vAxis, v);
  // Plane coefficients from origin × v, u × origin and v × u, each with its y component negated.
  const float sX = o[1] * v[2] - o[2] * v[1];
  const float sY = o[0] * v[2] - o[2] * v[0];
  const float s0 = o[0] * v[1] - o[1] * v[0];
  const float tX = o[2] * u[1] - o[1] * u[2];
  const float tY = o[2] * u[0] - o[0] * u[2];
  const float t0 = o[1] * u[0] - o[0] * u[1];
  const float wX = u[2] * v[1] - u[1] * v[2];
  const float wY = u[2] * v[0] - u[0] * v[2];
  const float w0 = u[1] * v[0] - u[0] * v[1];

  const int32_t halfWidth = context->halfWidth;
  const int32_t halfHeight = context->halfHeight;
  ScreenVertex* screen = context->screenVertices;

  int32_t leastX = 0, greatestX = 0, leastY = 0, greatestY = 0;
  int32_t top = 0;
  for (int32_t k = 0; k < count; ++k) {
    const ClipVertex& c = vertices[k];
    // A zero depth gets its own code for the first vertex and another for the rest.
    if (IsZero(c.z)) return k == 0 ? kErrTextureZeroDepthFirst : kErrTextureZeroDepthOther;
    int32_t x, y;
    // Sums wrap: the clipper keeps the vertices inside the view, and
    // anything else must not be undefined.
    ProjectToScreen<double>(
        c, halfWidth, halfHeight, [](auto t) { return TruncToInt32(t); }, &x, &y);
    screen[k].x = x;
    screen[k].y = y;
    if constexpr (kCarry != Carry::kNone)
      screen[k].light = TruncToInt32(c.light * static_cast<float>(kF1220One));
    if constexpr (kCarry == Carry::kLightFog)
      screen[k].fog = TruncToInt32(c.fog * static_cast<float>(kF1220One));
    if (k == 0) {
      leastX = greatestX = x;
      leastY = greatestY = y;
      continue;
    }
    // Ties keep the earlier vertex, so top is the first vertex with the least y.
    if (x < leastX) {
      leastX = x;
    } else if (x > greatestX) {
      greatestX = x;
    }
    if (y < leastY) {
      leastY = y;
      top = k;
    } else if (y > greatestY) {
      greatestY = y;
    }
  }

  // Rows whose pixel centre lies in (least y, greatest y], within the frame.
  int64_t first = static_cast<int64_t>(static_cast<uint32_t>(leastY) & kPixelMask);
  // Rounded down to a whole pixel plus one: a leastY of 3.25 pixels gives row 4, and starts above
  // the frame clamp to row 0.
  first = static_cast<int64_t>(static_cast<int32_t>(first)) + kPixel;
  if (first < 0) first = 0;
  // The largest whole-pixel value an int32 holds.
  if (first > 0x7FF00000) first = 0x7FF00000;
  const int64_t frameRows = 2 * static_cast<int64_t>(halfHeight);
  int64_t last = static_cast<int32_t>(static_cast<uint32_t>(greatestY) & kPixelMask);
  // A greatest y at or past the frame's height ends at the frame's last row.
  if (!(static_cast<int64_t>(greatestY) < frameRows)) last = frameRows - kPixel;

  context->topVertex = &screen[top];
  context->firstRow = static_cast<int32_t>(first);
  context->lastRow = static_cast<int32_t>(last);
  context->gradSX = sX;
  context->gradSY = sY;
  context->gradS0 = s0;
  context->gradTX = tX;
  context->gradTY = tY;
  context->gradT0 = t0;
  context->gradWX = wX;
  context->gradWY = wY;
  context->gradW0 = w0;
  return 1;
}

}  // namespace

int32_t _vxeSetupPerspective(RenderContext* context, ClipVertex* vertices, int32_t count,
                             RenderInfo* info) {
  return Setup<Carry::kNone>(context, vertices, count, info);
}

int32_t _vxeSetupPerspectiveLight(RenderContext* context, ClipVertex* vertices, int32_t count,
                                  RenderInfo* info) {
  return Setup<Carry::kLight>(context, vertices, count, info);
}

int32_t _vxeSetupPerspectiveLightFog(RenderContext* context, ClipVertex* vertices, int32_t count,
                                     RenderInfo* info) {
  return Setup<Carry::kLightFog>(context, vertices, count, info);
}

}  // namespace vxe
