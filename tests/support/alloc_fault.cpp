#include "tests/support/alloc_fault.h"

#include "engine/core/memory.h"

namespace {

int32_t g_successesLeft = -1;
int32_t g_attempted = 0;
bool g_wrapped = false;

}  // namespace

// The linker sends every engine call of vxe::_vxeMalloc(int) and
// vxe::_vxeRealloc(void*, int) here (--wrap on their mangled names) and the
// real allocator to __real_. Both count as one allocation each; a failed
// resize leaves the old block to its owner, as the real one does.
extern "C" void* __real__ZN3vxe10_vxeMallocEi(int32_t size);
extern "C" void* __real__ZN3vxe11_vxeReallocEPvi(void* block, int32_t size);

namespace {

bool AllocationAllowed() {
  g_wrapped = true;
  ++g_attempted;
  if (g_successesLeft == 0) return false;
  if (g_successesLeft > 0) --g_successesLeft;
  return true;
}

}  // namespace

extern "C" void* __wrap__ZN3vxe10_vxeMallocEi(int32_t size) {
  return AllocationAllowed() ? __real__ZN3vxe10_vxeMallocEi(size) : nullptr;
}

extern "C" void* __wrap__ZN3vxe11_vxeReallocEPvi(void* block, int32_t size) {
  return AllocationAllowed() ? __real__ZN3vxe11_vxeReallocEPvi(block, size) : nullptr;
}

namespace vxe::testing {

void FailAllocationsAfter(int32_t successes) {
  g_successesLeft = successes;
  g_attempted = 0;
}

void ResetAllocationFaults() {
  g_successesLeft = -1;
  g_attempted = 0;
}

int32_t AllocationsAttempted() { return g_attempted; }

bool AllocationFaultsAvailable() {
  // Any engine allocation passes the wrapper once it is linked in.
  int32_t attempted = g_attempted;
  _vxeFree(_vxeMalloc(1));
  g_attempted = attempted;
  return g_wrapped;
}

}  // namespace vxe::testing
