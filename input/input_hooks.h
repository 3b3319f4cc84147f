// Seams of the input library for tests: the clock and sleep of the polling
// thread, and failing allocations. The program never calls these.
#pragma once

#include <cstdint>

namespace vxe {

// What the polling thread uses for time. Milliseconds are 64-bit so that the
// deadlines never wrap.
class InputTimer {
 public:
  virtual ~InputTimer() = default;
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

// The timer of the next InputOpen; null restores the platform clock. The
// timer must outlive the instance opened with it.
void InputSetTimer(InputTimer* timer);

// The `n`-th allocation from now through _InputMemAlloc fails (1: the next
// one); 0 turns failures off.
void InputFailAllocation(uint32_t n);

}  // namespace vxe
