// The polling thread: pass timing, key events, joystick steps and ticks.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/input/input_fixture.h"

namespace {

using input_test::Codes;
using input_test::InputTest;
using input_test::Seen;
using namespace vxe;

// Tick events carry code 0, so a tick shows up as kTick in the code lists built by Codes.
constexpr uint16_t kTick = 0;
constexpr int kUp = platform::kVkUp;
constexpr int kDown = platform::kVkDown;
constexpr int kLeft = platform::kVkLeft;

// Counts only tick events, so key or joystick events in the same log leave the result unchanged.
int CountTicks(const std::vector<Seen>& seen) {
  int n = 0;
  for (const Seen& s : seen) n += s.type == INPUT_EVENT_TICK;
  return n;
}

// One cadence case holds the clock start, the INPUT_PERIOD value in microseconds, the number of
// wake-ups the test grants and the number of ticks those wake-ups must give.
struct CadenceCase {
  const char* name;
  uint64_t start_ms;
  uint32_t period_us;
  int wakes;
  int ticks;
};

// Lets gtest print a case by its name field instead of dumping the struct's bytes.
void PrintTo(const CadenceCase& c, std::ostream* os) { *os << c.name; }

class PollCadence : public InputTest, public ::testing::WithParamInterface<CadenceCase> {};

// Each Wake adds 10 ms to the clock. With a 50 ms period, 5 wake-ups reach start+50 for the first
// pass and 20 reach start+200 for four. With 25 ms the deadlines stay on the +25 grid, so passes
// at +30, +50, +80 and +100 give 4 ticks in 10 wake-ups. Re-timing each deadline from its own pass
// would give only 3.
TEST_P(PollCadence, PassesFollowThePeriodOnTenMillisecondWakeUps) {
  const CadenceCase& c = GetParam();
  timer_.SetNow(c.start_ms);
  ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, c.period_us, INPUT_TICK, 1, 0),
            0);
  // The callback is added only after Open has waited for the first sleep, so the log holds nothing
  // from before the first granted wake-up.
  ASSERT_EQ(InputAddCallback(input_test::Pass, &tap_, 0), 0);
  timer_.Wake(c.wakes);
  const auto seen = log_.Take();
  EXPECT_EQ(CountTicks(seen), c.ticks);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.type, INPUT_EVENT_TICK);
    EXPECT_EQ(s.code, kTick);
    EXPECT_EQ(s.value, 0);
  }
  ASSERT_EQ(InputRemoveCallback(input_test::Pass), 0);
}

// In the wrap cases the start is 0xFFFFFFFF - 25, so the first deadline at +50 lies past 2^32 ms.
// The same 4 and 20 wake-ups must still give 0 and 4 ticks, as in the plain 50 ms cases.
INSTANTIATE_TEST_SUITE_P(
    Periods, PollCadence,
    ::testing::Values(CadenceCase{"FiftyMsNotYet", 1000, 50000, 4, 0},
                      CadenceCase{"FiftyMsFirstPass", 1000, 50000, 5, 1},
                      CadenceCase{"FiftyMsEveryFifthWakeUp", 1000, 50000, 20, 4},
                      CadenceCase{"TwentyFiveMsRoundsUpToWakeUps", 1000, 25000, 10, 4},
                      CadenceCase{"BelowOneMsEveryWakeUp", 1000, 999, 3, 3},
                      CadenceCase{"ZeroEveryWakeUp", 1000, 0, 3, 3},
                      // Across the point where a 32-bit millisecond tick wraps:
                      // the cadence must not change there.
                      CadenceCase{"AcrossThe32BitWrapNotYet", 0xFFFFFFFFull - 25, 50000, 4, 0},
                      CadenceCase{"AcrossThe32BitWrap", 0xFFFFFFFFull - 25, 50000, 20, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, AfterAStallDeadlinesCatchUpOnePassPerWakeUpWithoutRebasing) {
  ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 50000, INPUT_TICK, 1, 0), 0);
  ASSERT_EQ(InputAddCallback(input_test::Pass, &tap_, 0), 0);
  timer_.Wake(5);  // clock start+50: first pass, next deadline start+100
  ASSERT_EQ(CountTicks(log_.Take()), 1);

  timer_.Advance(200);  // stalled: the clock is at start+250 while asleep
  // Wake-ups at +260..+300 are each past a deadline (+100..+300).
  timer_.Wake(5);
  // Each pass moves the deadline by one period only. The wake-up at +260 passes +100, +270 passes
  // +150, +280 passes +200, +290 passes +250 and +300 passes +300, leaving +350 as the next
  // deadline.
  EXPECT_EQ(CountTicks(log_.Take()), 5);
  // Back on the first poll grid: +310..+340 are before +350, +350 is on it.
  timer_.Wake(4);
  EXPECT_EQ(CountTicks(log_.Take()), 0);
  timer_.Wake(1);
  // The pass at +350 shows that the deadlines kept their original phase instead of restarting from
  // the stall.
  EXPECT_EQ(CountTicks(log_.Take()), 1);
  ASSERT_EQ(InputRemoveCallback(input_test::Pass), 0);
}

// Three opens with a zero period run in turn. With INPUT_TICK at 1 or at 7, every wake-up gives a
// tick. Without the option, none do.
TEST_F(InputTest, TickOptionTurnsTicksOnWhateverItsValue) {
  struct Case {
    bool with_tick;
    uintptr_t value;
    int ticks;
  };
  for (const Case& c : {Case{true, 0, 3}, Case{true, 7, 3}, Case{false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "tick option " << c.with_tick << " value " << c.value);
    timer_.FreeRun();  // lets a reopen stop the previous thread
    // The result is not checked, since nothing may be open at this point.
    InputClose();
    // A fresh timer each round starts with no sleeps counted. Without it, WaitAsleep below could
    // return at once on a count left over from an earlier round's thread.
    input_test::StepTimer timer;
    InputSetTimer(&timer);
    const int32_t opened =
        c.with_tick ? InputOpen(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0, INPUT_TICK,
                                c.value, 0)
                    : InputOpen(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0, 0);
    ASSERT_EQ(opened, 0);
    timer.WaitAsleep();
    ASSERT_EQ(InputAddCallback(input_test::Pass, &tap_, 0), 0);
    timer.Wake(3);
    EXPECT_EQ(CountTicks(log_.Take()), c.ticks);
    ASSERT_EQ(InputRemoveCallback(input_test::Pass), 0);
    // This round's thread must end while its timer still exists. FreeRun lets the thread's sleep
    // return, so InputClose can stop it before the timer leaves scope.
    timer.FreeRun();
    EXPECT_EQ(InputClose(), 0);
  }
  // Puts the fixture's timer back, so TearDown's FreeRun and close act on the timer the library
  // holds.
  InputSetTimer(&timer_);
}

class KeyPolling : public InputTest {
 protected:
  // Opens with period 0, with or without ticks, and hands keys_ to the library, which writes each
  // entry's down flag as the passes see it.
  void OpenKeys(bool tick) {
    const int32_t opened = tick ? Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0,
                                       INPUT_TICK, 1, INPUT_KEY_TABLE, keys_, 0)
                                : Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0,
                                       INPUT_KEY_TABLE, keys_, 0);
    ASSERT_EQ(opened, 0);
    ASSERT_EQ(InputAddCallback(input_test::Pass, &tap_, 0), 0);
  }
  void TearDown() override {
    // The result is not checked, because a test that fails before adding the callback still
    // reaches this point, and the callback must be removed before the base close.
    InputRemoveCallback(input_test::Pass);
    InputTest::TearDown();
  }
  // Holds Up, Down and Left followed by a {0, 0} entry, and every down flag starts at 0.
  InputKeyEntry keys_[4] = {{kUp, 0}, {kDown, 0}, {kLeft, 0}, {0, 0}};
};

TEST_F(KeyPolling, TwoKeysInOnePassComeInTableOrderThenTheTick) {
  OpenKeys(true);
  platform::SetKeyDown(kLeft, true);  // set in reverse table order
  platform::SetKeyDown(kUp, true);
  timer_.Wake();
  // Events follow table order (Up before Left) whatever order the keys were pressed in, and the
  // tick comes after every key event of the pass.
  EXPECT_EQ(Codes(log_.Take()), (std::vector<uint16_t>{kUp, kLeft, kTick}));
  EXPECT_EQ(keys_[0].down, 1);
  EXPECT_EQ(keys_[1].down, 0);
  EXPECT_EQ(keys_[2].down, 1);

  // Held keys give nothing more; releases carry INPUT_KEY_UP.
  timer_.Wake();
  EXPECT_EQ(Codes(log_.Take()), (std::vector<uint16_t>{kTick}));
  platform::SetKeyDown(kUp, false);
  platform::SetKeyDown(kLeft, false);
  platform::SetKeyDown(kDown, true);
  timer_.Wake();
  // Presses and releases in one pass also come in table order: Up's release, then Down's press,
  // then Left's release.
  EXPECT_EQ(Codes(log_.Take()),
            (std::vector<uint16_t>{kUp + INPUT_KEY_UP, kDown, kLeft + INPUT_KEY_UP, kTick}));
  EXPECT_EQ(keys_[0].down, 0);
  EXPECT_EQ(keys_[1].down, 1);
  EXPECT_EQ(keys_[2].down, 0);
}

TEST_F(KeyPolling, KeyHeldAtOpenGivesAPressOnTheFirstPass) {
  platform::SetKeyDown(kDown, true);
  OpenKeys(false);
  timer_.Wake();
  const auto seen = log_.Take();
  ASSERT_EQ(seen.size(), 1u);
  // A key that is already down when the table is first polled counts as a new press, with no
  // modifiers and zero joystick fields.
  EXPECT_EQ(seen[0], (Seen{0, INPUT_EVENT_KEY, kDown, 0, 0, 0, 0}));
}

// A tap shorter than one period is not lost: the key reads as down at the
// next pass and as up at the one after, and a Shift held only around the
// tap still marks it.
TEST_F(KeyPolling, KeyDownAndUpBetweenTwoPassesReadsAsDownOnce) {
  OpenKeys(false);
  platform::SetKeyDown(platform::kVkShift, true);
  platform::SetKeyDown(kUp, true);
  platform::SetKeyDown(kUp, false);
  platform::SetKeyDown(platform::kVkShift, false);
  timer_.Wake();
  auto seen = log_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, kUp);
  EXPECT_EQ(seen[0].modifiers, INPUT_MOD_SHIFT);
  EXPECT_EQ(keys_[0].down, 1);
  // The second pass sees Up and Shift both up, so the release comes without INPUT_MOD_SHIFT.
  timer_.Wake();
  seen = log_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, kUp + INPUT_KEY_UP);
  EXPECT_EQ(seen[0].modifiers, 0);
  EXPECT_EQ(keys_[0].down, 0);
  // Read once only: nothing more comes.
  timer_.Wake();
  EXPECT_TRUE(log_.Take().empty());
}

TEST_F(KeyPolling, EventsCarryTheShiftAndCtrlStateOfTheirPass) {
  OpenKeys(false);
  struct Case {
    bool shift, ctrl;
    uint16_t modifiers;
  };
  // Each case presses Up in one pass and releases it in the next, with Shift and Ctrl unchanged,
  // so both events must carry the same flags.
  for (const Case& c :
       {Case{true, false, INPUT_MOD_SHIFT}, Case{false, true, INPUT_MOD_CTRL},
        Case{true, true, INPUT_MOD_SHIFT | INPUT_MOD_CTRL}, Case{false, false, 0}}) {
    platform::SetKeyDown(platform::kVkShift, c.shift);
    platform::SetKeyDown(platform::kVkControl, c.ctrl);
    platform::SetKeyDown(kUp, true);
    timer_.Wake();
    platform::SetKeyDown(kUp, false);
    timer_.Wake();
    const auto seen = log_.Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].modifiers, c.modifiers);
    EXPECT_EQ(seen[1].modifiers, c.modifiers);
  }
}

// Up is held from before Open, but without INPUT_KEY_TABLE no key is watched, so two wake-ups give
// exactly two ticks.
TEST_F(InputTest, KeyboardWithoutAKeyTablePostsOnlyTicks) {
  platform::SetKeyDown(kUp, true);
  ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 0, INPUT_TICK, 1, 0), 0);
  ASSERT_EQ(InputAddCallback(input_test::Pass, &tap_, 0), 0);
  timer_.Wake(2);
  EXPECT_EQ(Codes(log_.Take()), (std::vector<uint16_t>{kTick, kTick}));
  ASSERT_EQ(InputRemoveCallback(input_test::Pass), 0);
}

// ---- Joystick

class JoystickPolling : public InputTest {
 protected:
  // Builds a headless joystick with the given axis maxima, resting at 32767 on both axes with no
  // buttons. It then opens the joystick alone with period 0 and no ticks, so every recorded event
  // is a joystick event.
  void OpenJoystick(uint32_t x_max, uint32_t y_max) {
    platform::HeadlessJoystick joy;
    joy.slot_count = 16;
    joy.caps.x_max = x_max;
    joy.caps.y_max = y_max;
    joy.reading = platform::JoystickReading{32767, 32767, 0};
    platform::SetHeadlessJoystick(joy);
    ASSERT_EQ(Open(INPUT_DEVICES, INPUT_DEVICE_JOYSTICK, INPUT_PERIOD, 0, 0), 0);
    ASSERT_EQ(InputAddCallback(input_test::Pass, &tap_, 0), 0);
  }
  // Sets one reading, grants one wake-up and returns what that single pass delivered.
  std::vector<Seen> Pass(uint32_t x, uint32_t y, uint32_t buttons) {
    platform::SetHeadlessJoystickReading(platform::JoystickStatus::Ok, {x, y, buttons});
    timer_.Wake();
    return log_.Take();
  }
  void TearDown() override {
    InputRemoveCallback(input_test::Pass);
    InputTest::TearDown();
  }
};

TEST_F(JoystickPolling, RawPositionsBecomeStepsAroundTheCentre) {
  // Three steps per side over 0..65535: step size 65535 / 7 = 9362; the raw
  // value is not offset by the minimum, so full scale divides to 7 (+4).
  OpenJoystick(65535, 65535);
  EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
  struct Case {
    uint32_t raw_x, raw_y;
    int32_t x, y;
  };
  // The cases fit the rule raw / 9362 - 3. For example, 9361 / 9362 = 0 gives -3, 18724 / 9362 = 2
  // gives -1, and 65535 / 9362 = 7 gives 4.
  for (const Case& c : {Case{0, 32767, -3, 0}, Case{9362, 32767, -2, 0}, Case{32767, 65535, 0, 4},
                        Case{65535, 0, 4, -3}, Case{9361, 18724, -3, -1}}) {
    SCOPED_TRACE(testing::Message() << "raw " << c.raw_x << "," << c.raw_y);
    const auto seen = Pass(c.raw_x, c.raw_y, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Seen{0, INPUT_EVENT_JOYSTICK, INPUT_JOY_MOVE, 0, c.x, c.y, 0}));
  }
  // A raw change inside the same step is no move.
  EXPECT_TRUE(Pass(9000, 18800, 0).empty());
}

TEST_F(JoystickPolling, ButtonChangesGiveButtonOneThenButtonTwo) {
  OpenJoystick(65535, 65535);
  // Buttons value 1 turns on button one. Going from 1 to 3 adds only value 2, so only button two
  // is reported.
  EXPECT_EQ(Codes(Pass(32767, 32767, 1)), (std::vector<uint16_t>{INPUT_JOY_BUTTON1}));
  EXPECT_EQ(Codes(Pass(32767, 32767, 3)), (std::vector<uint16_t>{INPUT_JOY_BUTTON2}));
  // Clearing both buttons at once gives two events in a single pass.
  EXPECT_EQ(Codes(Pass(32767, 32767, 0)), (std::vector<uint16_t>{323, 324}));
  // A move and a press in one pass: the move comes first and the press
  // carries the new position.
  const auto seen = Pass(0, 32767, 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].code, INPUT_JOY_MOVE);
  EXPECT_EQ(seen[1], (Seen{0, INPUT_EVENT_JOYSTICK, INPUT_JOY_BUTTON2, 0, -3, 0, 0}));
  // Pressed and released between two passes: nothing.
  platform::SetHeadlessJoystickReading(platform::JoystickStatus::Ok, {0, 32767, 3});
  // The reading with both buttons is replaced before any pass runs. The pass sees only the last
  // reading, which matches the stored state, so nothing comes.
  EXPECT_TRUE(Pass(0, 32767, 2).empty());
}

TEST_F(JoystickPolling, AFailedReadSkipsTheJoystickForThatPass) {
  OpenJoystick(65535, 65535);
  // This error reading would give a move and a button-one press if it were used.
  platform::SetHeadlessJoystickReading(platform::JoystickStatus::Error, {0, 0, 1});
  timer_.Wake();
  EXPECT_TRUE(log_.Take().empty());
  // The next good reading is compared with the state from before the failed pass, so the move and
  // the press appear now.
  EXPECT_EQ(Codes(Pass(0, 32767, 1)), (std::vector<uint16_t>{INPUT_JOY_MOVE, INPUT_JOY_BUTTON1}));
}

// Each case makes the joystick unusable in a different way and opens it together with the
// keyboard.
TEST_F(InputTest, UnusableJoystickIsReportedOnceAndTheKeyboardStillWorks) {
  struct Case {
    const char* what;
    uint32_t slot_count;
    bool caps_ok;
    platform::JoystickStatus status;
    uint32_t steps;
    uint32_t x_max;
  };
  const Case cases[] = {
      {"no joystick support", 0, true, platform::JoystickStatus::Ok, 3, 65535},
      {"no capabilities", 16, false, platform::JoystickStatus::Ok, 3, 65535},
      {"unplugged", 16, true, platform::JoystickStatus::Unplugged, 3, 65535},
      // 2 * 3 + 1 = 7 units would be needed for a step of one unit.
      {"axis narrower than the steps", 16, true, platform::JoystickStatus::Ok, 3, 6},
  };
  InputKeyEntry keys[] = {{kUp, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::HeadlessJoystick joy;
    joy.slot_count = c.slot_count;
    joy.caps_ok = c.caps_ok;
    joy.caps.x_max = c.x_max;
    joy.caps.y_max = 65535;
    joy.status = c.status;
    joy.reading = {0, 0, 1};  // would give a move and a press if it were polled
    platform::SetHeadlessJoystick(joy);

    // A fresh timer per round, so WaitAsleep waits for this round's thread and not an earlier
    // count.
    input_test::StepTimer timer;
    InputSetTimer(&timer);
    ASSERT_EQ(InputOpen(INPUT_DEVICES, INPUT_DEVICE_JOYSTICK | INPUT_DEVICE_KEYBOARD, INPUT_PERIOD,
                        0, INPUT_JOY_STEPS, c.steps, INPUT_KEY_TABLE, keys, 0),
              0);
    timer.WaitAsleep();
    // By the time the thread first sleeps, exactly one box has been shown.
    const auto boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Joystick failed initialization.");
    EXPECT_EQ(boxes[0].title, "");
    EXPECT_EQ(boxes[0].buttons, platform::MessageBoxButtons::Ok);

    ASSERT_EQ(InputAddCallback(input_test::Pass, &tap_, 0), 0);
    platform::SetKeyDown(kUp, true);
    timer.Wake();
    platform::SetKeyDown(kUp, false);
    timer.Wake();
    // The keyboard part of the same open still reports the press and the release.
    EXPECT_EQ(Codes(log_.Take()), (std::vector<uint16_t>{kUp, kUp + INPUT_KEY_UP}));
    ASSERT_EQ(InputRemoveCallback(input_test::Pass), 0);
    timer.FreeRun();
    EXPECT_EQ(InputClose(), 0);
  }
  InputSetTimer(&timer_);
}

}  // namespace
