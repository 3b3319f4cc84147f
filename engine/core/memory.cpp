#include "engine/core/memory.h"

#include <cstdlib>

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

}  // namespace vxe
