// Vertex lighting for Gouraud methods and the fog value of a polygon. A
// vertex's light is a base light (zero, constant, ambient or scaled ambient)
// plus the point lights of the region being drawn (the context's
// regionLights, the headlight excepted) and, for sprite polygons, the
// viewer's headlight; light values run 0 to 0.99999 and a shade row is
// floor(16 x light). The lit value goes to the light slot of clipVertices
// (and of litVertices as a work value).
//
// Shared services of the untextured draw entries and the texture families.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/draw/render_context.h"

namespace vxe {

// A light at this squared distance or nearer adds nothing (the float
// 0x38800001, just above 2^-14).
float _vxeLightNearLimit();

// Region polygons: the vertices are taken by the polygon's index list,
// clipVertices[k] position = cameraVertices[index k] and litVertices[k]
// position = worldVertices[index k] (the clip buffers grow first when the
// polygon does not fit); then point lighting with the polygon's face normal.
// The smooth forms use each vertex's own normal from litVertices' normal
// slots (put there by the world walk) and copy it to clipVertices; the UV
// forms copy u, v from the k-th of the per-vertex (u, v) pairs. 1, or the
// growth's negative code.
int32_t _vxeLightPolyVertices(RenderContext* context, const Vector3* cameraVertices,
                              const Vector3* worldVertices, const IndexedPolygon* polygon,
                              float baseLight);
int32_t _vxeLightPolyVerticesSmooth(RenderContext* context, const Vector3* cameraVertices,
                                    const Vector3* worldVertices, const IndexedPolygon* polygon,
                                    float baseLight);
int32_t _vxeLightPolyVerticesUV(RenderContext* context, const Vector3* cameraVertices,
                                const Vector3* worldVertices, const IndexedPolygon* polygon,
                                const float* uvs, float baseLight);
int32_t _vxeLightPolyVerticesSmoothUV(RenderContext* context, const Vector3* cameraVertices,
                                      const Vector3* worldVertices, const IndexedPolygon* polygon,
                                      const float* uvs, float baseLight);

// Sprite polygons: the painter has put the n vertices in camera space into
// clipVertices and in world space into litVertices. Point lighting and the
// headlight, with the given face normal or (smooth) each vertex's normal
// from litVertices; the UV forms copy u, v from litVertices. 1 (kErrGeneral
// when n is beyond the buffers).
int32_t _vxeLightGatheredVertices(RenderContext* context, int32_t n, const float* faceNormal,
                                  float baseLight);
int32_t _vxeLightGatheredVerticesSmooth(RenderContext* context, int32_t n, float baseLight);
int32_t _vxeLightGatheredVerticesUV(RenderContext* context, int32_t n, const float* faceNormal,
                                    float baseLight);
int32_t _vxeLightGatheredVerticesSmoothUV(RenderContext* context, int32_t n, float baseLight);

// The headlight on the n clipped vertices of clipVertices (lens-scaled
// camera space), for region polygons after clipping: with the world-space
// face normal, or (smooth) each vertex's own normal slots. Vertices already
// at 0.99999 are left alone. 1.
int32_t _vxeHeadlightVerticesFlat(RenderContext* context, int32_t n, const float* faceNormal);
int32_t _vxeHeadlightVerticesSmooth(RenderContext* context, int32_t n);

// The fog value of a polygon from the mean depth of its n vertices: 0 at or
// before fogStart, 0.99999 at or beyond fogStart + fogDistance.
float _vxePolygonFogLevel(const RenderContext* context, int32_t n, const ClipVertex* vertices);

// A light clamped to 0.99999 (compared on the bits as a signed integer, so
// lights below 0 stay as they are).
float _vxeClampLight(float light);

}  // namespace vxe
