// The colour-keyed exact-divide rasterizers and their span routines. Inside
// each uncovered stretch of a row a span routine writes the texels that are
// not the colour key and records every run of written pixels as an interval
// of the row; keyed pixels stay uncovered for the polygons behind.
//
// A stretch in the middle of a row is written in the slots of its own gap:
// the intervals from the one right of the gap to the row's last are saved in
// the scratch array, the span routine writes its runs from the gap's slot on,
// and the saved tail is copied back after the last run (merging with the
// first saved interval when the stretch's last pixel was written and touches
// it).
#include <cstring>

#include "engine/raster/divide/divide_raster.h"
#include "engine/raster/divide/divide_walk.h"

namespace vxe {

namespace {

using divide::Carry;
using divide::PolygonSetup;
using divide::RowRun;

template <bool kJoin, typename Op>
int32_t SpanKeyed(RenderContext* context, SpanRowHead* row, uint32_t* count,
                  CoveredInterval** current, int32_t* runAtEnd, int32_t x, uint8_t* dest,
                  uint8_t* destEnd, const uint8_t* texels, uint32_t columnMask, uint32_t rowMask,
                  uint32_t rowShift, int32_t s, int32_t t, int32_t w, int32_t sStep, int32_t tStep,
                  int32_t wStep, Op op) {
  const divide::Texture texture{texels, columnMask, rowMask, rowShift};
  uint32_t* counter = _vxeSpanPixelCounter(context);
  uint32_t drawn = *counter;
  const uint8_t key = _vxeSpanColorKey(context);
  CoveredInterval* cursor = *current;
  bool open = kJoin;
  auto finish = [&](int32_t result) {
    *counter = drawn;
    *current = cursor;
    return result;
  };
  for (; dest < destEnd; ++dest) {
    const uint8_t texel = divide::FetchTexel(texture, s, t, w);
    if (texel != key) {
      *dest = op(texel);
      ++drawn;
      if (!open) {
        _vxeSpanRunStart(x, &cursor);
        open = true;
      }
    } else if (open) {
      open = false;
      const int32_t closed = _vxeSpanRunClose(context, row, x, count, &cursor);
      if (closed < 0) return finish(closed);
    }
    x = Add32(x, kF1220One);
    s = Add32(s, sStep);
    t = Add32(t, tStep);
    w = Add32(w, wStep);
    op.Step();
  }
  if (open) {
    const int32_t closed = _vxeSpanRunClose(context, row, x, count, &cursor);
    if (closed < 0) return finish(closed);
    *runAtEnd = 1;
  } else {
    *runAtEnd = 0;
  }
  return finish(1);
}

// The arguments every span routine shares, in their order.
struct Stretch {
  RenderContext* context;
  SpanRowHead* row;
  uint32_t* count;
  CoveredInterval** current;
  int32_t* runAtEnd;
  int32_t x;
  uint8_t* dest;
  uint8_t* destEnd;
  const divide::Texture* texture;
  int32_t s, t, w;
  int32_t sStep, tStep, wStep;
};
#define VXE_STRETCH_ARGS                                                                       \
  a.context, a.row, a.count, a.current, a.runAtEnd, a.x, a.dest, a.destEnd, a.texture->texels, \
      a.texture->columnMask, a.texture->rowMask, a.texture->rowShift, a.s, a.t, a.w, a.sStep,  \
      a.tStep, a.wStep

// Each operation calls its own pair of named span routines.
struct KeyedCopy {
  static constexpr Carry kCarry = Carry::kNone;
  int32_t Span(bool join, const Stretch& a, const RowRun&) const {
    return join ? _vxeSpanTransTexture1CopyJoin(VXE_STRETCH_ARGS)
                : _vxeSpanTransTexture1Copy(VXE_STRETCH_ARGS);
  }
};
struct KeyedRemap {
  static constexpr Carry kCarry = Carry::kNone;
  const uint8_t* remapRow;
  int32_t Span(bool join, const Stretch& a, const RowRun&) const {
    return join ? _vxeSpanTransTexture1RemapJoin(VXE_STRETCH_ARGS, remapRow)
                : _vxeSpanTransTexture1Remap(VXE_STRETCH_ARGS, remapRow);
  }
};
struct KeyedLight {
  static constexpr Carry kCarry = Carry::kLight;
  const uint8_t* table;
  int32_t Span(bool join, const Stretch& a, const RowRun& r) const {
    const int32_t light = divide::Follow(r.light, r.lightStep, r.start, a.x);
    return join ? _vxeSpanTransTexture1LightJoin(VXE_STRETCH_ARGS, table, light, r.lightStep)
                : _vxeSpanTransTexture1Light(VXE_STRETCH_ARGS, table, light, r.lightStep);
  }
};
struct KeyedLightFog {
  static constexpr Carry kCarry = Carry::kLightFog;
  const uint8_t* table;
  int32_t Span(bool join, const Stretch& a, const RowRun& r) const {
    const int32_t light = divide::Follow(r.light, r.lightStep, r.start, a.x);
    const int32_t fog = divide::Follow(r.fog, r.fogStep, r.start, a.x);
    return join ? _vxeSpanTransTexture1LightFogJoin(VXE_STRETCH_ARGS, table, light, r.lightStep,
                                                    fog, r.fogStep)
                : _vxeSpanTransTexture1LightFog(VXE_STRETCH_ARGS, table, light, r.lightStep, fog,
                                                r.fogStep);
  }
};
#undef VXE_STRETCH_ARGS

// One row of a colour-keyed polygon: its run [start, end) against the row's
// intervals.
template <typename Keyed>
class KeyedRow {
 public:
  KeyedRow(RenderContext* context, const PolygonSetup& setup, const RowRun& run, const Keyed& keyed)
      : context_(context),
        setup_(setup),
        run_(run),
        keyed_(keyed),
        row_(&context->rows[run.rowIndex]),
        count_(&context->rowCounts[run.rowIndex]) {}

  int32_t Draw() {
    const uint32_t c = *count_;
    if (c == 0) {
      if (row_->capacity == 0) {
        const int32_t grown = _vxeGrowRowIntervals(context_, row_);
        if (grown < 0) return grown;
      }
      uint32_t slot;
      int32_t flag;
      return Write(false, 0, run_.start, run_.end, &flag, &slot);
    }
    const CoveredInterval last = row_->intervals[c - 1];
    if (run_.end <= last.x1) return WalkGaps(run_.start, run_.end);
    if (last.x1 < run_.start) {
      // Wholly right of everything drawn: a new run after the last interval.
      if (c >= row_->capacity) {
        const int32_t grown = _vxeGrowRowIntervals(context_, row_);
        if (grown < 0) return grown;
      }
      uint32_t slot;
      int32_t flag;
      return Write(false, c, run_.start, run_.end, &flag, &slot);
    }
    // The run reaches past the last interval, which it continues; then the
    // gaps left of that interval.
    *count_ = c - 1;
    uint32_t slot;
    int32_t flag;
    const int32_t written = Write(true, c - 1, last.x1, run_.end, &flag, &slot);
    if (written < 0) return written;
    return WalkGaps(run_.start, last.x0);
  }

 private:
  // Runs the span routine over [a, b) with the current interval at `slot`;
  // *endSlot receives the current interval's slot after it.
  int32_t Write(bool join, uint32_t slot, int32_t a, int32_t b, int32_t* runAtEnd,
                uint32_t* endSlot) {
    CoveredInterval* current = row_->intervals + slot;
    Stretch stretch{context_,
                    row_,
                    count_,
                    &current,
                    runAtEnd,
                    a,
                    run_.pixels + (a >> 20),
                    run_.pixels + (b >> 20),
                    &setup_.texture,
                    0,
                    0,
                    0,
                    setup_.g.sdx,
                    setup_.g.tdx,
                    setup_.g.wdx};
    setup_.At(run_, a, &stretch.s, &stretch.t, &stretch.w);
    const int32_t result = keyed_.Span(join, stretch, run_);
    *endSlot = static_cast<uint32_t>(current - row_->intervals);
    return result;
  }

  // Puts n saved intervals back from `slot` on (never beyond the row's array).
  void RestoreTail(uint32_t slot, uint32_t n, uint32_t from = 0) {
    if (slot >= row_->capacity) return;
    if (n > row_->capacity - slot) n = row_->capacity - slot;
    std::memmove(&row_->intervals[slot], &context_->scratch[from], n * sizeof(CoveredInterval));
  }

  // The uncovered stretches of [start, limit), from the left.
  int32_t WalkGaps(int32_t start, int32_t limit) {
    int32_t cursor = start;
    uint32_t i = 0;
    int64_t prev = -1;  // the interval ending at the cursor
    while (cursor < limit) {
      if (i >= *count_) {
        // Not reached with a sound list (the limit lies at or before the
        // last interval); a stretch after the last interval keeps the
        // list whole if it ever is.
        if (*count_ >= row_->capacity) {
          const int32_t grown = _vxeGrowRowIntervals(context_, row_);
          if (grown < 0) return grown;
        }
        uint32_t slot;
        int32_t flag;
        return Write(false, *count_, cursor, limit, &flag, &slot);
      }
      const CoveredInterval interval = row_->intervals[i];
      if (interval.x0 <= cursor) {
        if (cursor <= interval.x1) {
          prev = i;
          cursor = interval.x1;
        }
        ++i;
        continue;
      }
      // A gap from the cursor to the interval.
      if (*count_ >= row_->capacity) {
        const int32_t grown = _vxeGrowRowIntervals(context_, row_);
        if (grown < 0) return grown;
      }
      const uint32_t saved = *count_ - i;
      if (context_->scratchCapacity < saved && _vxeAllocRowScratch(context_, row_->capacity) < 0) {
        return kErrSpanScratchGrowth;
      }
      std::memcpy(context_->scratch, &row_->intervals[i], saved * sizeof(CoveredInterval));
      const bool toLimit = interval.x0 > limit;
      const int32_t stop = toLimit ? limit : interval.x0;
      uint32_t slot = 0;
      int32_t flag = 0;
      int32_t written;
      if (prev >= 0) {
        *count_ -= 1;
        written = Write(true, static_cast<uint32_t>(prev), cursor, stop, &flag, &slot);
      } else {
        written = Write(false, i, cursor, stop, &flag, &slot);
      }
      if (written < 0 || toLimit) {
        // The saved tail follows the last run (also after a failed growth,
        // so that the row's list stays whole).
        RestoreTail(slot, saved);
        return written < 0 ? written : 1;
      }
      if (flag == 1) {
        // The last run touches the saved interval: they merge.
        const uint32_t merged = slot - 1;
        row_->intervals[merged].x1 = context_->scratch[0].x1;
        RestoreTail(merged + 1, saved - 1, 1);
        *count_ -= 1;
        prev = merged;
        cursor = row_->intervals[merged].x1;
        i = merged + 1;
      } else {
        RestoreTail(slot, saved);
        i = slot;
        cursor = row_->intervals[slot].x1;
      }
    }
    return 1;
  }

  RenderContext* context_;
  const PolygonSetup& setup_;
  const RowRun& run_;
  const Keyed& keyed_;
  SpanRowHead* row_;
  uint32_t* count_;
};

template <typename Keyed>
int32_t RasterKeyed(RenderContext* context, const ClipVertex* vertices, int32_t n,
                    const RenderInfo* info, const char* caller, const Keyed& keyed) {
  return divide::WalkPolygon<Keyed::kCarry, GradientForm::kEngine>(
      context, vertices, n, info, caller, kErrTextureZeroDepthFirst, kErrTextureZeroDepthOther,
      [&](const PolygonSetup& setup, const RowRun& run) {
        return KeyedRow<Keyed>(context, setup, run, keyed).Draw();
      });
}

}  // namespace

#define VXE_SPAN_PARAMS                                                                          \
  RenderContext *context, SpanRowHead *row, uint32_t *count, CoveredInterval **current,          \
      int32_t *runAtEnd, int32_t x, uint8_t *dest, uint8_t *destEnd, const uint8_t *texels,      \
      uint32_t columnMask, uint32_t rowMask, uint32_t rowShift, int32_t s, int32_t t, int32_t w, \
      int32_t sStep, int32_t tStep, int32_t wStep
#define VXE_SPAN_ARGS                                                                              \
  context, row, count, current, runAtEnd, x, dest, destEnd, texels, columnMask, rowMask, rowShift, \
      s, t, w, sStep, tStep, wStep

int32_t _vxeSpanTransTexture1Copy(VXE_SPAN_PARAMS) {
  return SpanKeyed<false>(VXE_SPAN_ARGS, divide::CopyOp{});
}
int32_t _vxeSpanTransTexture1CopyJoin(VXE_SPAN_PARAMS) {
  return SpanKeyed<true>(VXE_SPAN_ARGS, divide::CopyOp{});
}
int32_t _vxeSpanTransTexture1Remap(VXE_SPAN_PARAMS, const uint8_t* remapRow) {
  return SpanKeyed<false>(VXE_SPAN_ARGS, divide::RemapOp{remapRow});
}
int32_t _vxeSpanTransTexture1RemapJoin(VXE_SPAN_PARAMS, const uint8_t* remapRow) {
  return SpanKeyed<true>(VXE_SPAN_ARGS, divide::RemapOp{remapRow});
}
int32_t _vxeSpanTransTexture1Light(VXE_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                   int32_t lightStep) {
  return SpanKeyed<false>(VXE_SPAN_ARGS, divide::LightOp{table, light, lightStep});
}
int32_t _vxeSpanTransTexture1LightJoin(VXE_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                       int32_t lightStep) {
  return SpanKeyed<true>(VXE_SPAN_ARGS, divide::LightOp{table, light, lightStep});
}
int32_t _vxeSpanTransTexture1LightFog(VXE_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                      int32_t lightStep, int32_t fog, int32_t fogStep) {
  return SpanKeyed<false>(VXE_SPAN_ARGS, divide::LightFogOp{table, light, lightStep, fog, fogStep});
}
int32_t _vxeSpanTransTexture1LightFogJoin(VXE_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                          int32_t lightStep, int32_t fog, int32_t fogStep) {
  return SpanKeyed<true>(VXE_SPAN_ARGS, divide::LightFogOp{table, light, lightStep, fog, fogStep});
}
#undef VXE_SPAN_PARAMS
#undef VXE_SPAN_ARGS

int32_t _vxeRasterTransTexture1Copy(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                    RenderInfo* info) {
  return RasterKeyed(context, vertices, n, info, "_vxeRasterTransTexture1Copy", KeyedCopy{});
}

int32_t _vxeRasterTransTexture1Remap(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                     RenderInfo* info) {
  // The row is read once, before the rows are walked.
  const uint8_t* row = info != nullptr ? info->remapRow : nullptr;
  if (row == nullptr) return kErrNoPenArrayTable;
  return RasterKeyed(context, vertices, n, info, "_vxeRasterTransTexture1Remap", KeyedRemap{row});
}

int32_t _vxeRasterTransTexture1Light(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                     RenderInfo* info) {
  if (context->table == nullptr) return kErrNoPenArrayTable;
  return RasterKeyed(context, vertices, n, info, "_vxeRasterTransTexture1Light",
                     KeyedLight{context->table});
}

int32_t _vxeRasterTransTexture1LightFog(RenderContext* context, const ClipVertex* vertices,
                                        int32_t n, RenderInfo* info) {
  if (context->table == nullptr) return kErrNoPenArrayTable;
  return RasterKeyed(context, vertices, n, info, "_vxeRasterTransTexture1LightFog",
                     KeyedLightFog{context->table});
}

}  // namespace vxe
