// The orientation of a placed object: its rotation from heading, pitch and
// roll, that rotation times the object's size, and the inverse of the latter.
// Actors, painters, picking and collision share these matrices.
#pragma once

#include <cstdint>

namespace vxe {

struct ActorInstance;
struct Location;

// Writes the actor's rotation, scaled rotation (rotation x size) and inverse
// rotation (transposed rotation / size) for the location's heading, pitch and
// roll, each truncated toward zero and masked with 511 for the float tables.
// A point v of object space is at w = S0 v.x + S3 v.y + S6 v.z (and so on for
// y and z) plus the location, S being the scaled rotation. Returns 1.
int32_t _vxeComputeOrientation(ActorInstance* actor, float size, const Location* location);

}  // namespace vxe
