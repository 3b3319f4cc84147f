// 32-bit fixed-point arithmetic: conversions, products, the saturating
// divides, table trigonometry and FXValue, a value carrying its own number of
// fraction bits.
//
// Formats: F16 is signed 16.16, F1220 signed 12.20; 20.12 and 24.8 are
// read-out formats, 32.32 a signed 64-bit one. Saturated results are
// 0x7FFFFFFF and 0x80000001 (never 0x80000000).
#pragma once

#include <cstdint>

namespace vxe {

constexpr int32_t kF16One = 0x10000;
constexpr int32_t kF1220One = 0x100000;
constexpr int32_t kFixedMax = 0x7FFFFFFF;
constexpr int32_t kFixedMin = -0x7FFFFFFF;  // 0x80000001

// Conversions. FloatToF16 saturates from +-32768.0, DoubleToF16 beyond
// +-32767.999985; a NaN gives 0x80000000.
int32_t FloatToF16(float x);
int32_t DoubleToF16(double x);
float F16ToFloat(int32_t v);
double F16ToDouble(int32_t v);
float F1220ToFloat(int32_t v);
float F2012ToFloat(int32_t v);
float F248ToFloat(int32_t v);
float F3232ToFloat(int64_t v);

// Plain products: the 64-bit product shifted right, low 32 bits kept (they
// wrap, never saturate).
int32_t F16Mul(int32_t a, int32_t b);
int32_t F1220Mul(int32_t a, int32_t b);
// High 32 bits of the unsigned fraction a times |b|, with the sign of b.
int32_t F032Mul(uint32_t a, int32_t b);
// Saturating products: 16.16 x 16.16 to 24.8, and 12.20 x 16.16 to 12.20.
int32_t F16MulToF248(int32_t a, int32_t b);
int32_t F1220MulF16(int32_t a, int32_t b);
// out = A B for 3x3 matrices of 16.16 in row order, each term an F16Mul;
// out may be A or B. Returns 1.
int32_t F16MatrixMultiply(const int32_t* a, const int32_t* b, int32_t* out);

// Saturating divides (a << 16) / b and (a << 20) / b. Division by zero and
// quotient overflow saturate and write a debugger message (no line end).
int32_t F16SafeDiv(int32_t a, int32_t b);
int32_t F1220Div(int32_t a, int32_t b);
// (a << 16) / b truncated toward zero, without messages. The caller
// guarantees b != 0 and a quotient within 32 bits; outside that the result
// is defined but meaningless (b = 0 saturates, overflow wraps).
int32_t F16Div(int32_t a, int32_t b);

// Trigonometry over the math tables. Angles are 16.16 values in 512ths of a
// turn; the table index is (angle >> 16) & 511.
int32_t F16Sin(int32_t angle);
int32_t F16Cos(int32_t angle);
// Tangent; a quarter or three quarters of a turn gives 0x80000001 or
// 0x7FFFFFFF.
int32_t F16Tan(int32_t angle);
// Square root of a 16.16 value; 0x80000001 for a negative one.
int32_t F16Sqrt(int32_t a);
// Integer angle 0 to 512 of the 16.16 vector (x, y); *exact (may be null) is
// 1 when the ratio met a table tangent exactly.
int32_t F16Atan2(int32_t y, int32_t x, int32_t* exact);

// A value with 8, 12, 16 or 20 fraction bits chosen by its magnitude.
struct FXValue {
  int32_t value;
  int32_t bits;
};

// Sums and differences align to the smaller bit count; an overflowing result
// loses 4 more bits.
void FXSub(FXValue* out, int32_t a, int32_t aBits, int32_t b, int32_t bBits);
void FXAdd(FXValue* out, int32_t a, int32_t aBits, int32_t b, int32_t bBits);
// Products and quotients are formed in double precision; the result's bits
// are 20 below 2048, 16 below 32768, 12 below 524288 and 8 below 8388608.
// A magnitude beyond that (or a zero divisor) saturates to 0x7FFFFFFF or
// 0x80000001 with 8 bits. Each returns the result's value.
int32_t FXMul(FXValue* out, int32_t a, int32_t aBits, int32_t b, int32_t bBits);
int32_t FXDiv(FXValue* out, int32_t a, int32_t aBits, int32_t b, int32_t bBits);
int32_t FXMulF16F16(FXValue* out, int32_t a, int32_t b);
int32_t FXMulF20(FXValue* out, int32_t a, int32_t b, int32_t bBits);
int32_t FXMulF16(FXValue* out, int32_t a, int32_t b, int32_t bBits);
int32_t FXDivToF20(FXValue* out, int32_t a, int32_t aBits, int32_t b);
int32_t FXDivF12F12(FXValue* out, int32_t a, int32_t b);
int32_t FXDivF16F16(FXValue* out, int32_t a, int32_t b);
int32_t FXDivF20(FXValue* out, int32_t a, int32_t b);

}  // namespace vxe
