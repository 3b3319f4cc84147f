// Gathering a polygon into the render context's clip buffers: the region draw
// entries (and the texture families' entries) take a region polygon's
// camera-space corners by its index list into the first ClipVertex buffer
// before lighting and clipping it.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"

namespace vxe {

struct RenderContext;

// Makes the clip buffers hold a polygon of n vertices plus the six that
// clipping by the view pyramid can add: when clipCapacity < n + 6 they are
// reallocated for n + 32 vertices, the contents of the three ClipVertex
// buffers kept (the distance rows and screen vertices are work values and are
// not). 1; kErrGeneral for a negative n; or the failing allocation's code of
// _vxeAllocClipBuffers, the context then without clip buffers (clipCapacity 0).
int32_t _vxeReserveClipVertices(RenderContext* context, int32_t n);

// Reallocates the clip buffers for exactly n vertices (n not below the
// current capacity), keeping the contents of the three ClipVertex buffers.
// Same results as _vxeReserveClipVertices.
int32_t _vxeGrowClipBuffers(RenderContext* context, int32_t n);

// clipVertices[k].x, y, z = vertices[index k] for k below the polygon's
// vertex count. The buffers grow first when the polygon does not fit. 1, or
// the growth's negative code (nothing gathered).
int32_t _vxeGatherPolyVertices(RenderContext* context, const Vector3* vertices,
                               const IndexedPolygon* polygon);
// As above, and edge flag 0 (an edge of the polygon as given) on every vertex.
int32_t _vxeGatherPolyVerticesB(RenderContext* context, const Vector3* vertices,
                                const IndexedPolygon* polygon);
// clipVertices[k].u, v = litVertices[k].u, v for k below n. 1 (kErrGeneral
// when n is beyond the buffers).
int32_t _vxeGatherPolyUV(RenderContext* context, int32_t n);
// Positions by index as _vxeGatherPolyVertices, u and v from the k-th of the
// per-vertex (u, v) pairs.
int32_t _vxeGatherPolyVerticesUV(RenderContext* context, const Vector3* vertices,
                                 const IndexedPolygon* polygon, const float* uvs);

// Whether every index of the polygon names one of `count` vertices (a
// region entry checks its polygon against the view vertices before
// gathering from them).
bool _vxePolygonIndicesBelow(const IndexedPolygon* polygon, int32_t count);

}  // namespace vxe
