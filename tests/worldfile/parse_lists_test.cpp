// The open-ended lists of a statement: render list, sprite-instance list and
// memory-block list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/worldfile/parse_array.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/statement_actions.h"
#include "platform/message_box.h"

namespace vxe::testing {
namespace {

// Fixture with a world and a parser context. SetUp drains message boxes recorded before the test,
// so Messages() returns only the boxes this test caused.
class ParseLists : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = CreateWorld(nullptr, 0, nullptr);
    context_ = parCreateContext(world_, nullptr);
    platform::TakeRecordedMessageBoxes();
  }
  // The context goes first, before the world it was created for.
  void TearDown() override {
    parDestroyContext(context_);
    DestroyWorld(world_);
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& box : platform::TakeRecordedMessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  World* world_ = nullptr;
  ParserContext* context_ = nullptr;
};

TEST_F(ParseLists, ListsGrowByTenAndKeepEveryEntry) {
  ParseArray renders{};
  ParseArray sprites{};
  ParseArray blocks{};
  int marker[25];
  for (int i = 0; i < 25; ++i) {
    RenderInfo info{};
    info.brightness = static_cast<float>(i);
    ASSERT_EQ(parAddToRenderList(context_, &renders, &info), 0);
    ASSERT_EQ(parAddToSpriteInstList(context_, &sprites, &marker[i]), 0);
    // Each block is a new 8-byte allocation that the list only points to; the loop at the end
    // frees them one by one.
    ASSERT_EQ(parAddToMemoryBlockList(context_, &blocks, _vxeMalloc(8)), 0);
    // Capacity grows in steps of ten; for example, i = 12 gives (12 / 10 + 1) × 10 = 20, and after
    // 25 entries it is 30.
    EXPECT_EQ(renders.capacity, (i / 10 + 1) * 10) << i;
  }
  ASSERT_EQ(parArrayCount(&renders), 25);
  EXPECT_EQ(static_cast<RenderInfo*>(parArrayData(&renders))[24].brightness, 24.0f);
  EXPECT_EQ(static_cast<void**>(parArrayData(&sprites))[13], &marker[13]);
  EXPECT_TRUE(Messages().empty());
  // A list set up with room for some entries grows from there.
  ParseArray announced{};
  // Room for 2 entries; the third add grows it by ten, to 12.
  parArrayInit(&announced, sizeof(void*), 2);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(parAddToSpriteInstList(context_, &announced, &marker[i]), 0);
  EXPECT_EQ(announced.capacity, 12);

  // Frees the blocks while the pointer array still holds them, then frees the arrays themselves.
  auto** data = static_cast<void**>(parArrayData(&blocks));
  for (int32_t i = 0; i < parArrayCount(&blocks); ++i) _vxeFree(data[i]);
  parArrayFree(&blocks);
  parArrayFree(&renders);
  parArrayFree(&sprites);
  parArrayFree(&announced);
}

// Items come zero-filled (also those of a grown block), keep their values
// through every growth and stop at the announced count.
TEST(ParseArrayGrowth, ItemsComeZeroFilledUpToTheAnnouncedCount) {
  ParseArray array{};
  ASSERT_EQ(parArrayInit(&array, sizeof(uint32_t), 100), 0);
  // Each item is checked for zero before ~i is stored; for example, i = 0 stores 0xFFFFFFFF, so a
  // lost value would not pass as zero fill.
  for (uint32_t i = 0; i < 100; ++i) {
    auto* item = static_cast<uint32_t*>(parArrayNext(&array));
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(*item, 0u) << i;
    *item = ~i;
  }
  // Past the announced 100 items Next returns null, and the block has not grown.
  EXPECT_EQ(parArrayNext(&array), nullptr);
  EXPECT_EQ(array.allocated, 100);
  ASSERT_EQ(parArrayCount(&array), 100);
  // Detach hands the buffer to the caller, who frees it with _vxeFree, and leaves the array empty.
  auto* items = static_cast<uint32_t*>(parArrayDetach(&array));
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(items[i], ~i) << i;
  EXPECT_EQ(parArrayCount(&array), 0);
  _vxeFree(items);
}

TEST_F(ParseLists, NullEntriesAreRefusedWithTheirMessage) {
  ParseArray list{};
  const struct {
    std::function<int32_t()> add;
    const char* message;
  } cases[] = {
      {[&] { return parAddToRenderList(context_, &list, nullptr); },
       "can not add NULL to render list"},
      {[&] { return parAddToSpriteInstList(context_, &list, nullptr); },
       "can not add NULL to sprite inst list"},
      {[&] { return parAddToMemoryBlockList(context_, &list, nullptr); },
       "can not add NULL to memory block list"},
  };
  // The same list is used for all three cases; each null add returns 1, records exactly its own
  // message and leaves the list empty.
  for (const auto& c : cases) {
    EXPECT_EQ(c.add(), 1) << c.message;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(parArrayCount(&list), 0) << c.message;
  }
  parArrayFree(&list);
}

}  // namespace
}  // namespace vxe::testing
