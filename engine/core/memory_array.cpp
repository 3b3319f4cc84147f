// Array allocation and growth, kept apart from the allocator itself so that
// their calls of _vxeMalloc and _vxeRealloc are link-time references: the
// allocation-fault tests wrap those symbols and must see every array too.
#include <cstring>

#include "engine/core/memory.h"

namespace vxe {

int32_t _vxeArrayBytes(int64_t count, int64_t elementSize) {
  if (count < 0 || elementSize <= 0 || count > INT32_MAX / elementSize) return -1;
  return static_cast<int32_t>(count * elementSize);
}

void* _vxeMallocArray(int64_t count, int64_t elementSize) {
  int32_t bytes = _vxeArrayBytes(count, elementSize);
  return bytes < 0 ? nullptr : _vxeMalloc(bytes);
}

bool _vxeGrowArray(void** block, int32_t* capacity, int64_t step, int64_t elementSize) {
  if (step <= 0 || step > INT32_MAX || *capacity < 0) return false;
  int64_t grown = static_cast<int64_t>(*capacity) + step;
  int32_t oldBytes = _vxeArrayBytes(*capacity, elementSize);
  int32_t bytes = _vxeArrayBytes(grown, elementSize);
  if (oldBytes < 0 || bytes < 0) return false;
  auto* raw = static_cast<unsigned char*>(_vxeRealloc(*block, bytes));
  if (raw == nullptr) return false;
  std::memset(raw + oldBytes, 0, static_cast<size_t>(bytes - oldBytes));
  *block = raw;
  *capacity = static_cast<int32_t>(grown);
  return true;
}

}  // namespace vxe
