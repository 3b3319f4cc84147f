/*
 * Tests the quaternion routines against the engine's angle tables and matrix helpers, with angles
 * measured in 512ths of a full turn. Conversions from Euler angles are checked against
 * vxeAnglesToMatrix and vxeRotateVector. Round trips back to angles must land within one table
 * step. Products and conjugates are checked against exact Hamilton values, and normalisation
 * against hand-worked lengths. Tolerances follow the table lookups, so exact comparisons appear
 * only where no table value is involved or the same table value is read on both sides.
 */
#include "engine/core/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/float_math.h"
#include "engine/core/math_tables.h"

namespace vxe {
namespace {

class QuaternionTest : public ::testing::Test {};

// Compares all four components with one tolerance. A tolerance of 0 demands equal values.
void ExpectQuat(const Quaternion& q, float w, float x, float y, float z, float tol) {
  EXPECT_NEAR(q.w, w, tol);
  EXPECT_NEAR(q.x, x, tol);
  EXPECT_NEAR(q.y, y, tol);
  EXPECT_NEAR(q.z, z, tol);
}

// Distance between two angles in 512ths, around the circle.
float AngleDistance(float a, float b) {
  // Wraps the difference into [0, 256], so 511 and 1 are 2 steps apart, not 510.
  float d = std::fmod(std::fabs(a - b), 512.0f);
  return std::min(d, 512.0f - d);
}

TEST_F(QuaternionTest, ZeroAnglesGiveIdentityWithNegativeScalar) {
  Quaternion q;
  QuaternionFromEuler(0, 0, 0, &q);
  // A scalar of -1 is the same rotation as +1, so the matrix below must still be the identity.
  ExpectQuat(q, -1, 0, 0, 0, 1e-4f);
  float m[9];
  QuaternionToMatrix(&q, m);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], identity[i], 1e-4f) << i;

  const Quaternion unit{1, 0, 0, 0};
  QuaternionToMatrix(&unit, m);
  // A unit quaternion with no table lookups must give an exactly zero-one matrix.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]) << i;
}

// The quaternion of (pitch, roll, heading) has the matrix of
// vxeAnglesToMatrix(heading, pitch, roll): catches any mix-up of the order.
TEST_F(QuaternionTest, AngleOrderMatchesAnglesToMatrix) {
  const float cases[][3] = {
      // pitch, roll, heading (even: halves hit the table)
      {0, 0, 64},      {64, 0, 0},     {0, 64, 0},     {30, 50, 100},
      {-40, 200, 300}, {100, 10, 470}, {12, 346, 258},
  };
  for (const auto& c : cases) {
    Quaternion q;
    QuaternionFromEuler(c[0], c[1], c[2], &q);
    float fromQuat[9], fromAngles[9];
    QuaternionToMatrix(&q, fromQuat);
    // vxeAnglesToMatrix takes heading first, so the arguments are reordered from the (pitch, roll,
    // heading) rows.
    vxeAnglesToMatrix(c[2], c[0], c[1], fromAngles);
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(fromQuat[i], fromAngles[i], 2e-3f)
          << "pitch " << c[0] << " roll " << c[1] << " heading " << c[2] << " element " << i;
  }
}

TEST_F(QuaternionTest, EulerRoundTripWithinOneStep) {
  const float cases[][3] = {
      {0, 0, 0}, {30, 20, 10}, {-60, 100, 400}, {100, 300, 3}, {-120, 511, 256},
  };
  for (const auto& c : cases) {
    Quaternion q;
    QuaternionFromEuler(c[0], c[1], c[2], &q);
    float pitch, roll, heading;
    // A result of 1 marks a successful conversion, as opposed to the -1 of the degenerate case
    // below.
    EXPECT_EQ(QuaternionToEuler(&q, &pitch, &roll, &heading), 1);
    EXPECT_LE(AngleDistance(pitch, c[0]), 1.0f) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_LE(AngleDistance(roll, c[1]), 1.0f) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_LE(AngleDistance(heading, c[2]), 1.0f) << c[0] << " " << c[1] << " " << c[2];
  }

  Quaternion q;
  QuaternionFromDegrees(30, 20, 10, &q);
  float pitch, roll, heading;
  EXPECT_EQ(QuaternionToDegrees(&q, &pitch, &roll, &heading), 1);
  // One table step is 0.703125 degrees.
  EXPECT_NEAR(pitch, 30, 0.71);
  EXPECT_NEAR(roll, 20, 0.71);
  EXPECT_NEAR(heading, 10, 0.71);
}

TEST_F(QuaternionTest, DegenerateQuaternionGivesZeroAnglesAndMinusOne) {
  const Quaternion zero{0, 0, 0, 0};
  float pitch = 7, roll = 7, heading = 7;
  // A zero quaternion has no rotation, so the conversion returns -1 and writes zeros to all three
  // angles.
  EXPECT_EQ(QuaternionToEuler(&zero, &pitch, &roll, &heading), -1);
  EXPECT_EQ(pitch, 0);
  EXPECT_EQ(roll, 0);
  EXPECT_EQ(heading, 0);
}

TEST_F(QuaternionTest, HamiltonProducts) {
  struct Case {
    // The last row works out as w = 5 - 12 - 21 - 32 = -60 and x = 6 + 10 + 24 - 28 = 12. y and z
    // follow the same way.
    Quaternion a, b, product;
  } cases[] = {
      {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},   // i j = k
      {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, -1}},  // j i = -k
      {{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}},   // k i = j
      {{0, 1, 0, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}},  // i i = -1
      {{1, 2, 3, 4}, {5, 6, 7, 8}, {-60, 12, 30, 24}},
  };
  for (const auto& c : cases) {
    Quaternion out;
    QuaternionMultiply(&c.a, &c.b, &out);
    ExpectQuat(out, c.product.w, c.product.x, c.product.y, c.product.z, 0);
  }

  // q times its conjugate is its squared norm.
  const Quaternion q{1, 2, 3, 4};
  Quaternion conj, out;
  QuaternionConjugate(&q, &conj);
  ExpectQuat(conj, 1, -2, -3, -4, 0);
  QuaternionMultiply(&q, &conj, &out);
  // 1 + 4 + 9 + 16 = 30, with the vector part cancelling exactly.
  ExpectQuat(out, 30, 0, 0, 0, 0);

  // The vector forms are products with (0, v), in their order.
  const float v[3] = {5, -6, 7};
  const Quaternion pure{0, 5, -6, 7};
  Quaternion expected;
  QuaternionMultiply(&pure, &q, &expected);
  // VectorQuaternionMultiply is (0, v) times q, and QuaternionVectorMultiply is q times (0, v).
  VectorQuaternionMultiply(v, &q, &out);
  ExpectQuat(out, expected.w, expected.x, expected.y, expected.z, 0);
  QuaternionMultiply(&q, &pure, &expected);
  QuaternionVectorMultiply(&q, v, &out);
  ExpectQuat(out, expected.w, expected.x, expected.y, expected.z, 0);
}

TEST_F(QuaternionTest, RotationAgreesWithMatrixAndInverseUndoesIt) {
  const float angles[][3] = {{0, 0, 64}, {30, 20, 10}, {-50, 300, 200}};
  const Vector3 vectors[] = {{1, 0, 0}, {0, 2, 0}, {3, -4, 5}};
  for (const auto& a : angles) {
    Quaternion q;
    QuaternionFromEuler(a[0], a[1], a[2], &q);
    float m[9];
    QuaternionToMatrix(&q, m);
    for (const auto& v : vectors) {
      const float in[3] = {v.x, v.y, v.z};
      float rotated[3], back[3];
      QuaternionRotateVector(in, &q, rotated);
      Vector3 viaMatrix;
      vxeRotateVector(&v, m, &viaMatrix);
      EXPECT_NEAR(rotated[0], viaMatrix.x, 1e-4f);
      EXPECT_NEAR(rotated[1], viaMatrix.y, 1e-4f);
      EXPECT_NEAR(rotated[2], viaMatrix.z, 1e-4f);
      QuaternionRotateVectorInverse(rotated, &q, back);
      // The inverse is allowed a looser tolerance because it builds on an already rotated result.
      EXPECT_NEAR(back[0], v.x, 1e-3f);
      EXPECT_NEAR(back[1], v.y, 1e-3f);
      EXPECT_NEAR(back[2], v.z, 1e-3f);
    }
  }
  // Output may alias the input.
  Quaternion q;
  QuaternionFromAxisAngle(0, 0, 1, 128, &q);
  float v[3] = {1, 2, 3};
  float expected[3];
  QuaternionRotateVector(v, &q, expected);
  // Passing the same array as input and output must give what a separate output gets.
  QuaternionRotateVector(v, &q, v);
  EXPECT_EQ(v[0], expected[0]);
  EXPECT_EQ(v[1], expected[1]);
  EXPECT_EQ(v[2], expected[2]);
}

TEST_F(QuaternionTest, AxisAngleUsesHalfAngle) {
  Quaternion q;
  // 128 is a quarter of 512. The half angle, 64, is what the table is read at.
  QuaternionFromAxisAngle(0, 0, 1, 128, &q);  // a quarter turn about z
  // The components must equal the table's own half-angle values exactly.
  ExpectQuat(q, vxeCosInterp(64), 0, 0, vxeSinInterp(64), 0);
  ExpectQuat(q, std::sqrt(0.5f), 0, 0, std::sqrt(0.5f), 1e-3f);
  QuaternionFromAxisAngle(1, 0, 0, 0, &q);  // the table's sine of 0 is -1.3e-10
  ExpectQuat(q, 1, 0, 0, 0, 1e-6f);
}

TEST_F(QuaternionTest, NormalizeScalesToUnitLengthAndKeepsZero) {
  Quaternion q{1, 1, 1, 1};
  QuaternionNormalize(&q);
  ExpectQuat(q, 0.5f, 0.5f, 0.5f, 0.5f, 1e-5f);
  q = {0, 0, -3, 4};
  QuaternionNormalize(&q);
  ExpectQuat(q, 0, 0, -0.6f, 0.8f, 1e-5f);
  q = {0, 0, 0, 0};
  QuaternionNormalize(&q);
  // A zero quaternion stays zero instead of being divided by its zero length.
  ExpectQuat(q, 0, 0, 0, 0, 0);
}

}  // namespace
}  // namespace vxe
