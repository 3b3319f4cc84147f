// The engine's allocation wrappers: every engine record, list, table and
// buffer is allocated, grown and freed through them.
#pragma once

#include <cstdint>
#include <type_traits>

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

// Byte size of `count` elements of `elementSize` bytes, or -1 when the count
// is negative, the element size is not positive or the product does not fit
// the allocator's int32 size. Counts come from files: never multiply them
// unchecked.
int32_t _vxeArrayBytes(int64_t count, int64_t elementSize);

// A zero-filled array of `count` elements; null when the size is refused by
// _vxeArrayBytes or memory is exhausted. A zero count gives a freeable block.
void* _vxeMallocArray(int64_t count, int64_t elementSize);

template <typename T>
T* _vxeNewArray(int64_t count) {
  return static_cast<T*>(_vxeMallocArray(count, static_cast<int64_t>(sizeof(T))));
}

// Grows the array `*block` of `*capacity` elements by `step` elements through
// _vxeRealloc; the new elements are zero-filled and the old ones kept. On
// success updates both and returns true; on a refused size (negative or zero
// step, overflow) or exhausted memory returns false and leaves both unchanged.
bool _vxeGrowArray(void** block, int32_t* capacity, int64_t step, int64_t elementSize);

// Typed form; the capacity may be any integer type (some records count in
// unsigned words).
template <typename T, typename Count>
bool _vxeGrowArray(T** block, Count* capacity, int64_t step) {
  static_assert(std::is_integral_v<Count>);
  if (*capacity < 0 || static_cast<uint64_t>(*capacity) > INT32_MAX) return false;
  void* raw = *block;
  auto count = static_cast<int32_t>(*capacity);
  if (!_vxeGrowArray(&raw, &count, step, static_cast<int64_t>(sizeof(T)))) return false;
  *block = static_cast<T*>(raw);
  *capacity = static_cast<Count>(count);
  return true;
}

// Frees its block through _vxeFree when it goes out of scope, unless
// released: lets a reader return early on any failure without a chain of
// hand-written frees.
template <typename T = void>
class FreeGuard {
 public:
  explicit FreeGuard(T* block = nullptr) : block_(block) {}
  ~FreeGuard() { _vxeFree(const_cast<void*>(static_cast<const void*>(block_))); }
  FreeGuard(const FreeGuard&) = delete;
  FreeGuard& operator=(const FreeGuard&) = delete;

  T* get() const { return block_; }
  // Hands the block over to the caller; the guard then frees nothing.
  T* release() {
    T* block = block_;
    block_ = nullptr;
    return block;
  }
  // Frees the current block and takes `block`.
  void reset(T* block = nullptr) {
    _vxeFree(const_cast<void*>(static_cast<const void*>(block_)));
    block_ = block;
  }

 private:
  T* block_;
};

}  // namespace vxe
