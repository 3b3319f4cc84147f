// Span routines of the perspective texture method that divides every 16
// pixels. A routine writes one run [start, end) of a frame-buffer row. The
// exact texel position (u, v in 12.20) is found by one division at every
// grid point A + 16k of the row (the grid starts at the polygon's left end
// in the row) and stepped linearly between two of them, so that a pixel's
// texel does not depend on how the row was split into runs.
//
// Arguments 1 to 13 of every routine: start, end, aligned start A (the grid
// point at or before start: start - 16 < A <= start), texels, u mask (w - 1),
// v mask ((h - 1) << 20), v shift (20 - log2 w), then u/z x 2^20, v/z x 2^20
// and 1/z at A and their changes over 16 pixels. The sized routines use
// their own constant addressing and ignore arguments 5 to 7.
//
// Pixel operations (t the texel): Copy writes t; Remap row[t]; Light
// table[light band x 256 + t]; LightFog table[fog band x 4096 + light band x
// 256 + t]. Light and fog are 12.20 words below 1.0 whose band (bits 16-19)
// is taken once per 16-pixel block; their changes are per 16 pixels.
//
// The colour-keyed routines skip texels equal to the context's colour key
// and record each run of pixels they write as a covered interval of the row
// (through the cursor), counting the written pixels into the context's
// drawn-pixel counter. Their arguments 14 to 20: context, the row's head, the
// row's count, the cursor, the end flag (set to 1 when the last pixel was
// written and its run closed at end, else 0), the 12.20 x of start, and the
// open flag (1: the interval under the cursor was reopened and the first
// written pixels extend it). They return 1, or the row growth's code, having
// then stopped at once (the end flag unwritten, the pixels so far counted).
// The opaque routines always return 1.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/draw/span_buffer.h"

namespace vxe {

struct RenderContext;

#define VXE_T5_SPAN_ARGS                                                                           \
  uint8_t *start, uint8_t *end, uint8_t *aligned, const uint8_t *texels, int32_t uMask,            \
      int32_t vMask, int32_t vShift, float uOverZ, float vOverZ, float oneOverZ, float uOverZStep, \
      float vOverZStep, float oneOverZStep
#define VXE_T5_KEYED_ARGS                                                              \
  RenderContext *context, SpanRowHead *row, uint32_t *count, CoveredInterval **cursor, \
      int32_t *endFlag, int32_t x, int32_t open

using Texture5CopySpan = int32_t (*)(VXE_T5_SPAN_ARGS);
using Texture5RemapSpan = int32_t (*)(VXE_T5_SPAN_ARGS, const uint8_t* shadeRow);
using Texture5LightSpan = int32_t (*)(VXE_T5_SPAN_ARGS, const uint8_t* table, uint32_t light,
                                      int32_t lightStep);
using Texture5LightFogSpan = int32_t (*)(VXE_T5_SPAN_ARGS, const uint8_t* table, uint32_t light,
                                         int32_t lightStep, uint32_t fog, int32_t fogStep);
using TransTexture5CopySpan = int32_t (*)(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS);
using TransTexture5RemapSpan = int32_t (*)(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS,
                                           const uint8_t* shadeRow);
using TransTexture5LightSpan = int32_t (*)(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS,
                                           const uint8_t* table, uint32_t light, int32_t lightStep);
using TransTexture5LightFogSpan = int32_t (*)(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS,
                                              const uint8_t* table, uint32_t light,
                                              int32_t lightStep, uint32_t fog, int32_t fogStep);

// The texture sizes with routines of their own; every other size takes _Any.
#define VXE_T5_SPAN_SIZES(X) \
  X(Any, 0, 0)               \
  X(64x64, 64, 64)           \
  X(64x128, 64, 128)         \
  X(128x128, 128, 128)       \
  X(256x256, 256, 256)

#define VXE_T5_DECLARE_SPANS(size, w, h)                                                          \
  int32_t _vxeSpanTexture5Copy_##size(VXE_T5_SPAN_ARGS);                                          \
  int32_t _vxeSpanTexture5Remap_##size(VXE_T5_SPAN_ARGS, const uint8_t* shadeRow);                \
  int32_t _vxeSpanTexture5Light_##size(VXE_T5_SPAN_ARGS, const uint8_t* table, uint32_t light,    \
                                       int32_t lightStep);                                        \
  int32_t _vxeSpanTexture5LightFog_##size(VXE_T5_SPAN_ARGS, const uint8_t* table, uint32_t light, \
                                          int32_t lightStep, uint32_t fog, int32_t fogStep);      \
  int32_t _vxeSpanTransTexture5Copy_##size(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS);                  \
  int32_t _vxeSpanTransTexture5Remap_##size(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS,                  \
                                            const uint8_t* shadeRow);                             \
  int32_t _vxeSpanTransTexture5Light_##size(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS,                  \
                                            const uint8_t* table, uint32_t light,                 \
                                            int32_t lightStep);                                   \
  int32_t _vxeSpanTransTexture5LightFog_##size(VXE_T5_SPAN_ARGS, VXE_T5_KEYED_ARGS,               \
                                               const uint8_t* table, uint32_t light,              \
                                               int32_t lightStep, uint32_t fog, int32_t fogStep);
VXE_T5_SPAN_SIZES(VXE_T5_DECLARE_SPANS)
#undef VXE_T5_DECLARE_SPANS

// The rounding of the exact points: t rounded to the nearest integer (ties to
// even) modulo 2^32, as adding 1.5 x 2^52 in double precision and taking the
// low 32 bits of the result gives it.
inline int32_t _vxePerspectiveRound(double t) {
  const double shifted = t + 6755399441055744.0;
  return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted)));
}

}  // namespace vxe
