// Work stores of the constant-depth texture method: the table of line
// records (one per segment of lines of constant depth, filled per polygon by
// the line builders) and, per frame-buffer column, a list of vertical runs
// used by the pass that draws shallow lines column by column. The render
// context owns both; they only grow during its life.
#pragma once

#include <cstdint>

#include "engine/draw/span_buffer.h"

namespace vxe {

struct RenderContext;

// One segment of lines of constant depth. Positions are 12.20, or 16.16 for
// steep polygons whose x range passes -2038 or 2038; u and v are texels x
// 2^22, each a quadratic over the segment given both by coefficients and by
// forward differences, with the change of every word for one step along the
// lines in words 14 to 23.
struct ConstZLineRecord {
  int32_t rowPos;    // steep: where the first line crosses the current row
  int32_t colPos;    // shallow: where the first line crosses the current column
  int32_t segWidth;  // lines in the segment, in the position format
  int32_t segLines;  // lines covered (a leftover segment of r lines: r + 8)
  float u, v;
  float du, dv;    // first forward differences
  float ddu, ddv;  // second forward differences
  float uLin, uQuad;
  float vLin, vQuad;
  float uStep, vStep;
  float duStep, dvStep;
  float dduStep, ddvStep;
  float uLinStep, uQuadStep;
  float vLinStep, vQuadStep;
};
static_assert(sizeof(ConstZLineRecord) == 96);

// Head of one column's list of runs {x0, x1} (runs of rows, in the layout of
// a CoveredInterval). count, lastRun and nextRow belong to the rasterizers
// that fill and drain the list.
struct ColumnSpanList {
  uint32_t capacity;         // entries the array holds
  uint32_t count;            // entries in use
  CoveredInterval* runs;     // capacity entries
  CoveredInterval* lastRun;  // the last entry in use
  int32_t nextRow;           // 12.20 row below the last pixel appended
};

constexpr uint32_t kLineRecordsAtCreation = 64;
constexpr uint32_t kColumnsAtCreation = 640;
constexpr uint32_t kColumnEntriesAtCreation = 32;

// lineRecords of n records (the old table freed), lineRecordCapacity = n and
// lineRecordsUsed 0; 1, or -1 with capacity 0.
int32_t _vxeAllocLineRecords(RenderContext* context, uint32_t n);
// Frees the table; capacity and records used 0; 1.
int32_t _vxeFreeLineRecords(RenderContext* context);
// Grows the table to capacity + capacity / 4 records (at least one more, and
// 64 when it is empty), keeping the records at their indices; 1. On failure
// -1 with the table freed, capacity 0 and records used 0.
int32_t _vxeGrowLineRecords(RenderContext* context);

// n column heads (columns held before are freed first), each with a list of
// m entries; the scratch grows to m when it is smaller. 1, or -1 with
// nothing allocated and columnCount 0.
int32_t _vxeAllocColumnSpanLists(RenderContext* context, uint32_t n, uint32_t m);
// Gives the column a list of newCapacity entries holding the old ones; the
// end pointer keeps its entry index. 0, or -1 with the list unchanged (also
// when newCapacity is below the capacity: lists never shrink).
int32_t _vxeGrowColumnSpanList(ColumnSpanList* column, uint32_t newCapacity);
// Frees every column's list and the heads; columnCount 0; 1.
int32_t _vxeFreeColumnSpanLists(RenderContext* context);

}  // namespace vxe
