// Keyboard control and player motion. The input library polls the client's
// fourteen keys on its own thread and calls KeyEventCallback there: key
// events change the local player's motion fields or leave a pending action
// for the main loop; every 50 ms tick runs the motion step of every player.
// The motion fields and the player list are shared with the main thread and
// touched here only while PlayerRecordsMutex is held.
#pragma once

#include <cstdint>

#include "client/records.h"
#include "input/input.h"

namespace client {

// The keys polled, in polling order, ended by key 0. The polling thread
// writes their `down` flags.
constexpr int kKeyTableSize = 15;
extern vxe::InputKeyEntry KeyTable[kKeyTableSize];

// Opens the input library for the keyboard (50 ms period, ticks on) and adds
// KeyEventCallback at priority 50. FALSE (0), after the message box "Error
// Initializing Input Device!", when the library cannot be opened; else TRUE.
int32_t StartKeyboardControl();
// Removes the callback and closes the library; no tick runs afterwards.
void StopKeyboardControl();

// Acts on key events (type 2) and ticks (type 5) and always passes the event on.
vxe::InputEvent* KeyEventCallback(vxe::InputEvent* event, void* user_data);

// The world load's and unload's motion hooks: the motion runs on the ticks.
int32_t StartMotion();
void StopMotion();

// One 50 ms tick of one player's motion. The caller holds PlayerRecordsMutex.
void MotionStep(CPlayer* player);

// Virtual-key codes of the polled keys.
enum MotionKey : uint8_t {
  kKeyEscape = 27,
  kKeyPageUp = 33,
  kKeyPageDown = 34,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyPadPlus = 107,
  kKeyF1 = 112,
  kKeyF2 = 113,
  kKeyF3 = 114,
  kKeyF4 = 115,
  kKeyF5 = 116,
};

}  // namespace client
