// Joysticks by slot number. A back end answers the three queries; the
// headless one (the default) answers from a state that tests set, so every
// reading the input library takes is under the test's control.
#pragma once

#include <cstdint>

namespace platform {

// Axis ranges of one joystick, in raw device units.
struct JoystickCaps {
  uint32_t x_min = 0;
  uint32_t x_max = 0;
  uint32_t y_min = 0;
  uint32_t y_max = 0;
  uint32_t button_count = 0;
};

// One reading: raw axis positions and the buttons word (bit 0 first button).
struct JoystickReading {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t buttons = 0;
};

enum class JoystickStatus {
  Ok,
  Unplugged,  // the slot exists but nothing is attached
  Error,      // any other failure of the query
};

// Number of joystick slots the system offers (0: no joystick support).
uint32_t JoystickSlotCount();

// Capabilities of the joystick in `slot`; false when unavailable.
bool JoystickGetCaps(uint32_t slot, JoystickCaps* caps);

// Current reading of the joystick in `slot`; `reading` is written only on Ok.
JoystickStatus JoystickRead(uint32_t slot, JoystickReading* reading);

// A back end that reaches real devices installs itself here; null restores
// the headless one. Calls may come from any thread.
class JoystickBackend {
 public:
  virtual ~JoystickBackend() = default;
  virtual uint32_t SlotCount() = 0;
  virtual bool GetCaps(uint32_t slot, JoystickCaps* caps) = 0;
  virtual JoystickStatus Read(uint32_t slot, JoystickReading* reading) = 0;
};
void SetJoystickBackend(JoystickBackend* backend);

// Headless back end: one joystick in slot 0 as the test describes it.
struct HeadlessJoystick {
  uint32_t slot_count = 0;  // 0: no joystick support at all
  bool caps_ok = true;      // false: the capabilities query fails
  JoystickCaps caps;
  JoystickStatus status = JoystickStatus::Ok;  // answer of every read
  JoystickReading reading;
};
void SetHeadlessJoystick(const HeadlessJoystick& joystick);

// Changes only what the next reads answer.
void SetHeadlessJoystickReading(JoystickStatus status, const JoystickReading& reading);

}  // namespace platform
