// The span buffer: insertion of opaque runs into a row's covered intervals,
// row growth, the colour-keyed run routines and the row allocators.
#include "engine/draw/span_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "engine/core/memory.h"
#include "engine/draw/render_context.h"
#include "tests/support/alloc_fault.h"

namespace vxe {
namespace {

using PixelRun = std::pair<int32_t, int32_t>;  // [first pixel, end pixel)

constexpr int32_t Px(int32_t pixel) { return pixel * kSpanPixel; }

// A context holding only a span buffer of `rows` rows of `capacity` slots.
class SpanBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(4, kSpanIntervalsAtCreation); }
  void TearDown() override { Release(); }

  void Make(uint32_t rows, uint32_t capacity) {
    Release();
    context_ = _vxeNew<RenderContext>();
    ASSERT_NE(context_, nullptr);
    ASSERT_EQ(_vxeAllocRowIntervals(context_, rows, capacity), 1);
  }
  void Release() {
    if (context_ == nullptr) return;
    _vxeFreeRowIntervals(context_);
    _vxeFreeRowScratch(context_);
    _vxeFree(context_);
    context_ = nullptr;
  }

  // Puts the row's list in place (pixels), as earlier spans left it.
  void SetRow(int32_t row, const std::vector<PixelRun>& runs) {
    ASSERT_LE(runs.size(), context_->rows[row].capacity);
    for (size_t k = 0; k < runs.size(); ++k) {
      context_->rows[row].intervals[k] = {Px(runs[k].first), Px(runs[k].second)};
    }
    context_->rowCounts[row] = static_cast<uint32_t>(runs.size());
  }
  std::vector<PixelRun> Row(int32_t row) const {
    std::vector<PixelRun> out;
    for (uint32_t k = 0; k < context_->rowCounts[row]; ++k) {
      const CoveredInterval& c = context_->rows[row].intervals[k];
      out.emplace_back(c.x0 >> 20, c.x1 >> 20);
    }
    return out;
  }
  // Inserts [g, i) (pixels) and returns the parts drawn, in drawing order.
  std::vector<PixelRun> Insert(int32_t row, int32_t g, int32_t i, int32_t* result = nullptr) {
    std::vector<PixelRun> drawn;
    int32_t r =
        _vxeInsertOpaqueSpan(context_, row, Px(g), Px(i), &context_->drawnPixels,
                             [&](int32_t a, int32_t b) { drawn.emplace_back(a >> 20, b >> 20); });
    if (result != nullptr) *result = r;
    return drawn;
  }

  RenderContext* context_ = nullptr;
};

struct InsertCase {
  const char* name;
  std::vector<PixelRun> before;
  PixelRun run;
  std::vector<PixelRun> drawn;
  std::vector<PixelRun> after;
};

TEST_F(SpanBufferTest, InsertDrawsOnlyUncoveredPixelsAndMergesTheList) {
  const InsertCase cases[] = {
      {"empty row", {}, {2, 5}, {{2, 5}}, {{2, 5}}},
      {"right of everything", {{2, 5}}, {7, 9}, {{7, 9}}, {{2, 5}, {7, 9}}},
      {"touching the last on the right", {{2, 5}}, {5, 8}, {{5, 8}}, {{2, 8}}},
      {"gap filled between two", {{2, 5}, {7, 9}}, {4, 8}, {{5, 7}}, {{2, 9}}},
      {"wholly inside", {{2, 9}}, {3, 6}, {}, {{2, 9}}},
      {"equal to an interval", {{2, 9}}, {2, 9}, {}, {{2, 9}}},
      {"starts left, ends inside the first", {{5, 10}}, {2, 7}, {{2, 5}}, {{2, 10}}},
      {"wholly left of the first", {{10, 20}}, {2, 5}, {{2, 5}}, {{2, 5}, {10, 20}}},
      {"touching the first on the left", {{10, 20}}, {2, 10}, {{2, 10}}, {{2, 20}}},
      {"alone in a gap", {{2, 5}, {20, 30}}, {10, 12}, {{10, 12}}, {{2, 5}, {10, 12}, {20, 30}}},
      {"over both ends and every gap",
       {{10, 20}, {30, 40}},
       {5, 45},
       {{40, 45}, {5, 10}, {20, 30}},
       {{5, 45}}},
      {"across three intervals", {{2, 4}, {6, 8}, {10, 12}}, {3, 11}, {{4, 6}, {8, 10}}, {{2, 12}}},
      {"past the last from a gap", {{2, 4}, {6, 8}}, {5, 10}, {{8, 10}, {5, 6}}, {{2, 4}, {5, 10}}},
      {"past the last from inside an earlier one",
       {{2, 4}, {6, 8}},
       {3, 10},
       {{8, 10}, {4, 6}},
       {{2, 10}}},
      {"empty run", {{2, 5}}, {7, 7}, {}, {{2, 5}}},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetRow(1, c.before);
    context_->drawnPixels = 100;
    int32_t result = 0;
    std::vector<PixelRun> drawn = Insert(1, c.run.first, c.run.second, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(Row(1), c.after);
    uint32_t pixels = 0;
    for (const PixelRun& d : c.drawn) pixels += static_cast<uint32_t>(d.second - d.first);
    EXPECT_EQ(context_->drawnPixels, 100 + pixels);
    EXPECT_TRUE(Row(0).empty()) << "another row was touched";
  }
}

TEST_F(SpanBufferTest, SequenceOfRunsLeavesOneInterval) {
  Insert(0, 2, 5);
  Insert(0, 7, 9);
  EXPECT_EQ(Row(0), (std::vector<PixelRun>{{2, 5}, {7, 9}}));
  EXPECT_EQ(Insert(0, 4, 8), (std::vector<PixelRun>{{5, 7}}));
  EXPECT_EQ(Row(0), (std::vector<PixelRun>{{2, 9}}));
  EXPECT_EQ(context_->drawnPixels, 3u + 2u + 2u);
}

// Random runs against a pixel model: no pixel is drawn twice, every pixel of
// a run ends up covered, and the list stays sorted, disjoint and exact.
TEST_F(SpanBufferTest, RandomRunsMatchAPixelModel) {
  constexpr int32_t kWidth = 200;
  std::mt19937 random(12345);
  for (int round = 0; round < 50; ++round) {
    context_->rowCounts[2] = 0;
    std::vector<bool> covered(kWidth, false);
    for (int step = 0; step < 60; ++step) {
      int32_t a = static_cast<int32_t>(random() % kWidth);
      int32_t b = a + 1 + static_cast<int32_t>(random() % 30);
      if (b > kWidth) b = kWidth;
      int32_t result = 0;
      std::vector<PixelRun> drawn = Insert(2, a, b, &result);
      ASSERT_EQ(result, 1);
      for (const PixelRun& d : drawn) {
        ASSERT_LT(d.first, d.second);
        for (int32_t x = d.first; x < d.second; ++x) {
          ASSERT_GE(x, a);
          ASSERT_LT(x, b);
          ASSERT_FALSE(covered[x]) << "pixel " << x << " drawn twice";
          covered[x] = true;
        }
      }
      for (int32_t x = a; x < b; ++x) ASSERT_TRUE(covered[x]) << "pixel " << x << " left open";
      std::vector<bool> listed(kWidth, false);
      int32_t previousEnd = -1;
      for (const PixelRun& r : Row(2)) {
        ASSERT_LT(r.first, r.second);
        ASSERT_GE(r.first, previousEnd) << "intervals overlap or are out of order";
        previousEnd = r.second;
        for (int32_t x = r.first; x < r.second; ++x) listed[x] = true;
      }
      ASSERT_EQ(listed, covered);
    }
  }
}

// 128 separate intervals fill a new row; the 129th grows it by 16.
void FillRow(RenderContext* context, int32_t row, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    int32_t x = static_cast<int32_t>(3 * k);
    ASSERT_EQ(_vxeInsertOpaqueSpan(context, row, Px(x), Px(x + 1), &context->drawnPixels,
                                   [](int32_t, int32_t) {}),
              1);
  }
}

TEST_F(SpanBufferTest, FullRowGrowsBySixteen) {
  FillRow(context_, 0, 128);
  ASSERT_EQ(context_->rows[0].capacity, 128u);
  EXPECT_EQ(Insert(0, 1000, 1001), (std::vector<PixelRun>{{1000, 1001}}));
  EXPECT_EQ(context_->rows[0].capacity, 144u);
  EXPECT_EQ(context_->rowCounts[0], 129u);
  EXPECT_GE(context_->scratchCapacity, 144u);
  EXPECT_EQ(Row(0)[127], (PixelRun{381, 382}));
  // An insertion at the front of a full row moves the tail into the grown array.
  std::vector<PixelRun> full{{10, 11}};
  for (int32_t k = 1; k < 128; ++k) full.emplace_back(20 + 3 * k, 21 + 3 * k);
  SetRow(3, full);
  EXPECT_EQ(Insert(3, 2, 4), (std::vector<PixelRun>{{2, 4}}));
  EXPECT_EQ(context_->rows[3].capacity, 144u);
  EXPECT_EQ(Row(3).front(), (PixelRun{2, 4}));
  EXPECT_EQ(Row(3)[1], (PixelRun{10, 11}));
  EXPECT_EQ(Row(3).back(), (PixelRun{20 + 3 * 127, 21 + 3 * 127}));
}

TEST_F(SpanBufferTest, FailedGrowthDrawsNothingAndKeepsTheRow) {
  FillRow(context_, 0, 128);
  std::vector<PixelRun> before = Row(0);
  uint32_t pixels = context_->drawnPixels;
  {
    testing::AllocationFaults faults(0);
    int32_t result = 0;
    EXPECT_TRUE(Insert(0, 1000, 1001, &result).empty());
    EXPECT_EQ(result, kErrSpanRowGrowth);
  }
  EXPECT_EQ(Row(0), before);
  EXPECT_EQ(context_->rows[0].capacity, 128u);
  EXPECT_EQ(context_->drawnPixels, pixels);
}

TEST_F(SpanBufferTest, GrowthFailuresLeaveRowAndScratchAsTheyWere) {
  SpanRowHead* row = &context_->rows[0];
  CoveredInterval* oldRow = row->intervals;
  CoveredInterval* oldScratch = context_->scratch;
  {
    testing::AllocationFaults faults(0);
    EXPECT_EQ(_vxeGrowRowIntervals(context_, row), kErrSpanRowGrowth);
  }
  {
    testing::AllocationFaults faults(1);  // the row's array, not the scratch
    EXPECT_EQ(_vxeGrowRowIntervals(context_, row), kErrSpanScratchGrowth);
  }
  EXPECT_EQ(row->intervals, oldRow);
  EXPECT_EQ(row->capacity, 128u);
  EXPECT_EQ(context_->scratch, oldScratch);
  EXPECT_EQ(context_->scratchCapacity, 128u);

  // The scratch keeps its contents when it follows the row.
  context_->scratch[5] = {Px(1), Px(2)};
  row->intervals[127] = {Px(7), Px(8)};
  ASSERT_EQ(_vxeGrowRowIntervals(context_, row), 1);
  EXPECT_EQ(row->capacity, 144u);
  EXPECT_EQ(row->intervals[127].x0, Px(7));
  EXPECT_EQ(context_->scratchCapacity, 144u);
  EXPECT_EQ(context_->scratch[5].x1, Px(2));
  // A second row of the old size grows without touching the larger scratch.
  CoveredInterval* scratch = context_->scratch;
  ASSERT_EQ(_vxeGrowRowIntervals(context_, &context_->rows[1]), 1);
  EXPECT_EQ(context_->scratch, scratch);
}

// The colour-keyed spans record their runs with start and close; closing the
// run that fills the row grows it, and the cursor follows.
TEST_F(SpanBufferTest, RunCloseGrowsAFullRowAndMovesTheCursor) {
  Make(1, 2);
  SpanRowHead* row = &context_->rows[0];
  uint32_t* count = &context_->rowCounts[0];
  CoveredInterval* cursor = row->intervals;
  EXPECT_EQ(_vxeSpanRunStart(Px(1), &cursor), 1);
  EXPECT_EQ(_vxeSpanRunClose(context_, row, Px(3), count, &cursor), 1);
  EXPECT_EQ(cursor, row->intervals + 1);
  EXPECT_EQ(_vxeSpanRunStart(Px(5), &cursor), 1);
  EXPECT_EQ(_vxeSpanRunClose(context_, row, Px(6), count, &cursor), 1);
  EXPECT_EQ(row->capacity, 18u);
  EXPECT_EQ(*count, 2u);
  EXPECT_EQ(cursor, row->intervals + 2);
  EXPECT_EQ(Row(0), (std::vector<PixelRun>{{1, 3}, {5, 6}}));

  // A growth failure is reported; the closed run stays counted.
  Make(1, 1);
  row = &context_->rows[0];
  count = &context_->rowCounts[0];
  cursor = row->intervals;
  _vxeSpanRunStart(Px(4), &cursor);
  {
    testing::AllocationFaults faults(0);
    EXPECT_EQ(_vxeSpanRunClose(context_, row, Px(9), count, &cursor), kErrSpanRowGrowth);
  }
  EXPECT_EQ(*count, 1u);
  EXPECT_EQ(Row(0), (std::vector<PixelRun>{{4, 9}}));
  EXPECT_EQ(_vxeSpanPixelCounter(context_), &context_->drawnPixels);
}

TEST_F(SpanBufferTest, RowAllocationIsAllOrNothing) {
  // Heads, counts, then the rows one by one: fail at every step in turn.
  for (int32_t successes = 0; successes < 2 + 5; ++successes) {
    SCOPED_TRACE(successes);
    testing::AllocationFaults faults(successes);
    EXPECT_EQ(_vxeAllocRowIntervals(context_, 5, 16), -1);
    EXPECT_EQ(context_->rowCount, 0);
    EXPECT_EQ(context_->rows, nullptr);
    EXPECT_EQ(context_->rowCounts, nullptr);
  }
  ASSERT_EQ(_vxeAllocRowIntervals(context_, 5, 16), 1);
  EXPECT_EQ(context_->rowCount, 5);
  for (int32_t r = 0; r < 5; ++r) {
    EXPECT_EQ(context_->rows[r].capacity, 16u);
    EXPECT_EQ(context_->rowCounts[r], 0u);
  }
}

TEST_F(SpanBufferTest, RowsWiderThanTheScratchTakeTheScratchAlong) {
  ASSERT_EQ(_vxeAllocRowIntervals(context_, 3, 200), 1);
  EXPECT_EQ(context_->scratchCapacity, 200u);
  // Fewer slots than the scratch leave it alone.
  ASSERT_EQ(_vxeAllocRowIntervals(context_, 3, 100), 1);
  EXPECT_EQ(context_->scratchCapacity, 200u);
  // A scratch that cannot follow would be overrun by an insertion: the rows
  // are refused too.
  {
    testing::AllocationFaults faults(2 + 3);
    EXPECT_EQ(_vxeAllocRowIntervals(context_, 3, 300), -1);
  }
  EXPECT_EQ(context_->rowCount, 0);
  EXPECT_EQ(context_->rows, nullptr);
}

}  // namespace
}  // namespace vxe
