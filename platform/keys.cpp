#include "platform/keys.h"

#include <atomic>

namespace platform {
namespace {

// Atomics, not a lock: the input thread reads every key of its table on
// each pass and must never wait on the event pump.
std::atomic<bool> g_down[kVkCount];
// Set by every press, cleared by PollKeyDown.
std::atomic<bool> g_pressed[kVkCount];

bool InRange(int vk) { return vk >= 0 && vk < kVkCount; }

}  // namespace

bool IsKeyDown(int vk) { return InRange(vk) && g_down[vk].load(std::memory_order_acquire); }

bool PollKeyDown(int vk) {
  if (!InRange(vk)) return false;
  // The press is taken first: a release racing in between still leaves the
  // press counted.
  const bool pressed = g_pressed[vk].exchange(false, std::memory_order_acq_rel);
  return pressed || g_down[vk].load(std::memory_order_acquire);
}

void SetKeyDown(int vk, bool down) {
  if (!InRange(vk)) return;
  if (down) g_pressed[vk].store(true, std::memory_order_release);
  g_down[vk].store(down, std::memory_order_release);
}

void ReleaseAllKeys() {
  for (auto& key : g_down) key.store(false, std::memory_order_release);
  ForgetKeyPresses();
}

void ForgetKeyPresses() {
  for (auto& key : g_pressed) key.store(false, std::memory_order_release);
}

}  // namespace platform
