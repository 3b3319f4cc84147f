// Clipping sprite polygons in world space, before they are brought into
// camera space: by the walls and floors near the sprite's actor (the
// obstacles of its RegionActorEntry), so that a sprite poking through a wall
// does not show on the far side, and by the face planes of the containers
// being walked (the render context's ClipPlaneStack). The polygon lies in the
// context's litVertices; the clippers alternate between litVertices and
// clipVerticesB and exchange the two buffer pointers at the end when needed,
// so that the result is always in the buffer that litVertices names.
#pragma once

#include <cstdint>

#include "engine/draw/render_context.h"

namespace vxe {

struct Obstacle;
struct RegionActorEntry;

// The plane of a near obstacle as a x + b y + c z + d in plane[0..3] (c is 0
// for 2D lines and edges, vertical walls); false for the types that are not
// clipped against (vertices, 3D edges) or an obstacle without geometry.
bool _vxeObstaclePlane(const Obstacle* obstacle, float plane[4]);

// Region-plane clippers: the polygon of *count vertices is cut by the
// entry's near obstacles in order (2D lines and edges by a x + b y + c,
// planes and edge polygons by their plane; other obstacle types are not
// clipped against). *out receives the result buffer (litVertices) and *count
// its count, which may be 0, 1 or 2 when the polygon was cut away. 1, or the
// negative code of a failed growth of the clip buffers (a polygon that is not
// convex can gain more vertices than the buffers hold).
// Slots carried into new vertices: x, y, z and, by variant, the edge flag,
// u and v, or the normal.
int32_t _vxeRegionClipPoly(RenderContext* context, const RegionActorEntry* entry, ClipVertex** out,
                           int32_t* count);
int32_t _vxeRegionClipPolyEdge(RenderContext* context, const RegionActorEntry* entry,
                               ClipVertex** out, int32_t* count);
int32_t _vxeRegionClipPolyUV(RenderContext* context, const RegionActorEntry* entry,
                             ClipVertex** out, int32_t* count);
int32_t _vxeRegionClipPolyWorld(RenderContext* context, const RegionActorEntry* entry,
                                ClipVertex** out, int32_t* count);
int32_t _vxeRegionClipPolyWorldUV(RenderContext* context, const RegionActorEntry* entry,
                                  ClipVertex** out, int32_t* count);

// Clip-plane-stack clippers: as above with the planes of the stack's
// entries from the top entry down to the base (kinds 1 and 2 keep the side
// where a x + b y + c z + d >= 0, kinds 3 and 4 the other side; a kind-100
// entry switches to the enclosing container's planes). An empty stack (null
// top) leaves the polygon as it is. 0, or the negative code of a failed
// growth.
int32_t _vxeClipPolyToPlaneStack(RenderContext* context, ClipVertex** out, int32_t* count);
int32_t _vxeClipPolyToPlaneStackEdge(RenderContext* context, ClipVertex** out, int32_t* count);
int32_t _vxeClipPolyToPlaneStackUV(RenderContext* context, ClipVertex** out, int32_t* count);
int32_t _vxeClipPolyToPlaneStackNormal(RenderContext* context, ClipVertex** out, int32_t* count);
int32_t _vxeClipPolyToPlaneStackUVNormal(RenderContext* context, ClipVertex** out, int32_t* count);

// 1 when the sphere is not wholly on the wrong side of any plane of the stack
// (also when the stack is empty), else 0.
int32_t _vxeSphereInPlaneStack(const RenderContext* context, float x, float y, float z,
                               float radius);

}  // namespace vxe
