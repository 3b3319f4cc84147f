// Pieces shared by the reciprocal-table and constant-depth rasterizers: the
// texture behind a RenderInfo, the four pixel operations, the left and right
// edge walkers, and the opaque row update that draws only the uncovered
// parts of a row and merges them into the row's covered intervals.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/fixed.h"
#include "engine/core/numeric.h"
#include "engine/draw/draw_entries.h"
#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"
#include "engine/raster/raster_shared.h"
#include "engine/scene/render_info.h"

namespace vxe::reciprocal {

// The texels of a texture and what addresses them.
struct Texture {
  const uint8_t* texels;
  int32_t width;
  int32_t log2Width;
  int32_t height;
};

// The BMInfo behind the render info's texture (a bitmap, or a simple sprite
// instance's current bitmap). Any other kind, or sizes that are not powers
// of two, is an internal fault: a debugger line naming the caller, and false
// (the caller then skips the polygon without reading a texel).
// Masks address the texels only for power-of-two sizes, of at most
// maxSide texels a side: the constant-depth v mask ((height - 1) << 22)
// needs sides of at most 2^10; the reciprocal-table index ((v AND v mask)
// << log2 width) + (u AND u mask) only has to stay within 32 bits.
bool ResolveTexture(const RenderInfo* info, const char* caller, int32_t maxSide, Texture* out);
constexpr int32_t kConstDepthMaxSide = 1024;
constexpr int32_t kReciprocalMaxSide = 1 << 15;

// Wrapping 32-bit arithmetic.
// A product of two 12.20 values (or a 12.20 value and a step), shifted
// right arithmetically by 20, low 32 bits kept.
inline int32_t MulShift20(int32_t a, int32_t b) { return Low32((int64_t{a} * b) >> 20); }

// Band of a 12.20 light or fog value: bits 16 to 19, never clamped.
inline uint32_t Band(int32_t value) { return (static_cast<uint32_t>(value) >> 16) & 15u; }

// The pixel operations (those the draw entries choose between). Each maps a
// texel to the byte written, and Step moves its interpolants on by one pixel.
using drawentry::PixelOp;

template <PixelOp kOp>
struct Pixel;

template <>
struct Pixel<PixelOp::kCopy> {
  uint8_t operator()(uint8_t c) const { return c; }
  void Step() {}
};
template <>
struct Pixel<PixelOp::kRemap> {
  const uint8_t* row;
  uint8_t operator()(uint8_t c) const { return row[c]; }
  void Step() {}
};
template <>
struct Pixel<PixelOp::kLight> {
  const uint8_t* table;
  int32_t light, lightStep;
  uint8_t operator()(uint8_t c) const { return table[(Band(light) << 8) + c]; }
  void Step() { light = Add32(light, lightStep); }
};
template <>
struct Pixel<PixelOp::kLightFog> {
  const uint8_t* table;
  int32_t light, lightStep, fog, fogStep;
  uint8_t operator()(uint8_t c) const { return table[(Band(fog) << 12) + (Band(light) << 8) + c]; }
  void Step() {
    light = Add32(light, lightStep);
    fog = Add32(fog, fogStep);
  }
};

constexpr bool HasLight(PixelOp op) { return op == PixelOp::kLight || op == PixelOp::kLightFog; }
constexpr bool HasFog(PixelOp op) { return op == PixelOp::kLightFog; }

// Light and fog along an edge or a row. The Light form takes its slopes
// with one divide each; the LightFog form takes one reciprocal and two
// products, as the two pixel operations specify.
struct Shade {
  int32_t light = 0, fog = 0;
};

// How light and fog slopes are formed over a distance d (d > 0).
template <PixelOp kOp>
inline void ShadeSlopes(const Shade& from, const Shade& to, int32_t d, Shade* slope) {
  if constexpr (kOp == PixelOp::kLight) {
    slope->light = F1220Div(Sub32(to.light, from.light), d);
  } else if constexpr (kOp == PixelOp::kLightFog) {
    const int32_t k = F1220Div(kF1220One, d);
    slope->light = MulShift20(Sub32(to.light, from.light), k);
    slope->fog = MulShift20(Sub32(to.fog, from.fog), k);
  }
}
template <PixelOp kOp>
inline Shade ShadeAt(const Shade& base, const Shade& step, int32_t distance) {
  Shade out = base;
  if constexpr (HasLight(kOp)) out.light = Add32(base.light, MulShift20(distance, step.light));
  if constexpr (HasFog(kOp)) out.fog = Add32(base.fog, MulShift20(distance, step.fog));
  return out;
}
// The per-pixel steps of a row whose widened edges are `width` apart: 1
// (one unit of 2^-20) for a row narrower than 1/256 pixel.
template <PixelOp kOp>
inline Shade RowShadeStep(const Shade& left, const Shade& right, int32_t width) {
  Shade step;
  if (width < 0x1000) {
    step.light = 1;
    step.fog = 1;
  } else {
    ShadeSlopes<kOp>(left, right, width, &step);
  }
  return step;
}

// One of a polygon's two edge chains over the projected vertices. The left
// chain runs backward through the vertex array from the top vertex, the
// right chain forward; each edge is widened outwards by 3/16 pixel.
template <PixelOp kOp>
struct EdgeWalker {
  const ScreenVertex* vertices;
  int32_t n;
  int32_t direction;  // -1 left, +1 right
  int32_t widen;      // -0x30000 left, +0x30000 right
  int32_t target;     // index of the vertex the edge runs to
  int32_t targetY;
  int32_t x = 0, slope = 0;
  Shade shade{}, shadeSlope{};

  EdgeWalker(const ScreenVertex* v, int32_t count, int32_t top, bool left)
      : vertices(v),
        n(count),
        direction(left ? -1 : 1),
        widen(left ? -0x30000 : 0x30000),
        target(top),
        targetY(v[top].y) {}

  static Shade ShadeOf(const ScreenVertex& v) { return {v.light, v.fog}; }

  // The edge's x (and shade) on row y. False when no vertex of the chain
  // reaches the row (not possible for rows within the polygon's bounds).
  bool Advance(int32_t y) {
    if (targetY >= y) {
      x = Add32(x, slope);
      if constexpr (HasLight(kOp)) shade.light = Add32(shade.light, shadeSlope.light);
      if constexpr (HasFog(kOp)) shade.fog = Add32(shade.fog, shadeSlope.fog);
      return true;
    }
    int32_t index = target;
    int32_t previous = index;
    int32_t steps = 0;
    do {
      previous = index;
      index += direction;
      if (index < 0) index = n - 1;
      if (index >= n) index = 0;
      if (++steps > n) return false;
    } while (vertices[index].y < y);
    const ScreenVertex& a = vertices[previous];
    const ScreenVertex& b = vertices[index];
    const int32_t dy = Sub32(b.y, a.y);
    slope = F1220Div(Sub32(b.x, a.x), dy);
    const int32_t d = Sub32(y, a.y);
    x = Add32(Add32(a.x, MulShift20(d, slope)), widen);
    if constexpr (HasLight(kOp)) {
      ShadeSlopes<kOp>(ShadeOf(a), ShadeOf(b), dy, &shadeSlope);
      shade = ShadeAt<kOp>(ShadeOf(a), shadeSlope, d);
    }
    target = index;
    targetY = b.y;
    return true;
  }
};

// A whole 12.20 column: floor(x) + 1.
inline int32_t NextColumn(int32_t x) {
  return Add32(static_cast<int32_t>(static_cast<uint32_t>(x) & 0xFFF00000u), kF1220One);
}

// Index of the vertex with the least y (the first of equals) among n.
inline int32_t TopVertexIndex(const ScreenVertex* v, int32_t n) {
  int32_t top = 0;
  for (int32_t i = 1; i < n; ++i)
    if (v[i].y < v[top].y) top = i;
  return top;
}

// The last frame row the span buffer and frame can take (12.20): the
// frame's last row, held within the span buffer's rows.
inline int32_t LastFrameRow(const RenderContext* context) {
  int32_t rows = context->halfHeight >> 19;
  if (rows > context->rowCount) rows = context->rowCount;
  return (rows - 1) * kF1220One;
}

// The table the operation reads: the render info's remap row for Remap,
// the context's shade table for Light and LightFog, none for Copy.
template <PixelOp kOp>
const uint8_t* TableOf(const RenderContext* context, const RenderInfo* info) {
  if constexpr (kOp == PixelOp::kRemap) return info->remapRow;
  if constexpr (HasLight(kOp)) return context->table;
  return nullptr;
}

// Walks the rows y0 .. y1 (12.20, at most the frame's last row) with the two
// edges from vertex `top`. perRow(y, rowBase, c, v, start, step) handles a
// row inside the frame with pixels [c, v), clamped to 0 .. rightLimit
// (start: the shade at c, step: per pixel), and returns 1 or a negative code
// that ends the walk with it; afterRow() runs after every row, drawn or not.
template <PixelOp kOp, typename PerRow, typename AfterRow>
int32_t WalkRows(RenderContext* context, const ScreenVertex* vertices, int32_t n, int32_t top,
                 int32_t y0, int32_t y1, int32_t rightLimit, PerRow&& perRow, AfterRow&& afterRow) {
  if (y1 > LastFrameRow(context)) y1 = LastFrameRow(context);
  EdgeWalker<kOp> left(vertices, n, top, true);
  EdgeWalker<kOp> right(vertices, n, top, false);
  for (int32_t y = y0; y <= y1; y += kF1220One) {
    if (!left.Advance(y) || !right.Advance(y)) break;
    if (y >= 0) {
      int32_t c = NextColumn(left.x);
      if (c < 0) c = 0;
      int32_t v = NextColumn(right.x);
      if (v > rightLimit) v = rightLimit;
      if (c < v) {
        const Shade step = RowShadeStep<kOp>(left.shade, right.shade, Sub32(right.x, left.x));
        const Shade start = ShadeAt<kOp>(left.shade, step, Sub32(c, left.x));
        uint8_t* rowBase = context->frameBase + static_cast<intptr_t>(y >> 20) * context->pitch;
        const int32_t r = perRow(y, rowBase, c, v, start, step);
        if (r < 0) return r;
      }
    }
    afterRow();
  }
  return 1;
}

// Opaque row update of row `rowIndex` for the pixels [c, v) (12.20 whole
// columns): draws every part that no interval of the row covers, merges
// the parts into the row's sorted, disjoint list and joins the intervals
// that a part touches. draw(a, b, fromStart) draws [a, b) and returns 1 or a
// negative code that stops the update; fromStart is true for the part right
// of the row's last interval, which is drawn first and takes its
// interpolants from the row's start, and false for the walk's gaps, which
// take the carried values. move(from, to) tells the walk's moves of its
// position, for the carried light and fog. A part that needs a new slot is
// drawn only after the row has grown, so that a failed growth leaves no
// drawn pixel unrecorded. Returns 1 or the first negative code.
template <typename Draw, typename Move>
int32_t OpaqueRowUpdate(RenderContext* context, int32_t rowIndex, int32_t c, int32_t v, Draw&& draw,
                        Move&& move) {
  if (c >= v) return 1;
  SpanRowHead* row = &context->rows[rowIndex];
  uint32_t& n = context->rowCounts[rowIndex];
  auto room = [&]() -> int32_t {
    return n >= row->capacity ? _vxeGrowRowIntervals(context, row) : 1;
  };
  int32_t r;
  if (n == 0) {
    if ((r = room()) < 0) return r;
    if ((r = draw(c, v, false)) < 0) return r;
    row->intervals[0] = {c, v};
    n = 1;
    return 1;
  }
  {
    CoveredInterval& last = row->intervals[n - 1];
    if (last.x1 < v) {
      if (last.x1 < c) {
        if ((r = room()) < 0) return r;
        if ((r = draw(c, v, false)) < 0) return r;
        row->intervals[n] = {c, v};
        ++n;
        return 1;
      }
      if ((r = draw(last.x1, v, true)) < 0) return r;
      row->intervals[n - 1].x1 = v;
      v = row->intervals[n - 1].x0;
    }
  }
  int32_t left = -1;  // index of the interval the walk has joined
  uint32_t k = 0;
  while (c < v) {
    if (k >= n) {
      // Not reached with a sound list (its last interval reaches v); kept so
      // that a damaged list cannot lose pixels or overrun the array.
      if ((r = room()) < 0) return r;
      if ((r = draw(c, v, false)) < 0) return r;
      row->intervals[n] = {c, v};
      ++n;
      return 1;
    }
    const CoveredInterval visited = row->intervals[k];
    if (c >= visited.x0) {
      if (c <= visited.x1) {
        left = static_cast<int32_t>(k);
        move(c, visited.x1);
        c = visited.x1;
      }
      ++k;
      continue;
    }
    if (v < visited.x0) {
      if (left < 0 && (r = room()) < 0) return r;
      if ((r = draw(c, v, false)) < 0) return r;
      CoveredInterval* list = row->intervals;
      if (left >= 0) {
        list[left].x1 = v;
      } else {
        std::memmove(&list[k + 1], &list[k], (n - k) * sizeof(CoveredInterval));
        list[k] = {c, v};
        ++n;
      }
      return 1;
    }
    if ((r = draw(c, visited.x0, false)) < 0) return r;
    CoveredInterval* list = row->intervals;
    if (left >= 0) {
      list[left].x1 = visited.x1;
      std::memmove(&list[k], &list[k + 1], (n - k - 1) * sizeof(CoveredInterval));
      --n;
    } else {
      list[k].x0 = c;
      left = static_cast<int32_t>(k);
      ++k;
    }
    move(c, visited.x1);
    c = visited.x1;
  }
  return 1;
}

// OpaqueRowUpdate with the shade carried along the walk: span(a, b, shade)
// draws [a, b) from `shade`, the shade at a, the row's shade being `start`
// at c and stepping by `step` a pixel.
template <PixelOp kOp, typename Span>
int32_t ShadedRowUpdate(RenderContext* context, int32_t rowIndex, int32_t c, int32_t v,
                        const Shade& start, const Shade& step, Span&& span) {
  Shade carried = start;
  auto draw = [&](int32_t a, int32_t b, bool fromStart) {
    return span(a, b, fromStart ? ShadeAt<kOp>(start, step, a - c) : carried);
  };
  auto move = [&](int32_t from, int32_t to) { carried = ShadeAt<kOp>(carried, step, to - from); };
  return OpaqueRowUpdate(context, rowIndex, c, v, draw, move);
}

}  // namespace vxe::reciprocal
