// The list under the callback chain.
#include <gtest/gtest.h>

#include <vector>

#include "input/input.h"

namespace {

using namespace vxe;

class InputListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = _InputListNew(7);
    ASSERT_NE(list_, nullptr);
  }
  // _InputListFree frees the nodes still linked; unlinked ones are ours.
  void TearDown() override { _InputListFree(list_); }

  InputNode* Node(int8_t priority, const char* name = nullptr) {
    auto* node = static_cast<InputNode*>(_InputMemAlloc(sizeof(InputNode), INPUT_MEM_ZERO));
    node->priority = priority;
    node->name = name;
    return node;
  }
  std::vector<InputNode*> Nodes() {
    std::vector<InputNode*> out;
    for (int32_t i = 0; InputNode* n = _InputListNth(list_, i); ++i) out.push_back(n);
    return out;
  }
  void Free(InputNode* node) { _InputMemFree(node, sizeof(InputNode)); }

  InputList* list_ = nullptr;
};

TEST_F(InputListTest, EmptyListAnswersNullsAndZero) {
  EXPECT_EQ(list_->type, 7);
  EXPECT_EQ(_InputListCount(list_), 0);
  EXPECT_EQ(_InputListRemoveHead(list_), nullptr);
  EXPECT_EQ(_InputListRemoveTail(list_), nullptr);
  EXPECT_EQ(_InputListNth(list_, 0), nullptr);
  EXPECT_EQ(_InputListFindName(list_, "a"), nullptr);
  // The sentinels are not nodes: removing them does nothing.
  EXPECT_EQ(_InputListRemove(&list_->head), nullptr);
  EXPECT_EQ(_InputListRemove(&list_->tail), nullptr);
  EXPECT_EQ(_InputListCount(list_), 0);
}

TEST_F(InputListTest, EnqueueGoesBeforeTheFirstStrictlyLowerPriority) {
  InputNode* a50 = Node(50);
  InputNode* b60 = Node(60);
  InputNode* c50 = Node(50);
  InputNode* dm1 = Node(-1);
  InputNode* e60 = Node(60);
  for (InputNode* n : {a50, dm1, b60, c50, e60}) _InputListEnqueue(list_, n);
  EXPECT_EQ(Nodes(), (std::vector<InputNode*>{b60, e60, a50, c50, dm1}));
  EXPECT_EQ(_InputListIndexOf(list_, c50), 3);
  EXPECT_EQ(_InputListNth(list_, 5), nullptr);
  EXPECT_EQ(_InputListNth(list_, -1), nullptr);
}

TEST_F(InputListTest, InsertionsRemovalsAndLookups) {
  InputNode* a = Node(0, "a");
  InputNode* b = Node(0, "b");
  InputNode* c = Node(0);
  InputNode* d = Node(0, "b");
  _InputListAddTail(list_, a);
  _InputListInsert(b, &list_->tail);  // the tail sentinel: after the last node
  _InputListInsertAfterNode(a, c);
  _InputListInsert(d, &list_->head);  // the head sentinel: first
  EXPECT_EQ(Nodes(), (std::vector<InputNode*>{d, a, c, b}));
  EXPECT_EQ(_InputListCount(list_), 4);

  EXPECT_EQ(_InputListFindName(list_, "b"), d);        // first in list order
  EXPECT_EQ(_InputListFindName(list_, "B"), nullptr);  // case matters
  EXPECT_EQ(_InputListFindName(list_, "a"), a);

  EXPECT_EQ(_InputListRemove(c), c);
  EXPECT_EQ(_InputListRemove(c), nullptr);  // already out
  EXPECT_EQ(_InputListIndexOf(list_, c), -1);
  EXPECT_EQ(_InputListRemoveHead(list_), d);
  EXPECT_EQ(_InputListRemoveTail(list_), b);
  EXPECT_EQ(Nodes(), (std::vector<InputNode*>{a}));
  Free(b);
  Free(c);
  Free(d);
  // `a` is still linked and goes with the list.
}

}  // namespace
