/*
 * Checks the fixed-point arithmetic against exact long double references and hand-worked cases. It
 * covers conversions between floats and formats named by their integer and fraction bits, floored
 * and saturating products, checked and unchecked division, table-driven trigonometry and square
 * root, and FXValue results that carry their own fraction-bit count. Where a function reports
 * overflow or a divide by zero, a DiagnosticsCapture made for each case collects the text, so
 * every case checks its own messages. Random loops shift operands right by random amounts so that
 * both small exact results and saturated ones occur.
 */
#include "engine/core/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "engine/core/math_tables.h"
#include "platform/diagnostics.h"
#include "tests/core/math_fixture.h"

namespace vxe {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
// Saturation is symmetric, clamping negatives to -0x7FFFFFFF; kMin is expected as a result only
// where NaN is converted.
constexpr int32_t kSatPos = 0x7FFFFFFF;
constexpr int32_t kSatNeg = -0x7FFFFFFF;  // 0x80000001

TEST(FixedConversion, FloatAndDoubleToF16) {
  struct Case {
    double x;
    int32_t fromFloat, fromDouble;
  };
  const Case cases[] = {
      {1.0, 0x10000, 0x10000},
      {-1.5, -0x18000, -0x18000},
      {0.00001, 0, 0},  // truncated toward zero
      {-0.00001, 0, 0},
      {100.25, 0x640000 + 0x4000, 0x640000 + 0x4000},
      {32768.0, kSatPos, kSatPos},
      {-32768.0, kSatNeg, kSatNeg},
      {1e20, kSatPos, kSatPos},
      {-1e20, kSatNeg, kSatNeg},
      {32767.999985, kSatPos /* the float rounds to 32768 */, 0x7FFFFFFF},
      {32767.99999, kSatPos, kSatPos},
      {-32767.99999, kSatNeg, kSatNeg},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToF16(static_cast<float>(c.x)), c.fromFloat) << c.x;
    EXPECT_EQ(DoubleToF16(c.x), c.fromDouble) << c.x;
  }
  EXPECT_EQ(FloatToF16(std::numeric_limits<float>::quiet_NaN()), kMin);
  EXPECT_EQ(DoubleToF16(std::numeric_limits<double>::quiet_NaN()), kMin);
}

// Each format name gives integer and fraction bits: 0x280000 is 2.5 × 2^20, -0x1800 is -1.5 ×
// 2^12, and F3232 divides a 64-bit value by 2^32, so 2^62 becomes 2^30.
TEST(FixedConversion, ToFloat) {
  EXPECT_EQ(F16ToFloat(-0x18000), -1.5f);
  EXPECT_EQ(F16ToDouble(1), 1.0 / 65536);
  EXPECT_EQ(F16ToDouble(kMin), -32768.0);
  EXPECT_EQ(F1220ToFloat(0x280000), 2.5f);
  EXPECT_EQ(F2012ToFloat(-0x1800), -1.5f);
  EXPECT_EQ(F248ToFloat(0x7FFFFF80), 8388607.5f);
  EXPECT_EQ(F3232ToFloat(int64_t{-3} << 31), -1.5f);
  EXPECT_EQ(F3232ToFloat(int64_t{1} << 62), 1073741824.0f);
}

// a * b / 2^shift in exact arithmetic (long double holds 64-bit products).
long double ExactProduct(int32_t a, int32_t b, int shift) {
  return std::ldexp(static_cast<long double>(a) * b, -shift);
}

// Converts an already floored product to its low 32 bits, the two's-complement wrap the plain
// products are expected to show on overflow.
int32_t Wrap(long double x) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x))));
}

// F16Mul and F1220Mul are expected to equal the exact product shifted down by 16 or 20, floored
// and wrapped to 32 bits; -1 × 1 gives -1/65536, whose floor is -1 rather than 0. 2000 random
// pairs from a fixed seed check the same rule over the full range.
TEST(FixedProduct, PlainProductsFloorAndWrap) {
  struct Case {
    int32_t a, b, f16, f1220;
  };
  const Case cases[] = {
      {0x30000, 0x8000, 0x18000, 0x1800},
      {-0x30000, 0x8000, -0x18000, -0x1800},
      {-1, 1, -1, -1},  // arithmetic shift: floor, not toward zero
      {0x7FFFFFFF, 0x7FFFFFFF, Wrap(std::floor(ExactProduct(0x7FFFFFFF, 0x7FFFFFFF, 16))),
       Wrap(std::floor(ExactProduct(0x7FFFFFFF, 0x7FFFFFFF, 20)))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(F16Mul(c.a, c.b), c.f16) << c.a << " " << c.b;
    EXPECT_EQ(F1220Mul(c.a, c.b), c.f1220) << c.a << " " << c.b;
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> any(kMin, 0x7FFFFFFF);
  for (int n = 0; n < 2000; ++n) {
    const int32_t a = any(random), b = any(random);
    ASSERT_EQ(F16Mul(a, b), Wrap(std::floor(ExactProduct(a, b, 16)))) << a << " " << b;
    ASSERT_EQ(F1220Mul(a, b), Wrap(std::floor(ExactProduct(a, b, 20)))) << a << " " << b;
  }
}

// The first operand is an unsigned fraction of 2^32, so 0x80000000 halves and -1001 gives -500,
// toward zero. 0xFFFFFFFF times kMin is -2^31 + 0.5, truncated to -0x7FFFFFFF.
TEST(FixedProduct, FractionTimesSignedValueTruncatesTowardZero) {
  struct Case {
    uint32_t a;
    int32_t b, expected;
  };
  const Case cases[] = {
      {0x80000000u, 1000, 500},
      {0x80000000u, -1001, -500},
      {0x80000000u, 1001, 500},
      {0xFFFFFFFFu, kMin, -0x7FFFFFFF},
      {0, -5, 0},
      {0x40000000u, 0x7FFFFFFF, 0x1FFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(F032Mul(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// The saturating products take the full product of the magnitudes: the
// result is truncated toward zero and saturates once it leaves 32 bits.
int32_t SaturatedReference(int32_t a, int32_t b, int shift) {
  const long double q = std::trunc(ExactProduct(a, b, shift));
  if (q > 0x7FFFFFFF) return kSatPos;
  if (q < -0x7FFFFFFF) return kSatNeg;
  return static_cast<int32_t>(q);
}

// Shifts of 24 and 16 match F16 × F16 to F248 and F1220 × F16 to F1220. 0x10000 × 0x1FF shifted by
// 24 is about 1.996, giving 1; negated it gives -1, not -2, since these truncate toward zero. kMin
// × kMin is +2^62 and saturates high.
TEST(FixedProduct, SaturatingProducts) {
  struct Case {
    int32_t a, b, toF248, f1220ByF16;
  };
  const Case cases[] = {
      {0, 0x7FFFFFFF, 0, 0},
      {0x10000, 0x1FF, 1, 0x1FF},
      {0x10000, 0xFF, 0, 0xFF},
      {-0x10000, 0x1FF, -1, -0x1FF},
      // The products of these once wrapped to the wrong sign.
      {0x0B50FFFF, 0x0B50FFFF, kSatPos, kSatPos},
      {-0x0B50FFFF, 0x0B50FFFF, kSatNeg, kSatNeg},
      {0x7FFFFFFF, 0x1FFFF, 0xFFFF7F, kSatPos},
      {-0x7FFFFFFF, 0x1FFFF, -0xFFFF7F, kSatNeg},
      {0x100000, 0x10000000, 0x1000000, kSatPos},  // 1.0 x b that does not fit
      {0x100000, -0x7FFFFFF, -0x7FFFFF, -0x7FFFFFF * 16},
      {kMin, 0x10000, kMin >> 8, kSatNeg},
      {kMin, kMin, kSatPos, kSatPos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(F16MulToF248(c.a, c.b), c.toF248) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(F1220MulF16(c.a, c.b), c.f1220ByF16) << std::hex << c.a << " " << c.b;
  }
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> any(kMin, 0x7FFFFFFF);
  std::uniform_int_distribution<int32_t> bits(0, 31);
  for (int n = 0; n < 4000; ++n) {
    // Operands of every size, so that both saturated and exact results occur.
    const int32_t a = any(random) >> bits(random), b = any(random) >> bits(random);
    ASSERT_EQ(F16MulToF248(a, b), SaturatedReference(a, b, 24)) << std::hex << a << " " << b;
    ASSERT_EQ(F1220MulF16(a, b), SaturatedReference(a, b, 16)) << std::hex << a << " " << b;
  }
}

// Reading the arrays as rows of three, the first row of a, (1, 2, 0), times b gives (2 × -1, 1, 0)
// = (-2, 1, 0). The function is expected to return 1 here.
TEST(FixedProduct, MatrixMultiply) {
  const int32_t one = 0x10000;
  const int32_t a[9] = {one, 2 * one, 0, 0, one, 0, -one / 2, 0, one};
  const int32_t b[9] = {0, one, 0, -one, 0, 0, 0, 0, 3 * one};
  const int32_t expected[9] = {-2 * one, one, 0, -one, 0, 0, 0, -one / 2, 3 * one};
  int32_t out[9];
  EXPECT_EQ(F16MatrixMultiply(a, b, out), 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  int32_t inPlace[9];
  std::copy(a, a + 9, inPlace);
  // The output aliases the first operand, and the same product is still expected.
  F16MatrixMultiply(inPlace, b, inPlace);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(inPlace[i], expected[i]) << i;
}

// messages is the exact diagnostics text expected for the case, several messages joined in the
// order written.
struct DivideCase {
  int32_t a, b, expected;
  std::string messages;
};

// a shifted left by 16 is divided by b and truncated toward zero: -7 over 2.0 is -3.5, giving -3.
// 0x7FFF / 1 gives 0x7FFF0000, the largest that fits, while 0x8000 would need 2^31. 0xFFFFFF /
// 0x200 needs a 40-bit intermediate to reach 0x7FFFFF80. With kMin the negation message is written
// even when the quotient is still exact, as 1.0 / kMin = -2 and kMin / kMin = 1.0 show.
TEST(FixedDivide, F16SafeDiv) {
  const DivideCase cases[] = {
      {0, 0, 0, "F16SafeDivasm: Divide by zero"},
      {5, 0, kSatPos, "F16SafeDivasm: Divide by zero"},
      {-5, 0, kSatNeg, "F16SafeDivasm: Divide by zero"},
      {0, 7, 0, ""},
      {0x30000, 0x20000, 0x18000, ""},
      {-0x30000, 0x20000, -0x18000, ""},
      {-7, 0x20000, -3, ""},  // truncated toward zero
      {0x7FFF, 1, 0x7FFF0000, ""},
      {0x8000, 1, kSatPos, "F16SafeDiv: Positive divide overflow"},
      {0x7FFFFFFF, 1, kSatPos, "F16SafeDiv: Positive divide overflow"},
      {-0x10000, 1, kSatNeg, "F16SafeDiv: Negative divide overflow"},
      {-0x8000, -1, kSatPos, "F16SafeDiv: Positive divide overflow"},
      {0xFFFFFF, 0x200, 0x7FFFFF80, ""},
      {kMin, 0x10000, kSatNeg, "F16SafeDiv: Numerator overflow on negation"},
      {0x10000, kMin, -2, "F16SafeDiv: Denominator overflow on negation"},
      {kMin, kMin, 0x10000,
       "F16SafeDiv: Numerator overflow on negation"
       "F16SafeDiv: Denominator overflow on negation"},
      {kMin, 1, kSatNeg,
       "F16SafeDiv: Numerator overflow on negation"
       "F16SafeDiv: Negative divide overflow"},
  };
  for (const DivideCase& c : cases) {
    // A capture made per case keeps each case's expected messages apart from the others'.
    platform::DiagnosticsCapture capture;
    EXPECT_EQ(F16SafeDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(capture.Text(), c.messages) << c.a << " / " << c.b;
  }
}

// Same rules with 20 fraction bits: 2047 / 1 gives 0x7FF00000, while 2048 / 1 or 1.0 / 512 needs
// 2^31 and overflows. 1.0 / kMin is exact at -512 despite its message.
TEST(FixedDivide, F1220Div) {
  const DivideCase cases[] = {
      {0x100000, 513, 2143297520, ""},
      {0x100000, 512, kSatPos, "F1220Div: Positive divide overflow"},
      {-0x100000, 512, kSatNeg, "F1220Div: Negative divide overflow"},
      {0, 0, 0, "F1220Divasm: Divide by zero"},
      {3, 0, kSatPos, "F1220Divasm: Divide by zero"},
      {-3, 0, kSatNeg, "F1220Divasm: Divide by zero"},
      {2047, 1, 0x7FF00000, ""},
      {2048, 1, kSatPos, "F1220Div: Positive divide overflow"},
      {0x300000, -0x200000, -0x180000, ""},
      {kMin, 0x100000, kSatNeg, "F1220Div: Numerator overflow on negation"},
      {0x100000, kMin, -512, "F1220Div: Denominator overflow on negation"},
  };
  for (const DivideCase& c : cases) {
    platform::DiagnosticsCapture capture;
    EXPECT_EQ(F1220Div(c.a, c.b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(capture.Text(), c.messages) << c.a << " / " << c.b;
  }
}

// (a << shift) / b truncated toward zero, saturated once it leaves 32 bits.
int32_t DivideReference(int32_t a, int32_t b, int shift) {
  // Zero divisors follow the sign of the numerator, with 0 / 0 giving 0, as in the hand-written
  // cases.
  if (b == 0) return a < 0 ? kSatNeg : (a > 0 ? kSatPos : 0);
  const long double q = std::trunc(std::ldexp(static_cast<long double>(a), shift) / b);
  if (q > 0x7FFFFFFF) return kSatPos;
  if (q < -0x7FFFFFFF) return kSatNeg;
  return static_cast<int32_t>(q);
}

// kMin is left out of the random operands, its negation messages being covered case by case.
// F16Div is compared only when the reference neither saturates nor divides by zero; outside that
// range its answer is not checked.
TEST(FixedDivide, SafeDividesMatchExactQuotients) {
  platform::DiagnosticsCapture capture;  // keeps the overflow messages out of the log
  std::mt19937 random(3);
  std::uniform_int_distribution<int32_t> any(kMin + 1, 0x7FFFFFFF);
  std::uniform_int_distribution<int32_t> bits(0, 31);
  for (int n = 0; n < 4000; ++n) {
    const int32_t a = any(random) >> bits(random), b = any(random) >> bits(random);
    ASSERT_EQ(F16SafeDiv(a, b), DivideReference(a, b, 16)) << a << " / " << b;
    ASSERT_EQ(F1220Div(a, b), DivideReference(a, b, 20)) << a << " / " << b;
    if (b != 0 && DivideReference(a, b, 16) != kSatPos && DivideReference(a, b, 16) != kSatNeg) {
      ASSERT_EQ(F16Div(a, b), DivideReference(a, b, 16)) << a << " / " << b;
    }
  }
}

TEST(FixedDivide, UncheckedDivideWritesNothing) {
  platform::DiagnosticsCapture capture;
  EXPECT_EQ(F16Div(0x30000, 0x20000), 0x18000);
  // F16Div truncates toward zero too: -1/65536 over 2.0 gives 0, not -1.
  EXPECT_EQ(F16Div(-1, 0x20000), 0);
  EXPECT_EQ(F16Div(0x10000, 0), kSatPos);  // a caller's error, answered without a trap
  EXPECT_EQ(capture.Text(), "");
}

class FixedTrigTest : public EngineStartedTest {};

// Angles count 512 steps per turn in the integer part, and the tables are indexed by that step
// alone: 128 is a quarter turn, -1 wraps to 511 and 600 to 88.
TEST_F(FixedTrigTest, SineCosineAndTangent) {
  const MathTables& t = *g_mathTables;
  EXPECT_EQ(F16Sin(128 << 16), 0x10000);
  EXPECT_EQ(F16Cos(0), 0x10000);
  EXPECT_EQ(F16Sin(-(1 << 16)), t.sinF16[511]);
  EXPECT_EQ(F16Cos((10 << 16) | 0xFFFF), t.cosF16[10]);  // the fraction is ignored
  EXPECT_EQ(F16Sin(600 << 16), t.sinF16[88]);

  for (int step : {0, 5, 64, 100, 127, 129, 200, 256, 300, 383, 385, 450, 511, -20}) {
    // tan(step × pi / 256) uses the same 512-steps-per-turn scale.
    const double expected = std::tan(step * 3.14159265358979 / 256) * 65536;
    // Near a quarter turn the truncated 16.16 cosines limit the precision.
    EXPECT_NEAR(F16Tan(step << 16), expected, 2 + 4e-4 * std::fabs(expected)) << step;
  }
  EXPECT_EQ(F16Tan(64 << 16), 0x10000);
  // Both quarter-turn angles, up and down, expect kSatNeg.
  EXPECT_EQ(F16Tan(128 << 16), kSatNeg);  // straight up
  EXPECT_EQ(F16Tan(384 << 16), kSatNeg);
}

// Square roots are 16.16 in and out, so 4.0 (0x40000) gives 2.0, and negative inputs expect
// kSatNeg. Random inputs shifted down by up to 30 bits must lie within 2 units of the exact root.
TEST_F(FixedTrigTest, SquareRoot) {
  EXPECT_EQ(F16Sqrt(0x10000), 0x10000);
  EXPECT_EQ(F16Sqrt(0x40000), 0x20000);
  EXPECT_EQ(F16Sqrt(0), 0);
  EXPECT_EQ(F16Sqrt(-1), kSatNeg);
  EXPECT_EQ(F16Sqrt(kMin), kSatNeg);
  std::mt19937 random(5);
  std::uniform_int_distribution<int32_t> positive(1, 0x7FFFFFFF);
  std::uniform_int_distribution<int32_t> bits(0, 30);
  for (int n = 0; n < 3000; ++n) {
    const int32_t a = std::max(1, positive(random) >> bits(random));
    const double exact = std::sqrt(a / 65536.0) * 65536.0;
    ASSERT_NEAR(F16Sqrt(a), exact, 2.0) << a;
  }
  // Values around powers of two, from 1 up to the largest positive input.
  for (int32_t a : {1, 2, 2047, 2048, 4095, 4096, 0x7FFF, 0x8000, 0x7FFFFFFF}) {
    EXPECT_NEAR(F16Sqrt(a), std::sqrt(a / 65536.0) * 65536.0, 2.0) << a;
  }
}

// Results are angles in the same 512-step turn: (1, 0) is 128 and (-1, -1) is 320. A zero x gives
// 128 or 384 by the sign of y, and (0, 0) gives 128. kMin over 1 expects a divide overflow message
// and the flag 0, yet still answers 384.
TEST_F(FixedTrigTest, Arctangent) {
  struct Case {
    int32_t y, x, expected, exact;
    std::string messages;
  };
  const Case cases[] = {
      {0, 0x10000, 0, 1, ""},
      {0x10000, 0, 128, 1, ""},
      {-5, 0, 384, 1, ""},
      {0, 0, 128, 1, ""},
      {0x10000, 0x10000, 64, 1, ""},
      {0, -0x10000, 256, 1, ""},
      {-0x10000, -0x10000, 320, 1, ""},
      {0x10000, -0x10000, 192, 1, ""},
      {-0x10000, 0x10000, 448, 1, ""},
      {1, 0x7FFFFFFF, 0, 1, ""},  // the ratio truncates to 0
      // -2^31 counts as the largest magnitude, not as a negative ratio.
      {kMin, 1, 384, 0, "F16SafeDiv: Positive divide overflow"},
      {1, kMin, 256, 1, ""},
  };
  for (const Case& c : cases) {
    platform::DiagnosticsCapture capture;
    // -7 is a value no case expects, so each call must write the flag.
    int32_t exact = -7;
    EXPECT_EQ(F16Atan2(c.y, c.x, &exact), c.expected) << c.y << ", " << c.x;
    EXPECT_EQ(exact, c.exact) << c.y << ", " << c.x;
    EXPECT_EQ(capture.Text(), c.messages) << c.y << ", " << c.x;
  }
  // Each probe sits half a step past an angle step, with sine and cosine scaled by 2^24; d
  // measures the error around the circle, so 511 against 0 counts as 1. nullptr is passed for the
  // flag here.
  for (int step = 0; step < 512; ++step) {
    const double a = (step + 0.5) * 3.14159265358979 / 256;
    const int32_t result = F16Atan2(static_cast<int32_t>(std::sin(a) * 0x1000000),
                                    static_cast<int32_t>(std::cos(a) * 0x1000000), nullptr);
    const int d = ((result - step) % 512 + 512) % 512;
    ASSERT_LE(std::min(d, 512 - d), 1) << step;
  }
}

// Each FXMul case expects the largest of 20, 16, 12 or 8 fraction bits at which the product fits:
// 2000 × 2^20 fits but 2400 × 2^20 exceeds 2^31, so 40 × 60 stays at 16. 9,000,000 does not fit
// even at 8 and saturates there, and zero takes 20. Quotients follow the same choice: 1/3 at 20
// bits is 349525.33, truncated, and 200000 first fits at 12.
TEST(FixedFX, ProductsAndQuotientsChooseTheirBits) {
  struct Case {
    const char* what;
    int32_t (*op)(FXValue*, int32_t, int32_t, int32_t, int32_t);
    int32_t a, aBits, b, bBits;
    FXValue expected;
  };
  const Case cases[] = {
      {"40 x 60", FXMul, 40 << 16, 16, 60 << 16, 16, {2400 << 16, 16}},
      {"40 x 50", FXMul, 40 << 16, 16, 50 << 16, 16, {2000 << 20, 20}},
      {"-40 x 60", FXMul, -(40 << 16), 16, 60 << 16, 16, {-(2400 << 16), 16}},
      {"-40 x -60", FXMul, -(40 << 16), 16, -(60 << 16), 16, {2400 << 16, 16}},
      {"mixed bits", FXMul, 3 << 12, 12, 2 << 20, 20, {6 << 20, 20}},
      {"600 x 600", FXMul, 600 << 8, 8, 600 << 12, 12, {360000 << 12, 12}},
      {"3000 x 2000", FXMul, 3000 << 8, 8, 2000 << 8, 8, {6000000 << 8, 8}},
      {"too large", FXMul, 3000 << 8, 8, 3000 << 8, 8, {kSatPos, 8}},
      {"too large, negative", FXMul, -(3000 << 8), 8, 3000 << 8, 8, {kSatNeg, 8}},
      {"zero", FXMul, 0, 16, -(5 << 16), 16, {0, 20}},
      {"1 / 3", FXDiv, 1 << 16, 16, 3 << 16, 16, {349525, 20}},
      {"-1 / 3", FXDiv, -(1 << 16), 16, 3 << 16, 16, {-349525, 20}},
      {"100000 / 0.5", FXDiv, 100000 << 8, 8, 1 << 19, 20, {200000 << 12, 12}},
      {"divide by zero", FXDiv, 1 << 16, 16, 0, 16, {kSatPos, 8}},
      {"negative by zero", FXDiv, -(1 << 16), 16, 0, 16, {kSatNeg, 8}},
  };
  for (const Case& c : cases) {
    // out starts with other values, so both fields must be written, and the return value must
    // equal out.value.
    FXValue out = {123, 45};
    EXPECT_EQ(c.op(&out, c.a, c.aBits, c.b, c.bBits), c.expected.value) << c.what;
    EXPECT_EQ(out.value, c.expected.value) << c.what;
    EXPECT_EQ(out.bits, c.expected.bits) << c.what;
  }
}

// Shortcut forms with fixed operand formats; each quotient here comes back at 20 bits, as 0.75 is
// 3 << 18 and 1.5 is 3 << 19.
TEST(FixedFX, FixedFormatShortcuts) {
  FXValue out;
  EXPECT_EQ(FXMulF16F16(&out, 40 << 16, 60 << 16), 2400 << 16);
  EXPECT_EQ(out.bits, 16);
  EXPECT_EQ(FXMulF20(&out, 3 << 20, 2 << 12, 12), 6 << 20);
  EXPECT_EQ(FXMulF16(&out, 3 << 16, 2 << 8, 8), 6 << 20);
  EXPECT_EQ(FXDivToF20(&out, 3 << 8, 8, 2 << 20), 3 << 19);
  EXPECT_EQ(FXDivF12F12(&out, 3 << 12, 4 << 12), 3 << 18);
  EXPECT_EQ(FXDivF16F16(&out, 3 << 16, 4 << 16), 3 << 18);
  EXPECT_EQ(FXDivF20(&out, 1 << 20, 1 << 19), 2 << 20);
  EXPECT_EQ(out.bits, 20);
}

// Operands are shifted to the smaller of the two bit counts before adding, by an arithmetic shift:
// -(2^20) - 1 at 20 bits becomes -(2^16) - 1. When the result would overflow, both drop four more
// bits: 0x7FFFFFFF and -0x7FFFFFFF at 12 bits are 0x7FFFFFF and -0x8000000, differing by
// 0xFFFFFFF. A 60-bit gap still fills -5 to -1, so -1 - 7 = -8.
TEST(FixedFX, SumsAlignToTheSmallerBitsAndDropFourOnOverflow) {
  struct Case {
    const char* what;
    void (*op)(FXValue*, int32_t, int32_t, int32_t, int32_t);
    int32_t a, aBits, b, bBits;
    FXValue expected;
  };
  const Case cases[] = {
      {"5 - 3", FXSub, 5 << 16, 16, 3 << 16, 16, {2 << 16, 16}},
      {"5 + 3", FXAdd, 5 << 16, 16, 3 << 16, 16, {8 << 16, 16}},
      {"aligned a", FXSub, 5 << 20, 20, 3 << 16, 16, {2 << 16, 16}},
      {"aligned b", FXAdd, 5 << 8, 8, 3 << 20, 20, {8 << 8, 8}},
      {"arithmetic shift", FXSub, -(1 << 20) - 1, 20, 0, 16, {-(1 << 16) - 1, 16}},
      {"difference overflows", FXSub, 0x7FFFFFFF, 16, -0x7FFFFFFF, 16, {0xFFFFFFF, 12}},
      {"sum overflows", FXAdd, -0x7FFFFFFF, 16, -0x7FFFFFFF, 16, {-0x10000000, 12}},
      {"far apart", FXSub, -5, 60, 7, 0, {-8, 0}},
  };
  for (const Case& c : cases) {
    FXValue out = {123, 45};
    c.op(&out, c.a, c.aBits, c.b, c.bBits);
    EXPECT_EQ(out.value, c.expected.value) << c.what;
    EXPECT_EQ(out.bits, c.expected.bits) << c.what;
  }
}

}  // namespace
}  // namespace vxe
