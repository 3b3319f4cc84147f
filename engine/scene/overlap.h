// Static overlap: what a resting sphere overlaps. A query of length zero is
// answered here; the same tests seed swept queries and decide which regions
// an actor's bounding sphere reaches. Every comparison is strict.
#pragma once

#include <cstdint>

#include "engine/collision/collision_query.h"
#include "engine/scene/region.h"

namespace vxe {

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

// What the resting sphere at from's position overlaps, walked through the
// regions it reaches by cutting obstacles; every hit at distance 0. The last
// recording result (1 when nothing was recorded), a recording or push result
// below 1, or -1 for an unknown obstacle type or volume kind or an empty
// actor slot.
int32_t _vxeTestSphereOverlap(CollisionQuery* query, int32_t flags);

}  // namespace vxe
