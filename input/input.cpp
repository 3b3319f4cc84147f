// Options, the polling thread, events and the callback chain.
#include "input/input.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "input/input_hooks.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/keys.h"
#include "platform/message_box.h"

namespace vxe {
namespace {

constexpr uintptr_t kDefaultPeriodUs = 50000;
constexpr uintptr_t kDefaultJoySteps = 3;
constexpr uint32_t kWakeMs = 10;
constexpr uint32_t kJoystick = 0;
constexpr uint32_t kKeyUpFlag = 0x80000000u;

struct InputState {
  InputList* chain;
  void* keyboard_hook;  // never set: no path installs the hook
  std::thread thread;
  std::atomic<bool> stop;
  uint32_t period_us;
  platform::JoystickCaps joy_caps;
  uint32_t joy_buttons;
  uint32_t joy_steps;
  uint32_t joy_step_x;
  uint32_t joy_step_y;
  // Atomics: an event may be made on a thread other than the polling one.
  std::atomic<int32_t> joy_x;
  std::atomic<int32_t> joy_y;
  int32_t joy_last_x;
  int32_t joy_last_y;
  InputKeyEntry* key_table;
  uint16_t tick;
  uint32_t devices;
  std::atomic<uint16_t> modifiers;

  // Held around every edit of the chain and every dispatch walk.
  std::mutex chain_lock;
  InputTimer* timer;
};

class PlatformTimer final : public InputTimer {
 public:
  uint64_t NowMs() override { return platform::MonotonicMicros() / 1000; }
  void SleepMs(uint32_t ms) override { platform::SleepMs(ms); }
};

PlatformTimer g_platform_timer;
std::atomic<InputTimer*> g_timer{nullptr};
std::atomic<uint32_t> g_fail_countdown{0};

std::atomic<InputState*> g_state{nullptr};
// Serialises open, close, add and remove between callers' threads; the
// polling thread never takes it, so close may hold it while joining.
std::mutex g_api_lock;
InputOption g_options[INPUT_OPTION_TABLE_SIZE];

// Set while this thread walks the chain: the chain lock is then held, so
// chain edits (or a close, which would wait for this very walk) are refused.
thread_local bool t_in_dispatch = false;

InputState* NewState() {
  void* block = _InputMemAlloc(sizeof(InputState), INPUT_MEM_ZERO);
  if (block == nullptr) return nullptr;
  return new (block) InputState();
}

void DeleteState(InputState* state) {
  state->~InputState();
  _InputMemFree(state, sizeof(InputState));
}

void CloseLocked() {
  InputState* state = g_state.load(std::memory_order_acquire);
  if (state == nullptr) return;
  state->stop.store(true, std::memory_order_release);
  if (state->thread.joinable()) state->thread.join();
  g_state.store(nullptr, std::memory_order_release);
  _InputListFree(state->chain);
  DeleteState(state);
}

uintptr_t OptionOr(const InputOption* table, uint32_t tag, uintptr_t fallback) {
  uintptr_t value = 0;
  return _InputFindOption(table, tag, &value) ? value : fallback;
}

// Works out the step sizes; false when the joystick cannot be used. An axis
// narrower than 2 * steps + 1 units would give a step of 0, by which every
// pass divides, so such a joystick is refused.
bool SetUpJoystick(InputState* state) {
  if (platform::JoystickSlotCount() == 0) return false;
  if (!platform::JoystickGetCaps(kJoystick, &state->joy_caps)) return false;
  platform::JoystickReading reading;
  if (platform::JoystickRead(kJoystick, &reading) == platform::JoystickStatus::Unplugged) {
    return false;
  }
  const platform::JoystickCaps& caps = state->joy_caps;
  if (caps.x_max < caps.x_min || caps.y_max < caps.y_min) return false;
  const uint64_t divisor = 2 * uint64_t{state->joy_steps} + 1;
  state->joy_step_x = static_cast<uint32_t>((caps.x_max - caps.x_min) / divisor);
  state->joy_step_y = static_cast<uint32_t>((caps.y_max - caps.y_min) / divisor);
  return state->joy_step_x != 0 && state->joy_step_y != 0;
}

int32_t OpenTableLocked(const InputOption* table) {
  CloseLocked();  // a second open replaces the running instance

  InputState* state = NewState();
  if (state == nullptr) return 1;
  InputTimer* timer = g_timer.load(std::memory_order_acquire);
  state->timer = timer ? timer : &g_platform_timer;
  state->chain = _InputListNew(0);
  if (state->chain == nullptr) {
    DeleteState(state);
    return 1;
  }
  g_state.store(state, std::memory_order_release);

  state->period_us = static_cast<uint32_t>(OptionOr(table, INPUT_PERIOD, kDefaultPeriodUs));
  state->devices = static_cast<uint32_t>(OptionOr(table, INPUT_DEVICES, 0));
  if (state->devices == 0) return 1;

  uintptr_t value = 0;
  if (_InputFindOption(table, INPUT_TICK, &value)) state->tick = 1;
  if ((state->devices & INPUT_DEVICE_KEYBOARD) &&
      _InputFindOption(table, INPUT_KEY_TABLE, &value)) {
    state->key_table = reinterpret_cast<InputKeyEntry*>(value);
  }
  if (state->devices & INPUT_DEVICE_JOYSTICK) {
    state->joy_steps = static_cast<uint32_t>(OptionOr(table, INPUT_JOY_STEPS, kDefaultJoySteps));
    if (!SetUpJoystick(state)) {
      state->devices &= ~INPUT_DEVICE_JOYSTICK;
      platform::ShowMessageBox("Joystick failed initialization.", "");
    }
  }

  // Events tell what changes while the library runs: a key tapped before it
  // opened (while the program was still starting) is not one of them.
  platform::ForgetKeyPresses();
  try {
    state->thread = std::thread(_InputPollThread);
  } catch (const std::system_error&) {
    return 1;
  }
  // Above-normal priority needs privileges on this system; the thread runs at
  // the normal priority, which its 10 ms wake-ups do not depend on.
  return 0;
}

int32_t StepPosition(uint32_t raw, uint32_t step, uint32_t steps) {
  const int64_t pos = int64_t{raw / step} - int64_t{steps};
  return static_cast<int32_t>(std::clamp<int64_t>(pos, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void PollKeyboard(InputState* state) {
  uint16_t mods = 0;
  if (platform::PollKeyDown(platform::kVkShift)) mods |= INPUT_MOD_SHIFT;
  if (platform::PollKeyDown(platform::kVkControl)) mods |= INPUT_MOD_CTRL;
  state->modifiers.store(mods, std::memory_order_relaxed);

  if (state->key_table == nullptr) return;
  for (InputKeyEntry* entry = state->key_table; entry->key != 0; ++entry) {
    const bool down = platform::PollKeyDown(entry->key);
    if (down && entry->down == 0) {
      _InputPostEvent(INPUT_EVENT_KEY, static_cast<uint16_t>(entry->key), 0);
      entry->down = 1;
    } else if (!down && entry->down != 0) {
      _InputPostEvent(INPUT_EVENT_KEY, static_cast<uint16_t>(entry->key + INPUT_KEY_UP), 0);
      entry->down = 0;
    }
  }
}

void PollJoystick(InputState* state) {
  platform::JoystickReading reading;
  if (platform::JoystickRead(kJoystick, &reading) != platform::JoystickStatus::Ok) return;

  const int32_t x = StepPosition(reading.x, state->joy_step_x, state->joy_steps);
  const int32_t y = StepPosition(reading.y, state->joy_step_y, state->joy_steps);
  state->joy_x.store(x, std::memory_order_relaxed);
  state->joy_y.store(y, std::memory_order_relaxed);
  if (x != state->joy_last_x || y != state->joy_last_y) {
    state->joy_last_x = x;
    state->joy_last_y = y;
    _InputPostEvent(INPUT_EVENT_JOYSTICK, INPUT_JOY_MOVE, 0);
  }

  if (reading.buttons != state->joy_buttons) {
    const uint32_t changed = reading.buttons ^ state->joy_buttons;
    if (changed & 1) {
      _InputPostEvent(INPUT_EVENT_JOYSTICK,
                      (reading.buttons & 1) ? INPUT_JOY_BUTTON1 : INPUT_JOY_BUTTON1 + INPUT_KEY_UP,
                      0);
    }
    if (changed & 2) {
      _InputPostEvent(INPUT_EVENT_JOYSTICK,
                      (reading.buttons & 2) ? INPUT_JOY_BUTTON2 : INPUT_JOY_BUTTON2 + INPUT_KEY_UP,
                      0);
    }
    state->joy_buttons = reading.buttons;
  }
}

void PollPass(InputState* state) {
  if (state->devices & INPUT_DEVICE_KEYBOARD) PollKeyboard(state);
  if (state->devices & INPUT_DEVICE_JOYSTICK) PollJoystick(state);
  if (state->tick) _InputPostEvent(INPUT_EVENT_TICK, 0, 0);
}

void Dispatch(InputList* chain, InputEvent* event) {
  for (InputNode* node = chain->head.next; node->next != nullptr && event != nullptr;
       node = node->next) {
    auto* callback = reinterpret_cast<InputCallbackNode*>(node);
    event = callback->function(event, callback->user_data);
  }
  if (event != nullptr) _InputMemFree(event, sizeof(InputEvent));
}

}  // namespace

void* _InputMemAlloc(uint32_t size, uint32_t flags) {
  if (size == 0) return nullptr;
  uint32_t n = g_fail_countdown.load(std::memory_order_relaxed);
  while (n != 0 && !g_fail_countdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
  }
  if (n == 1) return nullptr;
  return (flags & INPUT_MEM_ZERO) ? std::calloc(1, size) : std::malloc(size);
}

int32_t _InputMemFree(void* block, uint32_t size) {
  if (block != nullptr && size != 0) std::free(block);
  return 0;
}

void InputSetTimer(InputTimer* timer) { g_timer.store(timer, std::memory_order_release); }

void InputFailAllocation(uint32_t n) { g_fail_countdown.store(n, std::memory_order_relaxed); }

uint16_t _InputFindOption(const InputOption* table, uint32_t tag, uintptr_t* value) {
  for (const InputOption* option = table; option->tag != 0; ++option) {
    if (option->tag == tag) {
      if (value != nullptr) *value = option->value;
      return 1;
    }
  }
  return 0;
}

int32_t _InputOpenWords(const uintptr_t* words, size_t count) {
  if (t_in_dispatch) return 1;
  std::lock_guard<std::mutex> api(g_api_lock);
  int n = 0;
  for (size_t i = 0; i + 1 < count; i += 2) {
    const auto tag = static_cast<uint32_t>(words[i]);
    if (tag == 0) break;
    // The table keeps room for the end mark; more options would overrun it.
    if (n == INPUT_OPTION_TABLE_SIZE - 1) return 1;
    g_options[n++] = InputOption{tag, words[i + 1]};
  }
  g_options[n] = InputOption{0, 0};
  return OpenTableLocked(g_options);
}

int32_t _InputOpenTable(const InputOption* table) {
  if (t_in_dispatch) return 1;
  std::lock_guard<std::mutex> api(g_api_lock);
  return OpenTableLocked(table);
}

int32_t InputClose() {
  if (t_in_dispatch) return 1;
  std::lock_guard<std::mutex> api(g_api_lock);
  CloseLocked();
  return 0;
}

int32_t InputAddCallback(InputCallback function, void* user_data, int8_t priority) {
  if (t_in_dispatch || function == nullptr) return 1;
  std::lock_guard<std::mutex> api(g_api_lock);
  InputState* state = g_state.load(std::memory_order_acquire);
  if (state == nullptr) return 1;
  auto* node =
      static_cast<InputCallbackNode*>(_InputMemAlloc(sizeof(InputCallbackNode), INPUT_MEM_ZERO));
  if (node == nullptr) return 1;
  node->node.priority = priority;
  node->function = function;
  node->user_data = user_data;
  std::lock_guard<std::mutex> chain(state->chain_lock);
  _InputListEnqueue(state->chain, &node->node);
  return 0;
}

int32_t InputRemoveCallback(InputCallback function) {
  if (t_in_dispatch) return 1;
  std::lock_guard<std::mutex> api(g_api_lock);
  InputState* state = g_state.load(std::memory_order_acquire);
  if (state == nullptr) return 1;
  std::lock_guard<std::mutex> chain(state->chain_lock);
  for (InputNode* node = state->chain->head.next; node->next != nullptr; node = node->next) {
    auto* callback = reinterpret_cast<InputCallbackNode*>(node);
    if (callback->function == function) {
      _InputListRemove(node);
      _InputMemFree(callback, sizeof(InputCallbackNode));
      return 0;
    }
  }
  return 1;
}

void _InputPostEvent(uint8_t type, uint16_t code, int32_t value) {
  InputState* state = g_state.load(std::memory_order_acquire);
  if (state == nullptr) return;
  auto* event = static_cast<InputEvent*>(_InputMemAlloc(sizeof(InputEvent), INPUT_MEM_ZERO));
  if (event == nullptr) return;  // out of memory: this event is lost, the next may pass
  event->type = type;
  event->code = code;
  event->modifiers = state->modifiers.load(std::memory_order_relaxed);
  event->joy_x = state->joy_x.load(std::memory_order_relaxed);
  event->joy_y = state->joy_y.load(std::memory_order_relaxed);
  event->value = value;

  if (t_in_dispatch) {
    // Posted from inside a callback: this thread already holds the chain.
    Dispatch(state->chain, event);
    return;
  }
  std::lock_guard<std::mutex> chain(state->chain_lock);
  t_in_dispatch = true;
  Dispatch(state->chain, event);
  t_in_dispatch = false;
}

uint32_t _InputPollThread() {
  InputState* state = g_state.load(std::memory_order_acquire);
  if (state == nullptr) return 0;
  InputTimer* timer = state->timer;
  const uint64_t period_ms = state->period_us / 1000;
  // 64-bit milliseconds: the deadline never wraps, and it advances by whole
  // periods without being re-based, so a stall is caught up pass by pass.
  uint64_t deadline = timer->NowMs() + period_ms;
  while (!state->stop.load(std::memory_order_acquire)) {
    timer->SleepMs(kWakeMs);
    if (state->stop.load(std::memory_order_acquire)) break;
    if (timer->NowMs() < deadline) continue;
    PollPass(state);
    deadline += period_ms;
  }
  return 0;
}

int32_t _InputKeyboardHook(int32_t code, uint32_t virtual_key, uint32_t key_flags) {
  (void)code;  // there is no next hook here to hand a negative code to
  InputState* state = g_state.load(std::memory_order_acquire);
  if (state == nullptr) return 0;
  const bool up = (key_flags & kKeyUpFlag) != 0;
  uint16_t bit = 0;
  if (virtual_key == static_cast<uint32_t>(platform::kVkShift)) bit = INPUT_MOD_SHIFT;
  if (virtual_key == static_cast<uint32_t>(platform::kVkControl)) bit = INPUT_MOD_CTRL;
  if (bit != 0) {
    if (up) {
      state->modifiers.fetch_and(static_cast<uint16_t>(~bit), std::memory_order_relaxed);
    } else {
      state->modifiers.fetch_or(bit, std::memory_order_relaxed);
    }
  }
  _InputPostEvent(INPUT_EVENT_KEY, static_cast<uint16_t>(virtual_key + (up ? INPUT_KEY_UP : 0)), 0);
  return 0;
}

}  // namespace vxe
