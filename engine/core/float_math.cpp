/*
 * Implements the float math: table sine, cosine and tangent, a reciprocal square root seeded from
 * a table and refined by Newton steps, the table arctangent, and row-vector matrix, transform and
 * plane helpers. Table reads use g_mathTables without testing whether the engine has started. Five
 * entries test VXE_NOT_STARTED in their own bodies, and _vxeAnglesToMatrix lets per-object callers
 * skip that test. Matrix products build their result before writing it, so outputs may alias
 * inputs.
 */
#include "engine/core/float_math.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_state.h"
#include "engine/core/math_tables.h"
#include "engine/core/numeric.h"
#include "engine/core/tangent_search.h"
#include "engine/core/vec3.h"

namespace vxe {
namespace {

inline int32_t TableIndex(float angle) { return TruncToInt32(angle) & 511; }

float Interpolate(const float* table, float angle) {
  // base is the truncated angle, lowered by one when negative. Example: -2.0 gives base -3 and
  // fraction 1.0, so entry 509 gets weight 0 and the result is entry 510.
  int64_t base = TruncToInt32(angle);
  if (base < 0) --base;
  const float fraction = static_cast<float>(static_cast<double>(angle) - static_cast<double>(base));
  const int32_t i = static_cast<int32_t>(base & 511);
  const float s0 = table[i];
  const float s1 = table[i == 511 ? 0 : i + 1];
  return s0 + fraction * (s1 - s0);
}

// Reciprocal square root: a seed from the exponent and the top mantissa bits,
// then two Newton steps in extended precision.
long double InvSqrtNewton(float x) {
  const uint32_t u = FloatBits(x);
  // The seed takes its sign and exponent from the input's exponent field halved. Its mantissa
  // comes from the seed table, indexed by the exponent's lowest bit and the six top mantissa bits.
  const uint32_t estimate = ((0x5F000000u - ((u & 0x7F800000u) >> 1)) & 0xFF800000u) |
                            (uint32_t{g_mathTables->invSqrtSeed[(u >> 17) & 0x7F]} << 15);
  const long double y0 = FloatFromBits(estimate);
  const long double lx = x;
  const long double y1 = y0 * (3.0L - y0 * y0 * lx) * 0.5L;
  return y1 * (3.0L - lx * y1 * y1) * 0.5L;
}

inline Vector3 Rotate(const Vector3& v, const float* m) {
  return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
          m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

// Unit normal of the plane through a, b, c: (a - b) x (c - b), normalised.
void PlaneThrough(const Vector3& a, const Vector3& b, const Vector3& c, Vector3* normal,
                  float* distance) {
  const Vector3 ab = {a.x - b.x, a.y - b.y, a.z - b.z};
  const Vector3 cb = {c.x - b.x, c.y - b.y, c.z - b.z};
  Vector3 n = Cross(ab, cb);
  // Collinear corners give a zero cross product, and vxeInvSqrt(0) is finite, so the normal comes
  // out zero.
  const float scale = vxeInvSqrt(Dot(n, n));
  n = {n.x * scale, n.y * scale, n.z * scale};
  *normal = n;
  *distance = -Dot(n, b);
}

}  // namespace

float vxeSin(float angle) { return g_mathTables->sinFloat[TableIndex(angle)]; }
float vxeCos(float angle) { return g_mathTables->cosFloat[TableIndex(angle)]; }

float vxeSinInterp(float angle) { return Interpolate(g_mathTables->sinFloat, angle); }
float vxeCosInterp(float angle) { return Interpolate(g_mathTables->cosFloat, std::fabs(angle)); }

float vxeTan(float angle) {
  const int32_t n = TableIndex(angle);
  const TangentNode& node = g_mathTables->tangentNodes[n & 127];
  // Odd quarters: tan(q + t) = -cot(t); even quarters repeat tan(t).
  return (n & 128) ? -node.cotangent : node.tangent;
}

// x times 1/sqrt(x) gives the root without a division; at 0 it is 0 times a finite value.
float vxeSqrt(float x) { return static_cast<float>(x * InvSqrtNewton(x)); }
float vxeInvSqrt(float x) { return static_cast<float>(InvSqrtNewton(x)); }

int32_t vxeFloatToInt(float x) { return Low32(RoundToInt64(x)); }

float vxeAtan2(float y, float x, int32_t* exact) {
  // The flag starts at 1 so that x = 0 and a zero ratio report exact; the search path hands the
  // flag on.
  int32_t exactFlag = 1;
  int32_t result;
  const bool yNegative = y < 0.0f;  // -0.0 is not negative
  if (x == 0.0f) {
    result = yNegative ? 384 : 128;
  } else {
    const bool xNegative = x < 0.0f;
    // Operands are arranged so that r = |y / x|: y = -3 and x = 2 divide -3 by -2, giving 1.5.
    float r = (yNegative == xNegative) ? y / x : y / -x;
    r = std::clamp(r, -1e30f, 1e30f);
    if (r == 0.0f) {
      // The table's tangent of step 0 is -1.3e-10, not 0 (the table step
      // is a little short); a ratio of exactly 0 is the step itself.
      result = detail::FoldArctangent(0, 0.0f, r, yNegative, xNegative);
    } else {
      const auto tangentOf = [](const TangentNode& node) { return node.tangent; };
      const int32_t k = detail::DescendTangentTree(r, tangentOf, &exactFlag);
      result =
          detail::FoldArctangent(k, g_mathTables->tangentNodes[k].tangent, r, yNegative, xNegative);
    }
  }
  if (exact) *exact = exactFlag;
  return static_cast<float>(result);
}

float vxeDotProduct(const Vector3* a, const Vector3* b) { return Dot(*a, *b); }

int32_t vxeCrossProduct(const Vector3* a, const Vector3* b, Vector3* out) {
  *out = Cross(*a, *b);
  return 0;
}

int32_t vxeNormalizeVector(const Vector3* v, Vector3* out) {
  if (VXE_NOT_STARTED()) return -1;
  const float scale = vxeInvSqrt(Dot(*v, *v));
  *out = {v->x * scale, v->y * scale, v->z * scale};
  return 0;
}

int32_t vxeMatrixMultiply(const float* a, const float* b, float* out) {
  float result[9];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      result[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
    }
  }
  std::copy(result, result + 9, out);
  return 0;
}

int32_t vxeTransformMultiply(const float* a, const float* b, float* out) {
  float result[12];
  vxeMatrixMultiply(a, b, result);
  const Vector3 ta = {a[9], a[10], a[11]};
  // The translation of a is carried through b: (p A + ta) B + tb = p A B + ta B + tb.
  const Vector3 t = Rotate(ta, b);
  result[9] = t.x + b[9];
  result[10] = t.y + b[10];
  result[11] = t.z + b[11];
  std::copy(result, result + 12, out);
  return 0;
}

int32_t vxeRotateVector(const Vector3* v, const float* m, Vector3* out) {
  *out = Rotate(*v, m);
  return 0;
}

int32_t vxeTransformPoint(const Vector3* v, const float* t, Vector3* out) {
  const Vector3 r = Rotate(*v, t);
  *out = {r.x + t[9], r.y + t[10], r.z + t[11]};
  return 0;
}

int32_t vxeAnglesToMatrix(float heading, float pitch, float roll, float* out) {
  // The test sits here, not in _vxeAnglesToMatrix, so the line names this entry and per-object
  // callers skip it.
  if (VXE_NOT_STARTED()) return -1;
  return _vxeAnglesToMatrix(heading, pitch, roll, out);
}

int32_t _vxeAnglesToMatrix(float heading, float pitch, float roll, float* out) {
  const float ch = vxeCos(heading), sh = vxeSin(heading);
  const float cp = vxeCos(pitch), sp = vxeSin(pitch);
  const float cr = vxeCos(roll), sr = vxeSin(roll);
  out[0] = ch * cp;
  out[1] = sh * cp;
  out[2] = sp;
  out[3] = -ch * sp * sr - sh * cr;
  out[4] = -sh * sp * sr + ch * cr;
  out[5] = cp * sr;
  out[6] = -ch * sp * cr + sh * sr;
  out[7] = -sh * sp * cr - ch * sr;
  out[8] = cp * cr;
  return 1;
}

int32_t vxeMatrixToAngles(const float* m, float* heading, float* pitch, float* roll) {
  if (VXE_NOT_STARTED()) return -1;
  const float s = vxeSqrt(m[0] * m[0] + m[1] * m[1]);
  if (m[2] == 0.0f && s == 0.0f) {
    *heading = *pitch = *roll = 0.0f;
    return -1;
  }
  int32_t exact;
  *pitch = vxeAtan2(m[2], s, &exact);
  // With cos pitch 0 the matrix cannot separate heading from roll, so roll is set to 0. For a
  // pitch of a quarter turn, -m[3] and m[4] are the sine and cosine of heading plus roll, and that
  // whole angle goes to heading.
  if (s == 0.0f) {
    *roll = 0.0f;
    *heading = vxeAtan2(-m[3], m[4], &exact);
  } else {
    // f is positive and divides |cos pitch| out of the first row's sin h cos p and cos h cos p,
    // and out of cos p sin r and cos p cos r.
    const float f = 1.0f / s;
    *heading = vxeAtan2(f * m[1], f * m[0], &exact);
    *roll = vxeAtan2(f * m[5], f * m[8], &exact);
  }
  return 1;
}

int32_t vxePolygonPlane(IndexedPolygon* polygon) {
  if (VXE_NOT_STARTED()) return -1;
  if (!polygon || polygon->vertexCount < 3 || !polygon->indices || !polygon->vertices) return -1;
  const Vector3* v = polygon->vertices;
  const int32_t* index = polygon->indices;
  PlaneThrough(v[index[0]], v[index[1]], v[index[2]], &polygon->normal, &polygon->planeDistance);
  return 1;
}

int32_t vxeEdgePolygonPlane(EdgePolygon* polygon) {
  if (VXE_NOT_STARTED()) return -1;
  if (!polygon || polygon->edgeCount < 3 || !polygon->edges) return -1;
  const Edge* e = polygon->edges;
  // Edge i starts at vertex i, so these are the polygon's first three corners.
  if (!e[0].v0 || !e[1].v0 || !e[2].v0) return -1;
  PlaneThrough(*e[0].v0, *e[1].v0, *e[2].v0, &polygon->normal, &polygon->planeDistance);
  return 1;
}

}  // namespace vxe
