// Small value helpers over three-component vectors and 3 x 3 matrices, for
// every engine library: Vector3 arithmetic, the one Dot (of two Vector3s,
// or of two arrays of three floats), Cross, loads and stores of points kept
// as three consecutive floats (Location, the sweep segment's arrays), and the
// nine-float matrices of the painters, picking and collision.
#pragma once

#include "engine/core/geometry.h"

namespace vxe {

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
  return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
  return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator*(const Vector3& a, float k) { return Vector3{a.x * k, a.y * k, a.z * k}; }

inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float Dot(const float* a, const Vector3& b) { return a[0] * b.x + a[1] * b.y + a[2] * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSquared(const Vector3& a) { return Dot(a, a); }

inline Vector3 Load(const float* p) { return Vector3{p[0], p[1], p[2]}; }
inline Vector3 Load(const Vector3* p) { return *p; }
inline void Store(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// Matrices: nine floats; a point (x, y, z) maps to
// (m0 x + m3 y + m6 z, m1 x + m4 y + m7 z, m2 x + m5 y + m8 z).
inline void Mat3Apply(const float* m, const float* v, float* out) {
  const float x = v[0], y = v[1], z = v[2];
  out[0] = m[0] * x + m[3] * y + m[6] * z;
  out[1] = m[1] * x + m[4] * y + m[7] * z;
  out[2] = m[2] * x + m[5] * y + m[8] * z;
}
// out = a b (b applied first). out may not alias a or b.
inline void Mat3Multiply(const float* a, const float* b, float* out) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      out[c * 3 + r] = a[r] * b[c * 3] + a[3 + r] * b[c * 3 + 1] + a[6 + r] * b[c * 3 + 2];
}
// out = the transpose of m, scaled by s.
inline void Mat3TransposeScaled(const float* m, float s, float* out) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = m[r * 3 + c] * s;
}

}  // namespace vxe
