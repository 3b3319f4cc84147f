// Float-to-integer conversions with defined results, and float bit access.
// A plain cast of a NaN or out-of-range value is undefined in C++; the engine
// needs the answers the x86 conversion instructions give instead.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vxe {

// Truncates toward zero. NaN and values outside the int32 range give
// INT32_MIN, the x86 "integer indefinite" result.
template <typename F>
inline int32_t TruncToInt32(F x) {
  if (!(x >= F(-2147483648.0) && x < F(2147483648.0))) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

// Truncates toward zero to 64 bits; NaN and out of range give INT64_MIN.
template <typename F>
inline int64_t TruncToInt64(F x) {
  if (!(x >= F(-9223372036854775808.0) && x < F(9223372036854775808.0)))
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

// Rounds in the current rounding mode (nearest, ties to even, by default) to
// 64 bits; NaN and out of range give INT64_MIN.
template <typename F>
inline int64_t RoundToInt64(F x) {
  if (!(x >= F(-9223372036854775808.0) && x < F(9223372036854775808.0)))
    return std::numeric_limits<int64_t>::min();
  return std::llrint(x);
}

inline uint32_t FloatBits(float x) { return std::bit_cast<uint32_t>(x); }
inline float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

// Two's-complement wrap of a 64-bit value to its low 32 bits.
inline int32_t Low32(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); }

// 32-bit sums, differences and negations that wrap, as the fixed-point walks
// of the rasterizers expect.
inline int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Neg32(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

}  // namespace vxe
