// The Direct3D back end's per-frame calls that the world walk makes when a
// render context draws through a back end (context->d3d non-null).
#pragma once

#include <cstdint>

namespace vxe {

struct RenderContext;
struct Camera;
struct IndexedPolygon;
struct RenderInfo;

// Begins the frame's scene: 0, or -49858.
int32_t _vxeD3DBeginScene(RenderContext* context, Camera* camera);
// Draws one polygon (a region polygon, or null for the sprite polygon of
// vertexCount vertices in the first clip buffer): 1 drawn, 0 clipped away,
// -1 failure.
int32_t _vxeD3DSubmitPolygon(RenderContext* context, IndexedPolygon* polygon, int32_t vertexCount,
                             RenderInfo* info, uint32_t method);
// Ends the scene: 0, or -49858.
int32_t _vxeD3DEndScene(RenderContext* context);

}  // namespace vxe
