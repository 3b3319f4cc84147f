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
void _vxeQueryToLocal(const SweepSegment* in, const float* origin, float scale,
                      float inverseScale, const float* matrix, SweepSegment* out);

// The actor's position when offset is (0, 0, 0); otherwise its matrices are
// recomputed and out = position + scaled rotation applied to offset.
void _vxeActorToWorld(ActorInstance* actor, const float* offset, float* out);

}  // namespace vxe
