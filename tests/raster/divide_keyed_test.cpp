// The colour-keyed exact-divide rasterizers and span routines: keyed texels
// are neither written nor counted and stay uncovered for the polygons
// behind; a row's interval list gains only the runs actually written, joined
// to the intervals they touch on either side.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/draw/untextured_fill.h"
#include "tests/raster/divide_fixture.h"
#include "tests/support/alloc_fault.h"

namespace vxe {
namespace {

using testing::kBackground;
using testing::RasterFn;
using Spans = std::vector<std::pair<int32_t, int32_t>>;  // in pixels

constexpr uint8_t kKey = '*';

// Letters 'a' to 'p' with texel column 1 keyed: on the facing frame the
// columns 3, 7, 11 and 15 show the key.
testing::TestTexture KeyedTexture() {
  std::vector<uint8_t> texels(16);
  for (int32_t k = 0; k < 16; ++k) texels[k] = (k & 3) == 1 ? kKey : static_cast<uint8_t>('a' + k);
  return testing::TestTexture(4, 2, 4, texels);
}

class DivideKeyed : public testing::DivideTest {
 protected:
  void SetUp() override {
    DivideTest::SetUp();
    texture_ = KeyedTexture();
    info_.texture = texture_.bitmap();
    context_->colourKey = kKey;
  }
  bool Keyed(int32_t c) const { return ((c - 6) & 3) == 1; }

  Spans RowSpans(int32_t row) const {
    Spans spans;
    for (uint32_t k = 0; k < context_->rowCounts[row]; ++k)
      spans.emplace_back(context_->rows[row].intervals[k].x0 >> 20,
                         context_->rows[row].intervals[k].x1 >> 20);
    return spans;
  }
  // Gives a row its intervals, their pixels marked 'X' in the frame.
  void Cover(int32_t row, const Spans& spans) {
    context_->rowCounts[row] = static_cast<uint32_t>(spans.size());
    for (size_t k = 0; k < spans.size(); ++k) {
      context_->rows[row].intervals[k] = {spans[k].first << 20, spans[k].second << 20};
      for (int32_t x = spans[k].first; x < spans[k].second && x < width_; ++x)
        frame_[row * pitch_ + x] = 'X';
    }
  }
};

TEST_F(DivideKeyed, KeyedPixelsStayUncoveredForThePolygonsBehind) {
  const std::vector<ClipVertex> v = Square(2, 2, 9, 9);
  ASSERT_EQ(_vxeRasterTransTexture1Copy(context_, v.data(), 4, &info_), 1);
  for (int32_t r = 3; r <= 9; ++r) {
    std::string expected(16, '.');
    for (int32_t c = 2; c <= 9; ++c)
      if (!Keyed(c)) expected[c] = static_cast<char>(FacingTexel(c, r));
    EXPECT_EQ(Picture()[r], expected) << r;
    EXPECT_EQ(RowSpans(r), (Spans{{2, 3}, {4, 7}, {8, 10}})) << r;
  }
  EXPECT_EQ(context_->drawnPixels, 6u * 7u);

  // A polygon behind fills exactly the keyed pixels, and the rows merge.
  ASSERT_EQ(_vxeRasterSolidFill(context_, v.data(), 4, 'Z'), 1);
  // Row 5 shows texel row 3 ("m", key, "o", "p" repeated).
  EXPECT_EQ(Picture()[5].substr(2, 8), "mZopmZop");
  EXPECT_EQ(RowSpans(5), (Spans{{2, 10}}));
  EXPECT_EQ(context_->drawnPixels, 8u * 7u);
}

TEST_F(DivideKeyed, RunsJoinTheIntervalsTheyTouch) {
  // Row 5 draws the run [2, 10); pixels 3 and 7 are keyed.
  struct Case {
    const char* what;
    Spans before;
    Spans after;
  };
  const Case cases[] = {
      {"empty row", {}, {{2, 3}, {4, 7}, {8, 10}}},
      {"wholly right of the last interval", {{0, 1}}, {{0, 1}, {2, 3}, {4, 7}, {8, 10}}},
      {"continues the interval ending at its start", {{0, 2}}, {{0, 3}, {4, 7}, {8, 10}}},
      {"keyed first pixel leaves the interval as it was", {{0, 3}}, {{0, 3}, {4, 7}, {8, 10}}},
      {"starts inside the last interval", {{1, 5}}, {{1, 7}, {8, 10}}},
      {"written up to the next interval merges with it", {{7, 12}}, {{2, 3}, {4, 12}}},
      {"keyed just before the next interval", {{8, 16}}, {{2, 3}, {4, 7}, {8, 16}}},
      {"a filled gap bridges two intervals", {{0, 4}, {7, 16}}, {{0, 16}}},
      {"gaps left of the last interval",
       {{0, 2}, {5, 6}, {12, 14}},
       {{0, 3}, {4, 7}, {8, 10}, {12, 14}}},
      {"wholly covered", {{0, 16}}, {{0, 16}}},
  };
  for (const Case& c : cases) {
    SetScreen(16, 16);
    Cover(5, c.before);
    std::string expected(Picture()[5]);
    uint32_t written = 0;
    for (int32_t x = 2; x < 10; ++x) {
      if (expected[x] == 'X' || Keyed(x)) continue;
      expected[x] = static_cast<char>(FacingTexel(x, 5));
      ++written;
    }
    const std::vector<ClipVertex> v = Square(2, 4, 9, 5);
    ASSERT_EQ(_vxeRasterTransTexture1Copy(context_, v.data(), 4, &info_), 1) << c.what;
    EXPECT_EQ(Picture()[5], expected) << c.what;
    EXPECT_EQ(RowSpans(5), c.after) << c.what;
    EXPECT_EQ(context_->drawnPixels, written) << c.what;
  }
}

TEST_F(DivideKeyed, EachPixelOperationKeysTheRawTexel) {
  // As the opaque test: light band c and fog level c - 1 at pixel c. The
  // Remap row maps 'a' onto the key: such a pixel is written all the same.
  std::vector<ClipVertex> v = {AtScreen(0.1875f, 1, kDepth), AtScreen(14.8125f, 1, kDepth),
                               AtScreen(14.8125f, 5, kDepth), AtScreen(0.1875f, 5, kDepth)};
  std::vector<uint8_t> remap(256);
  for (int32_t k = 0; k < 256; ++k) remap[k] = static_cast<uint8_t>(k + 5);
  remap['a'] = kKey;
  struct Case {
    const char* what;
    RasterFn raster;
    bool constantLight;
    int32_t (*shade)(int32_t c);
  };
  const Case cases[] = {
      {"copy", &_vxeRasterTransTexture1Copy, false, [](int32_t) { return 0; }},
      {"remap", &_vxeRasterTransTexture1Remap, false, [](int32_t) { return 5; }},
      {"light", &_vxeRasterTransTexture1Light, false, [](int32_t c) { return c; }},
      {"light fog", &_vxeRasterTransTexture1LightFog, true,
       [](int32_t c) { return 1 + 16 * (c - 1); }},
  };
  for (const Case& c : cases) {
    SetScreen(16, 16);
    info_.remapRow = remap.data();
    for (ClipVertex& p : v) p.light = p.fog = 0;
    v[1].light = v[2].light = 0.9375f;
    if (c.constantLight)
      for (ClipVertex& p : v) p.light = 0.0625f;
    v[1].fog = v[2].fog = 0.9375f;
    ASSERT_EQ(c.raster(context_, v.data(), 4, &info_), 1) << c.what;
    uint32_t written = 0;
    for (int32_t r = 2; r <= 5; ++r) {
      std::string expected(16, '.');
      for (int32_t x = 1; x <= 15; ++x) {
        if (Keyed(x)) continue;
        const uint8_t texel = FacingTexel(x, r);
        expected[x] = static_cast<char>(c.raster == &_vxeRasterTransTexture1Remap
                                            ? remap[texel]
                                            : static_cast<uint8_t>(texel + c.shade(x)));
        ++written;
      }
      EXPECT_EQ(Picture()[r], expected) << c.what << " row " << r;
    }
    EXPECT_EQ(context_->drawnPixels, written) << c.what;
  }
}

TEST_F(DivideKeyed, AllKeyedOrZeroWTexturesWriteNothing) {
  testing::TestTexture keyed(4, 2, 4, std::vector<uint8_t>(16, kKey));
  info_.texture = keyed.bitmap();
  const std::vector<ClipVertex> v = Square(2, 2, 9, 9);
  EXPECT_EQ(_vxeRasterTransTexture1Copy(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(context_->drawnPixels, 0u);
  for (int32_t r = 0; r < 16; ++r) EXPECT_EQ(context_->rowCounts[r], 0u);

  // w = 0 everywhere: the first texel decides for every pixel.
  info_.vAxis[0] = info_.uAxis[0];
  info_.vAxis[1] = 0;
  for (uint8_t first : {kKey, static_cast<uint8_t>('q')}) {
    SetScreen(16, 16);
    std::vector<uint8_t> texels(16, 'r');
    texels[0] = first;
    testing::TestTexture t(4, 2, 4, texels);
    info_.texture = t.bitmap();
    EXPECT_EQ(_vxeRasterTransTexture1Copy(context_, v.data(), 4, &info_), 1);
    EXPECT_EQ(context_->drawnPixels, first == kKey ? 0u : 56u);
  }
}

TEST_F(DivideKeyed, RowGrowsWhenClosingARunFillsIt) {
  // 127 intervals beyond the screen; the run's three written runs bring the
  // row to 128 slots, and it grows at once to 144.
  Spans far;
  for (int32_t k = 0; k < 127; ++k) far.emplace_back(100 + 2 * k, 101 + 2 * k);
  Cover(5, far);
  ASSERT_EQ(context_->rows[5].capacity, 128u);
  const std::vector<ClipVertex> v = Square(2, 4, 9, 5);
  ASSERT_EQ(_vxeRasterTransTexture1Copy(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(context_->rows[5].capacity, 144u);
  Spans expected = {{2, 3}, {4, 7}, {8, 10}};
  expected.insert(expected.end(), far.begin(), far.end());
  EXPECT_EQ(RowSpans(5), expected);
  EXPECT_GE(context_->scratchCapacity, 144u);
}

TEST_F(DivideKeyed, FailedGrowthStopsAtOnceAndKeepsTheRowWhole) {
  Spans far;
  for (int32_t k = 0; k < 127; ++k) far.emplace_back(100 + 2 * k, 101 + 2 * k);
  Cover(5, far);
  const std::vector<ClipVertex> v = Square(2, 4, 9, 5);
  testing::FailAllocationsAfter(0);
  const int32_t result = _vxeRasterTransTexture1Copy(context_, v.data(), 4, &info_);
  testing::ResetAllocationFaults();
  EXPECT_TRUE(result == kErrSpanRowGrowth || result == kErrSpanScratchGrowth) << result;
  // Pixel 2 was written and its run closed when the keyed pixel 3 filled the
  // row; nothing after it.
  EXPECT_EQ(Picture()[5].substr(0, 10),
            std::string("..") + static_cast<char>(FacingTexel(2, 5)) + ".......");
  EXPECT_EQ(context_->drawnPixels, 1u);
  Spans expected = {{2, 3}};
  expected.insert(expected.end(), far.begin(), far.end());
  EXPECT_EQ(RowSpans(5), expected);
  EXPECT_LE(context_->rowCounts[5], context_->rows[5].capacity);
}

// The span routines called directly on one row: texels u = 0, 1, 2, ... of
// an 8 x 1 texture (s = u, t = 0, w = 1 at the working precision 20).
class DivideSpans : public testing::DivideTest {
 protected:
  void SetUp() override {
    DivideTest::SetUp();
    context_->colourKey = kKey;
    texels_ = {'a', 'b', kKey, kKey, 'c', kKey, 'd', 'e'};
  }
  uint8_t* Row(int32_t row) { return &frame_[row * pitch_]; }
  std::vector<uint8_t> texels_;
};

TEST_F(DivideSpans, PlainRoutineRecordsEachWrittenRun) {
  SpanRowHead* row = &context_->rows[1];
  uint32_t* count = &context_->rowCounts[1];
  CoveredInterval* current = row->intervals;
  int32_t atEnd = -1;
  // Pixels 2 to 7 show texels 0 to 5: a b * * c *.
  ASSERT_EQ(
      _vxeSpanTransTexture1Copy(context_, row, count, &current, &atEnd, 2 << 20, Row(1) + 2,
                                Row(1) + 8, texels_.data(), 7, 0, 3, 0, 0, 1 << 20, 1 << 20, 0, 0),
      1);
  EXPECT_EQ(Picture()[1], "..ab..c.........");
  EXPECT_EQ(*count, 2u);
  EXPECT_EQ(current, row->intervals + 2);
  EXPECT_EQ(atEnd, 0);
  EXPECT_EQ(row->intervals[0].x0, 2 << 20);
  EXPECT_EQ(row->intervals[0].x1, 4 << 20);
  EXPECT_EQ(row->intervals[1].x0, 6 << 20);
  EXPECT_EQ(row->intervals[1].x1, 7 << 20);
  EXPECT_EQ(context_->drawnPixels, 3u);
}

TEST_F(DivideSpans, JoinRoutineContinuesTheOpenInterval) {
  SpanRowHead* row = &context_->rows[1];
  uint32_t* count = &context_->rowCounts[1];
  struct Case {
    const char* what;
    int32_t s;  // first texel
    int32_t pixels;
    int32_t x1;  // of the continued interval
    uint32_t count;
    int32_t atEnd;
  };
  const Case cases[] = {
      {"written then keyed", 0, 3, 4, 1, 0},
      {"keyed first pixel: x1 set again to the start", 2, 2, 2, 1, 0},
      {"written to the end", 6, 2, 4, 1, 1},
  };
  for (const Case& c : cases) {
    SetScreen(16, 16);
    row->intervals[0] = {0, 2 << 20};  // reopened: x1 not yet valid, not counted
    *count = 0;
    CoveredInterval* current = row->intervals;
    int32_t atEnd = -1;
    ASSERT_EQ(_vxeSpanTransTexture1CopyJoin(context_, row, count, &current, &atEnd, 2 << 20,
                                            Row(1) + 2, Row(1) + 2 + c.pixels, texels_.data(), 7, 0,
                                            3, c.s << 20, 0, 1 << 20, 1 << 20, 0, 0),
              1)
        << c.what;
    EXPECT_EQ(row->intervals[0].x0, 0) << c.what;
    EXPECT_EQ(row->intervals[0].x1, c.x1 << 20) << c.what;
    EXPECT_EQ(*count, c.count) << c.what;
    EXPECT_EQ(current, row->intervals + 1) << c.what;
    EXPECT_EQ(atEnd, c.atEnd) << c.what;
  }
}

TEST_F(DivideSpans, LightAdvancesOverKeyedPixelsToo) {
  SpanRowHead* row = &context_->rows[1];
  CoveredInterval* current = row->intervals;
  int32_t atEnd = -1;
  // Light starts in band 2 and steps one band a pixel; the letter table's
  // level 0 adds the band to the texel.
  ASSERT_EQ(_vxeSpanTransTexture1Light(context_, row, &context_->rowCounts[1], &current, &atEnd, 0,
                                       Row(1), Row(1) + 8, texels_.data(), 7, 0, 3, 0, 0, 1 << 20,
                                       1 << 20, 0, 0, table_.data(), 2 << 16, 1 << 16),
            1);
  const std::string expected = {'a' + 2, 'b' + 3, '.', '.', 'c' + 6, '.', 'd' + 8, 'e' + 9};
  EXPECT_EQ(Picture()[1].substr(0, 8), expected);
  EXPECT_EQ(atEnd, 1);
  EXPECT_EQ(context_->rowCounts[1], 3u);
}

}  // namespace
}  // namespace vxe
