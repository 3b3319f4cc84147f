/*
 * Implements the affine span routines declared in affine_span.h. For each size class and pixel
 * operation, a template builds a Walker holding the 12.20 u, v position, the per-pixel steps and
 * the lighting band, then passes it to raster::DrawOpaqueBlocks or raster::DrawKeyedBlocks along
 * with the run length and the first block's length. Addressing turns u, v into a wrapped texel
 * index, with compile-time masks for the fixed sizes and argument masks for Any. Macros generate
 * one named routine per (operation, size) pair and fill the dispatch tables in class order, so the
 * index from _vxeAffineSizeClass selects a routine directly.
 */
#include "engine/raster/affine/affine_span.h"

#include <bit>
#include <cmath>
#include <cstddef>

#include "engine/draw/draw_entries.h"
#include "engine/draw/render_context.h"
#include "engine/raster/keyed_runs.h"

namespace vxe {

namespace {

using drawentry::PixelOp;

// Texel addressing of one size class; width 0 takes the arguments.
template <int32_t kWidth, int32_t kHeight>
struct Addressing {
  // Only the Any class reads these fields; the sized classes' Index returns through its own
  // constants before reaching them.
  int32_t uMask, vMask, vShift;
  Addressing(int32_t u, int32_t v, int32_t shift) {
    if constexpr (kWidth == 0) {
      uMask = u;
      vMask = v;
      // A shift of 32 or more has no meaning here; keep it defined.
      vShift = shift & 31;
    } else {
      // Wrapping by masking only works when both sides are powers of two; otherwise the mask would
      // skip texels.
      static_assert(std::has_single_bit(static_cast<uint32_t>(kWidth)) &&
                    std::has_single_bit(static_cast<uint32_t>(kHeight)));
      (void)u, (void)v, (void)shift;
      uMask = kWidth - 1;
      vMask = (kHeight - 1) << 20;
      // For a 64-wide texture, log2 is 6, so vShift is 14: the v bits 20 and up land as row x 64.
      vShift = 20 - std::countr_zero(static_cast<uint32_t>(kWidth));
    }
  }
  // (v's texel row mod height) x width + (u's texel column mod width); the
  // sized classes address with constants.
  int32_t Index(uint32_t u, uint32_t v) const {
    if constexpr (kWidth != 0) {
      constexpr int32_t kUMask = kWidth - 1;
      constexpr uint32_t kVMask = static_cast<uint32_t>(kHeight - 1) << 20;
      constexpr int32_t kVShift = 20 - std::countr_zero(static_cast<uint32_t>(kWidth));
      // Example for 64x64: u = 10.25 texels (10.25 x 2^20) gives column 10; v = 3.5 texels keeps 3
      // << 20, and shifting right by 14 gives 192, so the index is 202.
      return ((static_cast<int32_t>(u) >> 20) & kUMask) +
             (static_cast<int32_t>(v & kVMask) >> kVShift);
    }
    // The shift of u is arithmetic, but the mask still wraps: u = -1 texel becomes 0xFFF00000,
    // shifts to -1, and masks to column width - 1.
    return ((static_cast<int32_t>(u) >> 20) & uMask) +
           (static_cast<int32_t>(v & static_cast<uint32_t>(vMask)) >> vShift);
  }
};

// The part of the table a block reads: light band x 256 (+ fog band x 4096).
template <PixelOp kOp>
const uint8_t* BandBase(const uint8_t* table, uint32_t light, uint32_t fog) {
  // Example: light 0x00050000 has band 5, so the lookup starts at table + 1280. Bits above 19 are
  // dropped, so the band repeats rather than clamping.
  if constexpr (kOp == PixelOp::kLight) return table + ((light >> 16) & 15) * 256;
  if constexpr (kOp == PixelOp::kLightFog)
    return table + ((fog >> 16) & 15) * 4096 + ((light >> 16) & 15) * 256;
  return table;
}

// Copy writes the texel itself; every other operation looks the texel up in the current 256-byte
// band.
template <PixelOp kOp>
uint8_t Apply(const uint8_t* base, uint8_t texel) {
  if constexpr (kOp == PixelOp::kCopy) {
    (void)base;
    return texel;
  } else {
    return base[texel];
  }
}

// The walk of one span routine: u, v step per pixel, the band part of the
// table index per 16 pixels counted from the span's first pixel.
template <PixelOp kOp, int32_t kWidth, int32_t kHeight>
struct Walker {
  Addressing<kWidth, kHeight> at;
  const uint8_t* texels;
  const uint8_t* table;
  // The band row in use. It starts at table, is moved by EndBlock only for Light and LightFog, and
  // is null for Copy.
  const uint8_t* base;
  uint32_t u, v, du, dv;
  // Light and fog advance once per block, never per pixel, so the band is constant inside a block.
  uint32_t light, lightStep, fog, fogStep;

  // Nothing needs preparing at a block's start: u and v advance in Fetch and the band moves in
  // EndBlock.
  [[gnu::always_inline]] void BeginBlock(bool) {}
  // Reads at the current position first, then steps, so the first pixel samples exactly the
  // rounded start u, v.
  [[gnu::always_inline]] uint8_t Fetch() {
    const uint8_t texel = texels[at.Index(u, v)];
    u += du;
    v += dv;
    return texel;
  }
  [[gnu::always_inline]] uint8_t Value(uint8_t texel) const { return Apply<kOp>(base, texel); }
  [[gnu::always_inline]] void EndBlock() {
    // Remap keeps base at the table start. For Light, fog stays 0 and BandBase ignores it.
    // Example: light 0x00020000 with step 0x8000 reaches band 3 after two blocks, so base becomes
    // table + 768.
    if constexpr (kOp == PixelOp::kLight || kOp == PixelOp::kLightFog) {
      light += lightStep;
      fog += fogStep;
      base = BandBase<kOp>(table, light, fog);
    }
  }
};

template <PixelOp kOp, int32_t kWidth, int32_t kHeight>
Walker<kOp, kWidth, kHeight> MakeWalker(const uint8_t* texels, int32_t uMask, int32_t vMask,
                                        int32_t vShift, float u, float v, int32_t du, int32_t dv,
                                        const uint8_t* table, int32_t light, int32_t lightStep,
                                        int32_t fog, int32_t fogStep) {
  // Initialised in field order. base is left null here and set below, because it depends on light
  // and fog already being stored.
  Walker<kOp, kWidth, kHeight> w{Addressing<kWidth, kHeight>(uMask, vMask, vShift),
                                 texels,
                                 table,
                                 nullptr,
                                 static_cast<uint32_t>(_vxeAffineRoundTexel(u)),
                                 static_cast<uint32_t>(_vxeAffineRoundTexel(v)),
                                 static_cast<uint32_t>(du),
                                 static_cast<uint32_t>(dv),
                                 static_cast<uint32_t>(light),
                                 static_cast<uint32_t>(lightStep),
                                 static_cast<uint32_t>(fog),
                                 static_cast<uint32_t>(fogStep)};
  w.base = BandBase<kOp>(table, w.light, w.fog);
  return w;
}

// The first block's length, capped at the span length: a 5-pixel span is a single short block.
inline int32_t FirstBlock(int32_t n) { return n < raster::kSpanBlock ? n : raster::kSpanBlock; }

template <PixelOp kOp, int32_t kWidth, int32_t kHeight>
int32_t SpanOpaque(uint8_t* destination, uint8_t* end, const uint8_t* texels, int32_t uMask,
                   int32_t vMask, int32_t vShift, float u, float v, int32_t du, int32_t dv,
                   const uint8_t* table, int32_t light, int32_t lightStep, int32_t fog,
                   int32_t fogStep) {
  auto w = MakeWalker<kOp, kWidth, kHeight>(texels, uMask, vMask, vShift, u, v, du, dv, table,
                                            light, lightStep, fog, fogStep);
  // Pixel count of the run; per the header, end > destination, so it is at least 1.
  const auto n = static_cast<int32_t>(end - destination);
  raster::DrawOpaqueBlocks(w, destination, n, FirstBlock(n));
  return 1;
}

template <PixelOp kOp, int32_t kWidth, int32_t kHeight>
int32_t SpanKeyed(uint8_t* destination, uint8_t* end, const uint8_t* texels, int32_t uMask,
                  int32_t vMask, int32_t vShift, float u, float v, int32_t du, int32_t dv,
                  const raster::KeyedRow& row, const uint8_t* table, int32_t light,
                  int32_t lightStep, int32_t fog, int32_t fogStep) {
  auto w = MakeWalker<kOp, kWidth, kHeight>(texels, uMask, vMask, vShift, u, v, du, dv, table,
                                            light, lightStep, fog, fogStep);
  const auto n = static_cast<int32_t>(end - destination);
  // Returns whatever the keyed driver returns, so a failure to grow a span-buffer row reaches the
  // caller unchanged.
  return raster::DrawKeyedBlocks(w, destination, n, FirstBlock(n), row);
}

}  // namespace

int32_t _vxeAffineRoundTexel(float value) {
  // Adding 1.5 x 2^52 leaves the rounded integer in the low mantissa bits;
  // beyond 2^51 the float is already whole and is reduced modulo 2^32.
  const double d = static_cast<double>(value);
  // The range check, within 2^51, keeps d + 1.5 x 2^52 inside [2^52, 2^53), where one unit of the
  // last place is exactly 1.
  if (std::fabs(d) < 2251799813685248.0) {
    // The addition rounds under the current rounding mode (to nearest, ties to even, by default).
    // The mantissa then holds 2^51 + round(d), whose low 32 bits are round(d) mod 2^32. Example:
    // 2.5 gives ...746.5, which rounds to the even ...746, so the result is 2; -1.0 gives
    // 0xFFFFFFFF, which is -1.
    const double biased = d + 6755399441055744.0;
    return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(biased)));
  }
  // Infinities and NaN give 0 rather than an undefined conversion.
  if (!std::isfinite(d)) return 0;
  // fmod keeps the sign and stays below 2^32 in magnitude, so the int64 cast is exact and the
  // uint32 cast reduces it modulo 2^32.
  const double reduced = std::fmod(d, 4294967296.0);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(reduced)));
}

int32_t _vxeAffineSizeClass(int32_t width, int32_t height) {
  int32_t index = 0;
// Any (width 0) is skipped but still counted, so each index matches the position in the dispatch
// tables. Example: 32x64 returns 4, while 64x32 matches nothing and returns 0.
#define VXE_MATCH_SIZE_CLASS(size, w, h)                 \
  if (w != 0 && width == w && height == h) return index; \
  ++index;
  VXE_AFFINE_SIZE_CLASSES(VXE_MATCH_SIZE_CLASS)
#undef VXE_MATCH_SIZE_CLASS
  return 0;
}

#define VXE_T4_SPAN_ARGS                                                                   \
  uint8_t *destination, uint8_t *end, const uint8_t *texels, int32_t uMask, int32_t vMask, \
      int32_t vShift, float u, float v, int32_t du, int32_t dv
#define VXE_T4_KEYED_ARGS                                                                  \
  RenderContext *context, SpanRowHead *row, uint32_t *rowCount, CoveredInterval **current, \
      int32_t *endedInsideRun, int32_t x, int32_t continueRun
#define VXE_T4_COMMON destination, end, texels, uMask, vMask, vShift, u, v, du, dv
#define VXE_T4_KEYED \
  raster::KeyedRow { context, row, rowCount, current, endedInsideRun, x, continueRun }
// Each size gets eight routines sharing two templates. Operands an operation lacks are zero: Copy
// passes a null table, Remap passes no light or fog, and Light passes fog 0 with step 0.
#define VXE_DEFINE_AFFINE_SPANS(size, w, h)                                                       \
  int32_t _vxeSpanTexture4Copy_##size(VXE_T4_SPAN_ARGS) {                                         \
    return SpanOpaque<PixelOp::kCopy, w, h>(VXE_T4_COMMON, nullptr, 0, 0, 0, 0);                  \
  }                                                                                               \
  int32_t _vxeSpanTexture4Remap_##size(VXE_T4_SPAN_ARGS, const uint8_t* table) {                  \
    return SpanOpaque<PixelOp::kRemap, w, h>(VXE_T4_COMMON, table, 0, 0, 0, 0);                   \
  }                                                                                               \
  int32_t _vxeSpanTexture4Light_##size(VXE_T4_SPAN_ARGS, const uint8_t* table, int32_t light,     \
                                       int32_t lightStep) {                                       \
    return SpanOpaque<PixelOp::kLight, w, h>(VXE_T4_COMMON, table, light, lightStep, 0, 0);       \
  }                                                                                               \
  int32_t _vxeSpanTexture4LightFog_##size(VXE_T4_SPAN_ARGS, const uint8_t* table, int32_t light,  \
                                          int32_t lightStep, int32_t fog, int32_t fogStep) {      \
    return SpanOpaque<PixelOp::kLightFog, w, h>(VXE_T4_COMMON, table, light, lightStep, fog,      \
                                                fogStep);                                         \
  }                                                                                               \
  int32_t _vxeSpanTransTexture4Copy_##size(VXE_T4_SPAN_ARGS, VXE_T4_KEYED_ARGS) {                 \
    return SpanKeyed<PixelOp::kCopy, w, h>(VXE_T4_COMMON, VXE_T4_KEYED, nullptr, 0, 0, 0, 0);     \
  }                                                                                               \
  int32_t _vxeSpanTransTexture4Remap_##size(VXE_T4_SPAN_ARGS, VXE_T4_KEYED_ARGS,                  \
                                            const uint8_t* table) {                               \
    return SpanKeyed<PixelOp::kRemap, w, h>(VXE_T4_COMMON, VXE_T4_KEYED, table, 0, 0, 0, 0);      \
  }                                                                                               \
  int32_t _vxeSpanTransTexture4Light_##size(VXE_T4_SPAN_ARGS, VXE_T4_KEYED_ARGS,                  \
                                            const uint8_t* table, int32_t light,                  \
                                            int32_t lightStep) {                                  \
    return SpanKeyed<PixelOp::kLight, w, h>(VXE_T4_COMMON, VXE_T4_KEYED, table, light, lightStep, \
                                            0, 0);                                                \
  }                                                                                               \
  int32_t _vxeSpanTransTexture4LightFog_##size(VXE_T4_SPAN_ARGS, VXE_T4_KEYED_ARGS,               \
                                               const uint8_t* table, int32_t light,               \
                                               int32_t lightStep, int32_t fog, int32_t fogStep) { \
    return SpanKeyed<PixelOp::kLightFog, w, h>(VXE_T4_COMMON, VXE_T4_KEYED, table, light,         \
                                               lightStep, fog, fogStep);                          \
  }
// Expands to eight routines for each of the nine classes, with names matching the header's
// declarations.
VXE_AFFINE_SIZE_CLASSES(VXE_DEFINE_AFFINE_SPANS)
#undef VXE_DEFINE_AFFINE_SPANS
#undef VXE_T4_SPAN_ARGS
#undef VXE_T4_KEYED_ARGS
#undef VXE_T4_COMMON
#undef VXE_T4_KEYED

#define VXE_LIST_SPANS(prefix, size, w, h) prefix##size,
#define VXE_COPY(size, w, h) VXE_LIST_SPANS(_vxeSpanTexture4Copy_, size, w, h)
#define VXE_REMAP(size, w, h) VXE_LIST_SPANS(_vxeSpanTexture4Remap_, size, w, h)
#define VXE_LIGHT(size, w, h) VXE_LIST_SPANS(_vxeSpanTexture4Light_, size, w, h)
#define VXE_LIGHTFOG(size, w, h) VXE_LIST_SPANS(_vxeSpanTexture4LightFog_, size, w, h)
#define VXE_KCOPY(size, w, h) VXE_LIST_SPANS(_vxeSpanTransTexture4Copy_, size, w, h)
#define VXE_KREMAP(size, w, h) VXE_LIST_SPANS(_vxeSpanTransTexture4Remap_, size, w, h)
#define VXE_KLIGHT(size, w, h) VXE_LIST_SPANS(_vxeSpanTransTexture4Light_, size, w, h)
#define VXE_KLIGHTFOG(size, w, h) VXE_LIST_SPANS(_vxeSpanTransTexture4LightFog_, size, w, h)
const AffineSpanCopy kAffineSpansCopy[] = {VXE_AFFINE_SIZE_CLASSES(VXE_COPY)};
// Like the copy table above, each table is filled in VXE_AFFINE_SIZE_CLASSES order. The arrays
// must keep that order and length so that an index from _vxeAffineSizeClass selects the right
// routine.
const AffineSpanRemap kAffineSpansRemap[] = {VXE_AFFINE_SIZE_CLASSES(VXE_REMAP)};
const AffineSpanLight kAffineSpansLight[] = {VXE_AFFINE_SIZE_CLASSES(VXE_LIGHT)};
const AffineSpanLightFog kAffineSpansLightFog[] = {VXE_AFFINE_SIZE_CLASSES(VXE_LIGHTFOG)};
const AffineKeyedSpanCopy kAffineKeyedSpansCopy[] = {VXE_AFFINE_SIZE_CLASSES(VXE_KCOPY)};
const AffineKeyedSpanRemap kAffineKeyedSpansRemap[] = {VXE_AFFINE_SIZE_CLASSES(VXE_KREMAP)};
const AffineKeyedSpanLight kAffineKeyedSpansLight[] = {VXE_AFFINE_SIZE_CLASSES(VXE_KLIGHT)};
const AffineKeyedSpanLightFog kAffineKeyedSpansLightFog[] = {
    VXE_AFFINE_SIZE_CLASSES(VXE_KLIGHTFOG)};
#undef VXE_COPY
#undef VXE_REMAP
#undef VXE_LIGHT
#undef VXE_LIGHTFOG
#undef VXE_KCOPY
#undef VXE_KREMAP
#undef VXE_KLIGHT
#undef VXE_KLIGHTFOG
#undef VXE_LIST_SPANS

}  // namespace vxe
