// Rasterizers of the perspective texture method that divides every 16
// pixels. Each draws a polygon that a perspective set-up has prepared in the
// render context (screen vertices, top vertex, first and last row, gradient
// planes): it walks the left and right edges row by row, widened by 3/16
// pixel, finds the pixels of the row that the span buffer does not cover yet
// and hands each such run to the span routine of its pixel operation and
// texture size, on a 16-pixel grid anchored at the row's left end.
//
// Vertices are clockwise on the screen (from the top vertex, the vertex order
// runs down the right side). The texture is the RenderInfo's simple sprite
// instance (its current bitmap) or bitmap info; Remap reads the shade row
// the draw entry stored in the RenderInfo's remapRow, Light the context's
// table as a ShadeTable, LightFog as a FogTable.
//
// The opaque rasterizers record every run they draw and count its pixels;
// the colour-keyed ones (TransTexture5) leave both to their span routines,
// which record only the pixels written. All return 1 (also when nothing was
// visible, and when the texture cannot be drawn: a kind other than a simple
// sprite instance or bitmap info, or a bitmap that is not a power-of-two
// size of at most 2048 rows, is reported on the debugger output and the
// polygon skipped), or the negative code of a failed row growth (kErrSpanRowGrowth,
// kErrSpanScratchGrowth), the pixels drawn so far staying drawn and recorded. Every path
// clears the floating-point status flags before returning.
#pragma once

#include <cstdint>

namespace vxe {

struct RenderContext;
struct ScreenVertex;
struct RenderInfo;

int32_t _vxeRasterTexture5Copy(RenderContext* context, ScreenVertex* vertices, int32_t count,
                               RenderInfo* info);
int32_t _vxeRasterTexture5Remap(RenderContext* context, ScreenVertex* vertices, int32_t count,
                                RenderInfo* info);
int32_t _vxeRasterTexture5Light(RenderContext* context, ScreenVertex* vertices, int32_t count,
                                RenderInfo* info);
int32_t _vxeRasterTexture5LightFog(RenderContext* context, ScreenVertex* vertices, int32_t count,
                                   RenderInfo* info);
int32_t _vxeRasterTransTexture5Copy(RenderContext* context, ScreenVertex* vertices, int32_t count,
                                    RenderInfo* info);
int32_t _vxeRasterTransTexture5Remap(RenderContext* context, ScreenVertex* vertices, int32_t count,
                                     RenderInfo* info);
int32_t _vxeRasterTransTexture5Light(RenderContext* context, ScreenVertex* vertices, int32_t count,
                                     RenderInfo* info);
int32_t _vxeRasterTransTexture5LightFog(RenderContext* context, ScreenVertex* vertices,
                                        int32_t count, RenderInfo* info);

}  // namespace vxe
