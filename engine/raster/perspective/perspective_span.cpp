/*
 * Draws one run of a frame-buffer row with the 16-pixel perspective walk, eight routines for each
 * size that VXE_T5_SPAN_SIZES lists: four pixel operations, each opaque and colour-keyed. Each
 * routine builds a Walk from an addressing functor and a pixel operation. The functor is AnySize
 * with the passed masks or FixedSize constants. The Walk then goes to DrawOpaqueBlocks or
 * DrawKeyedBlocks with the run length and the first block's length. The Walk holds the texel
 * position and the running u/z, v/z, 1/z, while the operation holds light and fog and picks a
 * table band at each block start.
 */
#include "engine/raster/perspective/perspective_span.h"

#include <cstdint>

#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"
#include "engine/raster/keyed_runs.h"

namespace vxe {

namespace {

// Texel addressing: offset = ((v & v mask) >> v shift) + ((u >> 20) & u mask).
struct AnySize {
  // The masks act on the raw bits of u and v, so a negative coordinate wraps into the texture like
  // a positive one: u = -1 texel gives u >> 20 = -1, and & 63 gives 63.
  uint32_t uMask;
  uint32_t vMask;
  int32_t vShift;
  int32_t operator()(int32_t u, int32_t v) const {
    // For a 64 x 64 texture (v mask 63 << 20, shift 14), v = 5.5 texels keeps 5 << 20, which
    // shifts to 320 = 5 x 64; u = 3.2 texels adds 3, giving offset 323.
    return (static_cast<int32_t>(static_cast<uint32_t>(v) & vMask) >> vShift) +
           static_cast<int32_t>(static_cast<uint32_t>(u >> 20) & uMask);
  }
};

// Compile-time form of AnySize; its masks and shift are right only when kW and kH are powers of
// two, since countr_zero then equals log2 kW.
template <uint32_t kW, uint32_t kH>
struct FixedSize {
  static constexpr uint32_t kUMask = kW - 1;
  static constexpr uint32_t kVMask = (kH - 1) << 20;
  // For kW = 256 this is 20 - 8 = 12, so a row index held in bits 20 and up lands at index x 256.
  static constexpr int32_t kVShift = 20 - std::countr_zero(kW);
  int32_t operator()(int32_t u, int32_t v) const {
    return (static_cast<int32_t>(static_cast<uint32_t>(v) & kVMask) >> kVShift) +
           static_cast<int32_t>(static_cast<uint32_t>(u >> 20) & kUMask);
  }
};

template <uint32_t kW, uint32_t kH>
auto MakeAddress(int32_t uMask, int32_t vMask, int32_t vShift) {
  // kW = 0 is the Any entry of the size list and selects the run-time masks.
  if constexpr (kW == 0) {
    // A shift outside 0..31 would be undefined; the rasterizers pass 0..20.
    return AnySize{static_cast<uint32_t>(uMask), static_cast<uint32_t>(vMask), vShift & 31};
  } else {
    (void)uMask, (void)vMask, (void)vShift;
    // The passed masks are ignored because the type carries them, which lets MakeWalk name the
    // address type with decltype on dummy arguments.
    return FixedSize<kW, kH>{};
  }
}

// Pixel operations. The band of light (and fog) is chosen once per block.
struct CopyOp {
  // Copy and Remap have nothing that changes along the run, so their block hooks do nothing.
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
  // Bits 16-19 of the 12.20 light are its top four fraction bits, a band 0..15 that selects one
  // 256-entry row; light 0.5 (0x80000) gives band 8, offset 2048.
  void BeginBlock() { band = table + ((light >> 16) & 15u) * 256u; }
  // The step is per 16 pixels, so one addition per block; as unsigned, a negative step wraps as
  // two's complement.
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
  // Fog picks one of 16 blocks of 4096 bytes and light one 256-byte row inside it: fog band 2 with
  // light band 3 starts at 8192 + 768 = 8960.
  void BeginBlock() { band = table + ((fog >> 16) & 15u) * 4096u + ((light >> 16) & 15u) * 256u; }
  void EndBlock() {
    light += lightStep;
    fog += fogStep;
  }
  uint8_t operator()(uint8_t t) const { return band[t]; }
};

// Per-pixel step across one 16-pixel block. The difference is taken modulo 2^32 so that a wrap is
// defined, and the arithmetic shift floors it: 48 gives 3, -49 gives -4.
inline int32_t StepOf(int32_t to, int32_t from) {
  return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) >> 4;
}

// The walk shared by all forty routines: exact points at the grid points A +
// 16k, linear steps between them. The block that starts at A + 16k is
// written from (uc, vc) by (du, dv); the reciprocal for the grid point one
// block ahead is taken before a block's pixels, which need only integer
// steps and table reads, so that the division runs behind them.
template <typename Addr, typename Op>
struct Walk {
  const uint8_t* texels;
  Addr addr;
  Op op;
  // a, b, c are u/z x 2^20, v/z x 2^20 and 1/z at the latest grid point reached, advanced one
  // block at a time; ahead is 1/c at the point BeginBlock moved them to.
  double a, b, c, da, db, dc, ahead;
  int32_t ue, ve;   // the exact point at the end of the current block
  uint32_t u, v;    // the next pixel's coordinates
  uint32_t du, dv;  // per-pixel steps of the current block

  // Positioned at start, `first` pixels after A.
  Walk(const uint8_t* t, Addr ad, Op o, float uOverZ, float vOverZ, float oneOverZ, float uStep,
       float vStep, float zStep, int32_t first)
      : texels(t),
        addr(ad),
        op(o),
        a(uOverZ),
        b(vOverZ),
        c(oneOverZ),
        da(uStep),
        db(vStep),
        dc(zStep),
        ahead(0) {
    // The exact point at A itself; A may lie before start because the grid is fixed by the
    // polygon's left end, so a pixel's texel matches whatever split produced the run.
    double z = 1.0 / c;
    const int32_t uc = _vxePerspectiveRound(a * z);
    const int32_t vc = _vxePerspectiveRound(b * z);
    // Moves to A + 16, so ue, ve end the first block and the steps span the whole block from A
    // even when start lies later in it.
    a += da;
    b += db;
    c += dc;
    z = 1.0 / c;
    ue = _vxePerspectiveRound(a * z);
    ve = _vxePerspectiveRound(b * z);
    du = static_cast<uint32_t>(StepOf(ue, uc));
    dv = static_cast<uint32_t>(StepOf(ve, vc));
    // The pixels from A up to start are stepped over.
    u = static_cast<uint32_t>(uc) + static_cast<uint32_t>(first) * du;
    v = static_cast<uint32_t>(vc) + static_cast<uint32_t>(first) * dv;
    // Selects the light and fog band of the first block; EndBlock does this for each later one.
    op.BeginBlock();
  }
  // Must precede a block's pixels: it moves a, b, c to the grid point after this block's end and
  // takes the reciprocal that EndBlock consumes.
  [[gnu::always_inline]] void BeginBlock(bool last) {
    // The last block makes no further division; its step is the one of
    // the full block even when fewer pixels remain.
    if (last) return;
    a += da;
    b += db;
    c += dc;
    ahead = 1.0 / c;
  }
  [[gnu::always_inline]] uint8_t Fetch() {
    // u and v advance as unsigned words, so overflow wraps instead of being undefined; the
    // addressing masks bring them back into the texture.
    const uint8_t t = texels[addr(static_cast<int32_t>(u), static_cast<int32_t>(v))];
    u += du;
    v += dv;
    return t;
  }
  [[gnu::always_inline]] uint8_t Value(uint8_t t) const { return op(t); }
  [[gnu::always_inline]] void EndBlock() {
    // Each block starts at the exact point the previous one ended at, which discards the drift of
    // the rounded linear steps, so error never carries past one block.
    const int32_t uc = ue, vc = ve;
    // Uses the a, b and ahead left by the preceding BeginBlock(false), so that call must come
    // first in every block but the last.
    ue = _vxePerspectiveRound(a * ahead);
    ve = _vxePerspectiveRound(b * ahead);
    du = static_cast<uint32_t>(StepOf(ue, uc));
    dv = static_cast<uint32_t>(StepOf(ve, vc));
    u = static_cast<uint32_t>(uc);
    v = static_cast<uint32_t>(vc);
    // The operation advances light and fog by one block, then selects the new band.
    op.EndBlock();
    op.BeginBlock();
  }
};

template <uint32_t kW, uint32_t kH, typename Op>
auto MakeWalk(VXE_T5_SPAN_ARGS, Op op) {
  (void)end;
  // The decltype call with zero masks only names the address type. first = start - aligned, 0..15
  // by the grid rule, is the number of pixels the constructor steps over.
  return Walk<decltype(MakeAddress<kW, kH>(0, 0, 0)), Op>(
      texels, MakeAddress<kW, kH>(uMask, vMask, vShift), op, uOverZ, vOverZ, oneOverZ, uOverZStep,
      vOverZStep, oneOverZStep, static_cast<int32_t>(start - aligned));
}

// The first block runs from start to the grid point after it (or to end).
inline int32_t FirstBlock(const uint8_t* start, const uint8_t* end, const uint8_t* aligned) {
  // Pixels up to the next grid point: with start 5 past A this is 16 - 5 = 11, and a 7-pixel run
  // gives 7. When start equals A it is a whole block.
  const auto toGrid = raster::kSpanBlock - (start - aligned);
  const auto n = end - start;
  return static_cast<int32_t>(n < toGrid ? n : toGrid);
}

template <uint32_t kW, uint32_t kH, typename Op>
int32_t Opaque(VXE_T5_SPAN_ARGS, Op op) {
  auto walk = MakeWalk<kW, kH>(start, end, aligned, texels, uMask, vMask, vShift, uOverZ, vOverZ,
                               oneOverZ, uOverZStep, vOverZStep, oneOverZStep, op);
  raster::DrawOpaqueBlocks(walk, start, static_cast<int32_t>(end - start),
                           FirstBlock(start, end, aligned));
  // Opaque runs have no failure path, so the result is always 1.
  return 1;
}

template <uint32_t kW, uint32_t kH, typename Op>
int32_t Keyed(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS, Op op) {
  auto walk = MakeWalk<kW, kH>(start, end, aligned, texels, uMask, vMask, vShift, uOverZ, vOverZ,
                               oneOverZ, uOverZStep, vOverZStep, oneOverZStep, op);
  // The keyed driver's result is returned unchanged: 1, or the row growth's code.
  return raster::DrawKeyedBlocks(walk, start, static_cast<int32_t>(end - start),
                                 FirstBlock(start, end, aligned),
                                 raster::KeyedRow{context, row, count, cursor, endFlag, x, open});
}

}  // namespace

// Forwards each routine's own parameters by name, in VXE_T5_SPAN_ARGS order.
#define VXE_T5_COMMON                                                                      \
  start, end, aligned, texels, uMask, vMask, vShift, uOverZ, vOverZ, oneOverZ, uOverZStep, \
      vOverZStep, oneOverZStep
// Forwards the colour-keyed parameters by name, in VXE_T5_KEYED_ARGS order.
#define VXE_T5_KEYED context, row, count, cursor, endFlag, x, open

// The signed per-block steps are cast to unsigned for the operations' wrapping additions; the
// start values of light and fog pass in unchanged.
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
// Five sizes of eight routines each, which gives the forty routines the header declares.
VXE_T5_SPAN_SIZES(VXE_T5_DEFINE_SPANS)
#undef VXE_T5_DEFINE_SPANS
#undef VXE_T5_COMMON
#undef VXE_T5_KEYED

}  // namespace vxe
