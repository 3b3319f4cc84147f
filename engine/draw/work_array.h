// The renderer's work arrays share one shape: an array and the count of
// elements it holds room for, both cleared when it is freed.
#pragma once

#include <cstdint>

#include "engine/core/memory.h"

namespace vxe {

template <typename T, typename Count>
void FreeWorkArray(Count& capacity, T*& array) {
  capacity = 0;
  _vxeFree(array);
  array = nullptr;
}

// Replaces the array by a zero-filled one of `count` elements. False, with
// the array freed, when the count is refused or memory is exhausted.
template <typename T, typename Count>
bool AllocWorkArray(Count& capacity, T*& array, int64_t count) {
  FreeWorkArray(capacity, array);
  array = _vxeNewArray<T>(count);
  if (array == nullptr) return false;
  // _vxeNewArray refuses more than INT32_MAX bytes, so the count fits.
  capacity = static_cast<Count>(count);
  return true;
}

}  // namespace vxe
