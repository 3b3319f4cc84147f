// The constant-depth rasterizers of polygons whose every screen row is a
// line of constant depth (mode 3 of the constant-depth set-up, and the
// backdrop set up by _vxeSetupScreenPoly): one division 2^22 / w per row and
// affine texture coordinates along it. Each row between the polygon's left
// and right edges (widened by 3/16 pixel) is drawn into the pixels that no
// CoveredInterval of the span buffer covers, and the drawn runs are merged
// into the row's intervals and counted in drawnPixels.
//
// They read from the render context: the top vertex, the first and last row,
// halfWidth, the gradients gradSX, gradSY, gradS0, gradTX, gradTY, gradT0,
// gradWY and gradW0 (gradWX is not read), the frame base and pitch, the span
// buffer and drawnPixels. The texture of `info` is a SimpleSpriteInstance
// (its current bitmap is used) or a BMInfo; u wraps to the bitmap's
// power-of-two width and v to its height.
#pragma once

#include <cstdint>

namespace vxe {

struct RenderContext;
struct ScreenVertex;
struct RenderInfo;

// Writes each texel unchanged. 1, or the negative code of a failed interval
// growth (kErrSpanRowGrowth or kErrSpanScratchGrowth), drawnPixels kept up to date.
int32_t _vxeRasterTexture3HorizontalCopy(RenderContext* context, ScreenVertex* vertices,
                                         int32_t count, RenderInfo* info);
// Passes each texel through the 256-byte shade row stored in info->remapRow.
// Same results (and kErrNoPenArrayTable without a remap row).
int32_t _vxeRasterTexture3HorizontalRemap(RenderContext* context, ScreenVertex* vertices,
                                          int32_t count, RenderInfo* info);
// table[light band x 256 + texel] of the context's current table, the light
// interpolated from the vertices; LightFog also by fog band x 4096. kErrNoPenArrayTable
// without a table.
int32_t _vxeRasterTexture3HorizontalLight(RenderContext* context, ScreenVertex* vertices,
                                          int32_t count, RenderInfo* info);
int32_t _vxeRasterTexture3HorizontalLightFog(RenderContext* context, ScreenVertex* vertices,
                                             int32_t count, RenderInfo* info);

}  // namespace vxe
