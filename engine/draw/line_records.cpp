#include "engine/draw/line_records.h"

#include <cstddef>

#include "engine/core/memory.h"
#include "engine/draw/render_context.h"

namespace vxe {

int32_t _vxeAllocLineRecords(RenderContext* context, uint32_t n) {
  _vxeFreeLineRecords(context);
  auto* records = _vxeNewArray<ConstZLineRecord>(n);
  if (records == nullptr) return -1;
  context->lineRecords = records;
  context->lineRecordCapacity = n;
  return 1;
}

int32_t _vxeFreeLineRecords(RenderContext* context) {
  context->lineRecordCapacity = 0;
  context->lineRecordsUsed = 0;
  _vxeFree(context->lineRecords);
  context->lineRecords = nullptr;
  return 1;
}

int32_t _vxeGrowLineRecords(RenderContext* context) {
  uint64_t old = context->lineRecordCapacity;
  // A quarter more; an emptied table (after a failed growth) starts again at
  // its creation size, and a table below 4 records still gains one, so that
  // the builders always find the slot they grow for.
  uint64_t capacity = old == 0 ? kLineRecordsAtCreation : old + old / 4;
  if (capacity == old) capacity = old + 1;
  if (!_vxeGrowArray(&context->lineRecords, &context->lineRecordCapacity,
                     static_cast<int64_t>(capacity - old))) {
    _vxeFreeLineRecords(context);
    return -1;
  }
  return 1;
}

int32_t _vxeAllocColumnSpanLists(RenderContext* context, uint32_t n, uint32_t m) {
  _vxeFreeColumnSpanLists(context);
  auto* columns = _vxeNewArray<ColumnSpanList>(n);
  if (columns == nullptr) return -1;
  context->columns = columns;
  // columnCount follows the lists as they are made, so that a failure
  // part-way frees exactly what exists.
  for (uint32_t c = 0; c < n; ++c) {
    auto* runs = _vxeNewArray<CoveredInterval>(m);
    if (runs == nullptr) {
      _vxeFreeColumnSpanLists(context);
      return -1;
    }
    columns[c] = {m, 0, runs, runs, 0x7FFFFFFF};
    context->columnCount = c + 1;
  }
  if (context->scratchCapacity < m && _vxeAllocRowScratch(context, m) < 0) {
    _vxeFreeColumnSpanLists(context);
    return -1;
  }
  return 1;
}

int32_t _vxeGrowColumnSpanList(ColumnSpanList* column, uint32_t newCapacity) {
  if (newCapacity < column->capacity) return -1;
  if (newCapacity == column->capacity) return 0;
  const std::ptrdiff_t last = column->lastRun != nullptr ? column->lastRun - column->runs : -1;
  if (!_vxeGrowArray(&column->runs, &column->capacity,
                     int64_t{newCapacity} - int64_t{column->capacity})) {
    return -1;
  }
  if (last >= 0) column->lastRun = column->runs + last;
  return 0;
}

int32_t _vxeFreeColumnSpanLists(RenderContext* context) {
  if (context->columns != nullptr) {
    for (uint32_t c = 0; c < context->columnCount; ++c) _vxeFree(context->columns[c].runs);
  }
  _vxeFree(context->columns);
  context->columns = nullptr;
  context->columnCount = 0;
  return 1;
}

}  // namespace vxe
