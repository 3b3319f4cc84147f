// Float math over the math tables: sine and cosine of angles in 512ths of a
// turn, the fast square root and reciprocal square root, the table
// arctangent, rotations from and to heading, pitch and roll, vector and
// matrix products, and polygon planes.
//
// The table functions (vxeSin, vxeCos, their interpolating forms, vxeTan,
// vxeSqrt, vxeInvSqrt and vxeAtan2) read g_mathTables; they run per vertex
// and assume a started engine. The entries built on them, which programs
// call with their own records (vxeNormalizeVector, vxeAnglesToMatrix,
// vxeMatrixToAngles, vxePolygonPlane and vxeEdgePolygonPlane), refuse while
// the engine is stopped (VXE_NOT_STARTED): -1, nothing written, and a line
// naming them. vxeFloatToInt, AngleWithinTurn and the products
// (vxeDotProduct, vxeCrossProduct, vxeMatrixMultiply, vxeTransformMultiply,
// vxeRotateVector and vxeTransformPoint) read no table and work while it is
// stopped.
//
// A matrix is nine floats in row order; a transform is a matrix followed by
// a translation of three floats. Vectors are rows: p is rotated as p M and
// transformed as p M + t. Outputs may alias inputs.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/geometry.h"
#include "engine/core/numeric.h"

namespace vxe {

// Entries trunc(angle) & 511 of the float tables: the angle truncated toward
// zero, its low 9 bits kept (-1 reads entry 511). NaN, infinities and angles
// beyond the int32 range read entry 0.
float vxeSin(float angle);
float vxeCos(float angle);
// Linear interpolation between neighbouring table entries; the cosine is
// taken of |angle|.
float vxeSinInterp(float angle);
float vxeCosInterp(float angle);
// Tangent of the table step trunc(angle) & 511; a quarter or three quarters
// of a turn gives -1e30.
float vxeTan(float angle);
// The angle less whole turns, with its sign and fraction: in (-512, 512), and
// read by the tables as the angle itself is (0 where they read entry 0 for
// an angle beyond the int32 range). NaN for NaN and infinities. Whatever
// reads an angle apart from the tables (a turn between two angles) reads it
// through this, so that both agree for every finite value. Inline, so that
// readers in other libraries pay no call.
inline float AngleWithinTurn(float angle) {
  if (!std::isfinite(angle)) return std::numeric_limits<float>::quiet_NaN();
  const int32_t whole = TruncToInt32(angle);
  // Beyond the int32 range (and at -2^31) the tables read entry 0.
  if (whole == std::numeric_limits<int32_t>::min()) return 0.0f;
  // Both parts are exact: the whole turns go from the integer part, and the
  // fraction (0 from 2^24 up) keeps the angle's sign, as the remainder does.
  return static_cast<float>(whole % 512) + (angle - static_cast<float>(whole));
}
// Square root (x >= 0) and reciprocal square root (x > 0): a table seed and
// two Newton steps, no division. vxeSqrt(0) is 0, vxeInvSqrt(0) large and
// finite.
float vxeSqrt(float x);
float vxeInvSqrt(float x);
// x rounded in the current rounding mode through a 64-bit integer, low 32
// bits kept: beyond the int32 range the result wraps; beyond the int64 range
// and for NaN it is 0.
int32_t vxeFloatToInt(float x);
// Angle of (x, y) in 512ths as a whole-numbered float, 0 to 512. *exact (may
// be null) is 1 when the ratio met a table tangent exactly or x is zero.
float vxeAtan2(float y, float x, int32_t* exact);

float vxeDotProduct(const Vector3* a, const Vector3* b);
int32_t vxeCrossProduct(const Vector3* a, const Vector3* b, Vector3* out);
int32_t vxeNormalizeVector(const Vector3* v, Vector3* out);
int32_t vxeMatrixMultiply(const float* a, const float* b, float* out);
// The transform that applies a, then b.
int32_t vxeTransformMultiply(const float* a, const float* b, float* out);
int32_t vxeRotateVector(const Vector3* v, const float* m, Vector3* out);
int32_t vxeTransformPoint(const Vector3* v, const float* t, Vector3* out);
// The rotation of heading, pitch and roll (angles in 512ths); returns 1.
int32_t vxeAnglesToMatrix(float heading, float pitch, float roll, float* out);
// The same without the started test, for the engine's per-object callers (an
// actor's orientation in a frame or a collision query), which run only under
// an entry that made it.
int32_t _vxeAnglesToMatrix(float heading, float pitch, float roll, float* out);
// The angles of a rotation: 1, or -1 with all three 0 when the first row is
// zero.
int32_t vxeMatrixToAngles(const float* m, float* heading, float* pitch, float* roll);
// Unit normal and plane distance from the corners named by the first three
// indices (or the first vertices of the first three edges): 1, or -1 without
// writing when there are fewer than three (or a pointer is missing).
int32_t vxePolygonPlane(IndexedPolygon* polygon);
int32_t vxeEdgePolygonPlane(EdgePolygon* polygon);

}  // namespace vxe
