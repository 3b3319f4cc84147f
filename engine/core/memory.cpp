#include "engine/core/memory.h"

#include <cstdlib>
#include <cstring>

namespace vxe {

void* _vxeMalloc(int32_t size) {
  if (size < 0) return nullptr;
  // calloc(0) may return null; hand out a minimal block so a zero-sized
  // record is still a distinct, freeable pointer.
  return std::calloc(size == 0 ? 1 : static_cast<size_t>(size), 1);
}

void* _vxeRealloc(void* block, int32_t size) {
  if (size < 0) return nullptr;
  return std::realloc(block, size == 0 ? 1 : static_cast<size_t>(size));
}

void _vxeFree(void* block) { std::free(block); }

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
