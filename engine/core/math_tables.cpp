/*
 * Builds the engine's block of square-root, trigonometric, tangent, reciprocal,
 * inverse-square-root seed and power-of-two lookup tables. _vxeInitMathTables allocates a
 * zero-filled MathTables, stores it in g_mathTables, then runs the builders in a fixed order, each
 * filling its part of the block through that pointer. The tangent builder reads the trig tables,
 * so it must run after them, and it then links its nodes into a tree by recursion. A negative
 * builder result stops the start and is returned.
 */
#include "engine/core/math_tables.h"

#include <bit>
#include <cmath>

#include "engine/core/fixed.h"
#include "engine/core/memory.h"
#include "engine/core/numeric.h"

namespace vxe {

// Null until _vxeInitMathTables stores its block; every builder dereferences it without a check,
// so none may run before that.
MathTables* g_mathTables = nullptr;

namespace {

// 3.1415926535 / 256, in extended precision.
constexpr long double kAngleStep = 0.012271846302734375L;

}  // namespace

// At i = 4 this stores sqrtTable 2048 and sqrt2Table 1448 (sqrt 8 * 512 = 1448.15, truncated); at
// i = 4095 the largest values, about 65529 and 46336, still fit uint16.
int32_t _vxeBuildSqrtTables() {
  MathTables& t = *g_mathTables;
  for (int i = 0; i < 4096; ++i) {
    t.sqrtTable[i] = static_cast<uint16_t>(std::sqrt(static_cast<double>(i)) * 1024.0);
    t.sqrt2Table[i] = static_cast<uint16_t>(std::sqrt(2.0 * i) * 512.0);
  }
  return 1;
}

int32_t _vxeBuildTrigTables() {
  MathTables& t = *g_mathTables;
  for (int i = 0; i < 512; ++i) {
    // One long double cosine feeds both the 16.16 and the float entry, so the two are rounded from
    // the same value; i = 0 gives cosF16 65536.
    const long double c = std::cos(static_cast<long double>(i) * kAngleStep);
    t.cosF16[i] = static_cast<int32_t>(c * 65536.0L);
    t.cosFloat[i] = static_cast<float>(c);
  }
  // The sines are the cosines a quarter turn on, bit for bit.
  for (int i = 0; i < 512; ++i) {
    // The sines are copied rather than computed, so each equals a cosine exactly: i = 400 writes
    // sine index 528 & 511 = 16, and sinF16[128] receives cosF16[0] = 65536.
    const int j = (i + 128) & 511;
    t.sinF16[j] = t.cosF16[i];
    t.sinFloat[j] = t.cosFloat[i];
  }
  return 1;
}

int32_t _vxeBuildTangentTable() {
  MathTables& t = *g_mathTables;
  for (int k = 0; k < 128; ++k) {
    TangentNode& node = t.tangentNodes[k];
    const int64_t sinF16 = t.sinF16[k];
    const int64_t cosF16 = t.cosF16[k];
    // The operands are widened to 64 bits so that sin * 65536 cannot overflow before the divide;
    // Low32 wraps the quotient back to 32 bits.
    node.tangentF16 = Low32((sinF16 * 65536) / cosF16);
    node.tangent = t.cosFloat[k] == 0.0f ? 1e30f : t.sinFloat[k] / t.cosFloat[k];
    // The sine at step 0 is 0, so the cotangent division would divide by zero; the largest int32
    // and 1e30 are stored instead.
    if (k == 0) {
      node.cotangentF16 = 0x7FFFFFFF;
      node.cotangent = 1e30f;
    } else {
      node.cotangentF16 = Low32((cosF16 * 65536) / sinF16);
      node.cotangent = t.cosFloat[k] / t.sinFloat[k];
    }
  }
  return _vxeBuildTangentTree(0, 127);
}

// Links nodes lo..hi under m, the upper middle of the range: for 0..127, m = 64 with children 32
// and 96. A one-node range, lo = hi = 5, gives m, left and right all 5, so that node points to
// itself on both sides. Returns 1, or kErrTangentTreeRange when an index falls outside the 128
// nodes.
int32_t _vxeBuildTangentTree(int32_t lo, int32_t hi) {
  if (hi < lo) return 1;
  const int32_t m = (lo + hi + 1) >> 1;
  const int32_t left = (lo + m) >> 1;
  const int32_t right = (m + 1 + hi) >> 1;
  if (m < 0 || m > 127 || left < 0 || left > 127 || right < 0 || right > 127) {
    return kErrTangentTreeRange;
  }
  TangentNode* nodes = g_mathTables->tangentNodes;
  nodes[m].left = &nodes[left];
  nodes[m].right = &nodes[right];
  const int32_t result = _vxeBuildTangentTree(lo, m - 1);
  if (result < 0) return result;
  return _vxeBuildTangentTree(m + 1, hi);
}

int32_t _vxeBuildReciprocalSquareTable() {
  MathTables& t = *g_mathTables;
  // Entries 0 and 1 are set to all ones because for i = 1 the quotients 2^32 and 2^33 do not fit
  // uint32; i = 2 then gives 2^31 in both fields.
  t.reciprocalPairs[0] = {0xFFFFFFFF, 0xFFFFFFFF};
  t.reciprocalPairs[1] = {0xFFFFFFFF, 0xFFFFFFFF};
  for (int i = 2; i < 1024; ++i) {
    const double d = i;
    t.reciprocalPairs[i].reciprocal = static_cast<uint32_t>(4294967296.0 / d);
    t.reciprocalPairs[i].reciprocalSquare = static_cast<uint32_t>(8589934592.0 / (d * d));
  }
  return 1;
}

int32_t _vxeBuildInvSqrtSeedTable() {
  MathTables& t = *g_mathTables;
  for (uint32_t i = 0; i < 128; ++i) {
    // x runs over [0.5, 2): bit 6 of i is the exponent's low bit, bits 0-5
    // the top of the mantissa.
    const float x = FloatFromBits((0x1F80u | i) << 17);
    const float y = static_cast<float>(1.0L / std::sqrt(static_cast<long double>(x)));
    // The cast keeps bits 15-22 of y, its top eight mantissa bits; 0x2000 is added to the bits
    // before the shift.
    t.invSqrtSeed[i] = static_cast<uint8_t>((FloatBits(y) + 0x2000u) >> 15);
  }
  t.invSqrtSeed[64] = 255;  // x = 1.0 would round up to the next exponent
  return 0;
}

int32_t _vxeBuildPowerOfTwoTable() {
  MathTables& t = *g_mathTables;
  for (int k = 0; k <= 10; ++k) {
    // k = 3 stores {8, 5, 0.125}; k = 0 stores {1, 0, 1.0}, taking 0 instead of 2k - 1 = -1.
    t.powersOfTwo[k] = {1 << k, k == 0 ? 0 : 2 * k - 1, std::ldexp(1.0f, -k)};
  }
  return 1;
}

int32_t _vxeBuildReciprocalTable() {
  MathTables& t = *g_mathTables;
  // Entries 0-3 hold the largest int32 rather than a quotient; at i = 4 the quotient is 2^30 and
  // at i = 512 it is 2^23.
  for (int i = 0; i < 4; ++i) t.reciprocalTable[i] = 0x7FFFFFFF;
  for (int i = 4; i <= 512; ++i)
    t.reciprocalTable[i] = static_cast<int32_t>((int64_t{1} << 32) / i);
  for (int i = 513; i < 4096; ++i) t.reciprocalTable[i] = F1220Div(kF1220One, i);
  return 1;
}

// Succeeds with the reciprocal builder's result, 1. The seed builder's 0 is not negative, so the
// run continues past it; a negative code stops the run and leaves the block allocated.
int32_t _vxeInitMathTables() {
  // A second start must not strand the first block.
  _vxeFreeMathTables();
  g_mathTables = _vxeNew<MathTables>();
  if (!g_mathTables) return kErrMathTablesNoMemory;
  using Builder = int32_t (*)();
  constexpr Builder kBuilders[] = {
      _vxeBuildSqrtTables,       _vxeBuildTrigTables,
      _vxeBuildTangentTable,     _vxeBuildReciprocalSquareTable,
      _vxeBuildInvSqrtSeedTable, _vxeBuildPowerOfTwoTable,
  };
  for (Builder build : kBuilders) {
    const int32_t result = build();
    if (result < 0) return result;
  }
  return _vxeBuildReciprocalTable();
}

// Clearing the pointer after the free lets a second call, and the free at the head of
// _vxeInitMathTables, pass null to _vxeFree instead of a freed block.
void _vxeFreeMathTables() {
  _vxeFree(g_mathTables);
  g_mathTables = nullptr;
}

}  // namespace vxe
