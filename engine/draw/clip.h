// Clipping a polygon by the planes of the view pyramid. The polygon lies in
// the render context's first ClipVertex buffer in lens-scaled camera space;
// the planes are those that the context's clipMask names (bit 0: y + z >= 0,
// 1: z - y >= 0, 2: z + x >= 0, 3: z - x >= 0, 4: z >= near, 5: z <= far). The
// clippers alternate between clipVertices and clipVerticesB and report which
// one holds the result. The lit forms also tell whether the whole polygon
// lies in one light band (one shade row serves it), the fogged forms whether
// it lies in one fog level.
//
// These are shared services: the untextured draw entries and the texture
// families use them alike.
#pragma once

#include <cstdint>

#include "engine/draw/render_context.h"

namespace vxe {

// Every clipper takes the polygon of n vertices in clipVertices and returns
// the count of the clipped polygon, 0 when fewer than 3 remain (or n < 3), and
// stores the buffer holding the result in *out. A negative result is a failed
// regrowth of the clip buffers (*out null, the context without clip buffers).
// Slots carried into new vertices: x, y, z and, by variant, the edge flag,
// u and v, or light; other slots of a new vertex are left as they were.
int32_t _vxeClipPoly(RenderContext* context, int32_t n, ClipVertex** out);
int32_t _vxeClipPolyEdge(RenderContext* context, int32_t n, ClipVertex** out);
int32_t _vxeClipPolyUV(RenderContext* context, int32_t n, ClipVertex** out);
// Also *shadeRow: the context table's row of the light band every clipped
// vertex lies in, or null when they span two bands.
int32_t _vxeClipPolyLit(RenderContext* context, int32_t n, ClipVertex** out,
                        const uint8_t** shadeRow);
int32_t _vxeClipPolyLitUV(RenderContext* context, int32_t n, ClipVertex** out,
                          const uint8_t** shadeRow);
// Also *fogSlice: the FogTable level (4,096 bytes) that the whole polygon
// lies in, with *shadeRow the row of that level when the vertices also share
// one light band; or no slice and no row, every vertex then carrying its own
// fog value.
int32_t _vxeClipPolyLitFog(RenderContext* context, int32_t n, ClipVertex** out,
                           const uint8_t** fogSlice, const uint8_t** shadeRow);
int32_t _vxeClipPolyLitFogUV(RenderContext* context, int32_t n, ClipVertex** out,
                             const uint8_t** fogSlice, const uint8_t** shadeRow);
// Light with the vertex normals carried too: for per-vertex-normal Gouraud
// polygons that the headlight lights after clipping (new vertices then get
// an interpolated normal instead of a stale one).
int32_t _vxeClipPolyLitNormal(RenderContext* context, int32_t n, ClipVertex** out,
                              const uint8_t** shadeRow);
int32_t _vxeClipPolyLitFogNormal(RenderContext* context, int32_t n, ClipVertex** out,
                                 const uint8_t** fogSlice, const uint8_t** shadeRow);
// Light, normals, u and v carried together: for textured per-vertex-normal
// polygons that the headlight lights after clipping.
int32_t _vxeClipPolyLitNormalUV(RenderContext* context, int32_t n, ClipVertex** out,
                                const uint8_t** shadeRow);
int32_t _vxeClipPolyLitFogNormalUV(RenderContext* context, int32_t n, ClipVertex** out,
                                   const uint8_t** fogSlice, const uint8_t** shadeRow);

// The row of `table` for the light band shared by the n vertices' lights, or
// null when they span two bands (or there is no table).
const uint8_t* _vxeShadeRowOf(const ClipVertex* vertices, int32_t n, const uint8_t* table);

// The fog decision after clipping (the context's fogStart, fogDistance,
// fogScale and fogBand, its table a FogTable): a slice and the row inside it,
// or no slice and per-vertex fog written into the vertices.
void _vxeFogSliceOf(const RenderContext* context, ClipVertex* vertices, int32_t n,
                    const uint8_t** fogSlice, const uint8_t** shadeRow);

// Makes clipVertices name the buffer that holds a clipper's result (the two
// buffer pointers are exchanged when it is clipVerticesB), for the services
// that work on clipVertices after clipping.
void _vxeClipResultToFirstBuffer(RenderContext* context, const ClipVertex* result);

}  // namespace vxe
