// Static overlap: whether a resting sphere overlaps an obstacle's geometry.
// These tests answer a query of length zero (collision_query.h), seed swept
// queries and decide which regions an actor's bounding sphere reaches. Every
// comparison is strict.
#pragma once

#include <cstdint>

#include "engine/scene/region.h"

namespace vxe {

// How near counts as on a line or plane in the obstacle tests.
constexpr float kCollisionTolerance = 1.0f / 1024.0f;

// 1 inside, 0 on the boundary (within kCollisionTolerance), -1 outside.
int32_t _vxePointInEdgePolygon(const float* point, const EdgePolygon* polygon);

int32_t _vxeSphereOverlapsVertex2D(const float* point, float radius, const float* vertex);
int32_t _vxeSphereOverlapsVertex3D(const float* point, float radius, const float* vertex);
int32_t _vxeSphereOverlapsLine2D(const float* point, float radius, const Edge2D* line);
int32_t _vxeSphereOverlapsPlane(const float* point, float radius, const Plane* plane);
// The plane of a region polygon (obstacle type 3).
int32_t _vxeSphereOverlapsPolygonPlane(const float* point, float radius,
                                       const RegionPolygon* polygon);
int32_t _vxeSphereOverlapsEdge2D(const float* point, float radius, const Edge2D* edge);
int32_t _vxeSphereOverlapsEdge3D(const float* point, float radius, const Edge* edge);
int32_t _vxeSphereOverlapsEdgePolygon(const float* point, float radius, const EdgePolygon* polygon);

// The cutting obstacles that let a resting sphere reach the next region
// (types 3, 10, 11, 13 and 14): 1 overlap, 0 none, -1 for another type.
int32_t _vxeSphereTouchesCuttingObstacle(const float* point, float radius,
                                         const Obstacle* obstacle);

// The static test of an obstacle of the types 8 to 14 by its type (a
// missing geometry never overlaps): 1, 0, or -1 for another type.
int32_t _vxeSphereOverlapsObstacle(const float* point, float radius, const Obstacle* obstacle);

}  // namespace vxe
