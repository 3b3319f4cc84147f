/*
 * Tests the world's active-AI list, a doubly linked list whose nodes are taken from fixed-size
 * pools. Fake actor instances stand in for real objects; their kind operations give the list a
 * node slot and a callback. The fixture creates actors outside the item lists and has every
 * callback append its tag to a shared static log. It can also attach a per-actor action that runs
 * during processing, so tests can change the list mid-run. Tests cover pool layout and node reuse,
 * agreement of links and count, refusal of misuse, runs that continue after mutation, interval
 * scheduling, the world listing itself, and freeing every pool.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/active_ai.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "tests/core/object_fixture.h"

namespace vxe {
namespace {

using testing::FakeInstance;
using testing::FakeKindsTest;

class ActiveAITest : public FakeKindsTest {
 public:
  // Actions are cleared first so no stored closure refers to a freed actor. Still-listed actors
  // are removed before they are freed so the list never points at freed memory. The base teardown
  // then destroys the world.
  void TearDown() override {
    actions().clear();
    for (FakeInstance* actor : actors_) {
      if (actor->aiNode != nullptr) RemoveItemFromActiveAIList(world_, actor);
      // The tag was copied when the actor was made, so the actor owns it.
      _vxeFree(actor->header.tag);
      _vxeFree(actor);
    }
    FakeKindsTest::TearDown();
  }

  // An actor instance (not in the item lists: the active-AI list does not
  // need them) whose callback records its name and runs its action.
  FakeInstance* Actor(const char* name) {
    auto* actor = _vxeNew<FakeInstance>();
    actor->header.type = kActorInstance;
    actor->header.tag = _vxeCopyString(name);
    // The fixture's activeAICallback operation returns this field, so processing reaches Record
    // for every actor.
    actor->callback = Record;
    // Recorded so that TearDown delists and frees every actor, including those a case creates
    // inside its setup.
    actors_.push_back(actor);
    return actor;
  }

  // Reads each node's object as a FakeInstance. This only holds while the world itself is not
  // listed.
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (ActiveAIListNode* n = world_->activeAIHead; n != nullptr; n = n->next) {
      names.emplace_back(static_cast<FakeInstance*>(n->object)->header.tag);
    }
    return names;
  }

  // Checks that the event pointer is the shared _vxeEventActiveAITick object itself, not merely an
  // equal value. It then logs the tag and runs any registered action, which may change the list
  // while the run is in progress.
  static int32_t Record(const int32_t* event, World* world, void* object) {
    EXPECT_EQ(*event, kEventActiveAITick);
    EXPECT_EQ(event, &_vxeEventActiveAITick);
    auto* actor = static_cast<FakeInstance*>(object);
    calls().emplace_back(actor->header.tag);
    auto it = actions().find(actor);
    if (it != actions().end()) it->second(world);
    return 0;
  }

  // Function-local statics let the static callback reach these without an instance. They outlive
  // each test, which is why every test clears them.
  static std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
  }
  static std::map<void*, std::function<void(World*)>>& actions() {
    static std::map<void*, std::function<void(World*)>> table;
    return table;
  }

  std::vector<FakeInstance*> actors_;
};

TEST_F(ActiveAITest, NodesComeFromPoolsOfFiveHundredElevenUsable) {
  ActiveAIListNode* pool = world_->activeAIFirstPool;
  std::vector<FakeInstance*> listed;
  for (int i = 0; i < 512; ++i) {
    listed.push_back(Actor("a"));
    ASSERT_EQ(AppendItemToActiveAIList(world_, listed.back()), 0);
  }
  // The first 511 actors take consecutive nodes of the first pool.
  for (int i = 0; i < 511; ++i) ASSERT_EQ(listed[i]->aiNode, &pool[i]) << i;
  // The 512th takes node 0 of a second pool, linked through node 511.
  ActiveAIListNode* second = pool[kActiveAIPoolNodes - 1].next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(listed[511]->aiNode, second);
  // The pool's last node serves only as the link to the next pool and holds no object, so each
  // pool lists one actor fewer than it has nodes.
  EXPECT_EQ(pool[kActiveAIPoolNodes - 1].object, nullptr);
  EXPECT_EQ(GetActiveAIListCount(world_), 512);

  // A freed node is the next one taken.
  ASSERT_EQ(RemoveItemFromActiveAIList(world_, listed[7]), 0);
  // Removal also clears the object's node pointer, which is how the list tells whether an object
  // is listed.
  EXPECT_EQ(listed[7]->aiNode, nullptr);
  FakeInstance* late = Actor("late");
  // Prepend reuses freed node 7 instead of the next untouched node in the second pool. That node
  // becomes the head even though it sits in the middle of its pool.
  ASSERT_EQ(PrependItemToActiveAIList(world_, late), 0);
  EXPECT_EQ(late->aiNode, &pool[7]);
  EXPECT_EQ(world_->activeAIHead, &pool[7]);
}

TEST_F(ActiveAITest, InsertionsAndRemovalsKeepTheLinksAndCount) {
  FakeInstance* a = Actor("a");
  FakeInstance* b = Actor("b");
  FakeInstance* c = Actor("c");
  FakeInstance* d = Actor("d");
  FakeInstance* e = Actor("e");
  // The list grows as b, then a b, then a b d, then a b c d, then e a b c d, so insertions at the
  // head, at the tail and in the middle are all covered.
  ASSERT_EQ(AppendItemToActiveAIList(world_, b), 0);
  ASSERT_EQ(PrependItemToActiveAIList(world_, a), 0);
  ASSERT_EQ(InsertItemAfterInActiveAIList(world_, b, d), 0);   // after the tail
  ASSERT_EQ(InsertItemBeforeInActiveAIList(world_, d, c), 0);  // in the middle
  ASSERT_EQ(InsertItemBeforeInActiveAIList(world_, a, e), 0);  // before the head
  EXPECT_EQ(Order(), (std::vector<std::string>{"e", "a", "b", "c", "d"}));
  EXPECT_EQ(GetActiveAIListCount(world_), 5);
  // Backward links agree with the forward ones.
  std::vector<std::string> backward;
  for (ActiveAIListNode* n = world_->activeAITail; n != nullptr; n = n->prev) {
    backward.emplace_back(static_cast<FakeInstance*>(n->object)->header.tag);
  }
  EXPECT_EQ(backward, (std::vector<std::string>{"d", "c", "b", "a", "e"}));

  // Removes from the middle, then the head, then the tail, then the new head, leaving only b.
  for (FakeInstance* x : {c, e, d, a}) ASSERT_EQ(RemoveItemFromActiveAIList(world_, x), 0);
  EXPECT_EQ(Order(), (std::vector<std::string>{"b"}));
  ASSERT_EQ(RemoveItemFromActiveAIList(world_, b), 0);
  EXPECT_EQ(world_->activeAIHead, nullptr);
  EXPECT_EQ(world_->activeAITail, nullptr);
  EXPECT_EQ(GetActiveAIListCount(world_), 0);
  // Appending to the emptied list makes its single node both head and tail.
  ASSERT_EQ(AppendItemToActiveAIList(world_, c), 0);
  EXPECT_EQ(world_->activeAIHead, c->aiNode);
  EXPECT_EQ(world_->activeAITail, c->aiNode);
}

TEST_F(ActiveAITest, MisuseIsRefusedWithoutChangingTheList) {
  FakeInstance* a = Actor("a");
  FakeInstance* unlisted = Actor("u");
  // CreateWorld in the fixture has already initialised the list, so a second init is refused with
  // its own code.
  EXPECT_EQ(InitActiveAIList(world_), kErrActiveAIInitTwice);
  ASSERT_EQ(AppendItemToActiveAIList(world_, a), 0);
  // A second append of an already-listed object is refused instead of linking it twice.
  EXPECT_EQ(AppendItemToActiveAIList(world_, a), kErrGeneral);  // listed twice
  EXPECT_EQ(RemoveItemFromActiveAIList(world_, unlisted), kErrGeneral);
  // The anchor is unlisted, so the insertion of x is refused.
  EXPECT_EQ(InsertItemAfterInActiveAIList(world_, unlisted, Actor("x")), kErrGeneral);
  EXPECT_EQ(AppendItemToActiveAIList(world_, nullptr), kErrGeneral);
  // None of the refused calls changed the count or the order.
  EXPECT_EQ(GetActiveAIListCount(world_), 1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a"}));
}

TEST_F(ActiveAITest, RunsKeepGoingWhenCallbacksChangeTheList) {
  struct Case {
    const char* name;
    // Builds actors a, b, c and sets the actions; returns the expected calls.
    std::function<std::vector<std::string>(ActiveAITest*, FakeInstance*, FakeInstance*,
                                           FakeInstance*)>
        setUp;
  };
  const Case cases[] = {
      {"a removes the node after its own",
       [](ActiveAITest*, FakeInstance* a, FakeInstance* b, FakeInstance*) {
         // b is removed before the cursor reaches it, so it is never called.
         actions()[a] = [b](World* w) { RemoveItemFromActiveAIList(w, b); };
         return std::vector<std::string>{"a", "c"};
       }},
      {"the last node appends a new one",
       [](ActiveAITest* t, FakeInstance*, FakeInstance*, FakeInstance* c) {
         FakeInstance* d = t->Actor("d");
         // A node appended by the tail's own callback is still reached in the same run.
         actions()[c] = [d](World* w) { AppendItemToActiveAIList(w, d); };
         return std::vector<std::string>{"a", "b", "c", "d"};
       }},
      // The cursor sits on b when a removes itself and then b, the new head:
      // the run must go on with c, not with b's freed node.
      {"a removes itself and the head after it",
       [](ActiveAITest*, FakeInstance* a, FakeInstance* b, FakeInstance*) {
         actions()[a] = [a, b](World* w) {
           RemoveItemFromActiveAIList(w, a);
           RemoveItemFromActiveAIList(w, b);
         };
         return std::vector<std::string>{"a", "c"};
       }},
      {"b inserts before c, the next node",
       [](ActiveAITest* t, FakeInstance*, FakeInstance* b, FakeInstance* c) {
         FakeInstance* x = t->Actor("x");
         // x goes between b and c, ahead of the cursor, so it is called before c.
         actions()[b] = [c, x](World* w) { InsertItemBeforeInActiveAIList(w, c, x); };
         return std::vector<std::string>{"a", "b", "x", "c"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    actions().clear();
    calls().clear();
    // Delists the previous case's actors. They stay in actors_ so TearDown can free them.
    for (FakeInstance* actor : actors_) {
      if (actor->aiNode != nullptr) RemoveItemFromActiveAIList(world_, actor);
    }
    FakeInstance* a = Actor("a");
    FakeInstance* b = Actor("b");
    FakeInstance* cc = Actor("c");
    for (FakeInstance* x : {a, b, cc}) ASSERT_EQ(AppendItemToActiveAIList(world_, x), 0);
    std::vector<std::string> expected = c.setUp(this, a, b, cc);
    // The run is expected to return 1 whatever change the callbacks made.
    EXPECT_EQ(ProcessActiveAIList(world_), 1);
    EXPECT_EQ(calls(), expected);
  }
}

TEST_F(ActiveAITest, DueObjectsAreCalledAtTheirIntervals) {
  FakeInstance* every = Actor("every");
  FakeInstance* tenth = Actor("tenth");
  ASSERT_EQ(AppendItemToActiveAIList(world_, every), 0);
  ASSERT_EQ(AppendItemToActiveAIList(world_, tenth), 0);
  // Interval 0 makes the actor due on every run. Interval 100 makes it due once every 100 time
  // units.
  every->aiNode->interval = 0;
  tenth->aiNode->interval = 100;
  std::map<std::string, int> counts;
  // The times 0, 10, ..., 200 give 21 runs. tenth is due at 0, 100 and 200, and each call moves
  // its due time on by 100.
  for (uint32_t t = 0; t <= 200; t += 10) {
    SetWorldTime(world_, t);
    calls().clear();
    ProcessActiveAIList(world_);
    for (const std::string& name : calls()) ++counts[name];
  }
  EXPECT_EQ(counts["every"], 21);
  EXPECT_EQ(counts["tenth"], 3);  // at 0, 100 and 200
  // After the call at 200, the next due time is 200 + 100.
  EXPECT_EQ(tenth->aiNode->dueTime, 300u);
}

int32_t g_worldTicks = 0;
// Handles the world listed as its own object. The object passed in is the world pointer itself.
int32_t CountWorldTick(const int32_t* event, World* world, void* object) {
  EXPECT_EQ(*event, kEventActiveAITick);
  EXPECT_EQ(object, world);
  ++g_worldTicks;
  return -1;
}

TEST_F(ActiveAITest, TheWorldItselfCanBeListed) {
  g_worldTicks = 0;
  SetWorldCallback(world_, CountWorldTick);
  ASSERT_EQ(AppendItemToActiveAIList(world_, world_), 0);
  // A listed world keeps its node in its own activeAINode field, and GetActiveAINode reads that
  // field.
  EXPECT_EQ(GetActiveAINode(world_), world_->activeAINode);
  ProcessActiveAIList(world_);
  EXPECT_EQ(g_worldTicks, 1);
  ASSERT_EQ(RemoveItemFromActiveAIList(world_, world_), 0);
  EXPECT_EQ(world_->activeAINode, nullptr);
}

TEST_F(ActiveAITest, FreeingTheListClearsEveryListedObjectsNode) {
  std::vector<FakeInstance*> listed;
  // With 511 usable nodes per pool, 600 actors force a second pool.
  for (int i = 0; i < 600; ++i) {
    listed.push_back(Actor("a"));
    ASSERT_EQ(AppendItemToActiveAIList(world_, listed.back()), 0);
  }
  ASSERT_EQ(AppendItemToActiveAIList(world_, world_), 0);
  // Freeing the list clears every listed object's node pointer, including the world's, and drops
  // every pool.
  EXPECT_EQ(FreeActiveAIList(world_), 0);
  for (FakeInstance* a : listed) ASSERT_EQ(a->aiNode, nullptr);
  EXPECT_EQ(world_->activeAINode, nullptr);
  EXPECT_EQ(world_->activeAIFirstPool, nullptr);
  // DestroyWorld finds no pools left; the sanitizer sees both pools freed.
}

}  // namespace
}  // namespace vxe
