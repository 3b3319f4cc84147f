// Table contents are checked bit for bit against values computed here with
// the standard library, in extended precision where the tables use it.
#include "engine/core/math_tables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "tests/core/math_fixture.h"

namespace vxe {
namespace {

class MathTablesTest : public EngineStartedTest {};

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST_F(MathTablesTest, CosineTablesAndSineCopies) {
  const MathTables& t = *g_mathTables;
  const long double step = 3.1415926535L / 256;
  for (int i = 0; i < 512; ++i) {
    const long double c = std::cos(i * step);
    ASSERT_EQ(t.cosF16[i], static_cast<int32_t>(std::trunc(c * 65536))) << i;
    ASSERT_EQ(Bits(t.cosFloat[i]), Bits(static_cast<float>(c))) << i;
    // The sines are the cosines a quarter turn on, to the bit.
    const int j = (i + 128) % 512;
    ASSERT_EQ(t.sinF16[j], t.cosF16[i]) << i;
    ASSERT_EQ(Bits(t.sinFloat[j]), Bits(t.cosFloat[i])) << i;
  }
  EXPECT_EQ(t.cosF16[0], 0x10000);
  EXPECT_EQ(t.sinFloat[128], 1.0f);
  // The step is a little short of a 512th of a turn, so a quarter turn's
  // cosine is a tiny positive number, not 0.
  EXPECT_EQ(t.cosF16[128], 0);
  EXPECT_GT(t.cosFloat[128], 0.0f);
  EXPECT_LT(t.cosFloat[128], 1e-9f);
}

TEST_F(MathTablesTest, SquareRootTablesAreTruncatedRoots) {
  const MathTables& t = *g_mathTables;
  for (uint64_t i = 0; i < 4096; ++i) {
    // sqrt(i) * 1024 truncated is the integer root of i * 2^20.
    const uint64_t s = t.sqrtTable[i];
    ASSERT_LE(s * s, i << 20) << i;
    ASSERT_GT((s + 1) * (s + 1), i << 20) << i;
    // sqrt(2 i) * 512 truncated is the integer root of 2 i * 2^18.
    const uint64_t s2 = t.sqrt2Table[i];
    ASSERT_LE(s2 * s2, (2 * i) << 18) << i;
    ASSERT_GT((s2 + 1) * (s2 + 1), (2 * i) << 18) << i;
  }
  EXPECT_EQ(t.sqrtTable[4095], 65527);  // entries above 32767 are unsigned
  EXPECT_EQ(t.sqrt2Table[2048], 32768);
}

TEST_F(MathTablesTest, InverseSquareRootSeeds) {
  const MathTables& t = *g_mathTables;
  for (uint32_t i = 0; i < 128; ++i) {
    const float x = std::bit_cast<float>((0x1F80u | i) << 17);
    ASSERT_GE(x, 0.5f);
    ASSERT_LT(x, 2.0f);
    const float y = static_cast<float>(1.0L / std::sqrt(static_cast<long double>(x)));
    const uint8_t expected = i == 64 ? 255 : static_cast<uint8_t>((Bits(y) + 0x2000) >> 15);
    ASSERT_EQ(t.invSqrtSeed[i], expected) << i;
  }
  EXPECT_EQ(t.invSqrtSeed[64], 255);
  EXPECT_EQ(t.invSqrtSeed[0], 0x6A);  // 1/sqrt(0.5) = 1.41421: mantissa 0x3504F3
}

TEST_F(MathTablesTest, TangentNodes) {
  const MathTables& t = *g_mathTables;
  for (int k = 0; k < 128; ++k) {
    const TangentNode& node = t.tangentNodes[k];
    ASSERT_EQ(node.tangentF16, int64_t{t.sinF16[k]} * 65536 / t.cosF16[k]) << k;
    ASSERT_EQ(Bits(node.tangent), Bits(t.sinFloat[k] / t.cosFloat[k])) << k;
    if (k > 0) {
      ASSERT_EQ(node.cotangentF16, int64_t{t.cosF16[k]} * 65536 / t.sinF16[k]) << k;
      ASSERT_EQ(Bits(node.cotangent), Bits(t.cosFloat[k] / t.sinFloat[k])) << k;
      ASSERT_GT(node.tangent, t.tangentNodes[k - 1].tangent) << k;
    }
  }
  EXPECT_EQ(t.tangentNodes[0].cotangentF16, 0x7FFFFFFF);
  EXPECT_EQ(t.tangentNodes[0].cotangent, 1e30f);
  EXPECT_EQ(t.tangentNodes[64].tangent, 1.0f);
}

// Walks the subtree of node, which must cover exactly lo..hi in order; an
// empty side points back at the node. Returns the number of nodes seen.
int CheckSubtree(const TangentNode* nodes, const TangentNode* node, int lo, int hi) {
  const int k = static_cast<int>(node - nodes);
  EXPECT_GE(k, lo);
  EXPECT_LE(k, hi);
  if (k < lo || k > hi) return 0;
  int seen = 1;
  if (k == lo) {
    EXPECT_EQ(node->left, node) << k;
  } else {
    EXPECT_NE(node->left, node) << k;
    seen += CheckSubtree(nodes, node->left, lo, k - 1);
  }
  if (k == hi) {
    EXPECT_EQ(node->right, node) << k;
  } else {
    EXPECT_NE(node->right, node) << k;
    seen += CheckSubtree(nodes, node->right, k + 1, hi);
  }
  return seen;
}

TEST_F(MathTablesTest, TangentTreeIsASearchTreeOverAllNodesFromNode64) {
  const TangentNode* nodes = g_mathTables->tangentNodes;
  EXPECT_EQ(CheckSubtree(nodes, &nodes[kTangentRoot], 0, 127), 128);
}

TEST_F(MathTablesTest, ReciprocalPairs) {
  const MathTables& t = *g_mathTables;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(t.reciprocalPairs[i].reciprocal, 0xFFFFFFFFu);
    EXPECT_EQ(t.reciprocalPairs[i].reciprocalSquare, 0xFFFFFFFFu);
  }
  for (uint64_t i = 2; i < 1024; ++i) {
    ASSERT_EQ(t.reciprocalPairs[i].reciprocal, (uint64_t{1} << 32) / i) << i;
    ASSERT_EQ(t.reciprocalPairs[i].reciprocalSquare, (uint64_t{1} << 33) / (i * i)) << i;
  }
  EXPECT_EQ(t.reciprocalPairs[2].reciprocal, 0x80000000u);
  EXPECT_EQ(t.reciprocalPairs[2].reciprocalSquare, 0x80000000u);
}

TEST_F(MathTablesTest, ReciprocalTableChangesScaleAt513) {
  const MathTables& t = *g_mathTables;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.reciprocalTable[i], 0x7FFFFFFF);
  for (int64_t i = 4; i < 4096; ++i) {
    const int64_t expected = i <= 512 ? (int64_t{1} << 32) / i : (int64_t{1} << 40) / i;
    ASSERT_EQ(t.reciprocalTable[i], expected) << i;
  }
  EXPECT_EQ(t.reciprocalTable[512], 8388608);
  EXPECT_EQ(t.reciprocalTable[513], 2143297520);
}

TEST_F(MathTablesTest, PowersOfTwo) {
  const MathTables& t = *g_mathTables;
  EXPECT_EQ(t.powersOfTwo[0].value, 1);
  EXPECT_EQ(t.powersOfTwo[0].doubleMinusOne, 0);
  EXPECT_EQ(t.powersOfTwo[0].reciprocal, 1.0f);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(t.powersOfTwo[k].value, 1 << k) << k;
    EXPECT_EQ(t.powersOfTwo[k].doubleMinusOne, 2 * k - 1) << k;
    EXPECT_EQ(t.powersOfTwo[k].reciprocal, 1.0f / static_cast<float>(1 << k)) << k;
  }
}

}  // namespace
}  // namespace vxe
