// The affine texture rasterizers: one clipped (and lit, and fogged) polygon
// of the affine texture method into the frame buffer, texture coordinates
// interpolated linearly on the screen. Each projects the clipped vertices
// into the render context's screen-vertex buffer, walks the left chain
// backwards and the right chain forwards from the top vertex row by row,
// and draws only the pixels of each row that the span buffer does not cover
// yet, recording what it drew so that nothing behind overwrites it.
//
// Opaque rasterizers (texture method 4) record every drawn gap and keep the
// drawn-pixel count; colour-keyed ones (the TRANSTEXTURE4 methods) leave key
// texels open, their span routines recording the runs actually written.
//
// Every rasterizer takes (context, clipped vertices, count n, render info)
// and returns 1 when the polygon was processed (also when nothing of it was
// visible); kErrAffineZeroDepthFirst / kErrAffineZeroDepthLater when the first / a later vertex has
// zero depth (nothing drawn or counted); kErrSpanRowGrowth / kErrSpanScratchGrowth when a
// span-buffer row could not grow (what was drawn before stays drawn). The texture is the render
// info's simple sprite instance (its current bitmap) or bitmap; anything else is an internal fault:
// a line on the debug output and nothing drawn (result 1). Remap reads the render info's remapRow;
// Light and LightFog the context's table (a ShadeTable, one fog level, or a FogTable for LightFog).
#pragma once

#include <cstdint>

#include "engine/draw/raster_vocabulary.h"

namespace vxe {

struct RenderContext;
struct ClipVertex;
struct RenderInfo;

using AffineRasterizer = int32_t (*)(RenderContext* context, ClipVertex* vertices, int32_t n,
                                     RenderInfo* info);

int32_t _vxeRasterTexture4Copy(RenderContext* context, ClipVertex* vertices, int32_t n,
                               RenderInfo* info);
int32_t _vxeRasterTexture4Remap(RenderContext* context, ClipVertex* vertices, int32_t n,
                                RenderInfo* info);
int32_t _vxeRasterTexture4Light(RenderContext* context, ClipVertex* vertices, int32_t n,
                                RenderInfo* info);
int32_t _vxeRasterTexture4LightFog(RenderContext* context, ClipVertex* vertices, int32_t n,
                                   RenderInfo* info);

int32_t _vxeRasterTransTexture4Copy(RenderContext* context, ClipVertex* vertices, int32_t n,
                                    RenderInfo* info);
int32_t _vxeRasterTransTexture4Remap(RenderContext* context, ClipVertex* vertices, int32_t n,
                                     RenderInfo* info);
int32_t _vxeRasterTransTexture4Light(RenderContext* context, ClipVertex* vertices, int32_t n,
                                     RenderInfo* info);
int32_t _vxeRasterTransTexture4LightFog(RenderContext* context, ClipVertex* vertices, int32_t n,
                                        RenderInfo* info);

// Zero depth gives kErrTextureZeroDepthFirst / Other (raster_vocabulary.h).

}  // namespace vxe
