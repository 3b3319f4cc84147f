// The constant-depth rasterizers: horizontal (one divide per row), steep
// (from the line table, advanced one row per row) and shallow (uncovered
// pixels taken over row by row into column run lists, then drawn column by
// column from the line table, advanced one column per column).
#include <algorithm>
#include <cstddef>

#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/raster/reciprocal/const_depth.h"
#include "engine/raster/reciprocal/raster_common.h"

namespace vxe {

namespace {

using namespace reciprocal;

// Texture constants of the 10.22 texel addressing.
struct Addressing {
  const uint8_t* texels;
  // width - 1, applied to the integer part of u (u >> 22), so u wraps to the power-of-two width.
  int32_t uMask;
  // Masking with (height - 1) << 22 drops v's fraction and wraps its integer part; shifting by
  // vShift then gives row * width. Example: width 64, height 32, v = 5.5 gives masked 5 << 22,
  // shifted right by 16 gives 320 = 5 * 64.
  int32_t vMask;   // (height - 1) << 22
  int32_t vShift;  // 22 - log2 width
};

// The texture's width and height must be powers of two for the masks to wrap. The height shift is
// done unsigned so that a height of 1024 does not overflow a signed shift.
Addressing AddressingOf(const Texture& t) {
  return {t.texels, t.width - 1, static_cast<int32_t>(static_cast<uint32_t>(t.height - 1) << 22),
          22 - t.log2Width};
}

// Row offset plus column. u's arithmetic shift keeps its sign, and the unsigned mask wraps
// negatives: u = -1.0 gives -1, and -1 & 63 is 63 for a 64-wide texture.
inline uint8_t TexelAt(const Addressing& a, int32_t u, int32_t v) {
  return a.texels[((static_cast<uint32_t>(v) & static_cast<uint32_t>(a.vMask)) >>
                   static_cast<uint32_t>(a.vShift)) +
                  (static_cast<uint32_t>(u >> 22) & static_cast<uint32_t>(a.uMask))];
}

// Builds the per-pixel functor of the operation: Copy needs nothing, Remap the shade row, Light
// the table with start light and its per-pixel step, LightFog also the fog and its step.
template <PixelOp kOp>
Pixel<kOp> MakePixel(const uint8_t* table, const Shade& shade, const Shade& step) {
  if constexpr (kOp == PixelOp::kCopy) {
    return {};
  } else if constexpr (kOp == PixelOp::kRemap) {
    return {table};
  } else if constexpr (kOp == PixelOp::kLight) {
    return {table, shade.light, step.light};
  } else {
    return {table, shade.light, step.light, shade.fog, step.fog};
  }
}

// What a constant-depth rasterizer draws with: the texture, the operation's
// table and the polygon's top vertex; or, when there is nothing to draw
// (draw false), what the rasterizer returns: 1 (an internal fault, already
// reported) or a negative code.
struct Prepared {
  bool draw = false;
  // The default 1 is what an early return reports when nothing is drawn without a negative code.
  int32_t result = 1;
  Texture texture{};
  const uint8_t* table = nullptr;
  int32_t top = 0;
};

// The texture and the operation's table.
template <PixelOp kOp>
Prepared PrepareTexture(const RenderContext* context, const RenderInfo* info, const char* name) {
  Prepared p;
  // A texture that ResolveTexture refuses leaves draw false and result 1.
  if (!ResolveTexture(info, name, kConstDepthMaxSide, &p.texture)) return p;
  p.table = TableOf<kOp>(context, info);
  // Copy draws texels unchanged, so a missing table is accepted only for it.
  if constexpr (kOp != PixelOp::kCopy) {
    if (p.table == nullptr) {
      p.result = kErrNoPenArrayTable;
      return p;
    }
  }
  p.draw = true;
  return p;
}

// What every constant-depth rasterizer checks first: the polygon, then its
// texture and table; and its top vertex.
template <PixelOp kOp>
Prepared Prepare(const RenderContext* context, const ScreenVertex* vertices, int32_t n,
                 const RenderInfo* info, const char* name) {
  // An empty polygon returns the default Prepared: nothing drawn, result 1.
  if (n < 1 || vertices == nullptr) return {};
  Prepared p = PrepareTexture<kOp>(context, info, name);
  if (!p.draw) return p;
  // The context's topVertex is used only when it points inside this vertex array; otherwise the
  // top vertex is searched for.
  const std::ptrdiff_t index = context->topVertex - vertices;
  p.top = index >= 0 && index < n ? static_cast<int32_t>(index) : TopVertexIndex(vertices, n);
  return p;
}

// ---------------------------------------------------------------------------
// Horizontal

template <PixelOp kOp>
int32_t RasterHorizontal(RenderContext* context, ScreenVertex* vertices, int32_t n,
                         RenderInfo* info, const char* name) {
  const Prepared p = Prepare<kOp>(context, vertices, n, info, name);
  if (!p.draw) return p.result;
  const uint8_t* table = p.table;
  const Addressing address = AddressingOf(p.texture);
  // The counter is read once and written once after the walk (even when the walk fails), with
  // draws adding to a local copy.
  uint32_t* counter = _vxeSpanPixelCounter(context);
  uint32_t drawn = *counter;

  // s, t and w hold the plane values at x = 0 of the current row, starting at the first whole row
  // and stepped by afterRow.
  const float row = static_cast<float>(context->firstRow >> 20);
  float s = context->gradSY * row + context->gradS0;
  float t = context->gradTY * row + context->gradT0;
  float w = context->gradWY * row + context->gradW0;
  auto perRow = [&](int32_t y, uint8_t* rowBase, int32_t c, int32_t v, const Shade& start,
                    const Shade& step) {
    int32_t uRow = 0, du = 0, vRow = 0, dv = 0;
    // A w of +0 or -0 (sign bit masked off) skips the division; u, v and their steps stay 0, so
    // every pixel of the row samples texel (0, 0).
    if ((FloatBits(w) & 0x7FFFFFFFu) != 0) {
      // w is constant along the row, so one division gives u and v at x = 0 and per-pixel steps in
      // 10.22 that stay exact across the row.
      const float q = 4194304.0f / w;
      uRow = TruncToInt32(q * s);
      du = TruncToInt32(q * context->gradSX);
      vRow = TruncToInt32(q * t);
      dv = TruncToInt32(q * context->gradTX);
    }
    auto draw = [&](int32_t a, int32_t b, bool) {
      // a and b are 12.20 positions, so the shift gives whole pixels.
      drawn += static_cast<uint32_t>((b - a) >> 20);
      // The shade at a is taken from start plus step times the offset a - c.
      Pixel<kOp> op = MakePixel<kOp>(table, ShadeAt<kOp>(start, step, a - c), step);
      // The 64-bit product avoids overflow before the 12.20 scaling. Example: a = 3 << 20 and du =
      // 1 << 22 add 3 << 22 to uRow.
      int32_t u = Add32(uRow, Low32((int64_t{a} * du) >> 20));
      int32_t tv = Add32(vRow, Low32((int64_t{a} * dv) >> 20));
      for (uint8_t *p = rowBase + (a >> 20), *e = rowBase + (b >> 20); p < e; ++p) {
        *p = op(TexelAt(address, u, tv));
        u = Add32(u, du);
        tv = Add32(tv, dv);
        op.Step();
      }
      return 1;
    };
    return OpaqueRowUpdate(context, y >> 20, c, v, draw, [](int32_t, int32_t) {});
  };
  auto afterRow = [&]() {
    s += context->gradSY;
    t += context->gradTY;
    w += context->gradWY;
  };
  // The walk's right edge is limited to 2 * halfWidth.
  const int32_t r = WalkRows<kOp>(context, vertices, n, p.top, context->firstRow, context->lastRow,
                                  2 * context->halfWidth, perRow, afterRow);
  *counter = drawn;
  return r;
}

// ---------------------------------------------------------------------------
// Line-table spans (steep rows and shallow columns)

// u, v and their differences at t lines into a segment.
struct SegmentValues {
  // u and v in 10.22 at the current line, their first differences per line (du, dv) and their
  // second differences (ddu, ddv).
  int32_t u, v, du, dv, ddu, ddv;
};

// t1220 is the offset into the segment in 12.20 lines. At 0 the record's values are read directly;
// otherwise u and v are evaluated from their quadratics and du, dv from their linear terms, while
// the second differences stay constant.
SegmentValues ValuesAt(const ConstZLineRecord& g, int32_t t1220) {
  if (t1220 == 0)
    return {TruncToInt32(g.u),  TruncToInt32(g.v),   TruncToInt32(g.du),
            TruncToInt32(g.dv), TruncToInt32(g.ddu), TruncToInt32(g.ddv)};
  const float t = static_cast<float>(t1220) * kF1220Unit;
  const float tt = t * t;
  return {TruncToInt32(g.u + g.uLin * t + g.uQuad * tt),
          TruncToInt32(g.v + g.vLin * t + g.vQuad * tt),
          TruncToInt32(g.du + g.ddu * t),
          TruncToInt32(g.dv + g.ddv * t),
          TruncToInt32(g.ddu),
          TruncToInt32(g.ddv)};
}

// Draws `count` pixels (at least one) of one run along the lines: the pixel
// at index 0 has line position `first` (a whole number of lines in the
// table's own format of `fracBits` fraction bits), pos(record) reads the
// table's position word, advance(pointer) moves one pixel on and
// write(pointer, texel) writes one pixel (and steps its interpolants).
template <typename Pos, typename Advance, typename Write>
void LineRun(const ConstZLineRecord* record1, uint8_t* dest, int64_t count, int32_t first,
             int32_t fracBits, Pos&& pos, Advance&& advance, const Addressing& address,
             Write&& write) {
  if (count <= 0) return;
  // one is a whole line in the table's format; toTwelve moves a fraction of that format to 20 bits
  // (4 for fracBits 16, 0 for fracBits 20).
  const int32_t one = int32_t{1} << fracBits;
  const int32_t toTwelve = 20 - fracBits;
  // The segment of the first pixel: the record before the first one at or
  // beyond it (a pixel exactly on a segment's first line belongs before it).
  const ConstZLineRecord* g = record1;
  while (g->segLines != kClosingRecordLines && pos(*g) < first) ++g;
  // The scan stops at the first record at or past first, or at the closing record; stepping back
  // gives the segment holding first. This can land on the record before record1, so callers pass
  // records + 1.
  --g;
  // The offset of first from the segment's start position, moved to 12.20.
  int32_t t = static_cast<int32_t>(static_cast<uint32_t>(Sub32(first, pos(*g))) << toTwelve);
  // q is the segment's first whole line: its position rounded down to a line, plus one. Example
  // with fracBits 20: a position of 5.25 lines gives q = 6.
  int32_t q = Add32(
      static_cast<int32_t>(static_cast<uint32_t>(pos(*g)) & ~static_cast<uint32_t>(one - 1)), one);
  // Pixels are counted from the first; limit is the index after the
  // segment's last pixel (it covers segLines whole lines from q on).
  const int64_t firstLine = first >> fracBits;
  int64_t limit = (int64_t{q >> fracBits} - firstLine) + g->segLines;
  int64_t i = 0;
  SegmentValues x = ValuesAt(*g, t);
  for (;;) {
    const int64_t stop = std::min(limit, count);
    do {
      write(dest, TexelAt(address, x.u, x.v));
      dest = advance(dest);
      x.u = Add32(x.u, x.du);
      x.du = Add32(x.du, x.ddu);
      x.v = Add32(x.v, x.dv);
      x.dv = Add32(x.dv, x.ddv);
      ++i;
    } while (i < stop);
    // Every one of the count pixels has been written.
    if (i >= count) return;
    // q moves to the next segment's first line before the next record's values are read.
    q = Add32(q, g->segWidth);
    ++g;
    if (g->segLines == kClosingRecordLines) {
      // Past the table's last line (by less than the edge widening): the
      // last segment's differences go on.
      limit = count;
      continue;
    }
    // The next segment's values are taken at q's offset from that record's position.
    t = static_cast<int32_t>(static_cast<uint32_t>(Sub32(q, pos(*g))) << toTwelve);
    x = ValuesAt(*g, t);
    limit += g->segLines;
  }
}

// Moves the line table one row (pos: rowPos) or column (colPos) on: the
// position word of every record, the closing one included, by `step`, and
// the values of the `used` segments by their differences.
template <int32_t ConstZLineRecord::*kPos>
void AdvanceLineTable(ConstZLineRecord* records, int32_t used, int32_t step) {
  for (int32_t k = 0; k < used; ++k) {
    ConstZLineRecord& rec = records[k];
    rec.*kPos = Add32(rec.*kPos, step);
    // Treats the record from u on as ten floats followed by their ten per-step differences, and
    // adds each difference to its value.
    float* words = &rec.u;
    for (int i = 0; i < 10; ++i) words[i] += words[i + 10];
  }
  // The closing record moves its position only, so the scan in LineRun still finds it beyond the
  // last segment.
  records[used].*kPos = Add32(records[used].*kPos, step);
}

template <PixelOp kOp, bool k16>
int32_t SteepSpan(const ConstZLineRecord* record1, uint8_t* dest, uint8_t* end,
                  const uint8_t* texels, int32_t uMask, int32_t vMask, int32_t vShift, int32_t x,
                  Pixel<kOp> op) {
  // An empty span or a missing table draws nothing and reports 1.
  if (!(dest < end) || record1 == nullptr) return 1;
  const Addressing address{texels, uMask, vMask, vShift};
  // In 16-bit mode the 12.20 pixel position is shifted to the 16-fraction-bit format of the
  // table's positions.
  const int32_t first = k16 ? (x >> 4) : x;
  LineRun(
      record1, dest, end - dest, first, k16 ? 16 : 20,
      [](const ConstZLineRecord& r) { return r.rowPos; }, [](uint8_t* p) { return p + 1; }, address,
      [&op](uint8_t* d, uint8_t c) {
        *d = op(c);
        // Advances the pixel's light and fog interpolants for the next pixel along the row.
        op.Step();
      });
  return 1;
}

template <PixelOp kOp>
int32_t ColumnSpan(const ConstZLineRecord* record1, uint8_t* dest, uint8_t* end,
                   const uint8_t* texels, int32_t uMask, int32_t vMask, int32_t vShift,
                   int32_t pitch, int32_t y0, const uint8_t* table) {
  // An empty span, a non-positive pitch or a missing table draws nothing and reports 1.
  if (!(dest < end) || pitch <= 0 || record1 == nullptr) return 1;
  const Addressing address{texels, uMask, vMask, vShift};
  // Whole rows covered, rounding up: a byte distance of 3 * pitch gives 3, of 3 * pitch + 1 gives
  // 4.
  const int64_t count = (end - dest + pitch - 1) / pitch;
  auto down = [pitch](uint8_t* p) { return p + pitch; };
  auto colPos = [](const ConstZLineRecord& r) { return r.colPos; };
  // For LightFog the byte is fog band * 16 + light band, so byte << 8 is fog * 4096 + light * 256;
  // example: fog 2, light 5 give 37, and 37 * 256 = 9472 = 2 * 4096 + 5 * 256.
  if constexpr (HasLight(kOp)) {
    // The frame byte holds the pixel's shade index from the row pass.
    LineRun(record1, dest, count, y0, 20, colPos, down, address,
            [table](uint8_t* d, uint8_t c) { *d = table[(uint32_t{*d} << 8) + c]; });
  } else {
    // Copy and Remap have no shade, so the functor gets empty shades and is never stepped.
    Pixel<kOp> op = MakePixel<kOp>(table, {}, {});
    LineRun(record1, dest, count, y0, 20, colPos, down, address,
            [&op](uint8_t* d, uint8_t c) { *d = op(c); });
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Steep

template <PixelOp kOp>
int32_t RasterSteep(RenderContext* context, ScreenVertex* vertices, int32_t n, RenderInfo* info,
                    const char* name) {
  const Prepared p = Prepare<kOp>(context, vertices, n, info, name);
  if (!p.draw) return p.result;
  const uint8_t* table = p.table;
  // With no line table nothing is drawn and the result is 1.
  if (context->lineRecords == nullptr || context->lineRecordsUsed < 1) return 1;
  const Addressing address = AddressingOf(p.texture);
  // With 16 fraction bits in the table, the per-row step is scaled down to match.
  const bool fixed16 = context->lineFixed16 != 0;
  const int32_t rowStep = fixed16 ? context->steepSlopeFixed >> 4 : context->steepSlopeFixed;
  ConstZLineRecord* records = context->lineRecords;
  const int32_t used = context->lineRecordsUsed;
  uint32_t* counter = _vxeSpanPixelCounter(context);
  uint32_t drawn = *counter;

  auto perRow = [&](int32_t y, uint8_t* rowBase, int32_t c, int32_t v, const Shade& start,
                    const Shade& step) {
    auto draw = [&](int32_t a, int32_t b, const Shade& shade) {
      const Pixel<kOp> op = MakePixel<kOp>(table, shade, step);
      uint8_t* d = rowBase + (a >> 20);
      uint8_t* e = rowBase + (b >> 20);
      if (fixed16) {
        // records + 1 lets LineRun step back to records[0] when first lies before the second
        // record.
        SteepSpan<kOp, true>(records + 1, d, e, address.texels, address.uMask, address.vMask,
                             address.vShift, a, op);
      } else {
        SteepSpan<kOp, false>(records + 1, d, e, address.texels, address.uMask, address.vMask,
                              address.vShift, a, op);
      }
      drawn += static_cast<uint32_t>((b - a) >> 20);
      return 1;
    };
    // ShadedRowUpdate hands draw the runs to fill with their starting shade.
    return ShadedRowUpdate<kOp>(context, y >> 20, c, v, start, step, draw);
  };
  // After each row, the table's row positions and segment values move one row on.
  auto afterRow = [&]() { AdvanceLineTable<&ConstZLineRecord::rowPos>(records, used, rowStep); };
  const int32_t r = WalkRows<kOp>(context, vertices, n, p.top, context->firstRow, context->lastRow,
                                  2 * context->halfWidth, perRow, afterRow);
  *counter = drawn;
  return r;
}

// ---------------------------------------------------------------------------
// Shallow

// The shade index a row pass leaves in the frame byte.
inline uint32_t ClampedLightBand(int32_t light) { return light >= 0xF0000 ? 15u : Band(light); }

// Appends one pixel of row y to its column's run list.
inline int32_t TakePixel(ColumnSpanList* column, int32_t y) {
  // nextRow is the row after the column's last taken pixel; any other y closes the open run and
  // opens a new one at y. After a reset, nextRow is 0x7FFFFFFF, so the first pixel always opens
  // runs[1], and runs[0] stays a placeholder.
  if (column->nextRow != y) {
    // Room for the new run is ensured first, in steps of 16. On failure -1 is returned with the
    // list unchanged.
    if (column->count >= column->capacity &&
        _vxeGrowColumnSpanList(column, column->capacity + 16) < 0)
      return -1;
    column->lastRun->x1 = column->nextRow;
    ++column->lastRun;
    ++column->count;
    column->lastRun->x0 = y;
  }
  // Example: rows 5, 6 and 7 extend one run (nextRow 8); row 10 then closes it at 8 and opens a
  // run at 10.
  column->nextRow = Add32(y, kF1220One);
  return 0;
}

template <PixelOp kOp>
int32_t AddColumnRuns(ColumnSpanList* first, ColumnSpanList* end, int32_t row, uint8_t* dest,
                      Shade shade, const Shade& step) {
  for (ColumnSpanList* column = first; column < end; ++column, ++dest) {
    if (TakePixel(column, row) < 0) return -1;
    // Copy and Remap write nothing now; the light variants leave the pixel's band index in the
    // frame byte for the column pass to look up.
    if constexpr (kOp == PixelOp::kLightFog) {
      *dest = static_cast<uint8_t>((Band(shade.fog) << 4) + ClampedLightBand(shade.light));
    } else if constexpr (kOp == PixelOp::kLight) {
      *dest = static_cast<uint8_t>(ClampedLightBand(shade.light));
    }
    if constexpr (HasLight(kOp)) shade.light = Add32(shade.light, step.light);
    if constexpr (HasFog(kOp)) shade.fog = Add32(shade.fog, step.fog);
  }
  return 0;
}

template <PixelOp kOp>
int32_t DrawColumns(RenderContext* context, RenderInfo* info, const char* name) {
  // Only the texture and table are prepared; the polygon was handled by the row pass.
  const Prepared p = PrepareTexture<kOp>(context, info, name);
  if (!p.draw) return p.result;
  const uint8_t* table = p.table;
  if (context->lineRecords == nullptr || context->lineRecordsUsed < 1) return 1;
  const Addressing address = AddressingOf(p.texture);
  ConstZLineRecord* records = context->lineRecords;
  const int32_t used = context->lineRecordsUsed;
  const int32_t step = context->shallowSlopeFixed;
  const int32_t pitch = context->pitch;
  int32_t result = 1;
  // The column range is inclusive, from 12.20 positions to whole columns.
  for (int32_t c = context->firstColumn >> 20; c <= context->lastColumn >> 20; ++c) {
    // Columns without a run list draw nothing but still advance the table below, so it stays
    // aligned with the column index.
    if (c >= 0 && static_cast<uint32_t>(c) < context->columnCount) {
      ColumnSpanList& column = context->columns[c];
      // Closes the run TakePixel left open. A column with no pixels has lastRun at runs[0], so the
      // loop below is empty.
      column.lastRun->x1 = column.nextRow;
      uint8_t* base = context->frameBase + c;
      for (CoveredInterval* run = column.runs + 1; run <= column.lastRun; ++run) {
        // Run bounds are 12.20 rows; the run's start row is also the line position passed to the
        // span routine.
        uint8_t* dest = base + static_cast<intptr_t>(run->x0 >> 20) * pitch;
        uint8_t* end = base + static_cast<intptr_t>(run->x1 >> 20) * pitch;
        if constexpr (kOp == PixelOp::kCopy) {
          result = _vxeSpanColumnTexture3ShallowCopy(records + 1, dest, end, address.texels,
                                                     address.uMask, address.vMask, address.vShift,
                                                     pitch, run->x0);
        } else if constexpr (kOp == PixelOp::kRemap) {
          result = _vxeSpanColumnTexture3ShallowRemap(records + 1, dest, end, address.texels,
                                                      address.uMask, address.vMask, address.vShift,
                                                      pitch, run->x0, table);
        } else if constexpr (kOp == PixelOp::kLight) {
          result = _vxeSpanColumnTexture3ShallowLight(records + 1, dest, end, address.texels,
                                                      address.uMask, address.vMask, address.vShift,
                                                      pitch, run->x0, table);
        } else {
          result = _vxeSpanColumnTexture3ShallowLightFog(records + 1, dest, end, address.texels,
                                                         address.uMask, address.vMask,
                                                         address.vShift, pitch, run->x0, table);
        }
      }
    }
    // The table follows every column of the range, drawn or not.
    AdvanceLineTable<&ConstZLineRecord::colPos>(records, used, step);
  }
  // Only the last span's result is kept.
  return result;
}

template <PixelOp kOp>
int32_t RasterShallow(RenderContext* context, ScreenVertex* vertices, int32_t n, RenderInfo* info,
                      const char* name);

}  // namespace

// Steep span routines.
#define VXE_STEEP_SPAN_PARAMS                                                          \
  const ConstZLineRecord *record1, uint8_t *dest, uint8_t *end, const uint8_t *texels, \
      int32_t uMask, int32_t vMask, int32_t vShift, int32_t x
#define VXE_STEEP_ARGS record1, dest, end, texels, uMask, vMask, vShift, x
int32_t _vxeSpanTexture3SteepCopy(VXE_STEEP_SPAN_PARAMS) {
  return SteepSpan<PixelOp::kCopy, false>(VXE_STEEP_ARGS, {});
}
int32_t _vxeSpanTexture3SteepCopy16(VXE_STEEP_SPAN_PARAMS) {
  return SteepSpan<PixelOp::kCopy, true>(VXE_STEEP_ARGS, {});
}
int32_t _vxeSpanTexture3SteepRemap(VXE_STEEP_SPAN_PARAMS, const uint8_t* remapRow) {
  return SteepSpan<PixelOp::kRemap, false>(VXE_STEEP_ARGS, {remapRow});
}
int32_t _vxeSpanTexture3SteepRemap16(VXE_STEEP_SPAN_PARAMS, const uint8_t* remapRow) {
  return SteepSpan<PixelOp::kRemap, true>(VXE_STEEP_ARGS, {remapRow});
}
int32_t _vxeSpanTexture3SteepLight(VXE_STEEP_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                   int32_t lightStep) {
  return SteepSpan<PixelOp::kLight, false>(VXE_STEEP_ARGS, {table, light, lightStep});
}
int32_t _vxeSpanTexture3SteepLight16(VXE_STEEP_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                     int32_t lightStep) {
  return SteepSpan<PixelOp::kLight, true>(VXE_STEEP_ARGS, {table, light, lightStep});
}
int32_t _vxeSpanTexture3SteepLightFog(VXE_STEEP_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                      int32_t lightStep, int32_t fog, int32_t fogStep) {
  return SteepSpan<PixelOp::kLightFog, false>(VXE_STEEP_ARGS,
                                              {table, light, lightStep, fog, fogStep});
}
int32_t _vxeSpanTexture3SteepLightFog16(VXE_STEEP_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                        int32_t lightStep, int32_t fog, int32_t fogStep) {
  return SteepSpan<PixelOp::kLightFog, true>(VXE_STEEP_ARGS,
                                             {table, light, lightStep, fog, fogStep});
}
#undef VXE_STEEP_ARGS
#undef VXE_STEEP_SPAN_PARAMS

// Column span routines.
#define VXE_COLUMN_SPAN_PARAMS                                                         \
  const ConstZLineRecord *record1, uint8_t *dest, uint8_t *end, const uint8_t *texels, \
      int32_t uMask, int32_t vMask, int32_t vShift, int32_t pitch, int32_t y0
#define VXE_COLUMN_ARGS record1, dest, end, texels, uMask, vMask, vShift, pitch, y0
int32_t _vxeSpanColumnTexture3ShallowCopy(VXE_COLUMN_SPAN_PARAMS) {
  return ColumnSpan<PixelOp::kCopy>(VXE_COLUMN_ARGS, nullptr);
}
int32_t _vxeSpanColumnTexture3ShallowRemap(VXE_COLUMN_SPAN_PARAMS, const uint8_t* remapRow) {
  return ColumnSpan<PixelOp::kRemap>(VXE_COLUMN_ARGS, remapRow);
}
int32_t _vxeSpanColumnTexture3ShallowLight(VXE_COLUMN_SPAN_PARAMS, const uint8_t* table) {
  return ColumnSpan<PixelOp::kLight>(VXE_COLUMN_ARGS, table);
}
int32_t _vxeSpanColumnTexture3ShallowLightFog(VXE_COLUMN_SPAN_PARAMS, const uint8_t* table) {
  return ColumnSpan<PixelOp::kLightFog>(VXE_COLUMN_ARGS, table);
}
#undef VXE_COLUMN_ARGS
#undef VXE_COLUMN_SPAN_PARAMS

int32_t _vxeAddColumnRunsLightFog(ColumnSpanList* first, ColumnSpanList* end, int32_t row,
                                  uint8_t* dest, int32_t light, int32_t lightStep, int32_t fog,
                                  int32_t fogStep) {
  return AddColumnRuns<PixelOp::kLightFog>(first, end, row, dest, {light, fog},
                                           {lightStep, fogStep});
}
int32_t _vxeAddColumnRunsLight(ColumnSpanList* first, ColumnSpanList* end, int32_t row,
                               uint8_t* dest, int32_t light, int32_t lightStep) {
  return AddColumnRuns<PixelOp::kLight>(first, end, row, dest, {light, 0}, {lightStep, 0});
}

namespace {

template <PixelOp kOp>
int32_t RasterShallow(RenderContext* context, ScreenVertex* vertices, int32_t n, RenderInfo* info,
                      const char* name) {
  const Prepared p = Prepare<kOp>(context, vertices, n, info, name);
  if (!p.draw) return p.result;
  // The frame's columns that have run lists.
  int32_t columns = context->halfWidth >> 19;
  if (static_cast<uint32_t>(columns) > context->columnCount)
    columns = static_cast<int32_t>(context->columnCount);
  for (int32_t c = 0; c < columns; ++c) {
    ColumnSpanList& column = context->columns[c];
    // count 1 accounts for the placeholder runs[0], and nextRow 0x7FFFFFFF makes the next
    // TakePixel open a run.
    column.count = 1;
    column.lastRun = column.runs;
    column.nextRow = 0x7FFFFFFF;
  }
  uint32_t* counter = _vxeSpanPixelCounter(context);
  uint32_t drawn = *counter;
  auto perRow = [&](int32_t y, uint8_t* rowBase, int32_t c, int32_t v, const Shade& start,
                    const Shade& step) {
    auto take = [&](int32_t a, int32_t b, const Shade& shade) -> int32_t {
      // Pixels are counted when taken in the row pass, although they are drawn in the column pass.
      drawn += static_cast<uint32_t>((b - a) >> 20);
      // Columns are indexed by whole pixel; rightLimit below keeps b within the columns reset
      // above.
      ColumnSpanList* first = context->columns + (a >> 20);
      ColumnSpanList* last = context->columns + (b >> 20);
      if constexpr (kOp == PixelOp::kLightFog) {
        return _vxeAddColumnRunsLightFog(first, last, y, rowBase + (a >> 20), shade.light,
                                         step.light, shade.fog, step.fog);
      } else if constexpr (kOp == PixelOp::kLight) {
        return _vxeAddColumnRunsLight(first, last, y, rowBase + (a >> 20), shade.light, step.light);
      } else {
        // Copy and Remap only record coverage; their texels are looked up in the column pass.
        for (ColumnSpanList* column = first; column < last; ++column)
          if (TakePixel(column, y) < 0) return -1;
        return 1;
      }
    };
    return ShadedRowUpdate<kOp>(context, y >> 20, c, v, start, step, take);
  };
  // Keeps the row walk inside the columns whose lists were reset.
  const int32_t rightLimit = std::min(2 * context->halfWidth, columns << 20);
  const int32_t r = WalkRows<kOp>(context, vertices, n, p.top, context->firstRow, context->lastRow,
                                  rightLimit, perRow, [] {});
  *counter = drawn;
  // A failed row pass skips the column pass; the counter has already been written.
  if (r < 0) return r;
  if constexpr (kOp == PixelOp::kCopy) return _vxeDrawColumnsTexture3ShallowCopy(context, info);
  if constexpr (kOp == PixelOp::kRemap) return _vxeDrawColumnsTexture3ShallowRemap(context, info);
  if constexpr (kOp == PixelOp::kLight) return _vxeDrawColumnsTexture3ShallowLight(context, info);
  return _vxeDrawColumnsTexture3ShallowLightFog(context, info);
}

}  // namespace

// Each exported rasterizer passes its own name to ResolveTexture through Prepare.
#define VXE_CONSTZ_RASTER(kind, Op)                                                               \
  int32_t _vxeRasterTexture3##kind##Op(RenderContext* context, ScreenVertex* vertices, int32_t n, \
                                       RenderInfo* info) {                                        \
    return Raster##kind<PixelOp::k##Op>(context, vertices, n, info,                               \
                                        "_vxeRasterTexture3" #kind #Op);                          \
  }
VXE_CONSTZ_RASTER(Horizontal, Copy)
VXE_CONSTZ_RASTER(Horizontal, Remap)
VXE_CONSTZ_RASTER(Horizontal, Light)
VXE_CONSTZ_RASTER(Horizontal, LightFog)
VXE_CONSTZ_RASTER(Steep, Copy)
VXE_CONSTZ_RASTER(Steep, Remap)
VXE_CONSTZ_RASTER(Steep, Light)
VXE_CONSTZ_RASTER(Steep, LightFog)
VXE_CONSTZ_RASTER(Shallow, Copy)
VXE_CONSTZ_RASTER(Shallow, Remap)
VXE_CONSTZ_RASTER(Shallow, Light)
VXE_CONSTZ_RASTER(Shallow, LightFog)
#undef VXE_CONSTZ_RASTER

#define VXE_DRAW_COLUMNS(Op)                                                                 \
  int32_t _vxeDrawColumnsTexture3Shallow##Op(RenderContext* context, RenderInfo* info) {     \
    return DrawColumns<PixelOp::k##Op>(context, info, "_vxeDrawColumnsTexture3Shallow" #Op); \
  }
VXE_DRAW_COLUMNS(Copy)
VXE_DRAW_COLUMNS(Remap)
VXE_DRAW_COLUMNS(Light)
VXE_DRAW_COLUMNS(LightFog)
#undef VXE_DRAW_COLUMNS

}  // namespace vxe
