// Allocation faults for the tests: the test program's link routes the
// engine's _vxeMalloc through a wrapper that can be told to fail
// (vxe_allocation_faults in tests/CMakeLists.txt).
#pragma once

#include <cstdint>

namespace vxe::testing {

// Lets `successes` more allocations through, then fails every later one
// until Reset (a negative count never fails).
void FailAllocationsAfter(int32_t successes);
// Ends the failing; every allocation goes through again.
void ResetAllocationFaults();
// Allocations attempted since the last reset (failed ones included).
int32_t AllocationsAttempted();
// Whether the wrapper is linked in (false: the fault tests skip).
bool AllocationFaultsAvailable();

// Scoped form: fails allocations after `successes` until destroyed.
class AllocationFaults {
 public:
  explicit AllocationFaults(int32_t successes) { FailAllocationsAfter(successes); }
  ~AllocationFaults() { ResetAllocationFaults(); }
  AllocationFaults(const AllocationFaults&) = delete;
  AllocationFaults& operator=(const AllocationFaults&) = delete;
};

}  // namespace vxe::testing
