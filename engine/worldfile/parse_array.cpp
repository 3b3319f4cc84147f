/*
 * Implements the capped item array of the statement actions. Init records the item size and the
 * cap but allocates nothing. Next hands out one item at a time and grows the storage in steps.
 * Fill jumps straight to the cap. Detach passes the block out, trimmed to the items given. Reserve
 * can only raise the cap, and both Free and Detach reset the record to zero, so it can be set up
 * again.
 */
#include "engine/worldfile/parse_array.h"

#include <algorithm>

#include "engine/core/memory.h"

namespace vxe {

int32_t parArrayInit(ParseArray* array, int32_t elementSize, int32_t capacity) {
  if (array == nullptr || elementSize <= 0 || capacity < 0) return 1;
  // Re-init is refused only while items are held; an empty record is freed and reused.
  if (array->data != nullptr && array->count > 0) return 1;
  parArrayFree(array);
  array->capacity = capacity;
  array->elementSize = elementSize;
  return 0;
}

void* parArrayNext(ParseArray* array) {
  // A zero cap makes the very first call return null.
  if (array == nullptr || array->elementSize <= 0 || array->count >= array->capacity) {
    return nullptr;
  }
  if (array->count == array->allocated) {
    // Grow by half again (at least 8 items), never past the announced count;
    // the growth refuses a byte size an int32 cannot hold.
    const int64_t step =
        std::min<int64_t>(array->allocated / 2 + 8, int64_t{array->capacity} - array->allocated);
    if (!_vxeGrowArray(&array->data, &array->allocated, step, array->elementSize)) return nullptr;
  }
  void* item =
      static_cast<char*>(array->data) + static_cast<int64_t>(array->count) * array->elementSize;
  array->count += 1;
  return item;
}

void* parArrayAt(ParseArray* array, int32_t i) {
  if (array == nullptr || i < 0 || i >= array->count) return nullptr;
  return static_cast<char*>(array->data) + static_cast<int64_t>(i) * array->elementSize;
}

int32_t parArrayFill(ParseArray* array) {
  if (array == nullptr || array->elementSize <= 0) return 1;
  if (array->allocated < array->capacity &&
      !_vxeGrowArray(&array->data, &array->allocated, int64_t{array->capacity} - array->allocated,
                     array->elementSize)) {
    return 1;
  }
  // The count reaches the cap even when no growth was needed.
  array->count = array->capacity;
  return 0;
}

int32_t parArrayReserve(ParseArray* array, int32_t n) {
  if (array == nullptr || n < 0) return 1;
  if (n > array->capacity) array->capacity = n;
  return 0;
}

bool parArrayIsFull(const ParseArray* array) {
  // A null array counts as full, so callers stop adding.
  return array == nullptr || array->count >= array->capacity;
}

int32_t parArrayCount(const ParseArray* array) { return array != nullptr ? array->count : 0; }

void* parArrayData(const ParseArray* array) { return array != nullptr ? array->data : nullptr; }

void parArrayFree(ParseArray* array) {
  if (array == nullptr) return;
  _vxeFree(array->data);
  *array = ParseArray{};
}

void* parArrayDetach(ParseArray* array) {
  if (array == nullptr) return nullptr;
  void* data = array->data;
  // With no items the block is freed and the caller gets null rather than an empty block.
  if (array->count == 0) {
    _vxeFree(data);
    data = nullptr;
  } else if (array->count < array->allocated) {
    void* trimmed = _vxeRealloc(data, array->count * array->elementSize);
    // If the shrink fails, the larger block is kept; it still holds every item.
    if (trimmed != nullptr) data = trimmed;
  }
  *array = ParseArray{};
  return data;
}

}  // namespace vxe
