// Set-up of a polygon drawn with the perspective texture method that divides
// every 16 pixels: the clipped vertices are projected to 12.20 screen
// positions, the rows to draw and the top vertex are found, and the texture
// frame becomes three linear functions of the screen position (the planes
// s, t and w of the render context's gradient floats), from which
// u = s / w and v = t / w at every pixel.
#pragma once

#include <cstdint>

#include "engine/draw/raster_vocabulary.h"

namespace vxe {

struct RenderContext;
struct ClipVertex;
struct RenderInfo;

// Zero depth gives kErrTextureZeroDepthFirst / Other (raster_vocabulary.h).

// Each takes the count clipped vertices (lens-scaled camera space) and the
// polygon's RenderInfo (its UV origin and axes) and writes the context's
// screen vertices (x, y), top vertex, first and last row and the nine
// gradient floats gradSX .. gradW0. 1; kErrPerspectiveFirstVertexDepth when vertex 0 has depth 0
// (nothing written), kErrPerspectiveLaterVertexDepth when a later one has (the screen vertices
// before it written, nothing else); kErrGeneral when count is not within 1 and the context's clip
// capacity (nothing written).
int32_t _vxeSetupPerspective(RenderContext* context, ClipVertex* vertices, int32_t count,
                             RenderInfo* info);
// Also the screen vertices' light = trunc(light x 2^20).
int32_t _vxeSetupPerspectiveLight(RenderContext* context, ClipVertex* vertices, int32_t count,
                                  RenderInfo* info);
// Also light and fog, each trunc(value x 2^20).
int32_t _vxeSetupPerspectiveLightFog(RenderContext* context, ClipVertex* vertices, int32_t count,
                                     RenderInfo* info);

}  // namespace vxe
