// The span routines of the affine texture method: the innermost loop that
// writes one horizontal run of a texture-mapped polygon. u and v step by
// constant 12.20 increments across the run; texel addresses wrap by masking,
// so textures repeat. One routine per pixel operation and texture size: the
// eight common sizes have their masks built in, the Any routine takes them
// from its arguments (u mask = width - 1, v mask = (height - 1) << 20,
// v shift = 20 - log2 width) and serves every other power-of-two texture.
//
// Opaque routines write every pixel of the run. Colour-keyed routines leave
// a pixel alone where the texel equals the render context's colour key and
// enter each run of written pixels into the current span-buffer row
// themselves, so that the skipped pixels stay open for what lies behind.
//
// Light and fog arrive as 12.20 values; their band is bits 16-19, taken
// without clamping, and changes only every 16 pixels (counted from the run's
// first pixel), by a step given per 16 pixels.
#pragma once

#include <cstdint>

#include "engine/draw/span_buffer.h"

namespace vxe {

struct RenderContext;

// The size classes: (name suffix, width, height); width 0 is the Any class.
#define VXE_AFFINE_SIZE_CLASSES(X) \
  X(Any, 0, 0)                     \
  X(16x16, 16, 16)                 \
  X(16x32, 16, 32)                 \
  X(32x32, 32, 32)                 \
  X(32x64, 32, 64)                 \
  X(64x64, 64, 64)                 \
  X(64x128, 64, 128)               \
  X(128x128, 128, 128)             \
  X(256x256, 256, 256)

constexpr int32_t kAffineSizeClassCount = 9;

// Opaque routines. Every one returns 1. `end` is one past the run's last
// pixel (end > destination); u and v are texels x 2^20, rounded to the
// nearest integer (ties to even) modulo 2^32 on entry; du and dv are 12.20
// per pixel. Remap: table is a 256-byte row. Light: a ShadeTable, by light
// band x 256 + texel. LightFog: a FogTable, by fog band x 4096 + light band
// x 256 + texel. lightStep and fogStep are per 16 pixels.
using AffineSpanCopy = int32_t (*)(uint8_t* destination, uint8_t* end, const uint8_t* texels,
                                   int32_t uMask, int32_t vMask, int32_t vShift, float u, float v,
                                   int32_t du, int32_t dv);
using AffineSpanRemap = int32_t (*)(uint8_t* destination, uint8_t* end, const uint8_t* texels,
                                    int32_t uMask, int32_t vMask, int32_t vShift, float u, float v,
                                    int32_t du, int32_t dv, const uint8_t* table);
using AffineSpanLight = int32_t (*)(uint8_t* destination, uint8_t* end, const uint8_t* texels,
                                    int32_t uMask, int32_t vMask, int32_t vShift, float u, float v,
                                    int32_t du, int32_t dv, const uint8_t* table, int32_t light,
                                    int32_t lightStep);
using AffineSpanLightFog = int32_t (*)(uint8_t* destination, uint8_t* end, const uint8_t* texels,
                                       int32_t uMask, int32_t vMask, int32_t vShift, float u,
                                       float v, int32_t du, int32_t dv, const uint8_t* table,
                                       int32_t light, int32_t lightStep, int32_t fog,
                                       int32_t fogStep);

// Colour-keyed routines: the first ten arguments as above, then the span
// buffer's side. `x` is the 12.20 column of the first pixel. With
// continueRun non-zero the interval under *current is open and reaches up to
// the first pixel (its start already set, the caller having taken it off
// *rowCount): written pixels at the start continue it, a key texel there
// closes it at x. Each run closed adds 1 to *rowCount and moves *current on
// one slot (the row grows by 16 slots when full). *endedInsideRun is set to
// 1 when the last pixel was written (its run then closed at the span's end
// column), else 0. Written pixels are added to the context's drawn-pixel
// count. 1, or kErrSpanRowGrowth / kErrSpanScratchGrowth when the row could not grow: the routine
// stops at once, the pixels written so far counted, *endedInsideRun not written.
using AffineKeyedSpanCopy = int32_t (*)(uint8_t* destination, uint8_t* end, const uint8_t* texels,
                                        int32_t uMask, int32_t vMask, int32_t vShift, float u,
                                        float v, int32_t du, int32_t dv, RenderContext* context,
                                        SpanRowHead* row, uint32_t* rowCount,
                                        CoveredInterval** current, int32_t* endedInsideRun,
                                        int32_t x, int32_t continueRun);
using AffineKeyedSpanRemap = int32_t (*)(uint8_t* destination, uint8_t* end, const uint8_t* texels,
                                         int32_t uMask, int32_t vMask, int32_t vShift, float u,
                                         float v, int32_t du, int32_t dv, RenderContext* context,
                                         SpanRowHead* row, uint32_t* rowCount,
                                         CoveredInterval** current, int32_t* endedInsideRun,
                                         int32_t x, int32_t continueRun, const uint8_t* table);
using AffineKeyedSpanLight = int32_t (*)(uint8_t* destination, uint8_t* end, const uint8_t* texels,
                                         int32_t uMask, int32_t vMask, int32_t vShift, float u,
                                         float v, int32_t du, int32_t dv, RenderContext* context,
                                         SpanRowHead* row, uint32_t* rowCount,
                                         CoveredInterval** current, int32_t* endedInsideRun,
                                         int32_t x, int32_t continueRun, const uint8_t* table,
                                         int32_t light, int32_t lightStep);
using AffineKeyedSpanLightFog = int32_t (*)(uint8_t* destination, uint8_t* end,
                                            const uint8_t* texels, int32_t uMask, int32_t vMask,
                                            int32_t vShift, float u, float v, int32_t du,
                                            int32_t dv, RenderContext* context, SpanRowHead* row,
                                            uint32_t* rowCount, CoveredInterval** current,
                                            int32_t* endedInsideRun, int32_t x, int32_t continueRun,
                                            const uint8_t* table, int32_t light, int32_t lightStep,
                                            int32_t fog, int32_t fogStep);

#define VXE_DECLARE_AFFINE_SPANS(size, w, h)                                                       \
  int32_t _vxeSpanTexture4Copy_##size(uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t,        \
                                      int32_t, float, float, int32_t, int32_t);                    \
  int32_t _vxeSpanTexture4Remap_##size(uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t,       \
                                       int32_t, float, float, int32_t, int32_t, const uint8_t*);   \
  int32_t _vxeSpanTexture4Light_##size(uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t,       \
                                       int32_t, float, float, int32_t, int32_t, const uint8_t*,    \
                                       int32_t, int32_t);                                          \
  int32_t _vxeSpanTexture4LightFog_##size(uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t,    \
                                          int32_t, float, float, int32_t, int32_t, const uint8_t*, \
                                          int32_t, int32_t, int32_t, int32_t);                     \
  int32_t _vxeSpanTransTexture4Copy_##size(uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t,   \
                                           int32_t, float, float, int32_t, int32_t,                \
                                           RenderContext*, SpanRowHead*, uint32_t*,                \
                                           CoveredInterval**, int32_t*, int32_t, int32_t);         \
  int32_t _vxeSpanTransTexture4Remap_##size(                                                       \
      uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, float, float, int32_t,        \
      int32_t, RenderContext*, SpanRowHead*, uint32_t*, CoveredInterval**, int32_t*, int32_t,      \
      int32_t, const uint8_t*);                                                                    \
  int32_t _vxeSpanTransTexture4Light_##size(                                                       \
      uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, float, float, int32_t,        \
      int32_t, RenderContext*, SpanRowHead*, uint32_t*, CoveredInterval**, int32_t*, int32_t,      \
      int32_t, const uint8_t*, int32_t, int32_t);                                                  \
  int32_t _vxeSpanTransTexture4LightFog_##size(                                                    \
      uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, float, float, int32_t,        \
      int32_t, RenderContext*, SpanRowHead*, uint32_t*, CoveredInterval**, int32_t*, int32_t,      \
      int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t);
VXE_AFFINE_SIZE_CLASSES(VXE_DECLARE_AFFINE_SPANS)
#undef VXE_DECLARE_AFFINE_SPANS

// The routines of each operation by size class, in the order of
// VXE_AFFINE_SIZE_CLASSES (index 0 is Any).
extern const AffineSpanCopy kAffineSpansCopy[kAffineSizeClassCount];
extern const AffineSpanRemap kAffineSpansRemap[kAffineSizeClassCount];
extern const AffineSpanLight kAffineSpansLight[kAffineSizeClassCount];
extern const AffineSpanLightFog kAffineSpansLightFog[kAffineSizeClassCount];
extern const AffineKeyedSpanCopy kAffineKeyedSpansCopy[kAffineSizeClassCount];
extern const AffineKeyedSpanRemap kAffineKeyedSpansRemap[kAffineSizeClassCount];
extern const AffineKeyedSpanLight kAffineKeyedSpansLight[kAffineSizeClassCount];
extern const AffineKeyedSpanLightFog kAffineKeyedSpansLightFog[kAffineSizeClassCount];

// The size class that serves a texture: the index of the class of exactly
// that width and height, else 0 (Any).
int32_t _vxeAffineSizeClass(int32_t width, int32_t height);

// u or v as the span routines take it: round to nearest, ties to even, of
// the float, modulo 2^32 (0 for infinities and NaN).
int32_t _vxeAffineRoundTexel(float value);

}  // namespace vxe
