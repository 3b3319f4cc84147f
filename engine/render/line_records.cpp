/*
 * Manages two growable arrays of the render context: the constant-z line records and the
 * per-column lists of covered intervals, both allocated through one overflow-checked helper. The
 * allocation functions free whatever exists before they build, so calling one again rebuilds from
 * scratch. On failure they leave the context emptied rather than half-built. Growth keeps the old
 * contents, and a column list's growth also re-aims its lastRun pointer into the new block.
 */
#include "engine/render/line_records.h"

#include <cstring>
#include <limits>

#include "engine/core/memory.h"
#include "engine/render/render_context.h"

namespace vxe {

namespace {

// Returns null when count times size overflows 64 bits or exceeds the int32 range that _vxeMalloc
// takes. For example, 2^20 records of 4096 bytes each is 2^32 bytes, so the request is refused.
void* AllocArray(uint64_t count, uint64_t size) {
  uint64_t bytes = count * size;
  if (count != 0 && bytes / count != size) return nullptr;
  if (bytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return nullptr;
  return _vxeMalloc(static_cast<int32_t>(bytes));
}

}  // namespace

int32_t _vxeAllocLineRecords(RenderContext* context, uint32_t n) {
  // The old table is freed even when the new allocation then fails, which leaves no records and a
  // capacity of 0.
  _vxeFreeLineRecords(context);
  auto* records = static_cast<ConstZLineRecord*>(AllocArray(n, sizeof(ConstZLineRecord)));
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
  // For example, a capacity of 100 grows to 125, while a capacity of 3 gives 3 + 0 = 3 and so
  // becomes 4.
  if (capacity == old) capacity = old + 1;
  auto* records =
      capacity > std::numeric_limits<uint32_t>::max()
          ? nullptr
          : static_cast<ConstZLineRecord*>(AllocArray(capacity, sizeof(ConstZLineRecord)));
  // A failed growth also frees the old table, so the used count and capacity drop to 0 and the
  // next growth restarts at kLineRecordsAtCreation.
  if (records == nullptr) {
    _vxeFreeLineRecords(context);
    return -1;
  }
  // Only the old capacity is copied; the added tail is left uninitialised.
  if (old > 0) std::memcpy(records, context->lineRecords, old * sizeof(ConstZLineRecord));
  _vxeFree(context->lineRecords);
  context->lineRecords = records;
  context->lineRecordCapacity = static_cast<uint32_t>(capacity);
  return 1;
}

// Builds n lists with room for m intervals each, and makes sure the row scratch holds at least m.
int32_t _vxeAllocColumnSpanLists(RenderContext* context, uint32_t n, uint32_t m) {
  _vxeFreeColumnSpanLists(context);
  auto* columns = static_cast<ColumnSpanList*>(AllocArray(n, sizeof(ColumnSpanList)));
  if (columns == nullptr) return -1;
  context->columns = columns;
  // columnCount follows the lists as they are made, so that a failure
  // part-way frees exactly what exists.
  for (uint32_t c = 0; c < n; ++c) {
    auto* runs = static_cast<CoveredInterval*>(AllocArray(m, sizeof(CoveredInterval)));
    if (runs == nullptr) {
      _vxeFreeColumnSpanLists(context);
      return -1;
    }
    columns[c] = {m, 0, runs, runs, 0x7FFFFFFF};
    context->columnCount = c + 1;
  }
  // The row scratch is reallocated only when it is smaller than m; if that fails, every list made
  // so far is freed.
  if (context->scratchCapacity < m && _vxeAllocRowScratch(context, m) < 0) {
    _vxeFreeColumnSpanLists(context);
    return -1;
  }
  return 1;
}

int32_t _vxeGrowColumnSpanList(ColumnSpanList* column, uint32_t newCapacity) {
  // Refuses to shrink: it returns -1 and leaves the list as it was. Success returns 0, unlike the
  // 1 returned by the other functions here.
  if (newCapacity < column->capacity) return -1;
  auto* runs = static_cast<CoveredInterval*>(AllocArray(newCapacity, sizeof(CoveredInterval)));
  if (runs == nullptr) return -1;
  if (column->capacity > 0) {
    std::memcpy(runs, column->runs, column->capacity * sizeof(CoveredInterval));
  }
  // lastRun keeps its offset from the start of the block, because the old block is freed next.
  if (column->lastRun != nullptr) column->lastRun = runs + (column->lastRun - column->runs);
  _vxeFree(column->runs);
  column->runs = runs;
  column->capacity = newCapacity;
  return 0;
}

int32_t _vxeFreeColumnSpanLists(RenderContext* context) {
  // Frees the run blocks up to columnCount and then the array itself; calling it on an already
  // empty context does nothing harmful.
  if (context->columns != nullptr) {
    for (uint32_t c = 0; c < context->columnCount; ++c) _vxeFree(context->columns[c].runs);
  }
  _vxeFree(context->columns);
  context->columns = nullptr;
  context->columnCount = 0;
  return 1;
}

}  // namespace vxe
