#include "engine/raster/affine/affine_span.h"

#include <bit>
#include <cmath>
#include <cstddef>

#include "engine/render/render_context.h"

namespace vxe {

namespace {

enum class Op { kCopy, kRemap, kLight, kLightFog };

constexpr int32_t kBlock = 16;

// Texel addressing of one size class; width 0 takes the arguments.
template <int32_t kWidth, int32_t kHeight>
struct Addressing {
  int32_t uMask, vMask, vShift;
  Addressing(int32_t u, int32_t v, int32_t shift) {
    if constexpr (kWidth == 0) {
      uMask = u;
      vMask = v;
      // A shift of 32 or more has no meaning here; keep it defined.
      vShift = shift & 31;
    } else {
      static_assert(std::has_single_bit(static_cast<uint32_t>(kWidth)) &&
                    std::has_single_bit(static_cast<uint32_t>(kHeight)));
      (void)u, (void)v, (void)shift;
      uMask = kWidth - 1;
      vMask = (kHeight - 1) << 20;
      vShift = 20 - std::countr_zero(static_cast<uint32_t>(kWidth));
    }
  }
  // (v's texel row mod height) x width + (u's texel column mod width).
  int32_t Index(uint32_t u, uint32_t v) const {
    return ((static_cast<int32_t>(u) >> 20) & uMask) +
           (static_cast<int32_t>(v & static_cast<uint32_t>(vMask)) >> vShift);
  }
};

// The part of the table a block reads: light band x 256 (+ fog band x 4096).
template <Op kOp>
const uint8_t* BandBase(const uint8_t* table, uint32_t light, uint32_t fog) {
  if constexpr (kOp == Op::kLight) return table + ((light >> 16) & 15) * 256;
  if constexpr (kOp == Op::kLightFog)
    return table + ((fog >> 16) & 15) * 4096 + ((light >> 16) & 15) * 256;
  return table;
}

template <Op kOp>
uint8_t Apply(const uint8_t* base, uint8_t texel) {
  if constexpr (kOp == Op::kCopy) {
    (void)base;
    return texel;
  } else {
    return base[texel];
  }
}

// Everything one span routine needs besides the pixels: the stepping state
// of u, v, light and fog.
template <Op kOp, int32_t kWidth, int32_t kHeight>
struct Walker {
  Addressing<kWidth, kHeight> at;
  const uint8_t* texels;
  const uint8_t* table;
  const uint8_t* base;
  uint32_t u, v, du, dv;
  uint32_t light, lightStep, fog, fogStep;

  uint8_t NextTexel() {
    const uint8_t texel = texels[at.Index(u, v)];
    u += du;
    v += dv;
    return texel;
  }
  void EndBlock() {
    if constexpr (kOp == Op::kLight || kOp == Op::kLightFog) {
      light += lightStep;
      fog += fogStep;
      base = BandBase<kOp>(table, light, fog);
    }
  }
};

template <Op kOp, int32_t kWidth, int32_t kHeight>
Walker<kOp, kWidth, kHeight> MakeWalker(const uint8_t* texels, int32_t uMask, int32_t vMask,
                                        int32_t vShift, float u, float v, int32_t du, int32_t dv,
                                        const uint8_t* table, int32_t light, int32_t lightStep,
                                        int32_t fog, int32_t fogStep) {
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

template <Op kOp, int32_t kWidth, int32_t kHeight>
int32_t SpanOpaque(uint8_t* destination, uint8_t* end, const uint8_t* texels, int32_t uMask,
                   int32_t vMask, int32_t vShift, float u, float v, int32_t du, int32_t dv,
                   const uint8_t* table, int32_t light, int32_t lightStep, int32_t fog,
                   int32_t fogStep) {
  auto w = MakeWalker<kOp, kWidth, kHeight>(texels, uMask, vMask, vShift, u, v, du, dv, table,
                                            light, lightStep, fog, fogStep);
  const std::ptrdiff_t n = end - destination;
  uint8_t* out = destination;
  for (std::ptrdiff_t block = n / kBlock; block > 0; --block) {
    for (int32_t k = 0; k < kBlock; ++k) out[k] = Apply<kOp>(w.base, w.NextTexel());
    out += kBlock;
    w.EndBlock();
  }
  for (std::ptrdiff_t k = n % kBlock; k > 0; --k) *out++ = Apply<kOp>(w.base, w.NextTexel());
  return 1;
}

template <Op kOp, int32_t kWidth, int32_t kHeight>
int32_t SpanKeyed(uint8_t* destination, uint8_t* end, const uint8_t* texels, int32_t uMask,
                  int32_t vMask, int32_t vShift, float u, float v, int32_t du, int32_t dv,
                  RenderContext* context, SpanRowHead* row, uint32_t* rowCount,
                  CoveredInterval** current, int32_t* endedInsideRun, int32_t x,
                  int32_t continueRun, const uint8_t* table, int32_t light, int32_t lightStep,
                  int32_t fog, int32_t fogStep) {
  uint32_t* counter = _vxeSpanPixelCounter(context);
  uint32_t drawn = *counter;
  const uint8_t key = _vxeSpanColorKey(context);
  auto w = MakeWalker<kOp, kWidth, kHeight>(texels, uMask, vMask, vShift, u, v, du, dv, table,
                                            light, lightStep, fog, fogStep);
  bool inside = continueRun != 0;
  uint32_t column = static_cast<uint32_t>(x);
  int32_t status = 1;

  // One pixel; false when closing a run failed to grow the row.
  auto pixel = [&](uint8_t* out) {
    const uint8_t texel = w.NextTexel();
    if (texel == key) {
      if (inside) {
        inside = false;
        const int32_t closed =
            _vxeSpanRunClose(context, row, static_cast<int32_t>(column), rowCount, current);
        if (closed < 0) {
          status = closed;
          return false;
        }
      }
    } else {
      *out = Apply<kOp>(w.base, texel);
      ++drawn;
      if (!inside) {
        _vxeSpanRunStart(static_cast<int32_t>(column), current);
        inside = true;
      }
    }
    column += static_cast<uint32_t>(kSpanPixel);
    return true;
  };

  const std::ptrdiff_t n = end - destination;
  uint8_t* out = destination;
  for (std::ptrdiff_t block = n / kBlock; block > 0; --block) {
    for (int32_t k = 0; k < kBlock; ++k) {
      if (!pixel(out + k)) {
        *counter = drawn;
        return status;
      }
    }
    out += kBlock;
    w.EndBlock();
  }
  for (std::ptrdiff_t k = n % kBlock; k > 0; --k) {
    if (!pixel(out++)) {
      *counter = drawn;
      return status;
    }
  }
  if (inside) {
    status = _vxeSpanRunClose(context, row, static_cast<int32_t>(column), rowCount, current);
    if (status >= 0) *endedInsideRun = 1;
  } else {
    *endedInsideRun = 0;
  }
  *counter = drawn;
  return status;
}

}  // namespace

int32_t _vxeAffineRoundTexel(float value) {
  // Adding 1.5 x 2^52 leaves the rounded integer in the low mantissa bits;
  // beyond 2^51 the float is already whole and is reduced modulo 2^32.
  const double d = static_cast<double>(value);
  if (std::fabs(d) < 2251799813685248.0) {
    const double biased = d + 6755399441055744.0;
    return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(biased)));
  }
  if (!std::isfinite(d)) return 0;
  const double reduced = std::fmod(d, 4294967296.0);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(reduced)));
}

int32_t _vxeAffineSizeClass(int32_t width, int32_t height) {
  int32_t index = 0;
#define VXE_MATCH_SIZE_CLASS(size, w, h)                 \
  if (w != 0 && width == w && height == h) return index; \
  ++index;
  VXE_AFFINE_SIZE_CLASSES(VXE_MATCH_SIZE_CLASS)
#undef VXE_MATCH_SIZE_CLASS
  return 0;
}

#define VXE_DEFINE_AFFINE_SPANS(size, w, h)                                                        \
  int32_t _vxeSpanTexture4Copy_##size(uint8_t* destination, uint8_t* end, const uint8_t* texels,   \
                                      int32_t uMask, int32_t vMask, int32_t vShift, float u,       \
                                      float v, int32_t du, int32_t dv) {                           \
    return SpanOpaque<Op::kCopy, w, h>(destination, end, texels, uMask, vMask, vShift, u, v, du,   \
                                       dv, nullptr, 0, 0, 0, 0);                                   \
  }                                                                                                \
  int32_t _vxeSpanTexture4Remap_##size(uint8_t* destination, uint8_t* end, const uint8_t* texels,  \
                                       int32_t uMask, int32_t vMask, int32_t vShift, float u,      \
                                       float v, int32_t du, int32_t dv, const uint8_t* table) {    \
    return SpanOpaque<Op::kRemap, w, h>(destination, end, texels, uMask, vMask, vShift, u, v, du,  \
                                        dv, table, 0, 0, 0, 0);                                    \
  }                                                                                                \
  int32_t _vxeSpanTexture4Light_##size(uint8_t* destination, uint8_t* end, const uint8_t* texels,  \
                                       int32_t uMask, int32_t vMask, int32_t vShift, float u,      \
                                       float v, int32_t du, int32_t dv, const uint8_t* table,      \
                                       int32_t light, int32_t lightStep) {                         \
    return SpanOpaque<Op::kLight, w, h>(destination, end, texels, uMask, vMask, vShift, u, v, du,  \
                                        dv, table, light, lightStep, 0, 0);                        \
  }                                                                                                \
  int32_t _vxeSpanTexture4LightFog_##size(                                                         \
      uint8_t* destination, uint8_t* end, const uint8_t* texels, int32_t uMask, int32_t vMask,     \
      int32_t vShift, float u, float v, int32_t du, int32_t dv, const uint8_t* table,              \
      int32_t light, int32_t lightStep, int32_t fog, int32_t fogStep) {                            \
    return SpanOpaque<Op::kLightFog, w, h>(destination, end, texels, uMask, vMask, vShift, u, v,   \
                                           du, dv, table, light, lightStep, fog, fogStep);         \
  }                                                                                                \
  int32_t _vxeSpanTransTexture4Copy_##size(                                                        \
      uint8_t* destination, uint8_t* end, const uint8_t* texels, int32_t uMask, int32_t vMask,     \
      int32_t vShift, float u, float v, int32_t du, int32_t dv, RenderContext* context,            \
      SpanRowHead* row, uint32_t* rowCount, CoveredInterval** current, int32_t* endedInsideRun,    \
      int32_t x, int32_t continueRun) {                                                            \
    return SpanKeyed<Op::kCopy, w, h>(destination, end, texels, uMask, vMask, vShift, u, v, du,    \
                                      dv, context, row, rowCount, current, endedInsideRun, x,      \
                                      continueRun, nullptr, 0, 0, 0, 0);                           \
  }                                                                                                \
  int32_t _vxeSpanTransTexture4Remap_##size(                                                       \
      uint8_t* destination, uint8_t* end, const uint8_t* texels, int32_t uMask, int32_t vMask,     \
      int32_t vShift, float u, float v, int32_t du, int32_t dv, RenderContext* context,            \
      SpanRowHead* row, uint32_t* rowCount, CoveredInterval** current, int32_t* endedInsideRun,    \
      int32_t x, int32_t continueRun, const uint8_t* table) {                                      \
    return SpanKeyed<Op::kRemap, w, h>(destination, end, texels, uMask, vMask, vShift, u, v, du,   \
                                       dv, context, row, rowCount, current, endedInsideRun, x,     \
                                       continueRun, table, 0, 0, 0, 0);                            \
  }                                                                                                \
  int32_t _vxeSpanTransTexture4Light_##size(                                                       \
      uint8_t* destination, uint8_t* end, const uint8_t* texels, int32_t uMask, int32_t vMask,     \
      int32_t vShift, float u, float v, int32_t du, int32_t dv, RenderContext* context,            \
      SpanRowHead* row, uint32_t* rowCount, CoveredInterval** current, int32_t* endedInsideRun,    \
      int32_t x, int32_t continueRun, const uint8_t* table, int32_t light, int32_t lightStep) {    \
    return SpanKeyed<Op::kLight, w, h>(destination, end, texels, uMask, vMask, vShift, u, v, du,   \
                                       dv, context, row, rowCount, current, endedInsideRun, x,     \
                                       continueRun, table, light, lightStep, 0, 0);                \
  }                                                                                                \
  int32_t _vxeSpanTransTexture4LightFog_##size(                                                    \
      uint8_t* destination, uint8_t* end, const uint8_t* texels, int32_t uMask, int32_t vMask,     \
      int32_t vShift, float u, float v, int32_t du, int32_t dv, RenderContext* context,            \
      SpanRowHead* row, uint32_t* rowCount, CoveredInterval** current, int32_t* endedInsideRun,    \
      int32_t x, int32_t continueRun, const uint8_t* table, int32_t light, int32_t lightStep,      \
      int32_t fog, int32_t fogStep) {                                                              \
    return SpanKeyed<Op::kLightFog, w, h>(destination, end, texels, uMask, vMask, vShift, u, v,    \
                                          du, dv, context, row, rowCount, current, endedInsideRun, \
                                          x, continueRun, table, light, lightStep, fog, fogStep);  \
  }
VXE_AFFINE_SIZE_CLASSES(VXE_DEFINE_AFFINE_SPANS)
#undef VXE_DEFINE_AFFINE_SPANS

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
