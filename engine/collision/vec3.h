// Small vector helpers of the collision code, over points stored as three
// consecutive floats (Location, Vector3, the segment's arrays).
#pragma once

#include "engine/core/geometry.h"

namespace vxe::collision {

struct V3 {
  float x, y, z;
};

inline V3 Load(const float* p) { return V3{p[0], p[1], p[2]}; }
inline V3 Load(const Vector3* p) { return V3{p->x, p->y, p->z}; }
inline void Store(const V3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
inline V3 operator+(const V3& a, const V3& b) { return V3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(const V3& a, const V3& b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(const V3& a, float k) { return V3{a.x * k, a.y * k, a.z * k}; }
inline float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(const V3& a, const V3& b) {
  return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSquared(const V3& a) { return Dot(a, a); }

}  // namespace vxe::collision
