// Small vector helpers of the collision code, over points stored as three
// consecutive floats (Location, Vector3, the segment's arrays).
#pragma once

#include "engine/core/geometry.h"
#include "engine/core/vec3.h"

namespace vxe::collision {

using V3 = Vector3;

inline V3 Load(const float* p) { return V3{p[0], p[1], p[2]}; }
inline V3 Load(const Vector3* p) { return V3{p->x, p->y, p->z}; }
inline void Store(const V3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
using vxe::Cross;
using vxe::Dot;
using vxe::LengthSquared;

}  // namespace vxe::collision
