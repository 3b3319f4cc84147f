// The reciprocal-table texture method (TEXTURE2 and TRANSTEXTURE2): a
// perspective-correct texture from the polygon's texture plane. The
// rasterizers form three screen planes s, t and w (u = s / w, v = t / w) in
// fixed point at a precision chosen per polygon, walk the polygon's rows and
// hand every uncovered piece of a row to a span routine, which never divides:
// it takes reciprocals of w from the math tables' reciprocal table, exactly
// at both ends of runs of 2^i pixels where w changes slowly and at every
// pixel where it does not.
//
// Pixel operations: Copy writes the texel; Remap writes remapRow[texel];
// Light writes table[light band x 256 + texel]; LightFog writes
// table[fog band x 4096 + light band x 256 + texel]; a band is bits 16 to 19
// of a 12.20 value, never clamped. The colour-keyed (Trans) members leave
// pixels whose texel equals the context's colour key untouched, record only
// the runs they write as covered intervals and count only written pixels.
#pragma once

#include <cstdint>

#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"
#include "engine/scene/render_info.h"

namespace vxe {

// Zero depth at the first vertex and at a later one: kErrTextureZeroDepth*,
// and kErrRemapZeroDepth* in the opaque Remap rasterizer
// (raster_vocabulary.h).

// Opaque span routines: draw [dest, end) of one frame row (nothing when end
// is not above dest). s, t, w are the planes at the first pixel and sStep,
// tStep, wStep their change per pixel (wrapping); the texel (u, v) is read at
// ((v & vMask) << vShift) + (u & uMask). Light and fog are 12.20 values at
// the first pixel with their steps. Always 1.
int32_t _vxeSpanTexture2Copy(uint8_t* dest, uint8_t* end, const uint8_t* texels, int32_t uMask,
                             int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,
                             int32_t sStep, int32_t tStep, int32_t wStep);
int32_t _vxeSpanTexture2Remap(uint8_t* dest, uint8_t* end, const uint8_t* texels, int32_t uMask,
                              int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,
                              int32_t sStep, int32_t tStep, int32_t wStep, const uint8_t* remapRow);
int32_t _vxeSpanTexture2Light(uint8_t* dest, uint8_t* end, const uint8_t* texels, int32_t uMask,
                              int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,
                              int32_t sStep, int32_t tStep, int32_t wStep, const uint8_t* table,
                              int32_t light, int32_t lightStep);
int32_t _vxeSpanTexture2LightFog(uint8_t* dest, uint8_t* end, const uint8_t* texels, int32_t uMask,
                                 int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,
                                 int32_t sStep, int32_t tStep, int32_t wStep, const uint8_t* table,
                                 int32_t light, int32_t lightStep, int32_t fog, int32_t fogStep);

// Colour-keyed span routines: as the opaque ones, starting at 12.20 column
// x, and every maximal group of written pixels becomes one interval of the
// row in consecutive slots from *current on (count + 1 each; the row grows
// by 16 slots when its count reaches its capacity). With continueRun set the
// first written pixels extend the interval *current (whose x0 is set and
// which the caller has taken off the count). *endedInside is 1 when the
// last pixel was written, else 0. The drawn-pixel count grows by the written
// pixels. 1, or the growth's code (stopped at once: count and *current
// stored, *endedInside unwritten).
#define VXE_TRANS_SPAN2_PARAMS                                                             \
  RenderContext *context, SpanRowHead *row, uint32_t *rowCount, CoveredInterval **current, \
      int32_t *endedInside, int32_t x, uint8_t *dest, uint8_t *end, const uint8_t *texels, \
      int32_t uMask, int32_t vMask, int32_t vShift, int32_t s, int32_t t, int32_t w,       \
      int32_t sStep, int32_t tStep, int32_t wStep
int32_t _vxeSpanTransTexture2Copy(VXE_TRANS_SPAN2_PARAMS, int32_t continueRun);
int32_t _vxeSpanTransTexture2Remap(VXE_TRANS_SPAN2_PARAMS, const uint8_t* remapRow,
                                   int32_t continueRun);
int32_t _vxeSpanTransTexture2Light(VXE_TRANS_SPAN2_PARAMS, const uint8_t* table, int32_t light,
                                   int32_t lightStep, int32_t continueRun);
int32_t _vxeSpanTransTexture2LightFog(VXE_TRANS_SPAN2_PARAMS, const uint8_t* table, int32_t light,
                                      int32_t lightStep, int32_t fog, int32_t fogStep,
                                      int32_t continueRun);
#undef VXE_TRANS_SPAN2_PARAMS

// Rasterizers: the clipped polygon of n vertices in lens-scaled camera space
// (clockwise on the screen), projected into the context's screen vertices.
// 1 when processed (also when nothing was visible); the zero-depth codes
// above (nothing drawn, the drawn-pixel count unchanged); the span buffer's
// growth code (kErrSpanRowGrowth, kErrSpanScratchGrowth); kErrNoPenArrayTable when the operation's
// table or remap row is missing; kErrGeneral when n exceeds the clip buffers. A texture that is
// neither a bitmap nor a simple sprite instance, or whose sizes are not
// powers of two, is an internal fault: a debugger line, and the polygon is
// skipped (1).
int32_t _vxeRasterTexture2Copy(RenderContext* context, const ClipVertex* vertices, int32_t n,
                               RenderInfo* info);
int32_t _vxeRasterTexture2Remap(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                RenderInfo* info);
int32_t _vxeRasterTexture2Light(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                RenderInfo* info);
int32_t _vxeRasterTexture2LightFog(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                   RenderInfo* info);
int32_t _vxeRasterTransTexture2Copy(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                    RenderInfo* info);
int32_t _vxeRasterTransTexture2Remap(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                     RenderInfo* info);
int32_t _vxeRasterTransTexture2Light(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                     RenderInfo* info);
int32_t _vxeRasterTransTexture2LightFog(RenderContext* context, const ClipVertex* vertices,
                                        int32_t n, RenderInfo* info);

}  // namespace vxe
