#include "engine/raster/perspective/perspective_span.h"

#include <cstdint>

#include "engine/raster/keyed_runs.h"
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
  template <typename Fetch, typename Write>
  [[gnu::always_inline]] bool Block16(uint8_t* out, int32_t, Fetch&& fetch, Write&& write) {
    for (int32_t k = 0; k < kBlock; ++k) write(out + k, fetch());
    return true;
  }
  template <typename Fetch, typename Write>
  [[gnu::always_inline]] bool Block(uint8_t* out, int32_t n, int32_t, Fetch&& fetch,
                                    Write&& write) {
    for (int32_t k = 0; k < n; ++k) write(out + k, fetch());
    return true;
  }
  int32_t Finish(int32_t) { return 1; }
  int32_t Failure() const { return 1; }
};

// Colour-keyed runs; `xAligned` is the 12.20 column of the aligned start A.
struct KeyedWriter {
  raster::KeyedRuns runs;
  uint32_t xAligned;
  int32_t* endFlag;

  template <typename Fetch, typename Write>
  [[gnu::always_inline]] bool Block16(uint8_t* out, int32_t at, Fetch&& fetch, Write&& write) {
    return runs.Block16(out, xAligned + (static_cast<uint32_t>(at) << 20), fetch, write);
  }
  template <typename Fetch, typename Write>
  [[gnu::always_inline]] bool Block(uint8_t* out, int32_t n, int32_t at, Fetch&& fetch,
                                    Write&& write) {
    return runs.Block(out, n, xAligned + (static_cast<uint32_t>(at) << 20), fetch, write);
  }
  int32_t Finish(int32_t stop) {
    return runs.Finish(xAligned + (static_cast<uint32_t>(stop) << 20), endFlag);
  }
  int32_t Failure() { return runs.Failed(); }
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

  // Pixels [at, at + n) of the current block, from u, v on.
  auto block = [&](int32_t at, int32_t n, uint32_t u, uint32_t v) __attribute__((always_inline)) {
    auto fetch = [&]() __attribute__((always_inline)) {
      const uint8_t t = texels[addr(static_cast<int32_t>(u), static_cast<int32_t>(v))];
      u += static_cast<uint32_t>(du);
      v += static_cast<uint32_t>(dv);
      return t;
    };
    auto write = [&](uint8_t * pixel, uint8_t t) __attribute__((always_inline)) { *pixel = op(t); };
    if (n == kBlock) return writer.Block16(aligned + at, at, fetch, write);
    return writer.Block(aligned + at, n, at, fetch, write);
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
    const int32_t last = stop < blockEnd ? stop : blockEnd;
    if (!block(p, last - p, u, v)) return writer.Failure();
    if (stop <= blockEnd) return writer.Finish(stop);
    p = blockEnd;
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
      if (!block(p, stop - p, u, v)) return writer.Failure();
      return writer.Finish(stop);
    }
    // The reciprocal one block ahead comes before the block's pixels.
    a += da;
    b += db;
    c += dc;
    const double ahead = 1.0 / c;
    if (!block(p, kBlock, u, v)) return writer.Failure();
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
  const int32_t first = static_cast<int32_t>(start - aligned);
  KeyedWriter writer{raster::KeyedRuns(context, row, count, cursor, x, open),
                     static_cast<uint32_t>(x) - (static_cast<uint32_t>(first) << 20), endFlag};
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
