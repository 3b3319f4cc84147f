// Keyboard control and player motion: key events as the input thread
// delivers them to KeyEventCallback, and 50 ms ticks of the motion step.
#include "client/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "client/app.h"
#include "engine/engine.h"
#include "input/input_hooks.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/message_box.h"

namespace client {
namespace {

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    while (PlayerList != nullptr) delete PlayerList;
    me = new CPlayer;
    LocalPlayer = me;
    // The settings a world load leaves.
    Gravity = 0.4f;
    MovingDamping = 0.75f;
    IdleDamping = 1.0f / 1.5f;
    RunMode = 0;
    PendingAction = 0;
  }
  void TearDown() override {
    while (PlayerList != nullptr) delete PlayerList;
    LocalPlayer = nullptr;
  }

  static void Key(uint8_t key, bool up) {
    vxe::InputEvent e{};
    e.type = vxe::INPUT_EVENT_KEY;
    e.code = static_cast<uint16_t>(key | (up ? vxe::INPUT_KEY_UP : 0));
    EXPECT_EQ(KeyEventCallback(&e, nullptr), &e);  // never consumed
  }
  static void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      vxe::InputEvent e{};
      e.type = vxe::INPUT_EVENT_TICK;
      EXPECT_EQ(KeyEventCallback(&e, nullptr), &e);
    }
  }

  CPlayer* me = nullptr;
};

TEST_F(MotionTest, WalkingTendsToItsTopSpeedAndSlowsAfterRelease) {
  me->heading = 0;  // along +x
  Key(kKeyUp, false);
  EXPECT_FLOAT_EQ(me->speed, 0.35f);
  Ticks(200);
  EXPECT_NEAR(me->velocity[0], 0.35 * 0.75 / (1 - 0.75), 1e-4);  // 1.05 a tick
  EXPECT_NEAR(me->velocity[1], 0.0, 1e-4);
  const float x = me->x;
  Ticks(1);
  EXPECT_NEAR(me->x - x, 1.05, 1e-4);

  Key(kKeyUp, true);
  EXPECT_EQ(me->speed, 0.0f);
  const float before = me->velocity[0];
  Ticks(1);
  EXPECT_NEAR(me->velocity[0], before / 1.5f, 1e-5);

  RunMode = 1;
  Key(kKeyDown, false);
  EXPECT_FLOAT_EQ(me->speed, -0.7f);
  Ticks(200);
  EXPECT_NEAR(me->velocity[0], -2.1, 1e-4);
}

TEST_F(MotionTest, TurnsReachTheirRateInThreeTicksAndHeadingWraps) {
  me->heading = 100;
  Key(kKeyLeft, false);
  const float rates[] = {10.0f / 3, 20.0f / 3, 10, 10};
  for (float rate : rates) {
    Ticks(1);
    EXPECT_NEAR(me->turn_rate, rate, 1e-4);
  }
  EXPECT_NEAR(me->heading, 100 + 20 + 10, 1e-3);

  // Releasing after turning right for long brings the rate back in 3 ticks
  // (to within the rounding of three float steps; the 4th lands on 0).
  Key(kKeyLeft, true);
  Key(kKeyRight, false);
  Ticks(20);
  EXPECT_FLOAT_EQ(me->turn_rate, -10);
  Key(kKeyRight, true);
  Ticks(2);
  EXPECT_NEAR(me->turn_rate, -10.0f / 3, 1e-4);
  Ticks(1);
  EXPECT_NEAR(me->turn_rate, 0.0f, 1e-5);
  Ticks(1);
  EXPECT_EQ(me->turn_rate, 0.0f);

  struct Wrap {
    float heading, rate, after;
  };
  for (const Wrap& w : {Wrap{509, 10, 7}, Wrap{3, -10, 505}}) {
    me->heading = w.heading;
    me->turn_rate = me->turn_target = w.rate;
    Ticks(1);
    EXPECT_FLOAT_EQ(me->heading, w.after) << w.heading;
  }
}

TEST_F(MotionTest, AJumpRisesFourUnitsAndLandsOnTheFloor) {
  me->floor_height = 10;
  me->z = 15;  // standing: floor + view height
  Ticks(3);
  EXPECT_FLOAT_EQ(me->z, 15);
  EXPECT_FLOAT_EQ(me->velocity[2], 0);

  Key(kKeyPadPlus, false);
  EXPECT_FLOAT_EQ(me->velocity[2], 0);  // the jump is on release
  Key(kKeyPadPlus, true);
  EXPECT_EQ(PendingAction.load(), kActionSendUpdate);
  const float climb[] = {1.6f, 1.2f, 0.8f, 0.4f, 0.0f};
  for (float v : climb) {
    Ticks(1);
    EXPECT_NEAR(me->velocity[2], v, 1e-5);
  }
  EXPECT_NEAR(me->z, 19, 1e-4);
  Ticks(20);
  EXPECT_FLOAT_EQ(me->z, 15);
  EXPECT_FLOAT_EQ(me->velocity[2], 0);
}

TEST_F(MotionTest, PitchGrowsWhileHeldAndHomeLevelsTheView) {
  Key(kKeyPageUp, false);
  const float rates[] = {1, 2, 3, 4, 4};
  for (float rate : rates) {
    Ticks(1);
    EXPECT_FLOAT_EQ(me->pitch_rate, rate);
  }
  EXPECT_FLOAT_EQ(me->pitch, 14);
  me->roll = 7;
  Key(kKeyHome, true);
  EXPECT_FLOAT_EQ(me->pitch, 0);
  EXPECT_FLOAT_EQ(me->roll, 0);
  Ticks(1);
  EXPECT_FLOAT_EQ(me->pitch, 4);  // the held key goes on
}

TEST_F(MotionTest, KeysLeaveTheirPendingActions) {
  struct Case {
    uint8_t key;
    bool up;
    int32_t action;  // what is pending afterwards; 0 none
  };
  const Case cases[] = {
      {kKeyUp, false, kActionSendUpdate},
      {kKeyUp, true, kActionSendUpdate},
      {kKeyDown, false, kActionSendUpdate},
      {kKeyLeft, false, kActionSendUpdate},
      {kKeyRight, true, kActionSendUpdate},
      {kKeyPageUp, false, 0},
      {kKeyPageDown, true, 0},
      {kKeyHome, true, 0},
      {kKeyPadPlus, false, 0},
      {kKeyF1, false, 0},
      {kKeyF1, true, kActionViewSize},
      {kKeyF2, true, kActionFullScreen},
      {kKeyF3, true, kActionStats},
      {kKeyF4, true, kActionFirstPerson},
      {kKeyF5, true, kActionTargetJump},
      {kKeyEscape, false, kActionQuit},
      {kKeyEscape, true, kActionQuit},
  };
  for (const Case& c : cases) {
    PendingAction = 0;
    Key(c.key, c.up);
    EXPECT_EQ(PendingAction.load(), c.action) << int(c.key) << (c.up ? " up" : " down");
  }
}

TEST_F(MotionTest, TicksMoveEveryPlayerAndOtherEventsAreIgnored) {
  CPlayer* other = new CPlayer;  // at the head of the list now
  other->heading = 128;          // along +y
  other->speed = 0.35f;
  vxe::InputEvent joystick{};
  joystick.type = vxe::INPUT_EVENT_JOYSTICK;
  EXPECT_EQ(KeyEventCallback(&joystick, nullptr), &joystick);
  EXPECT_EQ(other->y, 0.0f);
  Ticks(1);
  EXPECT_GT(other->y, 0.0f);
  EXPECT_NEAR(other->x, 0.0f, 1e-5);

  // Without a local player keys change nothing, ticks still move the others.
  LocalPlayer = nullptr;
  Key(kKeyUp, false);
  EXPECT_EQ(PendingAction.load(), 0);
  const float y = other->y;
  Ticks(1);
  EXPECT_GT(other->y, y);
}

TEST_F(MotionTest, KeyboardControlOpensTheInputLibraryOrSaysItCannot) {
  platform::TakeRecordedMessageBoxes();
  ASSERT_EQ(StartKeyboardControl(), 1);
  StopKeyboardControl();
  EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());

  vxe::InputFailAllocation(1);
  EXPECT_EQ(StartKeyboardControl(), 0);
  vxe::InputFailAllocation(0);
  auto boxes = platform::TakeRecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error Initializing Input Device!");
  EXPECT_EQ(boxes[0].title, "ERROR");
  StopKeyboardControl();  // harmless when nothing is open
}

// Events on the input thread, as a callback of the chain sees them.
std::mutex recorded_mutex;
std::vector<uint16_t> recorded_keys;
vxe::InputEvent* RecordKey(vxe::InputEvent* event, void*) {
  if (event != nullptr && event->type == vxe::INPUT_EVENT_KEY) {
    std::lock_guard<std::mutex> lock(recorded_mutex);
    recorded_keys.push_back(event->code);
  }
  return event;
}

// A key let go after the keyboard's last look at it, just before it
// stopped (an arrow released as the game ended), was never seen going up:
// when the keyboard starts again it is simply up, with no release to tell.
TEST_F(MotionTest, AKeyReleasedWhileTheKeyboardWasStoppedReportsNothing) {
  const auto seen = [](uint16_t code) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> lock(recorded_mutex);
        for (uint16_t key : recorded_keys)
          if (key == code) return true;
      }
      platform::SleepMs(10);
    }
    return false;
  };
  platform::ReleaseAllKeys();
  platform::SetKeyDown(platform::kVkUp, true);
  ASSERT_EQ(StartKeyboardControl(), 1);
  vxe::InputAddCallback(RecordKey, nullptr, 60);
  EXPECT_TRUE(seen(kKeyUp));
  vxe::InputRemoveCallback(RecordKey);
  StopKeyboardControl();
  platform::SetKeyDown(platform::kVkUp, false);

  {
    std::lock_guard<std::mutex> lock(recorded_mutex);
    recorded_keys.clear();
  }
  ASSERT_EQ(StartKeyboardControl(), 1);
  vxe::InputAddCallback(RecordKey, nullptr, 60);
  // F3 tapped and seen going up: the keyboard has looked at every key since.
  platform::SetKeyDown(platform::kVkF3, true);
  platform::SetKeyDown(platform::kVkF3, false);
  EXPECT_TRUE(seen(kKeyF3 + vxe::INPUT_KEY_UP));
  vxe::InputRemoveCallback(RecordKey);
  StopKeyboardControl();
  std::lock_guard<std::mutex> lock(recorded_mutex);
  EXPECT_EQ(recorded_keys, (std::vector<uint16_t>{kKeyF3, kKeyF3 + vxe::INPUT_KEY_UP}));
}

}  // namespace
}  // namespace client
