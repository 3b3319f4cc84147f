// The span buffer: per frame-buffer row, the runs of pixels already written
// in this frame. The software renderer draws front to back and writes every
// pixel at most once; each rasterizer draws only the uncovered parts of its
// spans and merges what it wrote into the row's list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vxe {

struct RenderContext;

// A half-open run [x0, x1) of covered pixels in 12.20 screen x; both ends are
// whole pixels. A row's intervals are sorted by x0 and never overlap (they
// may touch).
struct CoveredInterval {
  int32_t x0;
  int32_t x1;
};
static_assert(sizeof(CoveredInterval) == 8);

// One frame-buffer row: `capacity` interval slots at `intervals`. The count
// in use lives in the context's parallel rowCounts array.
struct SpanRowHead {
  uint32_t capacity;
  CoveredInterval* intervals;
};

// One pixel in 12.20.
constexpr int32_t kSpanPixel = 1 << 20;
// Growth step of a row's interval array.
constexpr uint32_t kSpanRowGrowth = 16;
// Row and scratch sizes of a new context.
constexpr uint32_t kSpanRowsAtCreation = 400;
constexpr uint32_t kSpanIntervalsAtCreation = 128;

constexpr int32_t kErrSpanRowGrowth = -8256;
constexpr int32_t kErrSpanScratchGrowth = -8257;

// Scratch of n intervals (the old one freed); 1, or -1 with scratchCapacity 0.
int32_t _vxeAllocRowScratch(RenderContext* context, uint32_t n);
// Frees the scratch, scratchCapacity 0; 1.
int32_t _vxeFreeRowScratch(RenderContext* context);

// n row heads of capacity m and n zeroed counts (rows held before are freed
// first). The scratch is reallocated with m when it is smaller, so that it
// always covers the largest row. 1, or -1 with nothing allocated and
// rowCount 0 (a scratch that cannot follow is a failure too).
int32_t _vxeAllocRowIntervals(RenderContext* context, uint32_t n, uint32_t m);
// Frees every row's intervals, the heads and the counts; rowCount 0; 1.
int32_t _vxeFreeRowIntervals(RenderContext* context);

// Gives the row 16 more interval slots (contents kept at the same indices)
// and the scratch at least the row's new capacity (contents kept). 1; kErrSpanRowGrowth
// when the row's array cannot be allocated, kErrSpanScratchGrowth when the scratch cannot.
// On failure neither the row nor the scratch changes. Pointers into the old
// arrays are stale afterwards: callers re-base them by index.
int32_t _vxeGrowRowIntervals(RenderContext* context, SpanRowHead* row);

// _vxeSpanPixelCounter and _vxeSpanColorKey, the context's drawn-pixel
// counter and colour key for the colour-keyed spans, are inline in
// render_context.h, beside the fields they read.

// Opens a run: x0 of the interval under the cursor = x; 1. (Inline: the
// colour-keyed spans call it wherever a run of written pixels begins.)
inline int32_t _vxeSpanRunStart(int32_t x, CoveredInterval** cursor) {
  (*cursor)->x0 = x;
  return 1;
}
// Closes a run: x1 of the interval under the cursor = x and count + 1; when
// the row is then full it grows (the cursor follows into the new array). The
// cursor always advances by one slot. 1, or the growth's code.
inline int32_t _vxeSpanRunClose(RenderContext* context, SpanRowHead* row, int32_t x,
                                uint32_t* count, CoveredInterval** cursor) {
  (*cursor)->x1 = x;
  *count += 1;
  int32_t result = 1;
  if (row->capacity <= *count) {
    const std::ptrdiff_t index = *cursor - row->intervals;
    result = _vxeGrowRowIntervals(context, row);
    *cursor = row->intervals + index;
  }
  *cursor += 1;
  return result;
}

// Opaque span insertion into row `rowIndex` of the context's span buffer:
// adds the run [g, i) (12.20 pixel boundaries) to the row's list and calls
// draw(a, b) once for every part [a, b) of the run that was not covered yet,
// in the order the list fixes (first the part right of the row's last
// interval, then the gaps from the left), adding the pixels of each part to
// *drawn. Afterwards the row's list covers the union, sorted and without
// overlaps; a gap filled between two intervals merges them. Nothing happens
// when g >= i. 1, or the row growth's code: a part that needs a new slot is
// drawn only after the row has grown, and parts drawn before a failure stay
// drawn, recorded and counted. The row index must be below the context's rowCount.
// (A template over the context type so that this header needs only the
// forward declaration; Context is always RenderContext.)
template <typename Context, typename Draw>
int32_t _vxeInsertOpaqueSpan(Context* context, int32_t rowIndex, int32_t g, int32_t i,
                             uint32_t* drawn, Draw&& draw) {
  if (g >= i) return 1;
  SpanRowHead* row = &context->rows[rowIndex];
  uint32_t& n = context->rowCounts[rowIndex];
  auto emit = [&](int32_t a, int32_t b) {
    draw(a, b);
    *drawn += static_cast<uint32_t>((b - a) >> 20);
  };

  // Empty row, or a run wholly right of everything drawn: no walk.
  if (n == 0) {
    if (row->capacity <= n) {
      int32_t r = _vxeGrowRowIntervals(context, row);
      if (r < 0) return r;
    }
    emit(g, i);
    row->intervals[0] = {g, i};
    n = 1;
    return 1;
  }
  int32_t last = row->intervals[n - 1].x1;
  if (last < i) {
    if (last < g) {
      // Growth comes before drawing, so that a failure leaves nothing drawn
      // that the list does not record.
      if (row->capacity <= n) {
        int32_t r = _vxeGrowRowIntervals(context, row);
        if (r < 0) return r;
      }
      emit(g, i);
      row->intervals[n] = {g, i};
      ++n;
      return 1;
    }
    emit(last, i);
    row->intervals[n - 1].x1 = i;
    i = row->intervals[n - 1].x0;
  }

  // Walk from the left; q is the index of the interval the run has joined
  // so far (-1: none yet). Indices, not pointers: the row may grow.
  int32_t q = -1;
  uint32_t k = 0;
  while (g < i && k < n) {
    CoveredInterval* L = row->intervals;
    CoveredInterval p = L[k];
    if (g < p.x0 && i < p.x0) {
      // The rest of the run ends in the gap before p.
      if (q >= 0) {
        emit(g, i);
        L[q].x1 = i;
        return 1;
      }
      if (row->capacity <= n) {
        int32_t r = _vxeGrowRowIntervals(context, row);
        if (r < 0) return r;
        L = row->intervals;
      }
      emit(g, i);
      std::memmove(&L[k + 1], &L[k], (n - k) * sizeof(CoveredInterval));
      L[k] = {g, i};
      ++n;
      return 1;
    }
    if (g < p.x0) {
      // Fill the gap up to p.
      emit(g, p.x0);
      if (q >= 0) {
        L[q].x1 = p.x1;
        std::memmove(&L[k], &L[k + 1], (n - k - 1) * sizeof(CoveredInterval));
        --n;
        g = L[q].x1;
        continue;  // the interval now at k
      }
      L[k].x0 = g;
      g = p.x1;
      q = static_cast<int32_t>(k);
      ++k;
      continue;
    }
    if (g <= p.x1) {
      g = p.x1;
      q = static_cast<int32_t>(k);
    }
    ++k;
  }
  if (g < i) {
    // Unreachable for a well-formed list (the last interval reaches i);
    // kept so a damaged list cannot lose pixels or overrun the array.
    if (row->capacity <= n) {
      int32_t r = _vxeGrowRowIntervals(context, row);
      if (r < 0) return r;
    }
    emit(g, i);
    row->intervals[n] = {g, i};
    ++n;
  }
  return 1;
}

}  // namespace vxe
