// Monotonic time and sleeping. Never the process CPU clock.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since program start, wrapping like a 32-bit tick count.
uint32_t TickCountMs();

// Microseconds since program start, 64-bit (never wraps in practice).
uint64_t MonotonicMicros();

void SleepMs(uint32_t ms);

}  // namespace platform
