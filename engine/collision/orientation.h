// An actor's orientation as collision and picking need it: the rotation of
// its heading, pitch and roll, that rotation times its size, and the inverse.
// A point v of the actor's own frame lies in the world at the position plus
// the scaled rotation S applied to v: (S0 v.x + S3 v.y + S6 v.z,
// S1 v.x + S4 v.y + S7 v.z, S2 v.x + S5 v.y + S8 v.z).
#pragma once

#include <cstdint>

namespace vxe {

struct ActorInstance;
struct Location;

// Writes the actor's rotation, scaled rotation (x size) and inverse rotation
// (transposed / size) for the location's angles (each truncated and masked
// with 511 for the float tables); 1.
//
// The painters share this transform and will own it; it lives here until
// their module exists. Delete this definition (orientation_transform.cpp)
// when theirs lands.
int32_t _vxeComputeOrientation(ActorInstance* actor, float size, const Location* location);

// The actor's position when offset is (0, 0, 0); otherwise its matrices are
// recomputed and out = position + scaled rotation applied to offset.
void _vxeActorToWorld(ActorInstance* actor, const float* offset, float* out);

}  // namespace vxe
