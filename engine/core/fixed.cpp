/*
 * Implements 32-bit fixed-point arithmetic in several fraction widths. Both saturating divides run
 * through SafeDivide, which takes its shift and debugger messages from a SafeDivForm. Both
 * saturating products run through SaturatingProduct. They work on magnitudes and apply the sign
 * last, so -2^31 needs its own handling. The trigonometry indexes g_mathTables, which must be
 * allocated before any of it runs. FXValue sums align bit counts and add in 64 bits, while
 * products and quotients go through double and let FXStore pick the widest bit count that fits.
 */
#include "engine/core/fixed.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/core/math_tables.h"
#include "engine/core/numeric.h"
#include "engine/core/tangent_search.h"
#include "platform/diagnostics.h"

namespace vxe {
namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// Magnitude of a 32-bit value; |INT32_MIN| is 2^31.
inline uint32_t Magnitude(int32_t v) {
  // Negating in unsigned arithmetic avoids signed overflow: -5 gives 5 and -2^31 gives 0x80000000.
  return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

inline int32_t ApplySign(uint32_t magnitude, bool negative) {
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

// Arithmetic right shift by any non-negative count (32 or more leaves the
// sign).
inline int32_t ShiftRight(int32_t v, int64_t count) {
  // Shifting an int32 by 32 or more is undefined, so the count stops at 31, which already leaves
  // only 0 or -1.
  return v >> static_cast<int>(std::min<int64_t>(count, 31));
}

struct SafeDivForm {
  int shift;
  const char* divideByZero;
  const char* numeratorNegation;
  const char* denominatorNegation;
  const char* negativeOverflow;
  const char* positiveOverflow;
};

constexpr SafeDivForm kF16SafeDiv = {
    16,
    "F16SafeDivasm: Divide by zero",
    "F16SafeDiv: Numerator overflow on negation",
    "F16SafeDiv: Denominator overflow on negation",
    "F16SafeDiv: Negative divide overflow",
    "F16SafeDiv: Positive divide overflow",
};

constexpr SafeDivForm kF1220Div = {
    20,
    "F1220Divasm: Divide by zero",
    "F1220Div: Numerator overflow on negation",
    "F1220Div: Denominator overflow on negation",
    "F1220Div: Negative divide overflow",
    "F1220Div: Positive divide overflow",
};

int32_t SafeDivide(int32_t a, int32_t b, const SafeDivForm& form) {
  if (b == 0) {
    platform::DebugWrite(form.divideByZero);
    // A zero divisor saturates by the numerator's sign; 0 / 0 gives 0.
    return a < 0 ? kFixedMin : (a > 0 ? kFixedMax : 0);
  }
  if (a == 0) return 0;
  int64_t signedA = a;
  int64_t signedB = b;
  uint32_t magA = Magnitude(a);
  uint32_t magB = Magnitude(b);
  // -2^31 has no positive twin: it stands as -0x7FFFFFFF.
  if (a == kInt32Min) {
    platform::DebugWrite(form.numeratorNegation);
    magA = 0x7FFFFFFF;
    signedA = kFixedMin;
  }
  if (b == kInt32Min) {
    platform::DebugWrite(form.denominatorNegation);
    magB = 0x7FFFFFFF;
    signedB = kFixedMin;
  }
  // The quotient needs 32 - shift integer bits; it overflows exactly when the
  // integer quotient of the magnitudes reaches 2^(31 - shift).
  const uint32_t limit = 1u << (31 - form.shift);
  // The first two tests are implied by the third and only spare the division: a divisor of 2^shift
  // or more, or a numerator below limit, cannot overflow. Example for F16: 1.0 / 2^-16 has magA
  // 65536 and magB 1, and 65536 >= 32768, so it saturates, as 65536.0 does not fit 16.16.
  if (magB < (1u << form.shift) && magA >= limit && magA / magB >= limit) {
    if ((a < 0) != (b < 0)) {
      platform::DebugWrite(form.negativeOverflow);
      return kFixedMin;
    }
    platform::DebugWrite(form.positiveOverflow);
    return kFixedMax;
  }
  // The 64-bit product cannot overflow, and the division truncates toward zero: 1.0 / 3.0 in 16.16
  // is 0x100000000 / 0x30000 = 0x5555.
  return static_cast<int32_t>((signedA * (int64_t{1} << form.shift)) / signedB);
}

// A saturating product: the full 64-bit product of the magnitudes shifted
// right, saturated when it does not fit, then signed.
int32_t SaturatingProduct(int32_t a, int32_t b, int shift) {
  if (a == 0 || b == 0) return 0;
  const bool negative = (a < 0) != (b < 0);
  // Two magnitudes of at most 2^31 multiply to at most 2^62, which fits uint64. The shift drops
  // the surplus fraction bits: 16 + 16 down to 8 takes 24, and 20 + 16 down to 20 takes 16.
  const uint64_t product = (uint64_t{Magnitude(a)} * Magnitude(b)) >> shift;
  if (product > 0x7FFFFFFF) return negative ? kFixedMin : kFixedMax;
  return ApplySign(static_cast<uint32_t>(product), negative);
}

// The arithmetic shift floors, so negative angles wrap: -0x8000 (-0.5) gives -1, index 511.
inline int32_t TableIndex(int32_t angle) { return (angle >> 16) & 511; }

inline double FXToDouble(int32_t value, int32_t bits) {
  return std::ldexp(static_cast<double>(value), -bits);
}

// Stores a magnitude with the bit count its size calls for.
int32_t FXStore(FXValue* out, double magnitude, bool negative) {
  // Each bound times 2^bits is 2^31, so the scaled magnitude always fits and the widest bit count
  // is chosen. Example: 3.0 is stored as 0x300000 with 20 bits, while 5000.0 gets 16 bits.
  int32_t bits;
  if (magnitude < 2048.0) {
    bits = 20;
  } else if (magnitude < 32768.0) {
    bits = 16;
  } else if (magnitude < 524288.0) {
    bits = 12;
  } else if (magnitude < 8388608.0) {
    bits = 8;
  } else {
    // Beyond 2^23 (or not a number): a saturated 24.8 value.
    out->value = negative ? kFixedMin : kFixedMax;
    out->bits = 8;
    return out->value;
  }
  const int32_t v = static_cast<int32_t>(std::ldexp(magnitude, bits));
  out->value = negative ? -v : v;
  out->bits = bits;
  return out->value;
}

void FXSum(FXValue* out, int32_t a, int32_t aBits, int32_t b, int32_t bBits, bool subtract) {
  const int64_t difference = int64_t{aBits} - bBits;
  int32_t bits;
  // The operand with more fraction bits is shifted down to the other's count. Example: 1.5 as
  // 0x18000 with 16 bits plus 3.0 as 0x300000 with 20 bits shifts b to 0x30000 and gives 0x48000
  // with 16 bits, which is 4.5.
  if (difference > 0) {
    a = ShiftRight(a, difference);
    bits = bBits;
  } else {
    b = ShiftRight(b, -difference);
    bits = aBits;
  }
  int64_t result = subtract ? int64_t{a} - b : int64_t{a} + b;
  if (result > std::numeric_limits<int32_t>::max() || result < kInt32Min) {
    // Both shifted operands fit in 28 bits, so this cannot overflow again.
    a >>= 4;
    b >>= 4;
    result = subtract ? int64_t{a} - b : int64_t{a} + b;
    bits -= 4;
  }
  out->value = static_cast<int32_t>(result);
  out->bits = bits;
}

}  // namespace

// --- Conversions ---

int32_t FloatToF16(float x) {
  if (x >= 32768.0f) return kFixedMax;
  if (x <= -32768.0f) return kFixedMin;
  // NaN fails both comparisons above, so it is caught here and given the raw minimum, which no
  // saturation produces.
  if (std::isnan(x)) return kInt32Min;
  const int32_t magnitude = static_cast<int32_t>(std::fabs(x) * 65536.0f);
  return std::signbit(x) ? -magnitude : magnitude;
}

int32_t DoubleToF16(double x) {
  // The bound times 65536 is about 2147483647.017, so every magnitude that passes truncates to at
  // most 0x7FFFFFFF.
  if (x > 32767.999985) return kFixedMax;
  if (x < -32767.999985) return kFixedMin;
  if (std::isnan(x)) return kInt32Min;
  const int32_t magnitude = static_cast<int32_t>(std::fabs(x) * 65536.0);
  return std::signbit(x) ? -magnitude : magnitude;
}

float F16ToFloat(int32_t v) { return static_cast<float>(v) * 0x1p-16f; }
double F16ToDouble(int32_t v) { return static_cast<double>(v) * 0x1p-16; }
float F1220ToFloat(int32_t v) { return static_cast<float>(v) * 0x1p-20f; }
float F2012ToFloat(int32_t v) { return static_cast<float>(v) * 0x1p-12f; }
float F248ToFloat(int32_t v) { return static_cast<float>(v) * 0x1p-8f; }
float F3232ToFloat(int64_t v) { return static_cast<float>(v) * 0x1p-32f; }

// --- Products ---

int32_t F16Mul(int32_t a, int32_t b) { return Low32((int64_t{a} * b) >> 16); }
int32_t F1220Mul(int32_t a, int32_t b) { return Low32((int64_t{a} * b) >> 20); }

int32_t F032Mul(uint32_t a, int32_t b) {
  // Because |b| comes from Magnitude, -2^31 works, and the high half stays below 2^31 for
  // ApplySign. Example: a = 0x80000000 (one half) and b = -0x10000 give -0x8000.
  const uint32_t high = static_cast<uint32_t>((uint64_t{a} * Magnitude(b)) >> 32);
  return ApplySign(high, b < 0);
}

int32_t F16MulToF248(int32_t a, int32_t b) { return SaturatingProduct(a, b, 24); }
int32_t F1220MulF16(int32_t a, int32_t b) { return SaturatingProduct(a, b, 16); }

int32_t F16MatrixMultiply(const int32_t* a, const int32_t* b, int32_t* out) {
  // The result is built in a local array and copied at the end, so out may be a or b.
  int32_t result[9];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      uint32_t sum = 0;
      for (int j = 0; j < 3; ++j) sum += static_cast<uint32_t>(F16Mul(a[r * 3 + j], b[j * 3 + c]));
      result[r * 3 + c] = static_cast<int32_t>(sum);
    }
  }
  std::copy(result, result + 9, out);
  return 1;
}

// --- Divides ---

int32_t F16SafeDiv(int32_t a, int32_t b) { return SafeDivide(a, b, kF16SafeDiv); }
int32_t F1220Div(int32_t a, int32_t b) { return SafeDivide(a, b, kF1220Div); }

int32_t F16Div(int32_t a, int32_t b) {
  // A zero divisor is the caller's error; answer it without a trap.
  if (b == 0) return a < 0 ? kFixedMin : (a > 0 ? kFixedMax : 0);
  // The 64-bit numerator holds any a times 65536. Unlike F16Mul's flooring shift, this division
  // truncates toward zero.
  return Low32((int64_t{a} * 65536) / b);
}

// --- Trigonometry ---

int32_t F16Sin(int32_t angle) { return g_mathTables->sinF16[TableIndex(angle)]; }
int32_t F16Cos(int32_t angle) { return g_mathTables->cosF16[TableIndex(angle)]; }

int32_t F16Tan(int32_t angle) {
  // Steps 0-127 and 256-383 read the tangent, and steps 128-255 and 384-511 read the negated
  // cotangent, all from entry n & 127, since the tangent repeats every half turn.
  const int32_t n = TableIndex(angle);
  const TangentNode& node = g_mathTables->tangentNodes[n & 127];
  // Odd quarters: tan(q + t) = -cot(t); even quarters repeat tan(t).
  if (n & 128) return -node.cotangentF16;  // -0x7FFFFFFF at a quarter turn
  return node.tangentF16;
}

int32_t F16Sqrt(int32_t a) {
  if (a == 0) return 0;
  if (a < 0) return kFixedMin;
  const int n = std::max(static_cast<int>(std::bit_width(static_cast<uint32_t>(a))) - 1, 11);
  const int32_t index = a >> (n - 11);
  // The square root halves the exponent, and an odd n cannot be halved exactly, so n's parity
  // picks the table; the entry is then scaled by 2^((n >> 1) - 7). Example: 1.0 (0x10000) has n 16
  // and index 2048, reads the even table and doubles the entry.
  int64_t c = (n & 1) ? g_mathTables->sqrtTable[index] : g_mathTables->sqrt2Table[index];
  if (n > 14) {
    c <<= (n >> 1) - 7;
  } else {
    c >>= 7 - (n >> 1);
  }
  if (n < 12) return static_cast<int32_t>(c);
  // One Newton step from the table's estimate.
  return static_cast<int32_t>(c - ((((c * c) >> 16) - a) * 65536) / (2 * c));
}

int32_t F16Atan2(int32_t y, int32_t x, int32_t* exact) {
  int32_t exactFlag = 0;
  int32_t result;
  if (x == 0) {
    exactFlag = 1;
    result = y < 0 ? 384 : 128;
  } else {
    // Magnitudes are held to 0x7FFFFFFF so that -2^31 cannot turn the ratio
    // negative.
    const auto clampedMagnitude = [](int32_t v) {
      return static_cast<int32_t>(std::min<uint32_t>(Magnitude(v), 0x7FFFFFFF));
    };
    // The ratio |y| / |x| in 16.16 is never negative; the saturating divide holds it at 0x7FFFFFFF
    // when x is tiny against y.
    const int32_t r = F16SafeDiv(clampedMagnitude(y), clampedMagnitude(x));
    const auto tangentOf = [](const TangentNode& node) { return node.tangentF16; };
    const int32_t k = detail::DescendTangentTree(r, tangentOf, &exactFlag);
    result = detail::FoldArctangent(k, g_mathTables->tangentNodes[k].tangentF16, r, y < 0, x < 0);
  }
  if (exact) *exact = exactFlag;
  return result;
}

// --- FXValue ---

void FXSub(FXValue* out, int32_t a, int32_t aBits, int32_t b, int32_t bBits) {
  FXSum(out, a, aBits, b, bBits, true);
}

void FXAdd(FXValue* out, int32_t a, int32_t aBits, int32_t b, int32_t bBits) {
  FXSum(out, a, aBits, b, bBits, false);
}

int32_t FXMul(FXValue* out, int32_t a, int32_t aBits, int32_t b, int32_t bBits) {
  const double magnitude = std::fabs(FXToDouble(a, aBits)) * std::fabs(FXToDouble(b, bBits));
  return FXStore(out, magnitude, (a < 0) != (b < 0));
}

int32_t FXDiv(FXValue* out, int32_t a, int32_t aBits, int32_t b, int32_t bBits) {
  const bool negative = (a < 0) != (b < 0);
  // A zero divisor saturates through HUGE_VAL with the operands' sign; 0 / 0 gives 0x7FFFFFFF.
  if (b == 0) return FXStore(out, HUGE_VAL, negative);
  const double magnitude = std::fabs(FXToDouble(a, aBits)) / std::fabs(FXToDouble(b, bBits));
  return FXStore(out, magnitude, negative);
}

int32_t FXMulF16F16(FXValue* out, int32_t a, int32_t b) { return FXMul(out, a, 16, b, 16); }
int32_t FXMulF20(FXValue* out, int32_t a, int32_t b, int32_t bBits) {
  return FXMul(out, a, 20, b, bBits);
}
int32_t FXMulF16(FXValue* out, int32_t a, int32_t b, int32_t bBits) {
  return FXMul(out, a, 16, b, bBits);
}
// The divisor is read with 20 bits, but FXStore still picks the result's bits by its magnitude.
int32_t FXDivToF20(FXValue* out, int32_t a, int32_t aBits, int32_t b) {
  return FXDiv(out, a, aBits, b, 20);
}
int32_t FXDivF12F12(FXValue* out, int32_t a, int32_t b) { return FXDiv(out, a, 12, b, 12); }
int32_t FXDivF16F16(FXValue* out, int32_t a, int32_t b) { return FXDiv(out, a, 16, b, 16); }
int32_t FXDivF20(FXValue* out, int32_t a, int32_t b) { return FXDiv(out, a, 20, b, 20); }

}  // namespace vxe
