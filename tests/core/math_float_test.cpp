/*
 * Checks the float math functions, which take angles in 512ths of a turn, against the shared
 * tables in g_mathTables and against standard library results. Cases that are plain table reads
 * expect the exact entry. Interpolation, roots and matrix work are held to tolerances or checked
 * by round trips. Each case runs after the fixture's SetUp asserts that the engine has started,
 * which the table reads depend on. Radians and CircularDistance convert and compare angles in the
 * same 512ths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

#include "engine/core/float_math.h"
#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "tests/core/math_fixture.h"

namespace vxe {
namespace {

class FloatMathTest : public EngineStartedTest {};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Radians of an angle in 512ths of a turn.
double Radians(double angle) { return angle * std::numbers::pi / 256.0; }

// Distance of two angles in 512ths, around the circle.
int CircularDistance(float a, float b) {
  // C++ % keeps the dividend's sign, so 512 is added before a second % to land in 0..511. For a=0,
  // b=511: -511 % 512 = -511, plus 512 is 1, and 1 % 512 = 1. A result above 256 is measured the
  // other way round, so 511 against 0 is also 1. Both inputs are truncated toward zero first.
  const int d = ((static_cast<int>(a) - static_cast<int>(b)) % 512 + 512) % 512;
  return d > 256 ? 512 - d : d;
}

TEST_F(FloatMathTest, SineAndCosineTruncateAndMaskTheAngle) {
  const MathTables& t = *g_mathTables;
  struct Case {
    float angle;
    int index;
  };
  // Each index is the angle truncated toward zero and masked to nine bits. So 1000 gives 1000 &
  // 511 = 488, -1 and -513 give 511, and -0.5 truncates to 0. The 3e9 values lie beyond int32, and
  // they read entry 0 as NaN and infinity do.
  const Case cases[] = {
      {0.0f, 0},     {128.0f, 128}, {127.99f, 127}, {-1.0f, 511},   {-0.5f, 0},  // toward zero
      {511.9f, 511}, {512.0f, 0},   {1000.0f, 488}, {-513.0f, 511}, {3e9f, 0},
      {-3e9f, 0},    {kNaN, 0},     {kInf, 0},  // no integer value: index 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vxeSin(c.angle), t.sinFloat[c.index]) << c.angle;
    EXPECT_EQ(vxeCos(c.angle), t.cosFloat[c.index]) << c.angle;
  }
  EXPECT_EQ(vxeSin(128.0f), 1.0f);
  // The expectation is the table entry rather than 0, because the table's quarter-turn cosine is a
  // tiny positive number.
  EXPECT_EQ(vxeCos(128.0f), t.cosFloat[128]);
}

// An angle less its whole turns keeps its sign and fraction and reads the
// tables as the angle does, for every finite value: beyond a float's
// fraction (2^24 up) the turns still go, and beyond the int32 range, where
// the tables read entry 0, it is 0.
TEST_F(FloatMathTest, AngleWithinTurnReadsTheTablesAsTheAngleDoes) {
  // The remainder keeps the sign, as fmod does: -600.5 + 512 = -88.5. Floats near 1e9 are 64
  // apart, so 1e9 + 64 is exact and leaves 64. 2147483520 is 2^31 - 128 and leaves 512 - 128 =
  // 384. 2.5e9 is past int32 and gives 0.
  const struct {
    float angle;
    float within;
  } cases[] = {
      {37.25f, 37.25f},        {-1.0f, -1.0f}, {-0.5f, -0.5f},         {512.0f, 0.0f},
      {-600.5f, -88.5f},       {1e9f, 0.0f},   {-1e9f, 0.0f},          {1e9f + 64, 64.0f},
      {2147483520.0f, 384.0f}, {2.5e9f, 0.0f}, {-2147483648.0f, 0.0f}, {-3e38f, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AngleWithinTurn(c.angle), c.within) << c.angle;
    EXPECT_EQ(vxeSin(AngleWithinTurn(c.angle)), vxeSin(c.angle)) << c.angle;
  }
  // Non-finite input gives NaN here, while the table reads map it to entry 0.
  for (float angle : {kNaN, kInf, -kInf}) EXPECT_TRUE(std::isnan(AngleWithinTurn(angle))) << angle;

  // Random floats of every size within the int32 range against the exact
  // remainder of long double arithmetic.
  std::mt19937 random(36);
  std::uniform_real_distribution<float> exponent(-20.0f, 31.0f);
  std::uniform_real_distribution<float> unit(1.0f, 2.0f);
  for (int i = 0; i < 20000; ++i) {
    float angle = std::ldexp(unit(random), static_cast<int>(exponent(random)));
    // Samples at or above 2^31 are skipped, so every angle stays in the int32 range where the
    // remainder must be exact. Odd iterations negate the angle to cover the negative side.
    if (!(angle < 2147483648.0f)) continue;
    if (i % 2 != 0) angle = -angle;
    const float within = AngleWithinTurn(angle);
    // The long double fmod serves as the exact reference. Equality therefore demands no rounding
    // at any size from about 2^-20 up to 2^31.
    ASSERT_EQ(static_cast<long double>(within), std::fmod(static_cast<long double>(angle), 512.0L))
        << angle;
    ASSERT_EQ(vxeSin(within), vxeSin(angle)) << angle;
    ASSERT_EQ(vxeCos(within), vxeCos(angle)) << angle;
  }
}

TEST_F(FloatMathTest, InterpolatedSineAndCosine) {
  const MathTables& t = *g_mathTables;
  // 511.5 lies between the last entry and the first.
  EXPECT_FLOAT_EQ(vxeSinInterp(511.5f), t.sinFloat[511] + 0.5f * (t.sinFloat[0] - t.sinFloat[511]));
  // A whole angle gives the table entry itself, with no interpolation error.
  EXPECT_EQ(vxeSinInterp(37.0f), t.sinFloat[37]);
  for (float angle :
       {0.25f, 10.5f, 100.75f, 200.125f, 300.5f, 450.9f, -1.0f, -1.5f, -0.5f, -200.25f}) {
    EXPECT_NEAR(vxeSinInterp(angle), std::sin(Radians(angle)), 2e-4) << angle;
    EXPECT_NEAR(vxeCosInterp(angle), std::cos(Radians(angle)), 2e-4) << angle;
    // Cosine is even, so the negated angle has to give the identical float.
    EXPECT_EQ(vxeCosInterp(angle), vxeCosInterp(-angle)) << angle;
  }
}

// The steps reach every quarter and both sides of the vertical steps 128 and 384. The tolerance
// grows with the tangent's size, because near vertical the tangent is about 81.
TEST_F(FloatMathTest, TangentInEveryQuarter) {
  for (int step : {0,   1,   10,  63,  64,  100, 127, 129, 130, 200,
                   255, 256, 257, 300, 383, 385, 400, 500, 511, -10}) {
    const double expected = std::tan(Radians(step));
    EXPECT_NEAR(vxeTan(static_cast<float>(step)), expected, 1e-5 * (1 + std::fabs(expected)))
        << step;
  }
  EXPECT_NEAR(vxeTan(0.0f), 0.0f, 1e-9);  // the table's step 0 is a hair short of level
  EXPECT_EQ(vxeTan(64.0f), 1.0f);
  // Exactly vertical angles return the sentinel -1e30 instead of a huge finite tangent.
  EXPECT_EQ(vxeTan(128.0f), -1e30f);  // straight up: no finite tangent
  EXPECT_EQ(vxeTan(384.0f), -1e30f);
}

TEST_F(FloatMathTest, SquareRootAndReciprocalSquareRootAreWithinAnUlp) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
  // For each exponent from -120 to 120 in steps of 3, 20 random mantissas are drawn. The reference
  // is the long double root rounded to float, and the allowed error is the gap to the next float
  // above it.
  for (int exponent = -120; exponent <= 120; exponent += 3) {
    for (int n = 0; n < 20; ++n) {
      const float x = std::ldexp(mantissa(random), exponent);
      const long double root = std::sqrt(static_cast<long double>(x));
      const float sqrtX = static_cast<float>(root);
      const float invX = static_cast<float>(1.0L / root);
      ASSERT_LE(std::fabs(vxeSqrt(x) - sqrtX), std::nextafter(sqrtX, kInf) - sqrtX) << x;
      ASSERT_LE(std::fabs(vxeInvSqrt(x) - invX), std::nextafter(invX, kInf) - invX) << x;
    }
  }
  // These values lie at the ends of the float range: 2e-38 is near the smallest normal and 3e38 is
  // near the largest.
  for (float x : {1.0f, 4.0f, 0.25f, 2.0f, 2e-38f, 3e38f}) {
    EXPECT_NEAR(vxeSqrt(x), std::sqrt(x), std::sqrt(x) * 1.2e-7f) << x;
  }
  EXPECT_EQ(vxeSqrt(0.0f), 0.0f);
  // The reciprocal root of zero comes out large but finite, not infinity.
  const float huge = vxeInvSqrt(0.0f);
  EXPECT_TRUE(std::isfinite(huge));
  EXPECT_GT(huge, 1e18f);
}

TEST_F(FloatMathTest, FloatToIntRoundsToEvenAndWrapsThroughSixtyFourBits) {
  struct Case {
    float x;
    int32_t expected;
  };
  // Halves round to even, so 2.5 gives 2. Large values keep the low 32 bits of a 64-bit
  // conversion. 2^31 wraps to INT32_MIN, and 2^32 + 512 gives 512. -(2^31 + 256) gives 2^32 - 2^31
  // - 256 = 2147483392. 1e19 is past 2^63 and gives 0, as NaN and infinity do.
  const Case cases[] = {
      {0.5f, 0},
      {1.5f, 2},
      {2.5f, 2},
      {-0.5f, 0},
      {-1.5f, -2},
      {3.4f, 3},
      {-3.6f, -4},
      {2147483520.0f, 2147483520},
      {2147483648.0f, std::numeric_limits<int32_t>::min()},  // 2^31 wraps
      {4294967296.0f, 0},
      {4294967808.0f, 512},
      {-2147483904.0f, 2147483392},
      {1e19f, 0},
      {-1e19f, 0},  // beyond 64 bits
      {kNaN, 0},
      {kInf, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vxeFloatToInt(c.x), c.expected) << c.x;
}

TEST_F(FloatMathTest, Arctangent) {
  struct Case {
    float y, x, expected;
    int32_t exact;
  };
  // The flag is 1 when the step is exact. (1, 1000) falls inside step 0, so the flag is 0. A zero
  // x of either sign gives 128, even when y is also zero. (1e30, 1e-30) gives 127, and (-1e-30,
  // 1e30) gives 512, where (-0, 1) gives 0.
  const Case cases[] = {
      {0.0f, 1.0f, 0.0f, 1},      {1.0f, 0.0f, 128.0f, 1},     {-1.0f, 0.0f, 384.0f, 1},
      {0.0f, -1.0f, 256.0f, 1},   {1.0f, 1.0f, 64.0f, 1},      {1.0f, 1000.0f, 0.0f, 0},
      {-1.0f, -1.0f, 320.0f, 1},  {-1.0f, 1.0f, 448.0f, 1},    {1.0f, -1.0f, 192.0f, 1},
      {-0.0f, 1.0f, 0.0f, 1},     {0.0f, -0.0f, 128.0f, 1},    {-0.0f, -0.0f, 128.0f, 1},
      {1e30f, 1e-30f, 127.0f, 0}, {-1e-30f, 1e30f, 512.0f, 1},  // ratio underflows to 0
  };
  for (const Case& c : cases) {
    // The flag starts at -7, so each case shows the function wrote it.
    int32_t exact = -7;
    EXPECT_EQ(vxeAtan2(c.y, c.x, &exact), c.expected) << c.y << ", " << c.x;
    EXPECT_EQ(exact, c.exact) << c.y << ", " << c.x;
  }
  // A null flag pointer is accepted and still gives the angle.
  EXPECT_EQ(vxeAtan2(1.0f, 1.0f, nullptr), 64.0f);

  // Around the circle the result is the step of the direction, give or take
  // one (the table's step is a little short of a 512th of a turn).
  for (int step = 0; step < 512; ++step) {
    // Each direction sits mid-step. The result must be a whole step, and it is compared around the
    // circle so that 511 and 0 count as neighbours.
    const double a = Radians(step + 0.5);
    const float result =
        vxeAtan2(static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), nullptr);
    ASSERT_EQ(result, std::trunc(result)) << step;
    ASSERT_LE(CircularDistance(result, static_cast<float>(step)), 1) << step;
  }
}

TEST_F(FloatMathTest, VectorProducts) {
  const Vector3 x = {1, 0, 0}, y = {0, 1, 0};
  Vector3 out;
  EXPECT_EQ(vxeCrossProduct(&x, &y, &out), 0);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_EQ(out.z, 1.0f);

  const Vector3 a = {1, 2, 3}, b = {-4, 5, 0.5f};
  EXPECT_EQ(vxeDotProduct(&a, &b), 1 * -4 + 2 * 5 + 3 * 0.5f);
  Vector3 c = a;
  // The output aliases the first input, yet it must equal a × b computed from the original values.
  vxeCrossProduct(&c, &b, &c);  // in place
  EXPECT_EQ(c.x, 2 * 0.5f - 5 * 3);
  EXPECT_EQ(c.y, -4 * 3 - 1 * 0.5f);
  EXPECT_EQ(c.z, 1 * 5 - -4 * 2);

  const Vector3 v = {3, 4, 12};
  EXPECT_EQ(vxeNormalizeVector(&v, &out), 0);
  EXPECT_NEAR(out.x, 3.0f / 13, 1e-7);
  EXPECT_NEAR(out.y, 4.0f / 13, 1e-7);
  EXPECT_NEAR(out.z, 12.0f / 13, 1e-7);
  // A zero vector normalises to zeros rather than to a division by zero.
  const Vector3 zero = {0, 0, 0};
  vxeNormalizeVector(&zero, &out);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
}

TEST_F(FloatMathTest, MatricesActOnRowVectors) {
  const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Vector3 v = {1, 2, 3};
  Vector3 out;
  EXPECT_EQ(vxeRotateVector(&v, m, &out), 0);
  // The vector multiplies the matrix from the left, so each output is a column sum: y = 1*2 + 2*5
  // + 3*8 = 36.
  EXPECT_EQ(out.x, 30.0f);  // 1*1 + 2*4 + 3*7
  EXPECT_EQ(out.y, 36.0f);
  EXPECT_EQ(out.z, 42.0f);

  const float n[9] = {0, 1, 0, -1, 0, 0, 0, 0, 2};
  // Row 0 of m weights the rows of n: 1*(0,1,0) + 2*(-1,0,0) + 3*(0,0,2) = (-2,1,6).
  const float expected[9] = {-2, 1, 6, -5, 4, 12, -8, 7, 18};  // m n
  float product[9];
  EXPECT_EQ(vxeMatrixMultiply(m, n, product), 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(product[i], expected[i]) << i;
  float inPlace[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The output aliases the first operand and must match the separate product.
  vxeMatrixMultiply(inPlace, n, inPlace);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(inPlace[i], expected[i]) << i;

  // A composed transform moves a point as the two transforms in turn do.
  const float ta[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30};
  const float tb[12] = {2, 0, 0, 0, 1, 0, 0, 0, 1, -1, -2, -3};
  float tab[12];
  EXPECT_EQ(vxeTransformMultiply(ta, tb, tab), 0);
  const Vector3 p = {1.5f, -2.0f, 4.0f};
  Vector3 once, twice, composed;
  EXPECT_EQ(vxeTransformPoint(&p, ta, &once), 0);
  vxeTransformPoint(&once, tb, &twice);
  vxeTransformPoint(&p, tab, &composed);
  EXPECT_EQ(composed.x, twice.x);
  EXPECT_EQ(composed.y, twice.y);
  EXPECT_EQ(composed.z, twice.z);
  EXPECT_EQ(once.x, 1.5f * 0 + -2.0f * -1 + 10);
}

TEST_F(FloatMathTest, AnglesToMatrix) {
  float m[9];
  // A quarter turn of heading alone turns x into y.
  EXPECT_EQ(vxeAnglesToMatrix(128, 0, 0, m), 1);
  // Row 0, the image of x, is (0,1,0).
  const float quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], quarter[i], 1e-6) << i;

  // Any angles give a rotation: orthonormal rows.
  vxeAnglesToMatrix(37, 401, 90, m);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const float dot =
          m[r * 3] * m[c * 3] + m[r * 3 + 1] * m[c * 3 + 1] + m[r * 3 + 2] * m[c * 3 + 2];
      EXPECT_NEAR(dot, r == c ? 1.0f : 0.0f, 1e-5) << r << c;
    }
  }
  // Row 0 is the heading-and-pitch direction.
  EXPECT_NEAR(m[0], std::cos(Radians(37)) * std::cos(Radians(401)), 1e-5);
  EXPECT_NEAR(m[1], std::sin(Radians(37)) * std::cos(Radians(401)), 1e-5);
  EXPECT_NEAR(m[2], std::sin(Radians(401)), 1e-5);
}

TEST_F(FloatMathTest, MatrixToAnglesUndoesAnglesToMatrix) {
  for (float heading : {0.0f, 37.0f, 128.0f, 300.0f, 511.0f}) {
    // The pitches include values near and past a quarter turn. Each round trip must return every
    // angle within one step around the circle.
    for (float pitch : {0.0f, 20.0f, 100.0f, 127.0f, 400.0f, 500.0f}) {
      for (float roll : {0.0f, 45.0f, 256.0f, 480.0f}) {
        float m[9], h = -1, p = -1, r = -1;
        vxeAnglesToMatrix(heading, pitch, roll, m);
        ASSERT_EQ(vxeMatrixToAngles(m, &h, &p, &r), 1);
        EXPECT_LE(CircularDistance(h, heading), 1) << heading << " " << pitch << " " << roll;
        EXPECT_LE(CircularDistance(p, pitch), 1) << heading << " " << pitch << " " << roll;
        EXPECT_LE(CircularDistance(r, roll), 1) << heading << " " << pitch << " " << roll;
      }
    }
  }
}

TEST_F(FloatMathTest, MatrixToAnglesDegenerateAndVerticalForms) {
  float h = 9, p = 9, r = 9;
  // An all-zero row 0, including a negative zero, makes the function return -1 and write 0 to all
  // three angles.
  const float zeroRow[9] = {0, -0.0f, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(vxeMatrixToAngles(zeroRow, &h, &p, &r), -1);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(p, 0.0f);
  EXPECT_EQ(r, 0.0f);

  // Looking straight up: heading comes from the second row, roll is 0.
  const float up[9] = {0, 0, 1, -1, 0, 0, 0, -1, 0};
  h = p = r = 9;
  EXPECT_EQ(vxeMatrixToAngles(up, &h, &p, &r), 1);
  EXPECT_EQ(p, 128.0f);
  EXPECT_EQ(h, 128.0f);
  EXPECT_EQ(r, 0.0f);
}

TEST_F(FloatMathTest, PolygonPlanes) {
  // Vertex 3 is not indexed and lies off the plane z = 5, so the result depends only on the
  // indexed corners.
  Vector3 vertices[4] = {{0, 0, 5}, {3, 0, 5}, {0, 7, 5}, {9, 9, 9}};
  int32_t indices[3] = {1, 0, 2};  // (v1 - v0) x (v2 - v0) points up
  IndexedPolygon polygon = {kIndexedPolygon, 3, indices, vertices, {}, 0};
  EXPECT_EQ(vxePolygonPlane(&polygon), 1);
  EXPECT_NEAR(polygon.normal.x, 0.0f, 1e-7);
  EXPECT_NEAR(polygon.normal.y, 0.0f, 1e-7);
  EXPECT_NEAR(polygon.normal.z, 1.0f, 1e-6);
  // The plane satisfies n . p + d = 0, so the plane z = 5 with an upward normal has d = -5.
  EXPECT_NEAR(polygon.planeDistance, -5.0f, 1e-5);

  // The same triangle is given as edges, and it must give the same plane.
  Edge edges[3] = {{kEdge, &vertices[1], &vertices[0], 0},
                   {kEdge, &vertices[0], &vertices[2], 0},
                   {kEdge, &vertices[2], &vertices[1], 0}};
  EdgePolygon edgePolygon = {kEdgePolygon, 3, edges, {}, 0, 0};
  EXPECT_EQ(vxeEdgePolygonPlane(&edgePolygon), 1);
  EXPECT_NEAR(edgePolygon.normal.z, 1.0f, 1e-6);
  EXPECT_NEAR(edgePolygon.planeDistance, -5.0f, 1e-5);

  // A tilted plane: every vertex satisfies n . p + d = 0 with |n| = 1.
  Vector3 tilted[3] = {{100, 0, 0}, {0, 200, 0}, {0, 0, 300}};
  int32_t order[3] = {0, 1, 2};
  IndexedPolygon slanted = {kIndexedPolygon, 3, order, tilted, {}, 0};
  ASSERT_EQ(vxePolygonPlane(&slanted), 1);
  const Vector3 n = slanted.normal;
  EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-6);
  for (const Vector3& v : tilted) {
    EXPECT_NEAR(n.x * v.x + n.y * v.y + n.z * v.z + slanted.planeDistance, 0.0f, 1e-4);
  }

  // Fewer than three corners: refused, nothing written.
  IndexedPolygon line = {kIndexedPolygon, 2, indices, vertices, {7, 7, 7}, 7};
  EXPECT_EQ(vxePolygonPlane(&line), -1);
  EXPECT_EQ(line.normal.x, 7.0f);
  EXPECT_EQ(line.planeDistance, 7.0f);
  EdgePolygon twoEdges = {kEdgePolygon, 2, edges, {7, 7, 7}, 7, 0};
  EXPECT_EQ(vxeEdgePolygonPlane(&twoEdges), -1);
  EXPECT_EQ(twoEdges.planeDistance, 7.0f);
  EXPECT_EQ(vxePolygonPlane(nullptr), -1);
}

}  // namespace
}  // namespace vxe
