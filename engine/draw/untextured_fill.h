// The rasterizers of the untextured render methods: a flat fill of one
// colour, Gouraud fills with light (Light) or light and fog (LightFog)
// interpolated across the polygon, and a wire frame. Each takes a clipped
// polygon in lens-scaled camera space, projects it into 12.20 screen
// coordinates, walks its left chain backward and its right chain forward
// through the vertex array row by row, and writes 8-bit pixels only where
// the render context's span buffer says they are not yet covered in this
// frame, recording what it wrote and counting it in drawnPixels. A polygon
// wound the other way has crossing chains and draws nothing (but slivers
// narrower than the fills' widening).
#pragma once

#include <cstdint>

#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/render_context.h"

namespace vxe {

// Zero depth at the first vertex, and at any other vertex:
// kErrFillZeroDepthFirst / Other (raster_vocabulary.h).

// Each takes the polygon's n vertices (z > 0 after clipping; light and fog
// where the fill uses them) and a colour: final for the flat fill and the
// wire frame, remapped per pixel through the context's table for the
// Gouraud fills (Light: table[light band x 256 + colour]; LightFog:
// table[fog band x 4096 + light band x 256 + colour]). 1 when the polygon was
// rasterized (whether or not a pixel was uncovered, also for n < 3);
// kErrZeroDepthFirst / kErrZeroDepthOther for a zero depth, before anything is drawn; the span
// buffer's growth code (kErrSpanRowGrowth, kErrSpanScratchGrowth), rows drawn before it staying
// drawn and counted; kErrGeneral when n exceeds the clip buffers' capacity (the projected vertices
// would not fit).
int32_t _vxeRasterSolidFill(RenderContext* context, const ClipVertex* vertices, int32_t n,
                            uint8_t colour);
int32_t _vxeRasterSolidFillLight(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                 uint8_t colour);
int32_t _vxeRasterSolidFillLightFog(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                    uint8_t colour);
int32_t _vxeRasterWireframe(RenderContext* context, const ClipVertex* vertices, int32_t n,
                            uint8_t colour);

}  // namespace vxe
