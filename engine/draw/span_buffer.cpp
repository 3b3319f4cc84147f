#include "engine/draw/span_buffer.h"

#include <cstddef>
#include <cstring>

#include "engine/core/memory.h"
#include "engine/draw/render_context.h"
#include "engine/draw/work_array.h"

namespace vxe {

int32_t _vxeAllocRowScratch(RenderContext* context, uint32_t n) {
  return AllocWorkArray(context->scratchCapacity, context->scratch, n) ? 1 : -1;
}

int32_t _vxeFreeRowScratch(RenderContext* context) {
  FreeWorkArray(context->scratchCapacity, context->scratch);
  return 1;
}

int32_t _vxeAllocRowIntervals(RenderContext* context, uint32_t n, uint32_t m) {
  _vxeFreeRowIntervals(context);
  if (n > 0) {
    context->rows = _vxeNewArray<SpanRowHead>(n);
    context->rowCounts = _vxeNewArray<uint32_t>(n);
    // rowCount follows the heads as they are filled, so that a failure
    // part-way frees exactly what exists.
    if (context->rows == nullptr || context->rowCounts == nullptr) {
      _vxeFreeRowIntervals(context);
      return -1;
    }
    for (uint32_t r = 0; r < n; ++r) {
      auto* intervals = _vxeNewArray<CoveredInterval>(m);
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

int32_t _vxeGrowRowIntervals(RenderContext* context, SpanRowHead* row) {
  const int64_t capacity = int64_t{row->capacity} + kSpanRowGrowth;
  // Both arrays are had before either is replaced, so that a failure leaves
  // every row within the scratch: the row's new array first, then the scratch.
  FreeGuard<CoveredInterval> intervals(_vxeNewArray<CoveredInterval>(capacity));
  if (intervals.get() == nullptr) return kErrSpanRowGrowth;
  if (context->scratchCapacity < capacity &&
      !_vxeGrowArray(&context->scratch, &context->scratchCapacity,
                     capacity - context->scratchCapacity)) {
    return kErrSpanScratchGrowth;
  }
  if (row->capacity > 0) {
    std::memcpy(intervals.get(), row->intervals, row->capacity * sizeof(CoveredInterval));
  }
  _vxeFree(row->intervals);
  row->intervals = intervals.release();
  row->capacity = static_cast<uint32_t>(capacity);
  return 1;
}

}  // namespace vxe
