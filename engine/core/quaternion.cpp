/*
 * Converts orientations between quaternions, Euler angles (in 512ths of a turn or in degrees) and
 * rotation matrices, multiplies quaternions and rotates vectors by them. Only the angle
 * conversions, the axis rotation and the normalising test that the engine is started before they
 * use the interpolated sine, cosine and square root. The other functions are plain arithmetic with
 * no such test. Euler angles become a product of three half-angle rotations. The way back goes
 * through QuaternionToMatrix and then vxeMatrixToAngles.
 */
#include "engine/core/quaternion.h"

#include "engine/core/engine_state.h"
#include "engine/core/float_math.h"

namespace vxe {
namespace {

// Degrees to 512ths of a turn and back.
constexpr float kDegreesToAngle = 1.4222224f;
// 360 / 512: an angle of 128 gives 90 degrees.
constexpr float kAngleToDegrees = 0.703125f;

}  // namespace

void QuaternionFromEuler(float pitch, float roll, float heading, Quaternion* out) {
  if (VXE_NOT_STARTED()) return;
  _vxeQuaternionFromEuler(pitch, roll, heading, out);
}

void _vxeQuaternionFromEuler(float pitch, float roll, float heading, Quaternion* out) {
  // The pitch enters as (512 - pitch): at zero angles the result is the
  // identity rotation with a negative scalar, which callers rely on.
  const float a = (512.0f - pitch) * 0.5f;
  // Halved because each quaternion component takes the sine or cosine of half its rotation. At
  // zero angles a is 256, a quarter of a turn at the half angle.
  const float b = roll * 0.5f;
  const float c = heading * 0.5f;
  const float sA = vxeSinInterp(a), cA = vxeCosInterp(a);
  const float sB = vxeSinInterp(b), cB = vxeCosInterp(b);
  const float sC = vxeSinInterp(c), cC = vxeCosInterp(c);
  Quaternion q;
  q.w = cA * cB * cC + sA * sB * sC;
  q.x = cA * sB * cC - sA * cB * sC;
  q.y = sA * cB * cC + cA * sB * sC;
  q.z = cA * cB * sC - sA * sB * cC;
  *out = q;
}

// Tests the started state once, then calls the unchecked form so the test is not repeated.
void QuaternionFromDegrees(float pitch, float roll, float heading, Quaternion* out) {
  if (VXE_NOT_STARTED()) return;
  _vxeQuaternionFromEuler(pitch * kDegreesToAngle, roll * kDegreesToAngle,
                          heading * kDegreesToAngle, out);
}

// Each term pairs two components, so q and -q give the same matrix. The (-1, 0, 0, 0) built from
// zero angles gives the identity, with m[0], m[4] and m[8] all equal to 1.
void QuaternionToMatrix(const Quaternion* q, float* m) {
  const float w = q->w, x = q->x, y = q->y, z = q->z;
  const float ww = w * w, xx = x * x, yy = y * y, zz = z * z;
  m[0] = ww + xx - yy - zz;
  m[1] = 2.0f * (w * z + x * y);
  m[2] = 2.0f * (x * z - w * y);
  m[3] = 2.0f * (x * y - w * z);
  m[4] = ww + yy - xx - zz;
  m[5] = 2.0f * (w * x + y * z);
  m[6] = 2.0f * (w * y + x * z);
  m[7] = 2.0f * (y * z - w * x);
  m[8] = ww + zz - xx - yy;
}

int32_t QuaternionToEuler(const Quaternion* q, float* pitch, float* roll, float* heading) {
  if (VXE_NOT_STARTED()) return -1;
  float m[9];
  QuaternionToMatrix(q, m);
  // The angles go to vxeMatrixToAngles in the order heading, pitch, roll, and its result is passed
  // back unchanged.
  return vxeMatrixToAngles(m, heading, pitch, roll);
}

int32_t QuaternionToDegrees(const Quaternion* q, float* pitch, float* roll, float* heading) {
  if (VXE_NOT_STARTED()) return -1;
  // The scaling below runs whatever the result, so an all-zero answer stays zero.
  const int32_t result = QuaternionToEuler(q, pitch, roll, heading);
  *pitch *= kAngleToDegrees;
  *roll *= kAngleToDegrees;
  *heading *= kAngleToDegrees;
  return result;
}

void QuaternionFromAxisAngle(float axisX, float axisY, float axisZ, float angle, Quaternion* out) {
  if (VXE_NOT_STARTED()) return;
  // The axis is taken as unit length. An angle of 256 (half a turn) gives half = 128, c = 0, s =
  // 1, so out = (0, axis).
  const float half = angle * 0.5f;
  const float s = vxeSinInterp(half);
  const float c = vxeCosInterp(half);
  *out = Quaternion{c, axisX * s, axisY * s, axisZ * s};
}

void QuaternionMultiply(const Quaternion* a, const Quaternion* b, Quaternion* out) {
  // Built in a local so that out may be a or b. The product is not commutative.
  Quaternion r;
  r.w = a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z;
  r.x = a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y;
  r.y = a->w * b->y - a->x * b->z + a->y * b->w + a->z * b->x;
  r.z = a->w * b->z + a->x * b->y - a->y * b->x + a->z * b->w;
  *out = r;
}

void VectorQuaternionMultiply(const float* v, const Quaternion* q, Quaternion* out) {
  // A vector enters as a pure quaternion with w = 0.
  const Quaternion a{0.0f, v[0], v[1], v[2]};
  QuaternionMultiply(&a, q, out);
}

void QuaternionVectorMultiply(const Quaternion* q, const float* v, Quaternion* out) {
  const Quaternion b{0.0f, v[0], v[1], v[2]};
  QuaternionMultiply(q, &b, out);
}

// For a unit quaternion this is also its inverse.
void QuaternionConjugate(const Quaternion* q, Quaternion* out) {
  *out = Quaternion{q->w, -q->x, -q->y, -q->z};
}

namespace {

// (w^2 - u.u) v + 2 (u.v) u + sign 2 w (u x v), u = (x, y, z).
void RotateBy(const float* v, const Quaternion* q, float sign, float* out) {
  const float w = q->w, x = q->x, y = q->y, z = q->z;
  // The inputs are read into locals first, so out may be v.
  const float vx = v[0], vy = v[1], vz = v[2];
  const float k = w * w - (x * x + y * y + z * z);
  const float d2 = 2.0f * (x * vx + y * vy + z * vz);
  // A sign of -1 flips only the cross-product term, and that is the rotation by the conjugate.
  const float w2 = sign * 2.0f * w;
  const float cx = y * vz - z * vy;
  const float cy = z * vx - x * vz;
  const float cz = x * vy - y * vx;
  out[0] = k * vx + d2 * x + w2 * cx;
  out[1] = k * vy + d2 * y + w2 * cy;
  out[2] = k * vz + d2 * z + w2 * cz;
}

}  // namespace

void QuaternionRotateVector(const float* v, const Quaternion* q, float* out) {
  RotateBy(v, q, 1.0f, out);
}

void QuaternionRotateVectorInverse(const float* v, const Quaternion* q, float* out) {
  RotateBy(v, q, -1.0f, out);
}

void QuaternionNormalize(Quaternion* q) {
  if (VXE_NOT_STARTED()) return;
  const float n2 = q->w * q->w + q->x * q->x + q->y * q->y + q->z * q->z;
  // A zero quaternion would make n zero and the divisions below undefined.
  if (n2 == 0.0f) return;
  const float n = vxeSqrt(n2);
  q->w /= n;
  q->x /= n;
  q->y /= n;
  q->z /= n;
}

}  // namespace vxe
