// Frames of collision volumes. An object placed by a Location with scale s
// has the axes X, Y, Z of its heading, pitch and roll (the rows of the
// rotation that _vxeComputeOrientation writes); a point v of its frame lies in
// the world at O + s (X v.x + Y v.y + Z v.z), and a world point w lies at
// ((w - O) . X, (w - O) . Y, (w - O) . Z) / s in the frame.
//
// A world-to-frame matrix M here holds the axes as rows:
// local[k] = M[3k] d.x + M[3k + 1] d.y + M[3k + 2] d.z for an offset d.
#pragma once

#include <cstdint>

#include "engine/collision/collision_query.h"
#include "engine/scene/orientation.h"

namespace vxe {

struct ActorInstance;
struct Location;

// The world-to-frame matrix of the Location's angles divided by scale, and
// 1 / scale (no division when scale is exactly 1).
void _vxeRotatePointsByAngles(const Location* location, float scale, float* matrix,
                              float* inverseScale);
// The frame coordinates of a world point.
void _vxeWorldToLocal(const float* point, const float* origin, const float* matrix, float* out);
// The segment carried into a frame: start and end as points, the direction
// turned and multiplied by scale (so it stays unit), radius and length
// multiplied by the inverse scale. A local distance times scale is a world
// distance.
void _vxeQueryToLocal(const SweepSegment* in, const float* origin, float scale, float inverseScale,
                      const float* matrix, SweepSegment* out);

// The frame-to-world matrix of the Location's angles, multiplied by scale
// unless scale is exactly 1: world = origin + M v with
// (M v)[k] = M[3k] v.x + M[3k + 1] v.y + M[3k + 2] v.z, the transpose of the
// world-to-frame matrix.
void _vxeMatrixFromAngles(const Location* location, float scale, float* matrix);
// out = origin + scale x (matrix applied to v), matrix frame-to-world.
void _vxeScaleRotateTranslate(const float* v, const float* origin, float scale, const float* matrix,
                              float* out);
// The transform that carries a point of frame A (frame-to-world matrix A,
// origin originA, scale scaleA) straight into frame B (world-to-frame matrix
// B taken times scaleB unless scaleB is exactly 1, origin originB):
// p in B = matrix p + point, with matrix = scaleA (B' A) and
// point = B' (originA - originB), B' being B with its scale applied.
void _vxeWorldToLocalFrame(const float* A, const float* originA, float scaleA, const float* B,
                           float scaleB, const float* originB, float* matrix, float* point);

// The actor's position when offset is (0, 0, 0); otherwise its matrices are
// recomputed and out = position + scaled rotation applied to offset.
void _vxeActorToWorld(ActorInstance* actor, const float* offset, float* out);

// Recomputes the actor's matrices when its angles differ from those they
// were made for, and then marks its vertex cache stale, as every other
// refresh outside the painters does.
void _vxeRefreshActorOrientation(ActorInstance* actor);

}  // namespace vxe
