/*
 * Turns keyboard events and input ticks into player motion. KeyEventCallback runs on the input
 * library's thread: under PlayerRecordsMutex, key events set the local player's speed and its turn
 * and pitch targets, or store a pending action for the main loop. Each tick runs MotionStep on the
 * local player and then on every other player in PlayerList. MotionStep applies damping, heading
 * and gravity to velocity, keeps the player above floor_height, and eases the turn and pitch rates
 * toward their targets.
 */
#include "client/motion.h"

#include <mutex>

#include "client/app.h"
#include "client/interface.h"
#include "engine/core/float_math.h"
#include "platform/message_box.h"

namespace client {

// Every key's down flag starts at 0, and the {0, 0} entry ends the table.
vxe::InputKeyEntry KeyTable[kKeyTableSize] = {
    {kKeyUp, 0},       {kKeyDown, 0},    {kKeyLeft, 0}, {kKeyRight, 0},  {kKeyPageUp, 0},
    {kKeyPageDown, 0}, {kKeyPadPlus, 0}, {kKeyHome, 0}, {kKeyF1, 0},     {kKeyF2, 0},
    {kKeyF3, 0},       {kKeyF4, 0},      {kKeyF5, 0},   {kKeyEscape, 0}, {0, 0},
};

namespace {

// Turns reach their target rate in 3 ticks, pitches in 4.
constexpr float kTurnRate = 10.0f;
constexpr float kPitchRate = 4.0f;
constexpr float kTurnTicks = 3.0f;
constexpr float kPitchTicks = 4.0f;

// RunMode 1 selects the run speed; any other value selects the walk speed.
float Forward(const CPlayer& p) { return RunMode == 1 ? p.run_speed : p.walk_speed; }

void SetTurn(CPlayer& p, float target) {
  p.turn_target = target;
  // The step spreads the change evenly over the ticks: from rate 0 to target 10 it is 10 / 3, so
  // the rate reaches 10 on the third tick, and releasing the key gives -10 / 3 back to 0.
  p.turn_step = (p.turn_target - p.turn_rate) / kTurnTicks;
}

void SetPitch(CPlayer& p, float target) {
  p.pitch_target = target;
  p.pitch_step = (p.pitch_target - p.pitch_rate) / kPitchTicks;
}

// A rate moves toward its target by its step and never overshoots it.
float Approach(float rate, float target, float step) {
  // The step's sign comes from the target set by SetTurn or SetPitch, and the result is clamped at
  // the target, so 9 plus 3.33 gives 10, not 12.33.
  if (rate < target) {
    float next = rate + step;
    return next < target ? next : target;
  }
  if (rate > target) {
    float next = rate + step;
    return next > target ? next : target;
  }
  return rate;
}

// A store replaces any action the main loop has not taken yet.
void LeaveAction(int32_t action) { PendingAction.store(action); }

// The local player's part of a key event. Answers whether to play the jump
// sound (after the lock is given back).
bool OnKey(CPlayer& p, uint8_t key, bool up) {
  switch (key) {
    case kKeyUp:
      // Pressing sets the speed and releasing stops it at once; the down key moves backwards at
      // the same rate.
      p.speed = up ? 0.0f : Forward(p);
      LeaveAction(kActionSendUpdate);
      break;
    case kKeyDown:
      p.speed = up ? 0.0f : -Forward(p);
      LeaveAction(kActionSendUpdate);
      break;
    case kKeyLeft:
      SetTurn(p, up ? 0.0f : kTurnRate);
      LeaveAction(kActionSendUpdate);
      break;
    case kKeyRight:
      SetTurn(p, up ? 0.0f : -kTurnRate);
      LeaveAction(kActionSendUpdate);
      break;
    // Pitch keys store no update action.
    case kKeyPageUp: SetPitch(p, up ? 0.0f : kPitchRate); break;
    case kKeyPageDown: SetPitch(p, up ? 0.0f : -kPitchRate); break;
    // Home levels pitch and roll on release only.
    case kKeyHome:
      if (up) {
        p.pitch = 0;
        p.roll = 0;
      }
      break;
    case kKeyPadPlus:
      if (up) {
        // The jump acts on release, adding jump_strength to the upward velocity; true asks the
        // caller for the jump sound.
        p.velocity[2] += p.jump_strength;
        LeaveAction(kActionSendUpdate);
        return true;
      }
      break;
    case kKeyF1:
      if (up) LeaveAction(kActionViewSize);
      break;
    case kKeyF2:
      if (up) LeaveAction(kActionFullScreen);
      break;
    case kKeyF3:
      if (up) LeaveAction(kActionStats);
      break;
    case kKeyF4:
      if (up) LeaveAction(kActionFirstPerson);
      break;
    case kKeyF5:
      if (up) LeaveAction(kActionTargetJump);
      break;
    // Escape stores the quit action on both press and release.
    case kKeyEscape: LeaveAction(kActionQuit); break;
    default: break;
  }
  return false;
}

}  // namespace

int32_t StartKeyboardControl() {
  // The table starts with every key up, as the input library's events tell
  // only what changes while it runs: a key still marked down from the last
  // time it ran (released after its last poll) would report a release now.
  for (vxe::InputKeyEntry& entry : KeyTable) entry.down = 0;
  if (vxe::InputOpen(vxe::INPUT_DEVICES, vxe::INPUT_DEVICE_KEYBOARD, vxe::INPUT_PERIOD, 50000,
                     vxe::INPUT_JOY_STEPS, 3, vxe::INPUT_TICK, 1, vxe::INPUT_KEY_TABLE, KeyTable,
                     0) != 0) {
    platform::ShowMessageBox("Error Initializing Input Device!", "ERROR");
    // Any non-zero result from InputOpen counts as failure, and then no callback is added.
    return 0;
  }
  vxe::InputAddCallback(KeyEventCallback, nullptr, 50);
  return 1;
}

void StopKeyboardControl() {
  vxe::InputRemoveCallback(KeyEventCallback);
  vxe::InputClose();
}

vxe::InputEvent* KeyEventCallback(vxe::InputEvent* event, void*) {
  if (event == nullptr) return event;
  if (event->type == vxe::INPUT_EVENT_KEY) {
    bool jump = false;
    {
      std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
      if (LocalPlayer != nullptr) {
        // The low byte of the code is the key, and the INPUT_KEY_UP bit marks a release.
        jump = OnKey(*LocalPlayer, static_cast<uint8_t>(event->code & 0xFF),
                     (event->code & vxe::INPUT_KEY_UP) != 0);
      }
    }
    // The sound plays after the lock_guard's scope has closed, so the mutex is not held during the
    // effect call.
    if (jump && SoundFX != nullptr) SoundFX->PlayEffect(0, 0, 0);
  } else if (event->type == vxe::INPUT_EVENT_TICK) {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    if (LocalPlayer != nullptr) MotionStep(LocalPlayer);
    for (CPlayer* p = PlayerList; p != nullptr; p = p->next) {
      // The local player was already stepped above, so the list walk skips it and no player moves
      // twice in a tick.
      if (p != LocalPlayer) MotionStep(p);
    }
  }
  return event;
}

int32_t StartMotion() { return 1; }
void StopMotion() {}

void MotionStep(CPlayer* p) {
  if (p == nullptr) return;
  // Moving players add their heading's direction times speed and then damp, so the speed settles
  // where the two balance: speed * d / (1 - d), which is 2 for speed 2 and damping 0.5; idle
  // players only damp.
  if (p->speed != 0) {
    p->velocity[0] += vxe::vxeCos(p->heading) * p->speed;
    p->velocity[1] += vxe::vxeSin(p->heading) * p->speed;
    const float damping = MovingDamping;
    p->velocity[0] *= damping;
    p->velocity[1] *= damping;
  } else {
    const float damping = IdleDamping;
    p->velocity[0] *= damping;
    p->velocity[1] *= damping;
  }
  p->velocity[2] -= Gravity;
  // The test uses the feet height after this tick's fall: z 10, view_height 6, velocity -5 and
  // floor 0 give -1, so z becomes 6 and the fall stops, leaving the add below at 0.
  if (p->z - p->view_height + p->velocity[2] < p->floor_height) {
    p->velocity[2] = 0;
    p->z = p->floor_height + p->view_height;
  }
  p->x += p->velocity[0];
  p->y += p->velocity[1];
  p->z += p->velocity[2];

  p->turn_rate = Approach(p->turn_rate, p->turn_target, p->turn_step);
  p->heading += p->turn_rate;
  // Heading stays in 0 to 512 with one wrap per tick: 510 plus a rate of 10 gives 8.
  if (p->heading >= 512.0f) {
    p->heading -= 512.0f;
  } else if (p->heading < 0.0f) {
    p->heading += 512.0f;
  }
  p->pitch_rate = Approach(p->pitch_rate, p->pitch_target, p->pitch_step);
  // Pitch is not wrapped or bounded here.
  p->pitch += p->pitch_rate;
}

}  // namespace client
