#include "engine/draw/untextured_fill.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/fixed.h"
#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/span_buffer.h"

namespace vxe {

namespace {

constexpr int32_t kWidening = 0x30000;     // 3/16 pixel on each side
constexpr int64_t kNarrowestRow = 0x1000;  // 1/256 pixel

// The low 32 bits of (a x b) >> 20, the 64-bit product of a 12.20 step.
int32_t MulShift(int64_t a, int64_t b) { return Low32((a * b) >> 20); }
// floor(x) + 1 pixel, as 12.20.
int64_t NextPixel(int64_t x) { return ((x >> 20) + 1) * kSpanPixel; }

// Fills pixels [0, n) with the colour sixteen bytes at a time, the last
// sixteen (or eight, or four) overlapping those before when n is not a
// multiple: wide writes without a library call per run, which would cost
// more than a short run.
inline void FillRun(uint8_t* pixels, size_t n, uint64_t wide) {
  const uint64_t wide2[2] = {wide, wide};
  if (n >= 16) {
    uint8_t* const last = pixels + n - 16;
    for (; pixels < last; pixels += 16) std::memcpy(pixels, wide2, 16);
    std::memcpy(last, wide2, 16);
  } else if (n >= 8) {
    std::memcpy(pixels, &wide, 8);
    std::memcpy(pixels + n - 8, &wide, 8);
  } else if (n >= 4) {
    std::memcpy(pixels, &wide, 4);
    std::memcpy(pixels + n - 4, &wide, 4);
  } else {
    for (size_t k = 0; k < n; ++k) pixels[k] = static_cast<uint8_t>(wide);
  }
}

// The polygon projected into the context's screen vertices.
struct Projection {
  int32_t top;  // index of the topmost vertex (least y, the first of equals)
  int32_t ymin, ymax;
};

template <bool kLight, bool kFog>
int32_t Project(RenderContext* context, const ClipVertex* vertices, int32_t n, Projection* p) {
  const int32_t projected = ProjectVerticesExact<kLight, kFog>(
      context, vertices, n, kErrFillZeroDepthFirst, kErrFillZeroDepthOther);
  if (projected < 0) return projected;
  const ScreenVertex* sv = context->screenVertices;
  p->top = 0;
  p->ymin = sv[0].y;
  p->ymax = sv[0].y;
  for (int32_t k = 1; k < n; ++k) {
    if (sv[k].y < p->ymin) {
      p->ymin = sv[k].y;
      p->top = k;
    }
    if (sv[k].y > p->ymax) p->ymax = sv[k].y;
  }
  return 1;
}

// One chain of edges from the topmost vertex: kStep -1 walks the vertex array
// backward (the left chain), +1 forward (the right chain).
template <int32_t kStep, bool kLight, bool kFog>
struct Chain {
  const ScreenVertex* sv;
  int32_t n;
  int32_t cur;
  bool started = false;
  int32_t lowerY = 0;  // y of the current edge's lower vertex
  int32_t x = 0, dx = 0;
  int32_t light = 0, dlight = 0;
  int32_t fog = 0, dfog = 0;

  int32_t Next(int32_t i) const {
    if constexpr (kStep < 0) return i == 0 ? n - 1 : i - 1;
    return i + 1 == n ? 0 : i + 1;
  }

  // Positions the chain at row r: a new edge when the next vertex lies above
  // the row (an edge serves the rows in (upper y, lower y]), else one step.
  void AdvanceTo(int32_t r) {
    if (started && lowerY >= r) {
      // Still on the same edge: one step.
      x = Add32(x, dx);
      if constexpr (kLight) light = Add32(light, dlight);
      if constexpr (kFog) fog = Add32(fog, dfog);
      return;
    }
    int32_t next = Next(cur);
    bool moved = !started;
    for (int32_t guard = 0; sv[next].y < r && guard < n; ++guard) {
      cur = next;
      next = Next(cur);
      moved = true;
    }
    started = true;
    if (!moved) {
      x = Add32(x, dx);
      if constexpr (kLight) light = Add32(light, dlight);
      if constexpr (kFog) fog = Add32(fog, dfog);
      return;
    }
    const ScreenVertex& upper = sv[cur];
    const ScreenVertex& lower = sv[next];
    lowerY = lower.y;
    const int32_t dy = Sub32(lower.y, upper.y);
    const int64_t along = static_cast<int64_t>(r) - upper.y;
    dx = F1220Div(Sub32(lower.x, upper.x), dy);
    x = Add32(upper.x, MulShift(along, dx));
    if constexpr (kLight) {
      dlight = F1220Div(Sub32(lower.light, upper.light), dy);
      light = Add32(upper.light, MulShift(along, dlight));
    }
    if constexpr (kFog) {
      dfog = F1220Div(Sub32(lower.fog, upper.fog), dy);
      fog = Add32(upper.fog, MulShift(along, dfog));
    }
  }
};

// The rows the polygon covers, as pixel row indices; first > last when none.
struct RowRange {
  int32_t first, last;
};

RowRange RowsOf(const RenderContext* context, const Projection& p) {
  const int64_t height = static_cast<int64_t>(context->halfHeight) >> 19;
  int64_t first = (static_cast<int64_t>(p.ymin) >> 20) + 1;
  int64_t last = static_cast<int64_t>(p.ymax) >> 20;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, height - 1);
  // Never beyond the span buffer's rows.
  last = std::min<int64_t>(last, static_cast<int64_t>(context->rowCount) - 1);
  return {static_cast<int32_t>(first), static_cast<int32_t>(last)};
}

// Frame-buffer width in 12.20.
int64_t WidthFixed(const RenderContext* context) {
  return static_cast<int64_t>(context->halfWidth) * 2;
}

// The projection and rows of a fill: false when the fill ends before any row
// (*result then holds its return value).
template <bool kLight, bool kFog>
bool StartFill(RenderContext* context, const ClipVertex* vertices, int32_t n, Projection* p,
               RowRange* rows, int32_t* result) {
  *result = 1;
  if (n < 3) return false;
  if (n > context->clipCapacity || context->screenVertices == nullptr) {
    *result = kErrGeneral;
    return false;
  }
  const int32_t projected = Project<kLight, kFog>(context, vertices, n, p);
  if (projected < 0) {
    *result = projected;
    return false;
  }
  *rows = RowsOf(context, *p);
  return rows->first <= rows->last;
}

// The widened row's pixels [g, i) from the chains' x; empty when i <= g.
struct RowRun {
  int64_t lx, rx, g, i;
};
inline RowRun RunOf(int32_t leftX, int32_t rightX, int64_t width) {
  const int64_t lx = static_cast<int64_t>(leftX) - kWidening;
  const int64_t rx = static_cast<int64_t>(rightX) + kWidening;
  return {lx, rx, std::max<int64_t>(NextPixel(lx), 0), std::min<int64_t>(NextPixel(rx), width)};
}

// The Gouraud fills' frame: projection, rows, chains, widening;
// drawRow(rowIndex, rowPixels, left, right, g, i, leftChain, rightChain)
// inserts one row's run and returns 1 or a growth code.
template <bool kLight, bool kFog, typename DrawRow>
int32_t FillPolygon(RenderContext* context, const ClipVertex* vertices, int32_t n,
                    DrawRow&& drawRow) {
  Projection p;
  RowRange rows;
  int32_t result;
  if (!StartFill<kLight, kFog>(context, vertices, n, &p, &rows, &result)) return result;

  Chain<-1, kLight, kFog> left{context->screenVertices, n, p.top};
  Chain<+1, kLight, kFog> right{context->screenVertices, n, p.top};
  const int64_t width = WidthFixed(context);
  uint32_t drawn = context->drawnPixels;
  for (int32_t row = rows.first; row <= rows.last; ++row) {
    const int32_t r = row * kSpanPixel;
    left.AdvanceTo(r);
    right.AdvanceTo(r);
    const RowRun run = RunOf(left.x, right.x, width);
    if (run.i <= run.g) continue;
    uint8_t* pixels = context->frameBase + static_cast<int64_t>(row) * context->pitch;
    result = drawRow(row, pixels, run.lx, run.rx, static_cast<int32_t>(run.g),
                     static_cast<int32_t>(run.i), left, right, &drawn);
    if (result < 0) break;
  }
  context->drawnPixels = drawn;
  return result < 0 ? result : 1;
}

// The step of an interpolant across a row of widened width w: F1220Div of
// the difference by the width, or 1 on a row narrower than 1/256 pixel.
int32_t RowStep(int32_t difference, int64_t w) {
  if (w < kNarrowestRow) return 1;
  return F1220Div(difference, static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX)));
}

}  // namespace

int32_t _vxeRasterSolidFill(RenderContext* context, const ClipVertex* vertices, int32_t n,
                            uint8_t colour) {
  Projection p;
  RowRange rows;
  int32_t result;
  if (!StartFill<false, false>(context, vertices, n, &p, &rows, &result)) return result;

  const uint64_t wide = 0x0101010101010101ull * colour;
  Chain<-1, false, false> left{context->screenVertices, n, p.top};
  Chain<+1, false, false> right{context->screenVertices, n, p.top};
  const int64_t width = WidthFixed(context);
  // Held in locals: the pixel stores may alias anything, and the context's
  // fields would be re-read after each of them.
  SpanRowHead* const heads = context->rows;
  uint32_t* const counts = context->rowCounts;
  uint8_t* const frame = context->frameBase;
  const int64_t pitch = context->pitch;
  auto fill = [&](uint8_t* pixels, int32_t a, int32_t b) {
    FillRun(pixels + (a >> 20), static_cast<size_t>((b - a) >> 20), wide);
  };
  uint32_t drawn = context->drawnPixels;
  for (int32_t row = rows.first; row <= rows.last && result >= 0; ++row) {
    left.AdvanceTo(row * kSpanPixel);
    right.AdvanceTo(row * kSpanPixel);
    // The rows both current edges serve: x steps by the slopes alone.
    const int32_t stop = std::max(
        row, static_cast<int32_t>(std::min<int64_t>(
                 rows.last, static_cast<int64_t>(std::min(left.lowerY, right.lowerY)) >> 20)));
    uint8_t* pixels = frame + static_cast<int64_t>(row) * pitch;
    int32_t leftX = left.x, rightX = right.x;
    for (;; ++row, pixels += pitch) {
      const RowRun run = RunOf(leftX, rightX, width);
      if (run.g < run.i) {
        const int32_t g = static_cast<int32_t>(run.g);
        const int32_t i = static_cast<int32_t>(run.i);
        // A run that starts within the row's last interval and reaches
        // beyond it (the common case of polygons drawn side by side) only
        // extends that interval.
        const uint32_t count = counts[row];
        CoveredInterval* last = count > 0 ? heads[row].intervals + (count - 1) : nullptr;
        if (last != nullptr && last->x0 <= g && g <= last->x1 && last->x1 < i) {
          fill(pixels, last->x1, i);
          drawn += static_cast<uint32_t>((i - last->x1) >> 20);
          last->x1 = i;
        } else {
          result = _vxeInsertOpaqueSpan(context, row, g, i, &drawn,
                                        [&](int32_t a, int32_t b) { fill(pixels, a, b); });
          if (result < 0) break;
        }
      }
      if (row == stop) break;
      leftX = Add32(leftX, left.dx);
      rightX = Add32(rightX, right.dx);
    }
    left.x = leftX;
    right.x = rightX;
  }
  context->drawnPixels = drawn;
  return result < 0 ? result : 1;
}

int32_t _vxeRasterSolidFillLight(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                 uint8_t colour) {
  const uint8_t* table = context->table;
  if (table == nullptr) return kErrNoPenArrayTable;
  return FillPolygon<true, false>(
      context, vertices, n,
      [&](int32_t row, uint8_t* pixels, int64_t lx, int64_t rx, int32_t g, int32_t i, auto& left,
          auto& right, uint32_t* drawn) {
        const int32_t step = RowStep(Sub32(right.light, left.light), rx - lx);
        const int32_t atG = Add32(left.light, MulShift(g - lx, step));
        return _vxeInsertOpaqueSpan(context, row, g, i, drawn, [&](int32_t a, int32_t b) {
          uint32_t light = static_cast<uint32_t>(atG) +
                           static_cast<uint32_t>((a - g) >> 20) * static_cast<uint32_t>(step);
          for (int32_t x = a >> 20, end = b >> 20; x < end; ++x) {
            pixels[x] = table[((light >> 16) & 15u) * 256u + colour];
            light += static_cast<uint32_t>(step);
          }
        });
      });
}

int32_t _vxeRasterSolidFillLightFog(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                    uint8_t colour) {
  const uint8_t* table = context->table;
  if (table == nullptr) return kErrNoPenArrayTable;
  return FillPolygon<true, true>(
      context, vertices, n,
      [&](int32_t row, uint8_t* pixels, int64_t lx, int64_t rx, int32_t g, int32_t i, auto& left,
          auto& right, uint32_t* drawn) {
        // Both interpolants share one reciprocal of the width.
        int32_t lightStep = 1;
        int32_t fogStep = 1;
        const int64_t w = rx - lx;
        if (w >= kNarrowestRow) {
          const int32_t rcp =
              F1220Div(kSpanPixel, static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX)));
          lightStep = MulShift(Sub32(right.light, left.light), rcp);
          fogStep = MulShift(Sub32(right.fog, left.fog), rcp);
        }
        const int32_t lightAtG = Add32(left.light, MulShift(g - lx, lightStep));
        const int32_t fogAtG = Add32(left.fog, MulShift(g - lx, fogStep));
        return _vxeInsertOpaqueSpan(context, row, g, i, drawn, [&](int32_t a, int32_t b) {
          const uint32_t offset = static_cast<uint32_t>((a - g) >> 20);
          uint32_t light =
              static_cast<uint32_t>(lightAtG) + offset * static_cast<uint32_t>(lightStep);
          uint32_t fog = static_cast<uint32_t>(fogAtG) + offset * static_cast<uint32_t>(fogStep);
          for (int32_t x = a >> 20, end = b >> 20; x < end; ++x) {
            pixels[x] = table[((fog >> 16) & 15u) * 4096u + ((light >> 16) & 15u) * 256u + colour];
            light += static_cast<uint32_t>(lightStep);
            fog += static_cast<uint32_t>(fogStep);
          }
        });
      });
}

int32_t _vxeRasterWireframe(RenderContext* context, const ClipVertex* vertices, int32_t n,
                            uint8_t colour) {
  if (n < 3) return 1;
  if (n > context->clipCapacity || context->screenVertices == nullptr) return kErrGeneral;
  Projection p;
  const int32_t projected = Project<false, false>(context, vertices, n, &p);
  if (projected < 0) return projected;
  const RowRange rows = RowsOf(context, p);
  if (rows.first > rows.last) return 1;

  // A row outside the polygon.
  constexpr int64_t kNoLeft = std::numeric_limits<int32_t>::max();
  constexpr int64_t kNoRight = static_cast<int64_t>(std::numeric_limits<int32_t>::min()) + 1;
  struct Ends {
    int64_t l, r;
  };
  Chain<-1, false, false> left{context->screenVertices, n, p.top};
  Chain<+1, false, false> right{context->screenVertices, n, p.top};
  const int64_t width = WidthFixed(context);
  auto endsAt = [&](int32_t row) {
    const int32_t r = row * kSpanPixel;
    left.AdvanceTo(r);
    right.AdvanceTo(r);
    return Ends{std::max<int64_t>(NextPixel(left.x), 0),
                std::min<int64_t>(NextPixel(right.x), width)};
  };

  uint32_t drawn = context->drawnPixels;
  auto insert = [&](int32_t row, int64_t a, int64_t b) {
    uint8_t* pixels = context->frameBase + static_cast<int64_t>(row) * context->pitch;
    return _vxeInsertOpaqueSpan(context, row, static_cast<int32_t>(a), static_cast<int32_t>(b),
                                &drawn, [&](int32_t x0, int32_t x1) {
                                  for (int32_t x = x0 >> 20, end = x1 >> 20; x < end; ++x) {
                                    pixels[x] = colour;
                                  }
                                });
  };
  // Each row joins its edge positions to those of the rows above and below,
  // so the outline has no holes; the rows run one behind the edge walk.
  auto drawRow = [&](int32_t row, const Ends& above, const Ends& cur, const Ends& below) {
    if (cur.r <= cur.l) return 1;
    const int64_t leftEnd = std::max({cur.l + kSpanPixel, above.l, below.l});
    const int64_t rightStart = std::min({cur.r - kSpanPixel, above.r, below.r});
    if (rightStart <= leftEnd) return insert(row, cur.l, cur.r);
    const int32_t result = insert(row, cur.l, leftEnd);
    if (result < 0) return result;
    return insert(row, rightStart, cur.r);
  };

  const Ends outside{kNoLeft, kNoRight};
  Ends above = outside;
  Ends cur = endsAt(rows.first);
  int32_t result = 1;
  for (int32_t row = rows.first; row <= rows.last && result >= 0; ++row) {
    const Ends below = row < rows.last ? endsAt(row + 1) : outside;
    result = drawRow(row, above, cur, below);
    above = cur;
    cur = below;
  }
  context->drawnPixels = drawn;
  return result < 0 ? result : 1;
}

}  // namespace vxe
