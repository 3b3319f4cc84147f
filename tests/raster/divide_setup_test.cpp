// The exact-divide set-up: integer block-float arithmetic, the gradient
// precision of a plane over a screen box, the working precision, the
// conversion to fixed point and the gradient planes of a texture frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/raster/divide/texture_setup.h"
#include "tests/raster/divide_fixture.h"

namespace vxe {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct BinaryCase {
  const char* what;
  int32_t ma, ea, mb, eb;
  int32_t m, e;
};

TEST(BlockFloat, ProductsNormaliseInStepsOfFourBits) {
  const BinaryCase cases[] = {
      {"zero operand", 0, 5, 123, 9, 0, 20},
      {"tiny product shifts left 28", 1, 16, 1, 16, 1 << 28, 60},
      {"1.0 x 1.0 in 16.16", 0x10000, 16, 0x10000, 16, 1 << 28, 28},
      {"signs differ", -3, 0, 5, 0, -(15 << 24), 24},
      {"low word at 2^31 halves", 0x10000, 0, 0x8000, 0, 1 << 30, -1},
      {"high word below 2^11", 1 << 20, 0, 1 << 20, 0, 1 << 28, -12},
      {"-2^31 squared", kMin, 0, kMin, 0, 1 << 30, -32},
      {"both negative", -7, 3, -9, 4, 63 << 24, 31},
  };
  for (const BinaryCase& c : cases) {
    FXValue out{};
    _vxeBlockFloatMul(&out, c.ma, c.ea, c.mb, c.eb);
    EXPECT_EQ(out.value, c.m) << c.what;
    EXPECT_EQ(out.bits, c.e) << c.what;
  }
}

TEST(BlockFloat, SumsAlignTowardZeroToTheSmallerCount) {
  const BinaryCase cases[] = {
      {"aligned operand loses bits", 3, 4, 1, 2, 1, 2},
      {"negative operand shifts toward zero", -3, 4, 1, 2, 1, 2},
      {"counts 32 apart: the coarser alone", 5, 40, 7, 8, 7, 8},
      {"counts 32 apart, other side", 7, 8, 5, 40, 7, 8},
      {"overflow loses four bits", 0x7FFFFFFF, 8, 1, 8, 0x7FFFFFF, 4},
      {"counts below zero compare by sign", 6, -2, 64, 3, 8, -2},
  };
  for (const BinaryCase& c : cases) {
    FXValue out{};
    _vxeBlockFloatAdd(&out, c.ma, c.ea, c.mb, c.eb);
    EXPECT_EQ(out.value, c.m) << c.what;
    EXPECT_EQ(out.bits, c.e) << c.what;
  }
}

TEST(BlockFloat, DifferenceSubtractsTheFirstOperandFromTheSecond) {
  const BinaryCase cases[] = {
      {"5 - 1", 1, 0, 5, 0, 4, 0},
      {"the first counts nothing: the second", 5, 40, 7, 8, 7, 8},
      {"the second counts nothing: minus the first", 7, 8, 5, 40, -7, 8},
      {"overflow loses four bits", 2, 0, -0x7FFFFFFF, 0, -0x7FFFFFF, -4},
  };
  for (const BinaryCase& c : cases) {
    FXValue out{};
    _vxeBlockFloatSub(&out, c.ma, c.ea, c.mb, c.eb);
    EXPECT_EQ(out.value, c.m) << c.what;
    EXPECT_EQ(out.bits, c.e) << c.what;
  }
}

TEST(GradientPrecision, FlatZeroPlaneKeepsTwentyBits) {
  EXPECT_EQ(_vxeGradientPrecision(-5 << 20, 5 << 20, -5 << 20, 5 << 20, 0, 20, 0, 20, 0, 20), 20u);
}

TEST(GradientPrecision, SmallPlaneNearTheCentreGivesMoreThanTwenty) {
  // Steps of 2^-32 and a centre value of 2^-12 over a box of one pixel each
  // way: every corner value still has 40 fraction bits.
  const int32_t one = 1 << 20;
  EXPECT_EQ(_vxeGradientPrecision(-one, one, -one, one, 1 << 28, 60, 1 << 28, 60, 1 << 28, 40),
            40u);
}

TEST(GradientPrecision, LeastCountIsTakenUnsigned) {
  // A centre value whose count is below zero reads as a huge count; the
  // zero steps then hold the precision at 20.
  EXPECT_EQ(_vxeGradientPrecision(0, 0, 0, 0, 0, 20, 0, 20, 3, -1), 20u);
  EXPECT_EQ(_vxeGradientPrecision(0, 0, 0, 0, 0, 20, 0, 20, 3, 13), 13u);
}

TEST(WorkingPrecision, ClearsTheLowBitsAndHoldsEightToTwenty) {
  struct Case {
    int32_t count;  // of the s plane's centre value; other values zero
    int32_t precision;
  };
  const Case cases[] = {{19, 16}, {13, 12}, {12, 12}, {9, 8}, {7, 8}, {3, 8}, {-1, 20}, {20, 20}};
  for (const Case& c : cases) {
    TexturePlaneGradients g{};
    for (FXValue* v : {&g.sdx, &g.sdy, &g.sc, &g.tdx, &g.tdy, &g.tc, &g.wdx, &g.wdy, &g.wc})
      *v = {0, 20};
    g.sc = {1, c.count};
    EXPECT_EQ(_vxeWorkingPrecision(g, -(4 << 20), 4 << 20, -(4 << 20), 4 << 20), c.precision)
        << c.count;
  }
  // A small, non-zero plane near the centre: counts above 20 give 20.
  TexturePlaneGradients g{};
  for (FXValue* v : {&g.sdx, &g.sdy, &g.sc, &g.tdx, &g.tdy, &g.tc, &g.wdx, &g.wdy, &g.wc})
    *v = {1 << 28, 60};
  EXPECT_EQ(_vxeWorkingPrecision(g, -(1 << 20), 1 << 20, -(1 << 20), 1 << 20), 20);
}

TEST(WorkingPrecision, ConversionShiftsByTheCountAboveThePrecision) {
  struct Case {
    FXValue value;
    int32_t precision;
    int32_t fixed;
  };
  const Case cases[] = {
      {{0x12345, 24}, 20, 0x1234},
      {{-16, 24}, 20, -1},  // arithmetic shift
      {{5, 20}, 20, 5},
      {{5, 52}, 20, 0},         // 32 or more to shift: 0
      {{0x40000000, 4}, 8, 0},  // fewer bits than the precision: 0
      {{3 << 12, 20}, 8, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(_vxeBlockFloatToFixed(c.value, c.precision), c.fixed)
        << c.value.value << "/" << c.value.bits;
}

class TexturePlanes : public testing::DivideTest {};

TEST_F(TexturePlanes, FacingFrameGivesOneTexelPerPixelInBothForms) {
  // u = (16 x + 32) / 16 and v = (16 y + 32) / 16 for offsets x, y from the
  // centre: the planes of the facing frame, exactly, in both forms.
  for (GradientForm form : {GradientForm::kInteger, GradientForm::kEngine}) {
    TexturePlaneGradients g{};
    _vxeTexturePlaneGradients(context_, &info_, form, &g);
    TextureFixedGradients f{};
    _vxeFixedGradients(g, -(4 << 20), 4 << 20, -(4 << 20), 4 << 20, &f);
    EXPECT_EQ(f.precision, 20);
    const int32_t expected[9] = {16 << 20, 0, 32 << 20, 0, 16 << 20, 32 << 20, 0, 0, 16 << 20};
    const int32_t actual[9] = {f.sdx, f.sdy, f.sc, f.tdx, f.tdy, f.tc, f.wdx, f.wdy, f.wc};
    for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(actual[k], expected[k]) << k;
  }
}

TEST_F(TexturePlanes, NegatedUAxisNegatesTAndWOnly) {
  // A tilted frame so that every plane has all three terms.
  info_.uAxis[0] = 0.5f;
  info_.uAxis[2] = 0.25f;
  info_.vAxis[1] = -0.5f;
  info_.vAxis[2] = 0.125f;
  TexturePlaneGradients a{}, b{};
  _vxeTexturePlaneGradients(context_, &info_, GradientForm::kInteger, &a);
  for (float& f : info_.uAxis) f = -f;
  _vxeTexturePlaneGradients(context_, &info_, GradientForm::kInteger, &b);
  const FXValue* sa = &a.sdx;
  const FXValue* sb = &b.sdx;
  for (int32_t k = 0; k < 9; ++k) {
    const bool negated = k >= 3;  // t and w
    EXPECT_EQ(sb[k].value, negated ? -sa[k].value : sa[k].value) << k;
    EXPECT_EQ(sb[k].bits, sa[k].bits) << k;
  }
  EXPECT_NE(a.wdx.value, 0);
}

}  // namespace
}  // namespace vxe
