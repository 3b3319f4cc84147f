/*
 * Gives the input library joysticks through SDL: InstallSdlJoystick starts SDL's joystick
 * subsystem and registers one SdlJoystickBackend, and ShutdownSdlJoystick undoes that in reverse
 * order. The back end opens a slot's device on first use and keeps the handle in a map until it is
 * destroyed. Each query holds one mutex while it touches SDL and that map.
 */
#include "platform/sdl/joystick_sdl.h"

#include <SDL.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/joystick.h"

namespace platform::sdl {
namespace {

// SDL axes run from -32768 to 32767; the input library expects raw unsigned
// device units, so positions are shifted into 0..65535.
constexpr uint32_t kAxisMax = 65535;
// Shifts SDL's signed axis into 0..65535: -32768 becomes 0, 0 becomes 32768 and 32767 becomes
// 65535.
constexpr int32_t kAxisOffset = 32768;
// Buttons are packed one bit each into a 32-bit mask, so a device with 40 buttons reports only 32.
constexpr uint32_t kMaxButtons = 32;

class SdlJoystickBackend final : public JoystickBackend {
 public:
  ~SdlJoystickBackend() override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [slot, joystick] : open_) SDL_JoystickClose(joystick);
  }

  uint32_t SlotCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = SDL_NumJoysticks();
    return n > 0 ? static_cast<uint32_t>(n) : 0;
  }

  bool GetCaps(uint32_t slot, JoystickCaps* caps) override {
    std::lock_guard<std::mutex> lock(mutex_);
    SDL_Joystick* joystick = Open(slot);
    // The reading takes axes 0 and 1, so a device with fewer than two axes gives no caps.
    if (joystick == nullptr || SDL_JoystickNumAxes(joystick) < 2) return false;
    caps->x_min = 0;
    caps->x_max = kAxisMax;
    caps->y_min = 0;
    caps->y_max = kAxisMax;
    int buttons = SDL_JoystickNumButtons(joystick);
    caps->button_count = buttons > 0 ? std::min<uint32_t>(buttons, kMaxButtons) : 0;
    return true;
  }

  JoystickStatus Read(uint32_t slot, JoystickReading* reading) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // A slot beyond the attached count is an error even when its handle is still kept in open_.
    if (slot >= static_cast<uint32_t>(std::max(SDL_NumJoysticks(), 0)))
      return JoystickStatus::Error;
    SDL_Joystick* joystick = Open(slot);
    if (joystick == nullptr) return JoystickStatus::Error;
    // A device that went away reports Unplugged; its handle stays in open_.
    if (!SDL_JoystickGetAttached(joystick)) return JoystickStatus::Unplugged;
    // Refreshes the device state here, so the values are current without an event pump.
    SDL_JoystickUpdate();
    reading->x = static_cast<uint32_t>(SDL_JoystickGetAxis(joystick, 0) + kAxisOffset);
    reading->y = static_cast<uint32_t>(SDL_JoystickGetAxis(joystick, 1) + kAxisOffset);
    uint32_t buttons = 0;
    int count = std::min(SDL_JoystickNumButtons(joystick), static_cast<int>(kMaxButtons));
    for (int b = 0; b < count; ++b) {
      if (SDL_JoystickGetButton(joystick, b)) buttons |= 1u << b;
    }
    reading->buttons = buttons;
    return JoystickStatus::Ok;
  }

 private:
  // Opens the joystick in `slot` once and keeps it open; callers hold mutex_.
  SDL_Joystick* Open(uint32_t slot) {
    auto it = open_.find(slot);
    if (it != open_.end()) return it->second;
    if (slot >= static_cast<uint32_t>(std::max(SDL_NumJoysticks(), 0))) return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(static_cast<int>(slot));
    // A failed open is not kept, so the next call tries again.
    if (joystick != nullptr) open_[slot] = joystick;
    return joystick;
  }

  std::mutex mutex_;
  std::map<uint32_t, SDL_Joystick*> open_;
};

std::unique_ptr<SdlJoystickBackend> g_joystick;

}  // namespace

void InstallSdlJoystick() {
  if (g_joystick != nullptr) return;
  // When the subsystem fails, nothing is installed and a later call can try again.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  g_joystick = std::make_unique<SdlJoystickBackend>();
  SetJoystickBackend(g_joystick.get());
}

void ShutdownSdlJoystick() {
  if (g_joystick == nullptr) return;
  // Unregisters before the reset, so the input library never holds the destroyed back end.
  SetJoystickBackend(nullptr);
  g_joystick.reset();
  // Runs after the reset, so the destructor closes its handles while the subsystem is still
  // running.
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace platform::sdl
