// Quaternions: the orientations of track key frames and hierarchical-sprite
// nodes, which are interpolated and composed. Four floats, scalar first.
// Angles are in 512ths of a turn and are passed in the order pitch, roll,
// heading: the quaternion of (pitch, roll, heading) has the rotation matrix
// vxeAnglesToMatrix(heading, pitch, roll). Matrices are nine floats in row
// order; vectors are three floats. Outputs may alias inputs. The functions
// that read the math tables (to and from angles, the axis rotation, the
// normalising) refuse while the engine is stopped: they write nothing,
// answer -1 where they answer, and write a line naming them.
#pragma once

#include <cstdint>

namespace vxe {

struct Quaternion {
  float w, x, y, z;
};

// The four-component dot product (w first).
inline float Dot(const Quaternion& a, const Quaternion& b) {
  return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

// out = the unit quaternion of the three angles.
void QuaternionFromEuler(float pitch, float roll, float heading, Quaternion* out);
// The same without the started test, for the engine's per-pose callers,
// which run only under an entry that made it.
void _vxeQuaternionFromEuler(float pitch, float roll, float heading, Quaternion* out);
// QuaternionFromEuler of angles given in degrees.
void QuaternionFromDegrees(float pitch, float roll, float heading, Quaternion* out);
// The angles of q's rotation; 1, or -1 (all angles 0) for a degenerate matrix.
int32_t QuaternionToEuler(const Quaternion* q, float* pitch, float* roll, float* heading);
// QuaternionToEuler with the angles in degrees.
int32_t QuaternionToDegrees(const Quaternion* q, float* pitch, float* roll, float* heading);
// The rotation matrix of q.
void QuaternionToMatrix(const Quaternion* q, float* matrix);
// The rotation by `angle` about a unit axis.
void QuaternionFromAxisAngle(float axisX, float axisY, float axisZ, float angle, Quaternion* out);
// out = a b (Hamilton product).
void QuaternionMultiply(const Quaternion* a, const Quaternion* b, Quaternion* out);
// out = (0, v) q.
void VectorQuaternionMultiply(const float* v, const Quaternion* q, Quaternion* out);
// out = q (0, v).
void QuaternionVectorMultiply(const Quaternion* q, const float* v, Quaternion* out);
// out = (w, -x, -y, -z).
void QuaternionConjugate(const Quaternion* q, Quaternion* out);
// v rotated by q.
void QuaternionRotateVector(const float* v, const Quaternion* q, float* out);
// v rotated by the conjugate of q.
void QuaternionRotateVectorInverse(const float* v, const Quaternion* q, float* out);
// Scales q to unit length in place. A zero quaternion is left as it is
// (it has no direction to keep, and dividing would fill it with NaNs).
void QuaternionNormalize(Quaternion* q);

}  // namespace vxe
