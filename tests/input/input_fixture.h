// Shared by the input library tests: a clock the test steps by hand and a
// recorder of the events the callbacks see.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "input/input.h"
#include "input/input_hooks.h"
#include "platform/joystick.h"
#include "platform/keys.h"
#include "platform/message_box.h"

namespace input_test {

// The polling thread sleeps in SleepMs until the test grants a wake-up; each
// wake-up advances the clock by the time slept. Wake(n) returns once the
// thread is asleep again after n wake-ups, so every event of those passes
// has been delivered by then.
class StepTimer final : public vxe::InputTimer {
 public:
  explicit StepTimer(uint64_t start_ms = 1000) : now_(start_ms) {}

  uint64_t NowMs() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }

  void SleepMs(uint32_t ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++sleeps_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return grants_ > 0 || free_run_; });
    if (grants_ > 0) --grants_;
    now_ += ms;
  }

  void WaitAsleep() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return sleeps_ > 0; });
  }

  void Wake(int n = 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t target = sleeps_ + static_cast<uint64_t>(n);
    grants_ += n;
    changed_.notify_all();
    changed_.wait(lock, [&] { return sleeps_ >= target; });
  }

  // Lets one wake-up happen without waiting for its pass to end.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++grants_;
    changed_.notify_all();
  }

  void SetNow(uint64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = ms;
  }

  // A stall: time passes while the thread sleeps.
  void Advance(uint64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += ms;
  }

  // Sleeps return at once from now on (so that a close can end the thread).
  void FreeRun() {
    std::lock_guard<std::mutex> lock(mutex_);
    free_run_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t now_;
  uint64_t sleeps_ = 0;
  int grants_ = 0;
  bool free_run_ = false;
};

struct Seen {
  int who;
  uint8_t type;
  uint16_t code;
  uint16_t modifiers;
  int32_t joy_x;
  int32_t joy_y;
  int32_t value;
  bool operator==(const Seen&) const = default;
};

class EventLog {
 public:
  void Add(int who, const vxe::InputEvent& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(Seen{who, e.type, e.code, e.modifiers, e.joy_x, e.joy_y, e.value});
  }
  // Everything seen since the last call.
  std::vector<Seen> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Seen> out;
    out.swap(seen_);
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

// User data of the recording callbacks.
struct Tap {
  EventLog* log;
  int who;
};

// Records the event and passes it on.
inline vxe::InputEvent* Pass(vxe::InputEvent* e, void* user) {
  auto* tap = static_cast<Tap*>(user);
  tap->log->Add(tap->who, *e);
  return e;
}

// Codes only, for tests that look at what arrived and in which order.
inline std::vector<uint16_t> Codes(const std::vector<Seen>& seen) {
  std::vector<uint16_t> codes;
  for (const Seen& s : seen) codes.push_back(s.code);
  return codes;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ReleaseAllKeys();
    platform::SetHeadlessJoystick({});
    platform::TakeRecordedMessageBoxes();
    vxe::InputSetTimer(&timer_);
  }

  void TearDown() override {
    timer_.FreeRun();
    EXPECT_EQ(vxe::InputClose(), 0);
    vxe::InputSetTimer(nullptr);
    vxe::InputFailAllocation(0);
    platform::ReleaseAllKeys();
    platform::SetHeadlessJoystick({});
  }

  // Opens and waits until the polling thread is in its first sleep.
  template <typename... Args>
  int32_t Open(Args... args) {
    const int32_t result = vxe::InputOpen(args...);
    if (result == 0) timer_.WaitAsleep();
    return result;
  }

  StepTimer timer_;
  EventLog log_;
  Tap tap_{&log_, 0};
};

}  // namespace input_test
