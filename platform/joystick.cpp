/*
 * Sends the three joystick queries to whichever back end SetJoystickBackend installed last, and
 * falls back to a process-wide headless back end when none is installed. The headless state is one
 * HeadlessJoystick under a mutex, which SetHeadlessJoystick replaces whole and
 * SetHeadlessJoystickReading replaces in part, so tests and reading threads can interleave. The
 * public wrappers reject null output pointers before any back end sees them.
 */
#include "platform/joystick.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

class HeadlessBackend final : public JoystickBackend {
 public:
  uint32_t SlotCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return joystick_.slot_count;
  }

  bool GetCaps(uint32_t slot, JoystickCaps* caps) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only slot 0 can answer: a slot_count of 0 fails every slot, and caps_ok false fails even
    // slot 0.
    if (slot != 0 || slot >= joystick_.slot_count || !joystick_.caps_ok) return false;
    *caps = joystick_.caps;
    return true;
  }

  JoystickStatus Read(uint32_t slot, JoystickReading* reading) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // With slot_count 4, slot 2 reads as Unplugged and slot 5 as Error; with slot_count 0 every
    // slot is Error.
    if (slot >= joystick_.slot_count) return JoystickStatus::Error;
    if (slot != 0) return JoystickStatus::Unplugged;
    // The output is touched only on Ok, so a failed read leaves the caller's last reading in
    // place.
    if (joystick_.status == JoystickStatus::Ok) *reading = joystick_.reading;
    return joystick_.status;
  }

  void Set(const HeadlessJoystick& joystick) {
    std::lock_guard<std::mutex> lock(mutex_);
    joystick_ = joystick;
  }

  void SetReading(JoystickStatus status, const JoystickReading& reading) {
    std::lock_guard<std::mutex> lock(mutex_);
    joystick_.status = status;
    joystick_.reading = reading;
  }

 private:
  std::mutex mutex_;
  HeadlessJoystick joystick_;
};

HeadlessBackend& Headless() {
  // Built on first use; function-local statics are initialised once even under concurrent first
  // calls.
  static HeadlessBackend backend;
  return backend;
}

std::atomic<JoystickBackend*> g_backend{nullptr};

JoystickBackend& Current() {
  // Acquire pairs with the release store in SetJoystickBackend, so a back end built before it was
  // installed is seen complete; the pointer is never deleted here, so the installer keeps it
  // alive.
  JoystickBackend* b = g_backend.load(std::memory_order_acquire);
  return b ? *b : Headless();
}

}  // namespace

uint32_t JoystickSlotCount() { return Current().SlotCount(); }

bool JoystickGetCaps(uint32_t slot, JoystickCaps* caps) {
  return caps != nullptr && Current().GetCaps(slot, caps);
}

JoystickStatus JoystickRead(uint32_t slot, JoystickReading* reading) {
  if (reading == nullptr) return JoystickStatus::Error;
  return Current().Read(slot, reading);
}

void SetJoystickBackend(JoystickBackend* backend) {
  g_backend.store(backend, std::memory_order_release);
}

void SetHeadlessJoystick(const HeadlessJoystick& joystick) { Headless().Set(joystick); }

void SetHeadlessJoystickReading(JoystickStatus status, const JoystickReading& reading) {
  Headless().SetReading(status, reading);
}

}  // namespace platform
