/*
 * Measures time from a steady clock read during static initialization, so values never go
 * backwards; the millisecond tick is the microsecond count truncated to 32 bits.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {
const auto g_start = std::chrono::steady_clock::now();
}

uint64_t MonotonicMicros() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - g_start)
                                   .count());
}

uint32_t TickCountMs() { return static_cast<uint32_t>(MonotonicMicros() / 1000); }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
