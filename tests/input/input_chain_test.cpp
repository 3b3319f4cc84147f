// Opening, options, the callback chain and its locking.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/input/input_fixture.h"

namespace {

using input_test::EventLog;
using input_test::InputTest;
using input_test::Pass;
using input_test::Seen;
using input_test::Tap;
using namespace vxe;

// Records the event and takes it over, keeping it for the test to inspect.
struct Taker {
  Tap tap;
  InputEvent* taken = nullptr;
};
InputEvent* Take(InputEvent* e, void* user) {
  auto* taker = static_cast<Taker*>(user);
  taker->tap.log->Add(taker->tap.who, *e);
  taker->taken = e;
  return nullptr;
}

std::vector<int> Who(const std::vector<Seen>& seen) {
  std::vector<int> who;
  for (const Seen& s : seen) who.push_back(s.who);
  return who;
}

// A running instance that posts nothing by itself: events come from the test
// through _InputPostEvent.
class Chain : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, 0), 0);
  }
};

TEST_F(Chain, HigherPrioritiesFirstAndEqualOnesInTheOrderAdded) {
  Tap first50{&log_, 1}, second50{&log_, 2}, sixty{&log_, 3}, minus1{&log_, 4};
  ASSERT_EQ(InputAddCallback(Pass, &first50, 50), 0);
  ASSERT_EQ(InputAddCallback(Pass, &minus1, -1), 0);
  ASSERT_EQ(InputAddCallback(Pass, &sixty, 60), 0);
  ASSERT_EQ(InputAddCallback(Pass, &second50, 50), 0);

  _InputPostEvent(INPUT_EVENT_KEY, 0x41, 9);
  const auto seen = log_.Take();
  EXPECT_EQ(Who(seen), (std::vector<int>{3, 1, 2, 4}));
  for (const Seen& s : seen) EXPECT_EQ(s, (Seen{s.who, INPUT_EVENT_KEY, 0x41, 0, 0, 0, 9}));
}

TEST_F(Chain, AConsumedEventStopsTheChainAndIsTheCallbacksToFree) {
  Tap before{&log_, 1}, after{&log_, 3};
  Taker taker{{&log_, 2}};
  ASSERT_EQ(InputAddCallback(Pass, &before, 30), 0);
  ASSERT_EQ(InputAddCallback(Take, &taker, 20), 0);
  ASSERT_EQ(InputAddCallback(Pass, &after, 10), 0);

  _InputPostEvent(INPUT_EVENT_TICK, 0, 0);
  EXPECT_EQ(Who(log_.Take()), (std::vector<int>{1, 2}));
  // Still ours: the library must not have freed it (the sanitizer would
  // report the read below).
  ASSERT_NE(taker.taken, nullptr);
  EXPECT_EQ(taker.taken->type, INPUT_EVENT_TICK);
  EXPECT_EQ(_InputMemFree(taker.taken, sizeof(InputEvent)), 0);
}

TEST_F(Chain, RemoveTakesTheFirstMatchInChainOrderAndAnswersOneWhenAbsent) {
  Tap low{&log_, 1}, high{&log_, 2};
  Taker unused{{&log_, 9}};
  ASSERT_EQ(InputAddCallback(Pass, &low, 10), 0);
  ASSERT_EQ(InputAddCallback(Pass, &high, 20), 0);
  ASSERT_EQ(InputAddCallback(Take, &unused, 0), 0);
  ASSERT_EQ(InputRemoveCallback(Take), 0);

  EXPECT_EQ(InputRemoveCallback(Take), 1);  // not there: nothing changes
  _InputPostEvent(INPUT_EVENT_KEY, 1, 0);
  EXPECT_EQ(Who(log_.Take()), (std::vector<int>{2, 1}));

  EXPECT_EQ(InputRemoveCallback(Pass), 0);  // the priority-20 node goes first
  _InputPostEvent(INPUT_EVENT_KEY, 1, 0);
  EXPECT_EQ(Who(log_.Take()), (std::vector<int>{1}));

  EXPECT_EQ(InputRemoveCallback(Pass), 0);
  EXPECT_EQ(InputRemoveCallback(Pass), 1);
  _InputPostEvent(INPUT_EVENT_KEY, 1, 0);
  EXPECT_TRUE(log_.Take().empty());
}

// Tries every call a callback must not make from inside a dispatch; each
// must answer 1 at once instead of waiting on the chain it is walking.
struct Reentry {
  int32_t add = -1, remove = -1, close = -1, open = -1;
};
InputEvent* Reenter(InputEvent* e, void* user) {
  auto* r = static_cast<Reentry*>(user);
  r->add = InputAddCallback(Pass, nullptr, 0);
  r->remove = InputRemoveCallback(Reenter);
  r->close = InputClose();
  r->open = InputOpen(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, 0);
  return e;
}

TEST_F(Chain, CallsFromInsideACallbackAreRefusedInsteadOfDeadlocking) {
  Reentry reentry;
  Tap later{&log_, 1};
  ASSERT_EQ(InputAddCallback(Reenter, &reentry, 1), 0);
  ASSERT_EQ(InputAddCallback(Pass, &later, 0), 0);
  _InputPostEvent(INPUT_EVENT_KEY, 1, 0);
  EXPECT_EQ(reentry.add, 1);
  EXPECT_EQ(reentry.remove, 1);
  EXPECT_EQ(reentry.close, 1);
  EXPECT_EQ(reentry.open, 1);
  // The chain is as it was: both callbacks still run.
  EXPECT_EQ(Who(log_.Take()), (std::vector<int>{1}));
  EXPECT_EQ(InputRemoveCallback(Reenter), 0);
  EXPECT_EQ(InputRemoveCallback(Pass), 0);
}

TEST_F(Chain, KeyboardHookKeepsModifiersAndMarksKeyUps) {
  ASSERT_EQ(InputAddCallback(Pass, &tap_, 0), 0);
  _InputKeyboardHook(0, platform::kVkShift, 0);
  _InputKeyboardHook(0, 'A', 0);
  _InputKeyboardHook(0, platform::kVkControl, 0);
  _InputKeyboardHook(0, platform::kVkShift, 0x80000000u);
  _InputKeyboardHook(0, 'A', 0xC0000001u);
  const auto seen = log_.Take();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], (Seen{0, INPUT_EVENT_KEY, 0x10, INPUT_MOD_SHIFT, 0, 0, 0}));
  EXPECT_EQ(seen[1], (Seen{0, INPUT_EVENT_KEY, 'A', INPUT_MOD_SHIFT, 0, 0, 0}));
  EXPECT_EQ(seen[2].modifiers, INPUT_MOD_SHIFT | INPUT_MOD_CTRL);
  EXPECT_EQ(seen[3], (Seen{0, INPUT_EVENT_KEY, 0x110, INPUT_MOD_CTRL, 0, 0, 0}));
  EXPECT_EQ(seen[4], (Seen{0, INPUT_EVENT_KEY, 'A' + INPUT_KEY_UP, INPUT_MOD_CTRL, 0, 0, 0}));
  EXPECT_EQ(InputRemoveCallback(Pass), 0);
}

// Blocks inside the callback until the test lets it go.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool entered = false;
  bool open = false;
  std::atomic<int> calls{0};
  std::atomic<bool> finished{false};
};
InputEvent* Blocker(InputEvent* e, void* user) {
  auto* gate = static_cast<Gate*>(user);
  gate->calls.fetch_add(1);
  std::unique_lock<std::mutex> lock(gate->mutex);
  gate->entered = true;
  gate->cv.notify_all();
  gate->cv.wait(lock, [&] { return gate->open; });
  gate->finished.store(true);
  return e;
}

TEST_F(InputTest, CloseReturnsOnlyAfterTheThreadEndedEvenDuringACallback) {
  ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0, INPUT_TICK, 1, 0), 0);
  Gate gate;
  ASSERT_EQ(InputAddCallback(Blocker, &gate, 0), 0);
  timer_.Release();
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.cv.wait(lock, [&] { return gate.entered; });
  }

  std::atomic<bool> close_started{false};
  bool finished_when_close_returned = false;
  int calls_when_close_returned = 0;
  std::thread closer([&] {
    timer_.FreeRun();
    close_started.store(true);
    EXPECT_EQ(InputClose(), 0);
    finished_when_close_returned = gate.finished.load();
    calls_when_close_returned = gate.calls.load();
  });
  while (!close_started.load()) std::this_thread::yield();
  // Only widens the window in which the close waits; the outcome does not
  // depend on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.open = true;
    gate.cv.notify_all();
  }
  closer.join();
  EXPECT_TRUE(finished_when_close_returned);
  EXPECT_EQ(gate.calls.load(), calls_when_close_returned);  // nothing ran after
  // The chain went with the state.
  EXPECT_EQ(InputRemoveCallback(Blocker), 1);
  EXPECT_EQ(InputAddCallback(Pass, &tap_, 0), 1);
}

// Checks, on the event itself, that each callback runs after every callback
// of a higher priority: the event's value carries the last priority seen.
struct Ordered {
  int8_t priority;
  std::atomic<int>* violations;
  std::atomic<int>* calls;
};
InputEvent* CheckOrder(InputEvent* e, void* user) {
  auto* o = static_cast<Ordered*>(user);
  const int32_t mark = 1000 + o->priority;
  if (e->value != 0 && e->value < mark) o->violations->fetch_add(1);
  e->value = mark;
  o->calls->fetch_add(1);
  return e;
}

TEST_F(InputTest, ChainEditsDuringDispatchesKeepThePriorityOrder) {
  // The thread ticks as fast as it can while this thread edits the chain.
  ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0, INPUT_TICK, 1, 0), 0);
  timer_.FreeRun();
  std::atomic<int> violations{0}, calls{0};
  Ordered callbacks[8];
  for (int round = 0; round < 300; ++round) {
    for (int i = 0; i < 8; ++i) {
      callbacks[i] = Ordered{static_cast<int8_t>((i * 5) % 8 - 3), &violations, &calls};
      ASSERT_EQ(InputAddCallback(CheckOrder, &callbacks[i], callbacks[i].priority), 0);
    }
    for (int i = 0; i < 8; ++i) ASSERT_EQ(InputRemoveCallback(CheckOrder), 0);
  }
  EXPECT_EQ(InputRemoveCallback(CheckOrder), 1);
  EXPECT_EQ(InputClose(), 0);
  EXPECT_EQ(violations.load(), 0);
}

// ---- Opening and options

TEST_F(InputTest, NoDevicesAnswersOneWithoutThreadOrMessageAndCloseStillFrees) {
  EXPECT_EQ(InputOpen(INPUT_PERIOD, 50000, 0), 1);
  EXPECT_EQ(InputOpen(INPUT_DEVICES, 0, INPUT_TICK, 1, 0), 1);
  EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
  // The state and its empty chain exist: callbacks can be added and events
  // posted by hand, and InputClose frees them.
  ASSERT_EQ(InputAddCallback(Pass, &tap_, 0), 0);
  _InputPostEvent(INPUT_EVENT_KEY, 5, 0);
  EXPECT_EQ(log_.Take().size(), 1u);
  EXPECT_EQ(InputClose(), 0);
  EXPECT_EQ(InputClose(), 0);
}

TEST_F(InputTest, OptionsEndAtTheFirstZeroTag) {
  // INPUT_TICK after the end mark is not seen: no ticks.
  ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0, 0, 0, INPUT_TICK, 1, 0), 0);
  ASSERT_EQ(InputAddCallback(Pass, &tap_, 0), 0);
  timer_.Wake(3);
  EXPECT_TRUE(log_.Take().empty());
  EXPECT_EQ(InputRemoveCallback(Pass), 0);
}

TEST_F(InputTest, FindOptionAnswersTheFirstMatchBeforeTheEndMark) {
  const InputOption table[] = {
      {INPUT_PERIOD, 7}, {INPUT_TICK, 0}, {INPUT_PERIOD, 8}, {0, 0}, {INPUT_DEVICES, 4}};
  uintptr_t value = 99;
  EXPECT_EQ(_InputFindOption(table, INPUT_PERIOD, &value), 1);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(_InputFindOption(table, INPUT_TICK, &value), 1);
  EXPECT_EQ(value, 0u);
  value = 99;
  EXPECT_EQ(_InputFindOption(table, INPUT_DEVICES, &value), 0);
  EXPECT_EQ(value, 99u);
}

TEST_F(InputTest, FifteenOptionsFitAndASixteenthIsRefused) {
  auto words_with = [](int options) {
    std::vector<uintptr_t> words;
    words.insert(words.end(), {INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0});
    for (int i = 2; i < options; ++i) words.insert(words.end(), {INPUT_JOY_STEPS, 3});
    words.push_back(0);
    return words;
  };
  auto fifteen = words_with(15);
  ASSERT_EQ(fifteen.size(), 31u);
  EXPECT_EQ(_InputOpenWords(fifteen.data(), fifteen.size()), 0);
  timer_.WaitAsleep();
  timer_.FreeRun();
  EXPECT_EQ(InputClose(), 0);

  auto sixteen = words_with(16);
  EXPECT_EQ(_InputOpenWords(sixteen.data(), sixteen.size()), 1);
  EXPECT_EQ(InputAddCallback(Pass, &tap_, 0), 1);  // nothing was opened
}

TEST_F(InputTest, OpeningAgainReplacesTheRunningInstance) {
  ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0, INPUT_TICK, 1, 0), 0);
  ASSERT_EQ(InputAddCallback(Pass, &tap_, 0), 0);
  timer_.FreeRun();
  input_test::StepTimer second;
  InputSetTimer(&second);
  ASSERT_EQ(InputOpen(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0, INPUT_TICK, 1, 0), 0);
  second.WaitAsleep();
  log_.Take();
  // The old chain went with the old instance.
  second.Wake(2);
  EXPECT_TRUE(log_.Take().empty());
  EXPECT_EQ(InputRemoveCallback(Pass), 1);
  second.FreeRun();
  EXPECT_EQ(InputClose(), 0);
  InputSetTimer(&timer_);
}

TEST_F(InputTest, FailedAllocationsFailTheOpenOrSkipOnlyTheirEvent) {
  InputFailAllocation(1);  // the state
  EXPECT_EQ(InputOpen(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, 0), 1);
  EXPECT_EQ(InputAddCallback(Pass, &tap_, 0), 1);
  InputFailAllocation(2);  // the chain
  EXPECT_EQ(InputOpen(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, 0), 1);
  EXPECT_EQ(InputAddCallback(Pass, &tap_, 0), 1);

  ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, 0), 0);
  InputFailAllocation(1);  // the node
  EXPECT_EQ(InputAddCallback(Pass, &tap_, 0), 1);
  ASSERT_EQ(InputAddCallback(Pass, &tap_, 0), 0);
  InputFailAllocation(1);  // the first event
  _InputPostEvent(INPUT_EVENT_KEY, 1, 0);
  _InputPostEvent(INPUT_EVENT_KEY, 2, 0);
  EXPECT_EQ(input_test::Codes(log_.Take()), (std::vector<uint16_t>{2}));
  EXPECT_EQ(InputRemoveCallback(Pass), 0);
}

TEST(InputClosed, CallsOnAClosedLibraryAnswerWithoutEffect) {
  EXPECT_EQ(InputClose(), 0);
  EXPECT_EQ(InputAddCallback(Pass, nullptr, 0), 1);
  EXPECT_EQ(InputRemoveCallback(Pass), 1);
  _InputPostEvent(INPUT_EVENT_KEY, 1, 0);  // no state: nothing happens
  EXPECT_EQ(_InputKeyboardHook(0, 'A', 0), 0);
  EXPECT_EQ(_InputMemAlloc(0, INPUT_MEM_ZERO), nullptr);
  EXPECT_EQ(_InputMemFree(nullptr, 4), 0);
}

}  // namespace
