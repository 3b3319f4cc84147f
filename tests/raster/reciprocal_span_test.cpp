// The reciprocal-table span routines: texels from s / w and t / w without a
// divide, runs and exact pixels, sign normalisation, the two table scales,
// wrapping, the pixel operations and, for the colour-keyed routines, the
// runs they record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/draw/render_context.h"
#include "engine/engine.h"
#include "engine/raster/reciprocal/reciprocal_raster.h"
#include "tests/support/alloc_fault.h"

namespace vxe::testing {
namespace {

using Runs = std::vector<std::pair<int32_t, int32_t>>;

class SpanTest : public ::testing::Test {
 protected:
  // A 64-texel-wide, 4-row texture whose texel is its column (row 0) and
  // column + 64 x row elsewhere: a pixel tells the texel it shows.
  void SetUp() override {
    texels_.resize(64 * 4);
    for (int v = 0; v < 4; ++v)
      for (int u = 0; u < 64; ++u) texels_[v * 64 + u] = static_cast<uint8_t>(u + 64 * v);
    out_.assign(kLen + 2, 0xEE);
  }
  int32_t Copy(int32_t n, int32_t s, int32_t t, int32_t w, int32_t ss, int32_t ts, int32_t ws) {
    return _vxeSpanTexture2Copy(&out_[1], &out_[1 + n], texels_.data(), 63, 3, 6, s, t, w, ss, ts,
                                ws);
  }
  static constexpr int kLen = 200;
  std::vector<uint8_t> texels_;
  std::vector<uint8_t> out_;
};

TEST_F(SpanTest, EmptySpanWritesNothing) {
  EXPECT_EQ(_vxeSpanTexture2Copy(&out_[5], &out_[5], texels_.data(), 63, 3, 6, 0, 0, 100, 0, 0, 0),
            1);
  EXPECT_EQ(_vxeSpanTexture2Copy(&out_[5], &out_[2], texels_.data(), 63, 3, 6, 0, 0, 100, 0, 0, 0),
            1);
  for (uint8_t b : out_) EXPECT_EQ(b, 0xEE);
}

// With a constant w the texel column steps by one per pixel when s steps by
// w; the centre of each texel is used so that no rounding is in question.
// Spans of every length from 1 to 40 cover exact pixels (w below 32),
// runs and the exact tail (w of 1000 and of 100000, both table scales).
TEST_F(SpanTest, ConstantDepthSpansShowConsecutiveTexels) {
  for (int32_t w : {20, 300, 1000, 100000}) {
    for (int32_t n = 1; n <= 40; ++n) {
      SetUp();
      const int32_t s = 5 * w + w / 2;  // u = 5.5
      const int32_t t = 2 * w + w / 2;  // v = 2.5
      ASSERT_EQ(Copy(n, s, t, w, w, 0, 0), 1);
      for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(out_[1 + i], (5 + i) % 64 + 128) << "w " << w << " n " << n << " i " << i;
      EXPECT_EQ(out_[0], 0xEE);
      EXPECT_EQ(out_[1 + n], 0xEE);
    }
  }
}

// A receding surface: w grows along the span (and crosses 512, where the
// table changes scale); each pixel must show the texel of the true quotient
// s / w, to within the linear stepping inside runs.
TEST_F(SpanTest, PerspectiveSpanFollowsTheQuotient) {
  struct Case {
    int32_t s, w, ss, ws;
  };
  const Case cases[] = {{100, 300, 40, 3},
                        {3000, 200, 97, 5},
                        {-7000, 9000, 1500, 40},
                        {1 << 20, 1 << 16, 3000, 900}};
  for (const Case& c : cases) {
    SetUp();
    const int32_t n = 150;
    ASSERT_EQ(Copy(n, c.s, 0, c.w, c.ss, 0, c.ws), 1);
    for (int32_t i = 0; i < n; ++i) {
      const double u = (c.s + double(c.ss) * i) / (c.w + double(c.ws) * i);
      const double got = out_[1 + i];
      double diff = std::fmod(got - std::floor(u) + 6400.0, 64.0);
      if (diff > 32) diff -= 64;
      // The reciprocal's truncation may land a pixel one texel low only when
      // the true value is within a small fraction of the texel boundary.
      const double frac = u - std::floor(u);
      if (diff != 0.0) {
        EXPECT_TRUE((diff == -1.0 && frac < 0.02) || (diff == 1.0 && frac > 0.98))
            << "case s " << c.s << " pixel " << i << " u " << u;
      }
    }
  }
}

TEST_F(SpanTest, NegativeDenominatorGivesTheSamePixels) {
  std::vector<uint8_t> positive;
  ASSERT_EQ(Copy(60, 1234, 567, 800, 91, 13, 7), 1);
  positive = out_;
  SetUp();
  ASSERT_EQ(Copy(60, -1234, -567, -800, -91, -13, -7), 1);
  EXPECT_EQ(out_, positive);
}

// w of 0 to 3 uses the table's 2^31 - 1: the quotient is about half the
// numerator, whatever the small w.
TEST_F(SpanTest, TinyDenominatorTakesHalfTheNumerator) {
  for (int32_t w : {0, 1, 2, 3}) {
    SetUp();
    ASSERT_EQ(Copy(1, 23, 0, w, 0, 0, 0), 1);
    EXPECT_EQ(out_[1], 11) << w;
  }
}

TEST_F(SpanTest, CoordinatesOutsideTheTextureWrap) {
  const int32_t w = 1000;
  ASSERT_EQ(Copy(4, -2 * w + w / 2, -w + w / 2, w, w, 0, 0), 1);  // u = -1.5.., v = -0.5
  // Columns -2, -1, 0, 1 of row -1 (= row 3).
  EXPECT_EQ(out_[1], 62 + 192);
  EXPECT_EQ(out_[2], 63 + 192);
  EXPECT_EQ(out_[3], 0 + 192);
  EXPECT_EQ(out_[4], 1 + 192);
}

TEST_F(SpanTest, PixelOperations) {
  std::vector<uint8_t> table(65536);
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<uint8_t>(i >> 8);  // level x 16 + row
  std::vector<uint8_t> remap(256);
  for (int i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(255 - i);
  const int32_t w = 1000, s = w / 2, t = w / 2;
  uint8_t* d = &out_[1];
  const uint8_t* tx = texels_.data();
  ASSERT_EQ(_vxeSpanTexture2Remap(d, d + 3, tx, 63, 3, 6, s, t, w, w, 0, 0, remap.data()), 1);
  EXPECT_EQ(out_[1], 255 - 0);
  EXPECT_EQ(out_[3], 255 - 2);
  // Light 0.75, then +1/16 per pixel; 1.0 reads band 0 (bits 16 to 19 only).
  ASSERT_EQ(_vxeSpanTexture2Light(d, d + 6, tx, 63, 3, 6, s, t, w, w, 0, 0, table.data(), 0xC0000,
                                  0x10000),
            1);
  const uint8_t bands[] = {12, 13, 14, 15, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out_[1 + i], bands[i]) << i;
  ASSERT_EQ(_vxeSpanTexture2LightFog(d, d + 2, tx, 63, 3, 6, s, t, w, w, 0, 0, table.data(),
                                     0x30000, 0, 0x58000, 0x10000),
            1);
  EXPECT_EQ(out_[1], 5 * 16 + 3);
  EXPECT_EQ(out_[2], 6 * 16 + 3);
}

// The colour-keyed routines over a row of the context's span buffer.
class KeyedSpanTest : public SpanTest {
 protected:
  void SetUp() override {
    SpanTest::SetUp();
    context_ = _vxeCreateRenderContext(0, nullptr);
    ASSERT_NE(context_, nullptr);
    context_->colourKey = 7;
    // Texels 0..63 of row 0 with the key at columns 7 and 9 to 11.
    for (int u : {7, 9, 10, 11}) texels_[u] = 7;
    for (int u : {3}) texels_[u] = 3;
  }
  void TearDown() override { EXPECT_EQ(DestroyRenderContext(nullptr, context_, 0), 1); }
  int32_t Span(int32_t firstColumn, int32_t n, int32_t flag) {
    const int32_t w = 1000;
    return _vxeSpanTransTexture2Copy(context_, &context_->rows[0], &context_->rowCounts[0],
                                     &current_, &ended_, firstColumn << 20, &out_[firstColumn],
                                     &out_[firstColumn + n], texels_.data(), 63, 3, 6,
                                     firstColumn * w + w / 2, w / 2, w, w, 0, 0, flag);
  }
  Runs List() const {
    Runs out;
    for (uint32_t k = 0; k < context_->rowCounts[0]; ++k)
      out.emplace_back(context_->rows[0].intervals[k].x0 >> 20,
                       context_->rows[0].intervals[k].x1 >> 20);
    return out;
  }
  RenderContext* context_ = nullptr;
  CoveredInterval* current_ = nullptr;
  int32_t ended_ = -1;
};

TEST_F(KeyedSpanTest, KeyPixelsStayOpenAndRunsAreRecorded) {
  current_ = context_->rows[0].intervals;
  ASSERT_EQ(Span(4, 10, 0), 1);  // columns 4 .. 13
  EXPECT_EQ(List(), (Runs{{4, 7}, {8, 9}, {12, 14}}));
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(current_, context_->rows[0].intervals + 3);
  EXPECT_EQ(context_->drawnPixels, 6u);
  EXPECT_EQ(out_[7], 0xEE);
  EXPECT_EQ(out_[10], 0xEE);
  EXPECT_EQ(out_[12], 12);
}

TEST_F(KeyedSpanTest, ContinuedRunExtendsTheCurrentInterval) {
  context_->rows[0].intervals[0] = {1 << 20, 5 << 20};
  context_->rowCounts[0] = 0;  // the caller has taken the continued interval off
  current_ = context_->rows[0].intervals;
  ASSERT_EQ(Span(5, 2, 1), 1);  // columns 5, 6: written, continue [1, 5)
  EXPECT_EQ(List(), (Runs{{1, 7}}));
  // A continued span whose first pixel is a key pixel leaves the end alone.
  context_->rowCounts[0] = 0;
  current_ = context_->rows[0].intervals;
  ASSERT_EQ(Span(7, 1, 1), 1);
  EXPECT_EQ(List(), (Runs{{1, 7}}));
  EXPECT_EQ(ended_, 0);
}

TEST_F(KeyedSpanTest, AllKeySpanWritesAndCountsNothing) {
  current_ = context_->rows[0].intervals;
  ASSERT_EQ(Span(9, 3, 0), 1);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(context_->drawnPixels, 0u);
  EXPECT_EQ(ended_, 0);
}

TEST_F(KeyedSpanTest, RowGrowsInTheMiddleOfASpan) {
  const uint32_t capacity = context_->rows[0].capacity;
  for (uint32_t k = 0; k + 1 < capacity; ++k)
    context_->rows[0].intervals[k] = {(int32_t(k) - 2000) << 20, (int32_t(k) - 1999) << 20};
  context_->rowCounts[0] = capacity - 1;
  current_ = context_->rows[0].intervals + capacity - 1;
  ASSERT_EQ(Span(4, 10, 0), 1);
  EXPECT_EQ(context_->rows[0].capacity, capacity + 16);
  EXPECT_EQ(context_->rowCounts[0], capacity + 2);
  EXPECT_EQ(current_, context_->rows[0].intervals + capacity + 2);
  EXPECT_EQ(context_->rows[0].intervals[capacity].x0, 8 << 20);
  EXPECT_EQ(context_->rows[0].intervals[0].x0, -2000 << 20);
}

TEST_F(KeyedSpanTest, FailedGrowthStopsWithItsCode) {
  if (!AllocationFaultsAvailable()) GTEST_SKIP();
  const uint32_t capacity = context_->rows[0].capacity;
  context_->rowCounts[0] = capacity - 1;
  current_ = context_->rows[0].intervals + capacity - 1;
  ended_ = 5;
  {
    AllocationFaults faults(0);
    EXPECT_EQ(Span(4, 10, 0), kErrSpanRowGrowth);
  }
  EXPECT_EQ(ended_, 5);
  EXPECT_EQ(context_->drawnPixels, 3u);  // columns 4 to 6 were written
  EXPECT_EQ(current_, context_->rows[0].intervals + capacity - 1);
}

}  // namespace
}  // namespace vxe::testing
