#include "engine/raster/perspective/perspective_span.h"

#include <cstdint>

#include "engine/render/render_context.h"
#include "engine/render/span_buffer.h"

namespace vxe {

namespace {

constexpr int32_t kBlock = 16;

// Texel addressing: offset = ((v & v mask) >> v shift) + ((u >> 20) & u mask).
struct AnySize {
  uint32_t uMask;
  uint32_t vMask;
  int32_t vShift;
  int32_t operator()(int32_t u, int32_t v) const {
    return (static_cast<int32_t>(static_cast<uint32_t>(v) & vMask) >> vShift) +
           static_cast<int32_t>(static_cast<uint32_t>(u >> 20) & uMask);
  }
};

template <uint32_t kW, uint32_t kH>
struct FixedSize {
  static constexpr uint32_t kUMask = kW - 1;
  static constexpr uint32_t kVMask = (kH - 1) << 20;
  static constexpr int32_t kVShift = 20 - std::countr_zero(kW);
  int32_t operator()(int32_t u, int32_t v) const {
    return (static_cast<int32_t>(static_cast<uint32_t>(v) & kVMask) >> kVShift) +
           static_cast<int32_t>(static_cast<uint32_t>(u >> 20) & kUMask);
  }
};

template <uint32_t kW, uint32_t kH>
auto MakeAddress(int32_t uMask, int32_t vMask, int32_t vShift) {
  if constexpr (kW == 0) {
    // A shift outside 0..31 would be undefined; the rasterizers pass 0..20.
    return AnySize{static_cast<uint32_t>(uMask), static_cast<uint32_t>(vMask), vShift & 31};
  } else {
    (void)uMask, (void)vMask, (void)vShift;
    return FixedSize<kW, kH>{};
  }
}

// Pixel operations. The band of light (and fog) is chosen once per block.
struct CopyOp {
  void BeginBlock() {}
  void EndBlock() {}
  uint8_t operator()(uint8_t t) const { return t; }
};

struct RemapOp {
  const uint8_t* row;
  void BeginBlock() {}
  void EndBlock() {}
  uint8_t operator()(uint8_t t) const { return row[t]; }
};

struct LightOp {
  const uint8_t* table;
  uint32_t light;
  uint32_t lightStep;
  const uint8_t* band = nullptr;
  void BeginBlock() { band = table + ((light >> 16) & 15u) * 256u; }
  void EndBlock() { light += lightStep; }
  uint8_t operator()(uint8_t t) const { return band[t]; }
};

struct LightFogOp {
  const uint8_t* table;
  uint32_t light;
  uint32_t lightStep;
  uint32_t fog;
  uint32_t fogStep;
  const uint8_t* band = nullptr;
  void BeginBlock() { band = table + ((fog >> 16) & 15u) * 4096u + ((light >> 16) & 15u) * 256u; }
  void EndBlock() {
    light += lightStep;
    fog += fogStep;
  }
  uint8_t operator()(uint8_t t) const { return band[t]; }
};

// Opaque runs: every pixel is written.
struct OpaqueWriter {
  template <typename Op>
  bool Put(uint8_t* pixel, uint8_t t, const Op& op) {
    *pixel = op(t);
    return true;
  }
  int32_t Finish() { return 1; }
  int32_t Failure() const { return 1; }
};

// Colour-keyed runs: a key texel is skipped and ends the open run; a written
// pixel opens one when none is open.
struct KeyedWriter {
  RenderContext* context;
  SpanRowHead* row;
  uint32_t* count;
  CoveredInterval** cursor;
  int32_t* endFlag;
  uint32_t x;
  bool open;
  uint8_t key;
  uint32_t* counter;
  uint32_t drawn;
  int32_t failure = 1;

  template <typename Op>
  bool Put(uint8_t* pixel, uint8_t t, const Op& op) {
    if (t == key) {
      if (open) {
        open = false;
        const int32_t r = _vxeSpanRunClose(context, row, static_cast<int32_t>(x), count, cursor);
        if (r < 0) {
          failure = r;
          return false;
        }
      }
    } else {
      *pixel = op(t);
      ++drawn;
      if (!open) {
        _vxeSpanRunStart(static_cast<int32_t>(x), cursor);
        open = true;
      }
    }
    x += static_cast<uint32_t>(kSpanPixel);
    return true;
  }
  int32_t Finish() {
    if (open) {
      const int32_t r = _vxeSpanRunClose(context, row, static_cast<int32_t>(x), count, cursor);
      if (r < 0) {
        failure = r;
        return Failure();
      }
      *endFlag = 1;
    } else {
      *endFlag = 0;
    }
    *counter = drawn;
    return 1;
  }
  // Stops at once: the pixels so far counted, the end flag left alone.
  int32_t Failure() {
    *counter = drawn;
    return failure;
  }
};

inline int32_t StepOf(int32_t to, int32_t from) {
  return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) >> 4;
}

// The walk shared by all forty routines. Positions are pixel offsets from
// the aligned start A.
template <typename Addr, typename Op, typename Writer>
int32_t Span(uint8_t* start, uint8_t* end, uint8_t* aligned, const uint8_t* texels, Addr addr,
             float uOverZ, float vOverZ, float oneOverZ, float uStep, float vStep, float zStep,
             Op op, Writer& writer) {
  const int32_t first = static_cast<int32_t>(start - aligned);
  const int32_t stop = static_cast<int32_t>(end - aligned);
  double a = uOverZ, b = vOverZ, c = oneOverZ;
  const double da = uStep, db = vStep, dc = zStep;

  double z = 1.0 / c;
  int32_t uc = _vxePerspectiveRound(a * z);
  int32_t vc = _vxePerspectiveRound(b * z);
  a += da;
  b += db;
  c += dc;
  z = 1.0 / c;
  int32_t ue = _vxePerspectiveRound(a * z);
  int32_t ve = _vxePerspectiveRound(b * z);
  int32_t du = StepOf(ue, uc);
  int32_t dv = StepOf(ve, vc);
  int32_t p = 0;
  int32_t blockEnd = kBlock;

  auto put = [&](int32_t at, uint32_t u, uint32_t v) {
    return writer.Put(aligned + at, texels[addr(static_cast<int32_t>(u), static_cast<int32_t>(v))],
                      op);
  };

  if (first > 0) {
    // A block entered part-way: the pixels before start are stepped over.
    a += da;
    b += db;
    c += dc;
    const double ahead = 1.0 / c;
    uint32_t u =
        static_cast<uint32_t>(uc) + static_cast<uint32_t>(first) * static_cast<uint32_t>(du);
    uint32_t v =
        static_cast<uint32_t>(vc) + static_cast<uint32_t>(first) * static_cast<uint32_t>(dv);
    p = first;
    op.BeginBlock();
    for (;;) {
      if (p >= stop) return writer.Finish();
      if (p >= blockEnd) break;
      if (!put(p, u, v)) return writer.Failure();
      u += static_cast<uint32_t>(du);
      v += static_cast<uint32_t>(dv);
      ++p;
    }
    uc = ue;
    vc = ve;
    blockEnd += kBlock;
    ue = _vxePerspectiveRound(a * ahead);
    ve = _vxePerspectiveRound(b * ahead);
    du = StepOf(ue, uc);
    dv = StepOf(ve, vc);
    op.EndBlock();
  }

  for (;;) {
    op.BeginBlock();
    uint32_t u = static_cast<uint32_t>(uc);
    uint32_t v = static_cast<uint32_t>(vc);
    if (blockEnd >= stop) {
      // The last block: no further division; the full block's step serves.
      for (; p < stop; ++p) {
        if (!put(p, u, v)) return writer.Failure();
        u += static_cast<uint32_t>(du);
        v += static_cast<uint32_t>(dv);
      }
      return writer.Finish();
    }
    // The reciprocal one block ahead comes before the block's pixels.
    a += da;
    b += db;
    c += dc;
    const double ahead = 1.0 / c;
    for (int32_t k = 0; k < kBlock; ++k) {
      if (!put(p + k, u, v)) return writer.Failure();
      u += static_cast<uint32_t>(du);
      v += static_cast<uint32_t>(dv);
    }
    uc = ue;
    vc = ve;
    ue = _vxePerspectiveRound(a * ahead);
    ve = _vxePerspectiveRound(b * ahead);
    p += kBlock;
    blockEnd += kBlock;
    du = StepOf(ue, uc);
    dv = StepOf(ve, vc);
    op.EndBlock();
  }
}

template <uint32_t kW, uint32_t kH, typename Op>
int32_t Opaque(VXE_T5_SPAN_ARGS, Op op) {
  OpaqueWriter writer;
  return Span(start, end, aligned, texels, MakeAddress<kW, kH>(uMask, vMask, vShift), uOverZ,
              vOverZ, oneOverZ, uOverZStep, vOverZStep, oneOverZStep, op, writer);
}

template <uint32_t kW, uint32_t kH, typename Op>
int32_t Keyed(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS, Op op) {
  uint32_t* counter = _vxeSpanPixelCounter(context);
  KeyedWriter writer{context,   row,
                     count,     cursor,
                     endFlag,   static_cast<uint32_t>(x),
                     open != 0, _vxeSpanColorKey(context),
                     counter,   *counter};
  return Span(start, end, aligned, texels, MakeAddress<kW, kH>(uMask, vMask, vShift), uOverZ,
              vOverZ, oneOverZ, uOverZStep, vOverZStep, oneOverZStep, op, writer);
}

}  // namespace

#define VXE_T5_COMMON                                                                      \
  start, end, aligned, texels, uMask, vMask, vShift, uOverZ, vOverZ, oneOverZ, uOverZStep, \
      vOverZStep, oneOverZStep
#define VXE_T5_KEYED context, row, count, cursor, endFlag, x, open

#define VXE_T5_DEFINE_SPANS(size, w, h)                                                            \
  int32_t _vxeSpanTexture5Copy_##size(VXE_T5_SPAN_ARGS) {                                          \
    return Opaque<w, h>(VXE_T5_COMMON, CopyOp{});                                                  \
  }                                                                                                \
  int32_t _vxeSpanTexture5Remap_##size(VXE_T5_SPAN_ARGS, const uint8_t* shadeRow) {                \
    return Opaque<w, h>(VXE_T5_COMMON, RemapOp{shadeRow});                                         \
  }                                                                                                \
  int32_t _vxeSpanTexture5Light_##size(VXE_T5_SPAN_ARGS, const uint8_t* table, uint32_t light,     \
                                       int32_t lightStep) {                                        \
    return Opaque<w, h>(VXE_T5_COMMON, LightOp{table, light, static_cast<uint32_t>(lightStep)});   \
  }                                                                                                \
  int32_t _vxeSpanTexture5LightFog_##size(VXE_T5_SPAN_ARGS, const uint8_t* table, uint32_t light,  \
                                          int32_t lightStep, uint32_t fog, int32_t fogStep) {      \
    return Opaque<w, h>(VXE_T5_COMMON, LightFogOp{table, light, static_cast<uint32_t>(lightStep),  \
                                                  fog, static_cast<uint32_t>(fogStep)});           \
  }                                                                                                \
  int32_t _vxeSpanTransTexture5Copy_##size(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS) {                  \
    return Keyed<w, h>(VXE_T5_COMMON, VXE_T5_KEYED, CopyOp{});                                     \
  }                                                                                                \
  int32_t _vxeSpanTransTexture5Remap_##size(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS,                   \
                                            const uint8_t* shadeRow) {                             \
    return Keyed<w, h>(VXE_T5_COMMON, VXE_T5_KEYED, RemapOp{shadeRow});                            \
  }                                                                                                \
  int32_t _vxeSpanTransTexture5Light_##size(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS,                   \
                                            const uint8_t* table, uint32_t light,                  \
                                            int32_t lightStep) {                                   \
    return Keyed<w, h>(VXE_T5_COMMON, VXE_T5_KEYED,                                                \
                       LightOp{table, light, static_cast<uint32_t>(lightStep)});                   \
  }                                                                                                \
  int32_t _vxeSpanTransTexture5LightFog_##size(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS,                \
                                               const uint8_t* table, uint32_t light,               \
                                               int32_t lightStep, uint32_t fog, int32_t fogStep) { \
    return Keyed<w, h>(VXE_T5_COMMON, VXE_T5_KEYED,                                                \
                       LightFogOp{table, light, static_cast<uint32_t>(lightStep), fog,             \
                                  static_cast<uint32_t>(fogStep)});                                \
  }
VXE_T5_SPAN_SIZES(VXE_T5_DEFINE_SPANS)
#undef VXE_T5_DEFINE_SPANS
#undef VXE_T5_COMMON
#undef VXE_T5_KEYED

}  // namespace vxe
