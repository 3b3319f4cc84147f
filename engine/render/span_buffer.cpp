/*
 * Keeps the span buffer's storage: one array of covered intervals per screen row, a per-row count
 * array and one shared scratch array. _vxeAllocRowIntervals builds n rows of m intervals each,
 * then makes sure the scratch holds at least m. _vxeGrowRowIntervals enlarges a single row by
 * kSpanRowGrowth and, when needed, the scratch with it, so the scratch is never smaller than any
 * row. The free functions reset every pointer and count they release, so allocation can be
 * repeated on the same context. Every size is checked against the allocator's int32 byte count
 * before it is requested.
 */
#include "engine/render/span_buffer.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/core/memory.h"
#include "engine/render/render_context.h"

namespace vxe {

namespace {

// Bytes of `count` elements of `size` bytes, or -1 when that does not fit the
// allocator's int32 size.
int32_t ArrayBytes(uint64_t count, uint64_t size) {
  // The division catches a wrapped product, and the second test rejects anything above INT32_MAX;
  // e.g. 2^28 intervals of 16 bytes are 2^32 bytes, so the result is -1.
  uint64_t bytes = count * size;
  if (count != 0 && bytes / count != size) return -1;
  if (bytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return -1;
  return static_cast<int32_t>(bytes);
}

CoveredInterval* AllocIntervals(uint64_t count) {
  int32_t bytes = ArrayBytes(count, sizeof(CoveredInterval));
  if (bytes < 0) return nullptr;
  return static_cast<CoveredInterval*>(_vxeMalloc(bytes));
}

}  // namespace

int32_t _vxeAllocRowScratch(RenderContext* context, uint32_t n) {
  // The old scratch is released first, so after a failed allocation the context has no scratch and
  // a capacity of 0.
  _vxeFreeRowScratch(context);
  CoveredInterval* scratch = AllocIntervals(n);
  if (scratch == nullptr) return -1;
  context->scratch = scratch;
  context->scratchCapacity = n;
  return 1;
}

int32_t _vxeFreeRowScratch(RenderContext* context) {
  context->scratchCapacity = 0;
  _vxeFree(context->scratch);
  context->scratch = nullptr;
  return 1;
}

int32_t _vxeAllocRowIntervals(RenderContext* context, uint32_t n, uint32_t m) {
  _vxeFreeRowIntervals(context);
  // rowCount is an int32, so a row count above INT32_MAX could never be recorded.
  if (n > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return -1;
  if (n > 0) {
    int32_t headBytes = ArrayBytes(n, sizeof(SpanRowHead));
    int32_t countBytes = ArrayBytes(n, sizeof(uint32_t));
    if (headBytes < 0 || countBytes < 0) return -1;
    context->rows = static_cast<SpanRowHead*>(_vxeMalloc(headBytes));
    context->rowCounts = static_cast<uint32_t*>(_vxeMalloc(countBytes));
    // rowCount follows the heads as they are filled, so that a failure
    // part-way frees exactly what exists.
    if (context->rows == nullptr || context->rowCounts == nullptr) {
      _vxeFreeRowIntervals(context);
      return -1;
    }
    for (uint32_t r = 0; r < n; ++r) {
      CoveredInterval* intervals = AllocIntervals(m);
      if (intervals == nullptr) {
        _vxeFreeRowIntervals(context);
        return -1;
      }
      context->rows[r] = {m, intervals};
      context->rowCount = static_cast<int32_t>(r + 1);
    }
  }
  // A scratch smaller than a row would let an insertion overrun it.
  if (context->scratchCapacity < m && _vxeAllocRowScratch(context, m) < 0) {
    _vxeFreeRowIntervals(context);
    return -1;
  }
  return 1;
}

// The loop runs only to rowCount, which counts the heads that were filled, so a set left half
// built by a failed allocation is released without touching unfilled heads.
int32_t _vxeFreeRowIntervals(RenderContext* context) {
  if (context->rows != nullptr) {
    for (int32_t r = 0; r < context->rowCount; ++r) _vxeFree(context->rows[r].intervals);
  }
  _vxeFree(context->rows);
  _vxeFree(context->rowCounts);
  context->rows = nullptr;
  context->rowCounts = nullptr;
  context->rowCount = 0;
  return 1;
}

// Adds kSpanRowGrowth intervals to one row; the new count must fit uint32. It returns
// kErrSpanRowGrowth when the row's array cannot be made and kErrSpanScratchGrowth when the scratch
// cannot. On either failure the row and the scratch are left as they were.
int32_t _vxeGrowRowIntervals(RenderContext* context, SpanRowHead* row) {
  uint64_t capacity = static_cast<uint64_t>(row->capacity) + kSpanRowGrowth;
  if (capacity > std::numeric_limits<uint32_t>::max()) return kErrSpanRowGrowth;
  CoveredInterval* intervals = AllocIntervals(capacity);
  if (intervals == nullptr) return kErrSpanRowGrowth;
  // Both arrays are allocated before either is replaced, so that a failure
  // leaves every row within the scratch.
  CoveredInterval* scratch = nullptr;
  if (context->scratchCapacity < capacity) {
    scratch = AllocIntervals(capacity);
    if (scratch == nullptr) {
      _vxeFree(intervals);
      return kErrSpanScratchGrowth;
    }
    // The old scratch contents are carried over, because the caller may be part-way through using
    // it.
    if (context->scratchCapacity > 0) {
      std::memcpy(scratch, context->scratch, context->scratchCapacity * sizeof(CoveredInterval));
    }
    _vxeFree(context->scratch);
    context->scratch = scratch;
    context->scratchCapacity = static_cast<uint32_t>(capacity);
  }
  if (row->capacity > 0) {
    // The whole old capacity is copied, not just the intervals in use, because the count is kept
    // in rowCounts and is not read here.
    std::memcpy(intervals, row->intervals, row->capacity * sizeof(CoveredInterval));
  }
  _vxeFree(row->intervals);
  row->intervals = intervals;
  row->capacity = static_cast<uint32_t>(capacity);
  return 1;
}

}  // namespace vxe
