// Collision response: after a swept query the mover stops short of a blocking
// hit and slides along what it met. The contact normal comes from the hit's
// element; the direction loses its component along the normal and is
// renormalised, and the remaining length shrinks by the same factor.
#pragma once

#include <cstdint>

#include "engine/collision/sweep_hit.h"

namespace vxe {

// position: the sphere's centre where it stopped; direction (unit) and length
// in/out. 1, or -1 for an object, element, sprite or volume kind it does not
// handle (direction and length then unchanged).
int32_t _vxeComputeCollisionResponse(const SweepHit* hit, const float* position, float* direction,
                                     float* length);
// Slide on a normal of length 1, and on a normal of any length. A move met
// head on ends with length 0 and direction (0, 0, 0); a move exactly
// parallel to the surface (or a normal of length 0) ends with length 0 and
// the direction unchanged.
void _vxeSlideOnUnitNormal(const float* n, float* direction, float* length);
void _vxeSlideOnNormal(const float* n, float* direction, float* length);

}  // namespace vxe
