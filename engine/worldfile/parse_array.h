// The collecting arrays of the statement actions. A count keyword of the
// world language (NUMVERTICES, NUMWALLS, ...) announces how many items
// follow; the array refuses any item beyond that count. Storage grows with
// the items actually given, so an absurd announced count costs nothing until
// items arrive, and no arithmetic on it can overflow.
#pragma once

#include <cstdint>

namespace vxe {

struct ParseArray {
  int32_t capacity;  // the announced count: no more items are taken
  int32_t elementSize;
  int32_t count;      // items filled
  int32_t allocated;  // items the data block has room for
  void* data;         // zero-filled beyond `count`
};

// Sets the array up for `capacity` items of `elementSize` bytes. 1 when the
// array is already set up and holds items, or an argument is negative or
// zero-sized; else 0. Nothing is allocated yet.
int32_t parArrayInit(ParseArray* array, int32_t elementSize, int32_t capacity);
// The next free item, zero-filled, counted; null when the count has reached
// the capacity (parArrayIsFull) or memory ran out.
void* parArrayNext(ParseArray* array);
// Item i for 0 <= i < count, else null.
void* parArrayAt(ParseArray* array, int32_t i);
// Fills the array with zero-filled items up to its capacity. 0, or 1 when
// the size is refused or memory ran out (the array then unchanged).
int32_t parArrayFill(ParseArray* array);
// Raises the capacity to n (never lowers it); 0, or 1 when n is negative.
int32_t parArrayReserve(ParseArray* array, int32_t n);
bool parArrayIsFull(const ParseArray* array);
int32_t parArrayCount(const ParseArray* array);
void* parArrayData(const ParseArray* array);
// Frees the data and clears the record.
void parArrayFree(ParseArray* array);
// Hands the data (exactly `count` items, null when there are none) to the
// caller and clears the record. The block is trimmed to the items given.
void* parArrayDetach(ParseArray* array);

}  // namespace vxe
