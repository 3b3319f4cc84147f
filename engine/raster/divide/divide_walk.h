// The frame shared by the exact-divide rasterizers (opaque and colour-keyed):
// projection, rows, gradient set-up, the edge walk with its light and fog
// interpolants, and the per-pixel divide and texel fetch. Each rasterizer
// supplies only what it does with one row's run of pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/fixed.h"
#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"
#include "engine/raster/divide/texture_setup.h"
#include "engine/raster/raster_shared.h"
#include "engine/scene/render_info.h"

namespace vxe::divide {

constexpr int32_t kWidening = 0x30000;     // 3/16 pixel on each side
constexpr int64_t kNarrowestRow = 0x1000;  // 1/256 pixel

// The low 32 bits of the signed 64-bit product a x b shifted right by `shift`.
inline int32_t MulShift(int64_t a, int64_t b, int shift) { return Low32((a * b) >> shift); }

// Signed division truncating toward zero; -2^31 / -1 wraps to -2^31.
inline int32_t Quotient(int32_t a, int32_t b) {
  if (b == -1) return Sub32(0, a);
  return a / b;
}

// A texture ready for the pixel loop: power-of-two sizes, masks repeat it.
struct Texture {
  const uint8_t* texels;
  uint32_t columnMask;  // width - 1
  uint32_t rowMask;     // height - 1
  uint32_t rowShift;    // log2 of the width
};

// The render info's texture: a bitmap, or a simple sprite instance's current
// bitmap. False (and a debugger line naming `caller`) for anything else or a
// bitmap that the masks cannot address.
bool ResolveTexture(const RenderInfo* info, const char* caller, Texture* out);

inline uint8_t FetchTexel(const Texture& texture, int32_t s, int32_t t, int32_t w) {
  if (w == 0) return texture.texels[0];
  const uint32_t u = static_cast<uint32_t>(Quotient(s, w));
  const uint32_t v = static_cast<uint32_t>(Quotient(t, w));
  return texture.texels[((v & texture.rowMask) << texture.rowShift) + (u & texture.columnMask)];
}

// What a rasterizer carries across the polygon besides s, t and w, and how it
// divides: Light divides each step; LightFog multiplies by one reciprocal.
enum class Carry { kNone, kLight, kLightFog };

// One row's run of pixels [start, end) (12.20 whole pixels), with the plane
// values of the row (at column hw) and the interpolants at `start`.
struct RowRun {
  int32_t rowIndex;
  uint8_t* pixels;  // the row's first byte
  int32_t start, end;
  int32_t s, t, w;
  int32_t light, lightStep;
  int32_t fog, fogStep;
};

// The polygon's constants for its rows.
struct PolygonSetup {
  TextureFixedGradients g;
  Texture texture;
  int32_t halfWidth;

  // s, t, w at screen x (12.20) of a row whose row values are r.
  void At(const RowRun& r, int32_t x, int32_t* s, int32_t* t, int32_t* w) const {
    const int32_t p = g.precision;
    const int64_t X = Sub32(x, halfWidth) >> (20 - p);
    *s = Add32(r.s, MulShift(X, g.sdx, p));
    *t = Add32(r.t, MulShift(X, g.tdx, p));
    *w = Add32(r.w, MulShift(X, g.wdx, p));
  }
};

// An interpolant at x, from its value at the run's start: the cursor's
// distance times the step, in one 64-bit product.
inline int32_t Follow(int32_t valueAtStart, int32_t step, int32_t start, int32_t x) {
  return Add32(valueAtStart, MulShift(static_cast<int64_t>(x) - start, step, 20));
}

template <Carry kCarry>
struct Edge {
  int32_t end = 0;  // the vertex the edge runs to
  int32_t endY = 0;
  int32_t x = 0, dx = 0;
  int32_t light = 0, dlight = 0;
  int32_t fog = 0, dfog = 0;

  // Positions the edge at row y (12.20): a new edge once y passes the end,
  // stepping by kStep through the vertex array, else one row further.
  template <int32_t kStep, int32_t kWiden>
  void Advance(const ScreenVertex* sv, int32_t n, int32_t y) {
    if (y <= endY) {
      x = Add32(x, dx);
      if constexpr (kCarry != Carry::kNone) light = Add32(light, dlight);
      if constexpr (kCarry == Carry::kLightFog) fog = Add32(fog, dfog);
      return;
    }
    int32_t from = end;
    for (int32_t guard = 0; guard < n; ++guard) {
      from = end;
      end = kStep < 0 ? (end == 0 ? n - 1 : end - 1) : (end + 1 == n ? 0 : end + 1);
      if (sv[end].y >= y) break;
    }
    const ScreenVertex& a = sv[from];
    const ScreenVertex& b = sv[end];
    endY = b.y;
    const int32_t dy = Sub32(b.y, a.y);
    const int64_t along = static_cast<int64_t>(y) - a.y;
    dx = F1220Div(Sub32(b.x, a.x), dy);
    x = Add32(Add32(a.x, MulShift(along, dx, 20)), kWiden);
    if constexpr (kCarry == Carry::kLight) {
      dlight = F1220Div(Sub32(b.light, a.light), dy);
    } else if constexpr (kCarry == Carry::kLightFog) {
      const int32_t r = F1220Div(kF1220One, dy);
      dlight = MulShift(Sub32(b.light, a.light), r, 20);
      dfog = MulShift(Sub32(b.fog, a.fog), r, 20);
      fog = Add32(a.fog, MulShift(along, dfog, 20));
    }
    if constexpr (kCarry != Carry::kNone) light = Add32(a.light, MulShift(along, dlight, 20));
  }
};

// Projects the n vertices into the context's screen vertices. 1, or the
// zero-depth code of the first vertex with z = +-0 (first or later).
template <Carry kCarry>
int32_t Project(RenderContext* context, const ClipVertex* vertices, int32_t n, int32_t zeroFirst,
                int32_t zeroOther) {
  return ProjectVerticesExact<kCarry != Carry::kNone, kCarry == Carry::kLightFog>(
      context, vertices, n, zeroFirst, zeroOther);
}

// The pixel operations: what a texel becomes, and the interpolants they
// carry (Begin places them at x of a row's run; Step moves one pixel right).
struct CopyOp {
  static constexpr Carry kCarry = Carry::kNone;
  void Begin(const RowRun&, int32_t) {}
  uint8_t operator()(uint8_t texel) const { return texel; }
  void Step() {}
};

struct RemapOp {
  static constexpr Carry kCarry = Carry::kNone;
  const uint8_t* row;
  void Begin(const RowRun&, int32_t) {}
  uint8_t operator()(uint8_t texel) const { return row[texel]; }
  void Step() {}
};

struct LightOp {
  static constexpr Carry kCarry = Carry::kLight;
  const uint8_t* table;
  int32_t light = 0, step = 0;
  void Begin(const RowRun& r, int32_t x) {
    light = Follow(r.light, r.lightStep, r.start, x);
    step = r.lightStep;
  }
  uint8_t operator()(uint8_t texel) const {
    return table[((static_cast<uint32_t>(light) & 0xF0000u) >> 8) | texel];
  }
  void Step() { light = Add32(light, step); }
};

struct LightFogOp {
  static constexpr Carry kCarry = Carry::kLightFog;
  const uint8_t* table;
  int32_t light = 0, lightStep = 0, fog = 0, fogStep = 0;
  void Begin(const RowRun& r, int32_t x) {
    light = Follow(r.light, r.lightStep, r.start, x);
    lightStep = r.lightStep;
    fog = Follow(r.fog, r.fogStep, r.start, x);
    fogStep = r.fogStep;
  }
  uint8_t operator()(uint8_t texel) const {
    const uint32_t index = (((static_cast<uint32_t>(fog) & 0xF0000u) +
                             ((static_cast<uint32_t>(light) & 0xF0000u) >> 4)) >>
                            4) +
                           texel;
    return table[index];
  }
  void Step() {
    light = Add32(light, lightStep);
    fog = Add32(fog, fogStep);
  }
};

// The common frame of every exact-divide rasterizer. drawRow(setup, run)
// draws one row's run and returns 1 or a negative code, which ends the walk.
// Returns 1, a zero-depth code, kErrGeneral for a polygon beyond the clip
// buffers, or drawRow's code.
template <Carry kCarry, GradientForm kForm, typename DrawRow>
int32_t WalkPolygon(RenderContext* context, const ClipVertex* vertices, int32_t n,
                    const RenderInfo* info, const char* caller, int32_t zeroFirst,
                    int32_t zeroOther, DrawRow&& drawRow) {
  if (n < 3) return 1;
  if (n > context->clipCapacity || context->screenVertices == nullptr) return kErrGeneral;
  const int32_t projected = Project<kCarry>(context, vertices, n, zeroFirst, zeroOther);
  if (projected < 0) return projected;

  // Bounds; the top vertex is the first of those with the least y.
  const ScreenVertex* sv = context->screenVertices;
  int32_t top = 0;
  int32_t xmin = sv[0].x, xmax = sv[0].x, ymin = sv[0].y, ymax = sv[0].y;
  for (int32_t k = 1; k < n; ++k) {
    if (sv[k].x < xmin)
      xmin = sv[k].x;
    else if (sv[k].x > xmax)
      xmax = sv[k].x;
    if (sv[k].y < ymin) {
      ymin = sv[k].y;
      top = k;
    } else if (sv[k].y > ymax) {
      ymax = sv[k].y;
    }
  }

  const int32_t hw = context->halfWidth;
  const int32_t hh = context->halfHeight;
  const int64_t height = static_cast<int64_t>(hh) >> 19;
  int64_t first = (static_cast<int64_t>(ymin) >> 20) + 1;
  int64_t last = static_cast<int64_t>(ymax) >> 20;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, height - 1);
  // Never beyond the span buffer's rows.
  last = std::min<int64_t>(last, static_cast<int64_t>(context->rowCount) - 1);
  if (last < first) return 1;

  PolygonSetup setup;
  if (!ResolveTexture(info, caller, &setup.texture)) return 1;
  setup.halfWidth = hw;

  // Gradient planes at the working precision of the polygon's box.
  TexturePlaneGradients planes;
  _vxeTexturePlaneGradients(context, info, kForm, &planes);
  const int32_t firstY = static_cast<int32_t>(first << 20);
  const int32_t lastY = static_cast<int32_t>(last << 20);
  const int32_t x0 =
      Sub32(Add32(static_cast<int32_t>(static_cast<uint32_t>(xmin) & 0xFFF00000u), kF1220One), hw);
  const int32_t x1 = Sub32(static_cast<int32_t>(static_cast<uint32_t>(xmax) & 0xFFF00000u), hw);
  _vxeFixedGradients(planes, x0, x1, Sub32(firstY, hh), Sub32(lastY, hh), &setup.g);
  const int32_t p = setup.g.precision;
  const int64_t Y = Sub32(firstY, hh) >> (20 - p);

  RowRun run{};
  run.s = Add32(setup.g.sc, MulShift(Y, setup.g.sdy, p));
  run.t = Add32(setup.g.tc, MulShift(Y, setup.g.tdy, p));
  run.w = Add32(setup.g.wc, MulShift(Y, setup.g.wdy, p));

  Edge<kCarry> left, right;
  left.end = right.end = top;
  left.endY = right.endY = sv[top].y;
  const int64_t width = static_cast<int64_t>(hw) * 2;
  uint8_t* pixels = context->frameBase + first * static_cast<int64_t>(context->pitch);
  int32_t result = 1;
  for (int64_t row = first; row <= last; ++row) {
    const int32_t y = static_cast<int32_t>(row << 20);
    left.template Advance<-1, -kWidening>(sv, n, y);
    right.template Advance<+1, +kWidening>(sv, n, y);
    const int64_t lx = left.x;
    const int64_t rx = right.x;
    const int64_t start = std::max<int64_t>(((lx >> 20) + 1) << 20, 0);
    const int64_t end = std::min<int64_t>(((rx >> 20) + 1) << 20, width);
    if (start < end) {
      run.rowIndex = static_cast<int32_t>(row);
      run.pixels = pixels;
      run.start = static_cast<int32_t>(start);
      run.end = static_cast<int32_t>(end);
      if constexpr (kCarry != Carry::kNone) {
        // Steps across the row between the widened edges; 1 on a row
        // narrower than 1/256 pixel.
        const int64_t W = rx - lx;
        const int32_t w32 = static_cast<int32_t>(std::min<int64_t>(W, INT32_MAX));
        if constexpr (kCarry == Carry::kLight) {
          run.lightStep = W >= kNarrowestRow ? F1220Div(Sub32(right.light, left.light), w32) : 1;
        } else {
          if (W >= kNarrowestRow) {
            const int32_t r = F1220Div(kF1220One, w32);
            run.lightStep = MulShift(Sub32(right.light, left.light), r, 20);
            run.fogStep = MulShift(Sub32(right.fog, left.fog), r, 20);
          } else {
            run.lightStep = 1;
            run.fogStep = 1;
          }
          run.fog = Add32(left.fog, MulShift(start - lx, run.fogStep, 20));
        }
        run.light = Add32(left.light, MulShift(start - lx, run.lightStep, 20));
      }
      result = drawRow(static_cast<const PolygonSetup&>(setup), static_cast<const RowRun&>(run));
      if (result < 0) break;
    }
    run.s = Add32(run.s, setup.g.sdy);
    run.t = Add32(run.t, setup.g.tdy);
    run.w = Add32(run.w, setup.g.wdy);
    pixels += context->pitch;
  }
  return result < 0 ? result : 1;
}

}  // namespace vxe::divide
