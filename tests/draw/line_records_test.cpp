// The constant-depth line-record table and the column span lists: growth,
// failures and the all-or-nothing allocation of the columns.
#include "engine/draw/line_records.h"

#include <gtest/gtest.h>

#include "engine/core/memory.h"
#include "engine/draw/render_context.h"
#include "tests/support/alloc_fault.h"

namespace vxe {
namespace {

class LineRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = _vxeNew<RenderContext>();
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    _vxeFreeLineRecords(context_);
    _vxeFreeColumnSpanLists(context_);
    _vxeFreeRowScratch(context_);
    _vxeFree(context_);
  }
  RenderContext* context_ = nullptr;
};

TEST_F(LineRecordsTest, TableGrowsByAQuarterKeepingItsRecords) {
  ASSERT_EQ(_vxeAllocLineRecords(context_, kLineRecordsAtCreation), 1);
  for (uint32_t k = 0; k < 64; ++k) {
    context_->lineRecords[k].rowPos = static_cast<int32_t>(k) * 7;
    context_->lineRecords[k].vQuadStep = static_cast<float>(k);
  }
  context_->lineRecordsUsed = 9;
  for (uint32_t expected : {80u, 100u, 125u, 156u}) {
    ASSERT_EQ(_vxeGrowLineRecords(context_), 1);
    EXPECT_EQ(context_->lineRecordCapacity, expected);
  }
  for (uint32_t k = 0; k < 64; ++k) {
    EXPECT_EQ(context_->lineRecords[k].rowPos, static_cast<int32_t>(k) * 7);
    EXPECT_EQ(context_->lineRecords[k].vQuadStep, static_cast<float>(k));
  }
  EXPECT_EQ(context_->lineRecordsUsed, 9);
  context_->lineRecords[155].segLines = 1;  // the last grown slot is writable
}

// A table of fewer than 4 records cannot grow by a quarter, and an emptied
// one not at all: both still gain room, so a builder never writes past the end.
TEST_F(LineRecordsTest, SmallAndEmptiedTablesStillGrow) {
  const struct {
    uint32_t from;
    uint32_t to;
  } cases[] = {{0, 64}, {1, 2}, {3, 4}, {4, 5}, {8, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    if (c.from == 0) {
      _vxeFreeLineRecords(context_);
    } else {
      ASSERT_EQ(_vxeAllocLineRecords(context_, c.from), 1);
    }
    ASSERT_EQ(_vxeGrowLineRecords(context_), 1);
    EXPECT_EQ(context_->lineRecordCapacity, c.to);
    context_->lineRecords[c.to - 1].segWidth = 1;
  }
}

TEST_F(LineRecordsTest, FailedGrowthEmptiesTheTable) {
  ASSERT_EQ(_vxeAllocLineRecords(context_, 64), 1);
  context_->lineRecordsUsed = 12;
  {
    testing::AllocationFaults faults(0);
    EXPECT_EQ(_vxeGrowLineRecords(context_), -1);
  }
  EXPECT_EQ(context_->lineRecords, nullptr);
  EXPECT_EQ(context_->lineRecordCapacity, 0u);
  EXPECT_EQ(context_->lineRecordsUsed, 0);
  {
    testing::AllocationFaults faults(0);
    EXPECT_EQ(_vxeAllocLineRecords(context_, 64), -1);
  }
  EXPECT_EQ(context_->lineRecordCapacity, 0u);
}

TEST_F(LineRecordsTest, ColumnAllocationIsAllOrNothing) {
  ASSERT_EQ(_vxeAllocRowScratch(context_, 128), 1);
  // Heads, then the columns' lists one by one: fail at every step in turn.
  for (int32_t successes = 0; successes < 1 + 6; ++successes) {
    SCOPED_TRACE(successes);
    testing::AllocationFaults faults(successes);
    EXPECT_EQ(_vxeAllocColumnSpanLists(context_, 6, 32), -1);
    EXPECT_EQ(context_->columnCount, 0u);
    EXPECT_EQ(context_->columns, nullptr);
  }
  ASSERT_EQ(_vxeAllocColumnSpanLists(context_, 6, 32), 1);
  EXPECT_EQ(context_->columnCount, 6u);
  for (uint32_t c = 0; c < 6; ++c) {
    EXPECT_EQ(context_->columns[c].capacity, 32u);
    EXPECT_NE(context_->columns[c].runs, nullptr);
  }
  EXPECT_EQ(context_->scratchCapacity, 128u);  // already large enough

  // More entries than the scratch holds take the scratch along.
  ASSERT_EQ(_vxeAllocColumnSpanLists(context_, 2, 300), 1);
  EXPECT_EQ(context_->columnCount, 2u);
  EXPECT_EQ(context_->scratchCapacity, 300u);
  {
    testing::AllocationFaults faults(1 + 2);  // the scratch fails
    EXPECT_EQ(_vxeAllocColumnSpanLists(context_, 2, 400), -1);
  }
  EXPECT_EQ(context_->columnCount, 0u);
}

TEST_F(LineRecordsTest, ColumnGrowthKeepsEntriesAndTheEndIndex) {
  ASSERT_EQ(_vxeAllocColumnSpanLists(context_, 3, 4), 1);
  ColumnSpanList* column = &context_->columns[1];
  for (int32_t k = 0; k < 4; ++k) column->runs[k] = {k * 10, k * 10 + 5};
  column->count = 3;
  column->lastRun = column->runs + 2;

  EXPECT_EQ(_vxeGrowColumnSpanList(column, 10), 0);
  EXPECT_EQ(column->capacity, 10u);
  EXPECT_EQ(column->lastRun, column->runs + 2);
  EXPECT_EQ(column->count, 3u);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(column->runs[k].x0, k * 10);
    EXPECT_EQ(column->runs[k].x1, k * 10 + 5);
  }
  column->runs[9] = {1, 2};  // the new entries are writable

  // Failures and shrinking leave the list as it was.
  CoveredInterval* runs = column->runs;
  {
    testing::AllocationFaults faults(0);
    EXPECT_EQ(_vxeGrowColumnSpanList(column, 20), -1);
  }
  EXPECT_EQ(_vxeGrowColumnSpanList(column, 5), -1);
  EXPECT_EQ(column->runs, runs);
  EXPECT_EQ(column->capacity, 10u);
  EXPECT_EQ(column->lastRun, runs + 2);
}

}  // namespace
}  // namespace vxe
