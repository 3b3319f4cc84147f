// The reciprocal-table span routines, opaque and colour-keyed, from one walk
// over the pixels of a span with a pixel operation and a sink that writes
// (opaque) or writes and records runs (colour-keyed).
#include <bit>

#include "engine/core/math_tables.h"
#include "engine/raster/reciprocal/raster_common.h"
#include "engine/raster/reciprocal/reciprocal_raster.h"

namespace vxe {

namespace {

using reciprocal::Pixel;
using reciprocal::PixelOp;

// Reciprocal of w from the table: about 2^32 / |w| up to 512 and 2^40 / |w|
// above, with the sign of w.
inline int32_t Reciprocal(int32_t w) {
  const uint32_t m = w < 0 ? 0u - static_cast<uint32_t>(w) : static_cast<uint32_t>(w);
  const int32_t bits = std::bit_width(m);
  // The smallest even shift that brings m below 4096.
  const int32_t k = bits <= 12 ? 0 : ((bits - 12) + 1) & ~1;
  const int32_t r = g_mathTables->reciprocalTable[m >> k] >> k;
  return w < 0 ? -r : r;
}
// s / w as a 16.16 working coordinate, and as a whole texel coordinate.
inline int32_t Quotient16(int32_t x, int32_t r, int32_t w) {
  return Low32((int64_t{x} * r) >> (w <= 512 ? 16 : 24));
}
inline int32_t QuotientWhole(int32_t x, int32_t r, int32_t w) {
  return Low32((int64_t{x} * r) >> (w <= 512 ? 32 : 40));
}

struct SpanInput {
  uint8_t* dest;
  uint8_t* end;
  const uint8_t* texels;
  int32_t uMask, vMask, vShift;
  int32_t s, t, w, sStep, tStep, wStep;
};

// Walks the span's pixels with the run and exact-pixel rules; sink(dest,
// texel, op) handles one pixel and returns false to stop.
template <typename Op, typename Sink>
inline void WalkSpan(const SpanInput& in, Op& op, Sink& sink) {
  uint8_t* dest = in.dest;
  uint8_t* const end = in.end;
  if (!(dest < end)) return;
  const uint8_t* texels = in.texels;
  const uint32_t uMask = static_cast<uint32_t>(in.uMask);
  const uint32_t vMask = static_cast<uint32_t>(in.vMask);
  const uint32_t vShift = static_cast<uint32_t>(in.vShift) & 31u;
  int32_t s = in.s, t = in.t, w = in.w;
  int32_t ss = in.sStep, ts = in.tStep, ws = in.wStep;
  const int64_t wStepMagnitude = ws < 0 ? -int64_t{ws} : int64_t{ws};
  if (w < 0) {
    s = Neg32(s), t = Neg32(t), w = Neg32(w);
    ss = Neg32(ss), ts = Neg32(ts), ws = Neg32(ws);
  }
  int32_t r = Reciprocal(w);
  int32_t u = Quotient16(s, r, w);
  int32_t v = Quotient16(t, r, w);
  auto texel = [&](int32_t tu, int32_t tv) {
    return texels[((static_cast<uint32_t>(tv) & vMask) << vShift) +
                  (static_cast<uint32_t>(tu) & uMask)];
  };
  while (dest < end) {
    // The run length: the largest 2^i that fits and over which w changes by
    // less than about a sixteenth of itself.
    const uintptr_t left = static_cast<uintptr_t>(end - dest);
    int32_t j = w >> 5;
    uintptr_t k = 2;
    int32_t i = 0;
    while (wStepMagnitude < j && left >= k) {
      j >>= 1;
      k <<= 1;
      ++i;
    }
    if (i >= 2) {
      s = Add32(s, static_cast<int32_t>(static_cast<uint32_t>(ss) << i));
      t = Add32(t, static_cast<int32_t>(static_cast<uint32_t>(ts) << i));
      w = Add32(w, static_cast<int32_t>(static_cast<uint32_t>(ws) << i));
      r = Reciprocal(w);
      const int32_t uEnd = Quotient16(s, r, w);
      const int32_t vEnd = Quotient16(t, r, w);
      const int32_t du = Sub32(uEnd, u) >> i;
      const int32_t dv = Sub32(vEnd, v) >> i;
      for (int32_t p = 1 << i; p > 0; --p) {
        if (!sink(dest, texel(u >> 16, v >> 16), op)) return;
        ++dest;
        u = Add32(u, du);
        v = Add32(v, dv);
        op.Step();
      }
      // The next run starts from the exact values, not the stepped ones.
      u = uEnd;
      v = vEnd;
      continue;
    }
    // Exact pixels while w stays small against its step.
    const int64_t limit = 64 * wStepMagnitude;
    for (;;) {
      if (w < 0) {
        // w has passed through zero within the span.
        s = Neg32(s), t = Neg32(t), w = Neg32(w);
        ss = Neg32(ss), ts = Neg32(ts), ws = Neg32(ws);
        r = Neg32(r);
      }
      if (!sink(dest, texel(QuotientWhole(s, r, w), QuotientWhole(t, r, w)), op)) return;
      ++dest;
      s = Add32(s, ss);
      t = Add32(t, ts);
      w = Add32(w, ws);
      r = Reciprocal(w);
      op.Step();
      if (dest >= end) return;
      if (w < limit) continue;
      u = Quotient16(s, r, w);
      v = Quotient16(t, r, w);
      break;
    }
  }
}

struct OpaqueSink {
  template <typename Op>
  bool operator()(uint8_t* dest, uint8_t c, Op& op) const {
    *dest = op(c);
    return true;
  }
};

template <typename Op>
int32_t OpaqueSpan(const SpanInput& in, Op op) {
  OpaqueSink sink;
  WalkSpan(in, op, sink);
  return 1;
}

// Records each run of written pixels as an interval of the row.
struct KeyedSink {
  RenderContext* context;
  SpanRowHead* row;
  uint32_t* count;
  CoveredInterval* current;
  uint32_t capacity;
  uint32_t drawn;
  int32_t x;
  uint8_t key;
  bool inside;
  int32_t status = 1;

  // Closes the run in the current slot at x; false when the row could not
  // grow (the current slot then stays where it was).
  bool Close() {
    current->x1 = x;
    if (++*count >= capacity) {
      const ptrdiff_t index = current - row->intervals;
      const int32_t r = _vxeGrowRowIntervals(context, row);
      if (r < 0) {
        status = r;
        return false;
      }
      current = row->intervals + index;
      capacity = row->capacity;
    }
    ++current;
    return true;
  }

  template <typename Op>
  bool operator()(uint8_t* dest, uint8_t c, Op& op) {
    if (c != key) {
      if (!inside) {
        current->x0 = x;
        inside = true;
      }
      *dest = op(c);
      ++drawn;
    } else if (inside) {
      inside = false;
      if (!Close()) return false;
    }
    x = Add32(x, kF1220One);
    return true;
  }
};

template <typename Op>
int32_t KeyedSpan(RenderContext* context, SpanRowHead* row, uint32_t* rowCount,
                  CoveredInterval** current, int32_t* endedInside, int32_t x, const SpanInput& in,
                  Op op, int32_t continueRun) {
  uint32_t* counter = _vxeSpanPixelCounter(context);
  KeyedSink sink{context,         row,      rowCount, *current,
                 row->capacity,   *counter, x,        _vxeSpanColorKey(context),
                 continueRun != 0};
  WalkSpan(in, op, sink);
  if (sink.status >= 0) {
    if (sink.inside) {
      sink.Close();
      if (sink.status >= 0) *endedInside = 1;
    } else {
      *endedInside = 0;
    }
  }
  *counter = sink.drawn;
  *current = sink.current;
  return sink.status;
}

}  // namespace

#define VXE_SPAN2_INPUT \
  { dest, end, texels, uMask, vMask, vShift, s, t, w, sStep, tStep, wStep }

int32_t _vxeSpanTexture2Copy(uint8_t* dest, uint8_t* end, const uint8_t* texels, int32_t uMask,
                             int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,
                             int32_t sStep, int32_t tStep, int32_t wStep) {
  return OpaqueSpan(SpanInput VXE_SPAN2_INPUT, Pixel<PixelOp::kCopy>{});
}

int32_t _vxeSpanTexture2Remap(uint8_t* dest, uint8_t* end, const uint8_t* texels, int32_t uMask,
                              int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,
                              int32_t sStep, int32_t tStep, int32_t wStep,
                              const uint8_t* remapRow) {
  return OpaqueSpan(SpanInput VXE_SPAN2_INPUT, Pixel<PixelOp::kRemap>{remapRow});
}

int32_t _vxeSpanTexture2Light(uint8_t* dest, uint8_t* end, const uint8_t* texels, int32_t uMask,
                              int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,
                              int32_t sStep, int32_t tStep, int32_t wStep, const uint8_t* table,
                              int32_t light, int32_t lightStep) {
  return OpaqueSpan(SpanInput VXE_SPAN2_INPUT, Pixel<PixelOp::kLight>{table, light, lightStep});
}

int32_t _vxeSpanTexture2LightFog(uint8_t* dest, uint8_t* end, const uint8_t* texels, int32_t uMask,
                                 int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,
                                 int32_t sStep, int32_t tStep, int32_t wStep, const uint8_t* table,
                                 int32_t light, int32_t lightStep, int32_t fog, int32_t fogStep) {
  return OpaqueSpan(SpanInput VXE_SPAN2_INPUT,
                    Pixel<PixelOp::kLightFog>{table, light, lightStep, fog, fogStep});
}

#define VXE_TRANS_SPAN2_PARAMS                                                             \
  RenderContext *context, SpanRowHead *row, uint32_t *rowCount, CoveredInterval **current, \
      int32_t *endedInside, int32_t x, uint8_t *dest, uint8_t *end, const uint8_t *texels, \
      int32_t uMask, int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,       \
      int32_t sStep, int32_t tStep, int32_t wStep
#define VXE_TRANS_SPAN2_ARGS \
  context, row, rowCount, current, endedInside, x, SpanInput VXE_SPAN2_INPUT

int32_t _vxeSpanTransTexture2Copy(VXE_TRANS_SPAN2_PARAMS, int32_t continueRun) {
  return KeyedSpan(VXE_TRANS_SPAN2_ARGS, Pixel<PixelOp::kCopy>{}, continueRun);
}

int32_t _vxeSpanTransTexture2Remap(VXE_TRANS_SPAN2_PARAMS, const uint8_t* remapRow,
                                   int32_t continueRun) {
  return KeyedSpan(VXE_TRANS_SPAN2_ARGS, Pixel<PixelOp::kRemap>{remapRow}, continueRun);
}

int32_t _vxeSpanTransTexture2Light(VXE_TRANS_SPAN2_PARAMS, const uint8_t* table, int32_t light,
                                   int32_t lightStep, int32_t continueRun) {
  return KeyedSpan(VXE_TRANS_SPAN2_ARGS, Pixel<PixelOp::kLight>{table, light, lightStep},
                   continueRun);
}

int32_t _vxeSpanTransTexture2LightFog(VXE_TRANS_SPAN2_PARAMS, const uint8_t* table, int32_t light,
                                      int32_t lightStep, int32_t fog, int32_t fogStep,
                                      int32_t continueRun) {
  return KeyedSpan(VXE_TRANS_SPAN2_ARGS,
                   Pixel<PixelOp::kLightFog>{table, light, lightStep, fog, fogStep}, continueRun);
}

}  // namespace vxe
