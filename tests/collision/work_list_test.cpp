// The region work list: seeded entries first, sorted insertion, re-sorting
// and the cursor.
#include "engine/collision/collision_query.h"
#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

std::vector<std::pair<int32_t, float>> Entries(const RegionWorkList& list) {
  std::vector<std::pair<int32_t, float>> out;
  for (uint32_t i = 0; i < list.count; ++i) {
    out.emplace_back(list.entries[i].region, list.entries[i].entryDistance);
  }
  return out;
}

using Order = std::vector<std::pair<int32_t, float>>;

TEST(RegionWorkListTest, PushKeepsEachRegionOnce) {
  RegionWorkList list{};
  EXPECT_EQ(_vxeRegionListPush(&list, 4), 1);
  EXPECT_EQ(_vxeRegionListPush(&list, 7), 1);
  EXPECT_EQ(_vxeRegionListPush(&list, 4), 1);
  EXPECT_EQ(Entries(list), (Order{{4, 0}, {7, 0}}));
  int32_t index = -1;
  EXPECT_EQ(_vxeRegionListFind(&list, 7, &index), &list.entries[1]);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(_vxeRegionListFind(&list, 9, &index), nullptr);
}

TEST(RegionWorkListTest, SortedInsertionAfterSeededEntries) {
  RegionWorkList list{};
  _vxeRegionListPush(&list, 0);
  _vxeRegionListPush(&list, 1);
  _vxeRegionListInsertSorted(&list, 10, 5.0f);
  _vxeRegionListInsertSorted(&list, 11, 2.0f);
  _vxeRegionListInsertSorted(&list, 12, 5.0f);   // equal distances: newest last
  _vxeRegionListInsertSorted(&list, 13, -1.5f);  // raised to 0, behind the seeded ones
  EXPECT_EQ(Entries(list), (Order{{0, 0}, {1, 0}, {13, 0}, {11, 2}, {10, 5}, {12, 5}}));
}

TEST(RegionWorkListTest, ResortMovesForwardButNeverPastTheFirst) {
  RegionWorkList list{};
  _vxeRegionListPush(&list, 0);
  _vxeRegionListInsertSorted(&list, 1, 3.0f);
  _vxeRegionListInsertSorted(&list, 2, 7.0f);
  _vxeRegionListInsertSorted(&list, 3, 9.0f);
  list.entries[3].visited = 1;
  // Region 3 touched again at 3: it moves in front of 2 and behind the equal 1.
  _vxeRegionListResort(&list, &list.entries[3], 3.0f);
  EXPECT_EQ(Entries(list), (Order{{0, 0}, {1, 3}, {3, 3}, {2, 7}}));
  EXPECT_EQ(list.entries[2].visited, 1);
  // A smaller distance than the first entry's still stops behind it.
  _vxeRegionListResort(&list, &list.entries[3], -2.0f);
  EXPECT_EQ(Entries(list), (Order{{0, 0}, {2, -2}, {1, 3}, {3, 3}}));
  // Not smaller than the one in front: only the distance changes.
  _vxeRegionListResort(&list, &list.entries[3], 3.0f);
  EXPECT_EQ(list.entries[3].region, 3);
}

TEST(RegionWorkListTest, CursorFollowsEntriesPlacedBehindIt) {
  RegionWorkList list{};
  _vxeRegionListPush(&list, 0);
  _vxeRegionListInsertSorted(&list, 1, 4.0f);
  RegionWorkEntry* e = _vxeRegionListNextUnvisited(&list);
  ASSERT_EQ(e->region, 0);
  e->visited = 1;
  e = _vxeRegionListNextUnvisited(&list);
  ASSERT_EQ(e->region, 1);
  e->visited = 1;
  EXPECT_EQ(_vxeRegionListNextUnvisited(&list), nullptr);
  EXPECT_EQ(list.cursor, 2u);
  // A region inserted in front of the cursor is still found.
  _vxeRegionListInsertSorted(&list, 2, 2.0f);
  EXPECT_EQ(list.cursor, 1u);
  e = _vxeRegionListNextUnvisited(&list);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->region, 2);
  // The entry is not marked by being found.
  EXPECT_EQ(e->visited, 0);
}

TEST(RegionWorkListTest, The129thRegionIsRefused) {
  RegionWorkList list{};
  for (int32_t r = 0; r < 64; ++r) ASSERT_EQ(_vxeRegionListPush(&list, r), 1);
  for (int32_t r = 64; r < 128; ++r) ASSERT_EQ(_vxeRegionListInsertSorted(&list, r, 1.0f), 1);
  EXPECT_EQ(_vxeRegionListPush(&list, 500), -1);
  EXPECT_EQ(_vxeRegionListInsertSorted(&list, 501, 0.5f), -1);
  EXPECT_EQ(_vxeRegionListPush(&list, 5), 1);  // already listed
  EXPECT_EQ(list.count, 128u);
}

}  // namespace
}  // namespace vxe::testing
