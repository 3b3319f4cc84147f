// The engine's allocation wrappers: every engine record, list, table and
// buffer is allocated, grown and freed through them.
#pragma once

#include <cstdint>

namespace vxe {

// A new zero-filled block of `size` bytes; null when memory is exhausted or
// the size is negative. The engine relies on the zero fill for every field it
// does not set.
void* _vxeMalloc(int32_t size);

// Resizes a block (null: allocates). Bytes beyond the old size are not
// cleared. Null on failure, the old block then still valid.
void* _vxeRealloc(void* block, int32_t size);

// Frees a block of _vxeMalloc or _vxeRealloc; null is ignored.
void _vxeFree(void* block);

// Typed convenience: a zero-filled record of type T.
template <typename T>
T* _vxeNew() {
  return static_cast<T*>(_vxeMalloc(static_cast<int32_t>(sizeof(T))));
}

}  // namespace vxe
