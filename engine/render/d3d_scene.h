// The Direct3D back end's per-frame calls that the world walk makes when a
// render context draws through a back end (context->d3d non-null).
#pragma once

#include <cstdint>

namespace vxe {

struct RenderContext;
struct Camera;
struct IndexedPolygon;
struct RenderInfo;

// Begins the frame's scene: 0, or kErrGeneral.
int32_t _vxeD3DBeginScene(RenderContext* context, Camera* camera);
// Draws one polygon (a region polygon, or null for the sprite polygon of
// vertexCount vertices in the first clip buffer): 1 drawn, 0 clipped away,
// -1 failure.
int32_t _vxeD3DSubmitPolygon(RenderContext* context, IndexedPolygon* polygon, int32_t vertexCount,
                             RenderInfo* info, uint32_t method);
// Ends the scene: 0, or kErrGeneral.
int32_t _vxeD3DEndScene(RenderContext* context);

// Texture coordinates (in texels) of point p from a texture plane: the
// coordinates of p's projection onto the plane through `origin` spanned by
// the two axes (one texel along each). For surfaces without per-vertex
// coordinates, so that the back end maps them as the rasterizers do.
// Degenerate axes give (0, 0).
void _vxeD3DPlaneUV(const float origin[3], const float uAxis[3], const float vAxis[3],
                    const float p[3], float* u, float* v);

}  // namespace vxe
