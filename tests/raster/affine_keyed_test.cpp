// The colour-keyed affine rasterizers: key texels leave their pixels and
// the span buffer open, written runs join the intervals they touch, and a
// row that fills up grows while the set-aside intervals come back behind
// the new runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/raster/affine/affine_raster.h"
#include "tests/raster/affine_fixture.h"
#include "tests/support/alloc_fault.h"

namespace vxe {
namespace {

using testing::Pairs;

class AffineKeyed : public testing::AffineTest {
 protected:
  void SetUp() override {
    AffineTest::SetUp();
    context_->colourKey = 'K';
    SetScreen(32, 1);
  }
};

// Row 0 of a 32 x 1 screen; the texture is one row of 32 texels, pixel c
// showing texel c.
TEST_F(AffineKeyed, WrittenRunsJoinOrSplitTheRowsIntervals) {
  const struct {
    const char* name;
    Pairs before;
    int32_t a, b;         // the polygon's run
    const char* texture;  // texels from column 0
    const char* picture;  // the row afterwards, first 16 columns
    Pairs after;
  } cases[] = {
      {"empty row", {}, 2, 10, "abcdKKghiKklmnop", "..cd..ghi.......", {{2, 4}, {6, 9}}},
      {"only key texels", {}, 2, 10, "KKKKKKKKKKKKKKKK", "................", {}},
      {"continues the last interval",
       {{0, 2}},
       2,
       6,
       "abcdefghijklmnop",
       "..cdef..........",
       {{0, 6}}},
      {"key at the last interval's end",
       {{0, 2}},
       2,
       6,
       "abKdefghijklmnop",
       "...def..........",
       {{0, 2}, {3, 6}}},
      {"gap filled", {{0, 2}, {6, 8}}, 2, 6, "abcdefghijklmnop", "..cdef..........", {{0, 8}}},
      {"gap ends written, key between",
       {{0, 2}, {6, 8}},
       2,
       6,
       "abcKKfghijklmnop",
       "..c..f..........",
       {{0, 3}, {5, 8}}},
      {"gap's last texel a key",
       {{0, 2}, {6, 8}},
       2,
       6,
       "abcdeKghijklmnop",
       "..cde...........",
       {{0, 5}, {6, 8}}},
      {"runs before the next interval",
       {{10, 12}, {14, 16}},
       2,
       8,
       "abcdKfghijklmnop",
       "..cd.fgh........",
       {{2, 4}, {5, 8}, {10, 12}, {14, 16}}},
      {"gaps on both sides of an interval",
       {{4, 6}, {12, 13}},
       2,
       9,
       "abcKefgKijklmnop",
       "..c...g.i.......",
       {{2, 3}, {4, 7}, {8, 9}, {12, 13}}},
  };
  for (const auto& c : cases) {
    SetScreen(32, 1);
    std::string texture = c.texture;
    texture.resize(32, 'z');
    SetRowTexture(texture);
    SetIntervals(0, c.before);
    std::vector<ClipVertex> v = RowRun(c.a, c.b);
    ASSERT_EQ(_vxeRasterTransTexture4Copy(context_, v.data(), 4, &info_), 1) << c.name;
    EXPECT_EQ(Picture()[0].substr(0, 16), c.picture) << c.name;
    EXPECT_EQ(Intervals(0), c.after) << c.name;
    EXPECT_EQ(context_->drawnPixels, static_cast<uint32_t>(PixelsNot())) << c.name;
  }
}

TEST_F(AffineKeyed, EveryPixelOperationSkipsKeyTexelsBeforeTheTable) {
  // The table maps 'a' to 'K': a written 'a' still counts as written.
  SetRowTexture(std::string("aKbK") + std::string(28, 'c'));
  std::vector<uint8_t>& table = table_;
  for (int32_t level = 0; level < 16 * 16; ++level) table[level * 256 + 'a'] = 'K';
  std::vector<ClipVertex> v = RowRun(0, 4);
  using Raster = int32_t (*)(RenderContext*, ClipVertex*, int32_t, RenderInfo*);
  for (Raster raster : {_vxeRasterTransTexture4Remap, _vxeRasterTransTexture4Light,
                        _vxeRasterTransTexture4LightFog}) {
    SetScreen(32, 1);
    info_.remapRow = context_->table;
    ASSERT_EQ(raster(context_, v.data(), 4, &info_), 1);
    EXPECT_EQ(Picture()[0].substr(0, 4), "K.b.");
    EXPECT_EQ(Intervals(0), (Pairs{{0, 1}, {2, 3}}));
    EXPECT_EQ(context_->drawnPixels, 2u);
  }
}

TEST_F(AffineKeyed, ARowThatFillsUpGrowsAndKeepsTheSetAsideIntervals) {
  // Capacity 4 with one interval right of the run: six runs are written
  // into the gap, the row grows inside the span, and the interval set aside
  // follows the new runs.
  _vxeFree(context_->rows[0].intervals);
  context_->rows[0].capacity = 4;
  context_->rows[0].intervals =
      static_cast<CoveredInterval*>(_vxeMalloc(4 * sizeof(CoveredInterval)));
  SetIntervals(0, {{20, 22}});
  SetRowTexture("aKaKaKaKaKaKaKaKaKaKaKaKaKaKaKaK");
  std::vector<ClipVertex> v = RowRun(0, 12);
  ASSERT_EQ(_vxeRasterTransTexture4Copy(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(context_->rows[0].capacity, 20u);
  EXPECT_EQ(Intervals(0), (Pairs{{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {20, 22}}));
  EXPECT_EQ(Picture()[0].substr(0, 12), "a.a.a.a.a.a.");
  EXPECT_EQ(context_->drawnPixels, 6u);
}

TEST_F(AffineKeyed, ARunRightOfAFullRowGrowsItFirst) {
  // Capacity 2, both slots in use, the run wholly right of them.
  _vxeFree(context_->rows[0].intervals);
  context_->rows[0].capacity = 2;
  context_->rows[0].intervals =
      static_cast<CoveredInterval*>(_vxeMalloc(2 * sizeof(CoveredInterval)));
  SetIntervals(0, {{0, 1}, {2, 3}});
  SetRowTexture("abcdefgKijklmnopqrstuvwxyzabcdef");
  std::vector<ClipVertex> v = RowRun(5, 10);
  ASSERT_EQ(_vxeRasterTransTexture4Copy(context_, v.data(), 4, &info_), 1);
  EXPECT_EQ(context_->rows[0].capacity, 18u);
  EXPECT_EQ(Intervals(0), (Pairs{{0, 1}, {2, 3}, {5, 7}, {8, 10}}));
  EXPECT_EQ(Picture()[0].substr(0, 10), ".....fg.ij");
}

TEST_F(AffineKeyed, AGrowthThatFailsStopsTheSpanAtThePixelThatClosedTheRun) {
  // Capacity 2: closing the second run fills the row, and its growth
  // fails. Pixels 0-1 and 3-4 are written and counted; from the key at 5
  // on nothing is, though the span's first full block goes on past it.
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP();
  SetScreen(32, 1);
  _vxeFree(context_->rows[0].intervals);
  context_->rows[0].capacity = 2;
  context_->rows[0].intervals =
      static_cast<CoveredInterval*>(_vxeMalloc(2 * sizeof(CoveredInterval)));
  SetRowTexture("abKdeKghijklmnopqrstuvwxyzabcdef");
  std::vector<ClipVertex> v = RowRun(0, 32);
  int32_t result;
  {
    testing::AllocationFaults faults(0);
    result = _vxeRasterTransTexture4Copy(context_, v.data(), 4, &info_);
  }
  EXPECT_LT(result, 0);
  EXPECT_EQ(Picture()[0], "ab.de...........................");
  EXPECT_EQ(context_->drawnPixels, 4u);
}

TEST_F(AffineKeyed, LightFogStepsEveryContinuedSpanByBlocks) {
  // The run [0, 32) beside an interval [0, 1): T is reopened and continued
  // from 1; its span steps light and fog once after 16 pixels from 1.
  SetRowTexture(std::string(32, 'a'));
  SetIntervals(0, {{0, 1}});
  std::vector<ClipVertex> v = RowRun(0, 32);
  v[0].light = v[3].light = 0.0f;
  v[1].light = v[2].light = 0.99999f;
  v[0].fog = v[3].fog = 0.0f;
  v[1].fog = v[2].fog = 0.5f;
  ASSERT_EQ(_vxeRasterTransTexture4LightFog(context_, v.data(), 4, &info_), 1);
  const std::string row = Picture()[0];
  EXPECT_EQ(row[0], '.');
  EXPECT_EQ(row.substr(1, 16), std::string(16, row[1]));
  EXPECT_EQ(row.substr(17), std::string(15, row[17]));
  EXPECT_NE(row[1], row[17]);
  EXPECT_EQ(Intervals(0), (Pairs{{0, 32}}));
}

}  // namespace
}  // namespace vxe
