// The exact-divide texture rasterizers: a textured polygon with a perspective
// division at every pixel (u = s / w, v = t / w by integer division). Each
// takes a clipped, convex polygon in lens-scaled camera space, projects it
// into the context's screen vertices, forms the gradient planes at one
// working precision (texture_setup.h), walks its left chain backward and its
// right chain forward through the vertex array row by row, and writes 8-bit
// pixels only where the span buffer says they are not covered yet in this
// frame. The texture repeats in both directions (power-of-two sizes).
//
// Pixel operations: Copy writes the texel; Remap writes it through the
// 256-byte row stored in the render info's remapRow; Light interpolates the
// vertex light and writes table[light band x 256 + texel] of the context's
// current table; LightFog interpolates light and fog and writes
// table[fog band x 4096 + light band x 256 + texel].
//
// The colour-keyed (Trans) rasterizers skip texels equal to the context's
// colour key: a keyed pixel is neither written nor counted, and the span
// buffer records only the runs actually written, so the polygons behind still
// fill those pixels.
//
// Results: 1 when the polygon was drawn (also when no pixel was uncovered);
// the zero-depth codes below when a vertex has z = +-0 (nothing drawn, the
// counter untouched); the span buffer's growth code (kErrSpanRowGrowth, kErrSpanScratchGrowth),
// pixels already written staying written and counted; kErrNoPenArrayTable when the pixel operation
// needs a table or remap row that is missing; kErrGeneral when n exceeds the
// clip buffers (the projected vertices would not fit). A texture that is
// neither a bitmap (kind 25) nor a simple sprite instance (kind 6), or whose
// sizes are not powers of two, is an internal fault: a debugger line, and the
// polygon is skipped (result 1).
#pragma once

#include <cstdint>

#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"
#include "engine/scene/render_info.h"

namespace vxe {

// Zero depth at the first vertex and at a later one: kErrTextureZeroDepth*
// (Copy, Light, LightFog and every colour-keyed rasterizer), and
// kErrRemapZeroDepth* in the opaque Remap rasterizer (raster_vocabulary.h).

int32_t _vxeRasterTexture1Copy(RenderContext* context, const ClipVertex* vertices, int32_t n,
                               RenderInfo* info);
int32_t _vxeRasterTexture1Remap(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                RenderInfo* info);
int32_t _vxeRasterTexture1Light(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                RenderInfo* info);
int32_t _vxeRasterTexture1LightFog(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                   RenderInfo* info);

int32_t _vxeRasterTransTexture1Copy(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                    RenderInfo* info);
int32_t _vxeRasterTransTexture1Remap(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                     RenderInfo* info);
int32_t _vxeRasterTransTexture1Light(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                     RenderInfo* info);
int32_t _vxeRasterTransTexture1LightFog(RenderContext* context, const ClipVertex* vertices,
                                        int32_t n, RenderInfo* info);

// The colour-keyed span routines: they write one uncovered stretch of a row,
// from `dest` up to `destEnd` (exclusive), starting at screen x (12.20), and
// record every run of written pixels as an interval of the row. The plain
// routines start outside a run, writing a new run's interval into the slot
// *current; the Join routines continue the run of the interval *current
// (whose x0 is set, and which is not counted). A keyed texel closes the open
// run (x1 = its x, the row's count + 1, the row grown when it is then full;
// *current moves to the next slot). At the end an open run is closed there
// and *runAtEnd is 1, otherwise *runAtEnd is 0. s, t and w (working
// precision) and the operation's light and fog advance at every pixel, keyed
// or not. Written pixels are added to the context's drawn-pixel counter.
// 1, or the growth's code (the routine stops at once, *runAtEnd untouched,
// *current and the counter stored).
#define VXE_DIVIDE_SPAN_PARAMS                                                                   \
  RenderContext *context, SpanRowHead *row, uint32_t *count, CoveredInterval **current,          \
      int32_t *runAtEnd, int32_t x, uint8_t *dest, uint8_t *destEnd, const uint8_t *texels,      \
      uint32_t columnMask, uint32_t rowMask, uint32_t rowShift, int32_t s, int32_t t, int32_t w, \
      int32_t sStep, int32_t tStep, int32_t wStep
int32_t _vxeSpanTransTexture1Copy(VXE_DIVIDE_SPAN_PARAMS);
int32_t _vxeSpanTransTexture1CopyJoin(VXE_DIVIDE_SPAN_PARAMS);
int32_t _vxeSpanTransTexture1Remap(VXE_DIVIDE_SPAN_PARAMS, const uint8_t* remapRow);
int32_t _vxeSpanTransTexture1RemapJoin(VXE_DIVIDE_SPAN_PARAMS, const uint8_t* remapRow);
int32_t _vxeSpanTransTexture1Light(VXE_DIVIDE_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                   int32_t lightStep);
int32_t _vxeSpanTransTexture1LightJoin(VXE_DIVIDE_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                       int32_t lightStep);
int32_t _vxeSpanTransTexture1LightFog(VXE_DIVIDE_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                      int32_t lightStep, int32_t fog, int32_t fogStep);
int32_t _vxeSpanTransTexture1LightFogJoin(VXE_DIVIDE_SPAN_PARAMS, const uint8_t* table,
                                          int32_t light, int32_t lightStep, int32_t fog,
                                          int32_t fogStep);
#undef VXE_DIVIDE_SPAN_PARAMS

}  // namespace vxe
