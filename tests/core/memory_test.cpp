/*
 * Exercises the engine's allocation helpers through their observable contract. Blocks come back
 * zero-filled, and reallocation keeps the leading bytes. Array-size arithmetic answers -1 for
 * negative or overflowing products, and the array allocators then return null. Array growth
 * appends zero-filled slots, or leaves array and capacity untouched when it refuses. FreeGuard
 * frees its block when it leaves scope unless the block was released. Every test frees what it
 * allocates, so the sanitizer's leak check can confirm who owns each block.
 */
#include "engine/core/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vxe {
namespace {

TEST(Memory, MallocIsZeroFilledAndReallocKeepsContents) {
  // Size 0 must still give a non-null pointer, and 1 << 20 covers a block large enough to come
  // from a different allocation path than the small ones.
  for (int32_t size : {0, 1, 13, 4096, 1 << 20}) {
    auto* p = static_cast<unsigned char*>(_vxeMalloc(size));
    ASSERT_NE(p, nullptr) << size;
    for (int32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
    _vxeFree(p);
  }
  auto* p = static_cast<char*>(_vxeMalloc(4));
  std::memcpy(p, "abc", 4);
  // Growing from 4 to 4000 bytes must keep the terminating zero of "abc", so the result can still
  // be compared as a string.
  p = static_cast<char*>(_vxeRealloc(p, 4000));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  _vxeFree(p);
  // Freeing null is expected to do nothing.
  _vxeFree(nullptr);
  // A negative size is refused with null rather than being converted to a huge unsigned request.
  EXPECT_EQ(_vxeMalloc(-1), nullptr);
}

TEST(Memory, ArrayBytesRefusesNegativeCountsAndOverflow) {
  struct Case {
    int64_t count, elementSize;
    int32_t bytes;
  };
  // Each row holds count, element size and the expected byte count, with -1 meaning refused. For
  // example, INT32_MAX / 8 = 268435455 elements of 8 bytes give 2147483640, which fits, but one
  // more element gives 2^31, which does not.
  const Case cases[] = {
      {0, 8, 0},
      {3, 8, 24},
      {INT32_MAX, 1, INT32_MAX},
      {INT32_MAX / 8, 8, INT32_MAX / 8 * 8},
      {INT32_MAX / 8 + 1, 8, -1},  // one past the limit
      {int64_t{1} << 32, 1, -1},   // would wrap a 32-bit product to 0
      {(int64_t{1} << 31) / 4, 4, -1},
      {-1, 8, -1},
      {INT64_MIN, 8, -1},
      {4, 0, -1},
      {4, -8, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_vxeArrayBytes(c.count, c.elementSize), c.bytes) << c.count << " x " << c.elementSize;
    // Refused rows (bytes -1) still reach the allocation below, so _vxeMallocArray is also checked
    // to return null for them.
    if (c.bytes >= (1 << 20)) continue;  // not worth really allocating
    void* p = _vxeMallocArray(c.count, c.elementSize);
    EXPECT_EQ(p != nullptr, c.bytes >= 0) << c.count << " x " << c.elementSize;
    _vxeFree(p);
  }
  auto* a = _vxeNewArray<int64_t>(100);
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a[i], 0) << i;
  _vxeFree(a);
  EXPECT_EQ(_vxeNewArray<int64_t>(-5), nullptr);
  // 536870911 elements of 8 bytes need 4294967288 bytes, past INT32_MAX, so the typed allocator
  // refuses too.
  EXPECT_EQ(_vxeNewArray<int64_t>(INT32_MAX / 4), nullptr);
}

TEST(Memory, GrowArrayKeepsContentsAndZeroFillsTheRest) {
  int32_t capacity = 0;
  int32_t* a = nullptr;
  // Growth starts from a null array with capacity 0, which must allocate rather than reallocate.
  ASSERT_TRUE(_vxeGrowArray(&a, &capacity, 3));
  ASSERT_EQ(capacity, 3);
  for (int32_t i = 0; i < capacity; ++i) a[i] = 100 + i;
  // Each new slot is checked for zero and then filled, so the next, larger step can verify that it
  // was carried over.
  for (int32_t step : {1, 1000, 50000}) {
    int32_t before = capacity;
    ASSERT_TRUE(_vxeGrowArray(&a, &capacity, step)) << step;
    ASSERT_EQ(capacity, before + step);
    for (int32_t i = 0; i < before; ++i) ASSERT_EQ(a[i], 100 + i) << i;
    for (int32_t i = before; i < capacity; ++i) ASSERT_EQ(a[i], 0) << i;
    for (int32_t i = before; i < capacity; ++i) a[i] = 100 + i;
  }
  // Refused steps leave the array and its capacity untouched.
  int32_t* kept = a;
  int32_t keptCapacity = capacity;
  // Capacity is now 3 + 1 + 1000 + 50000 = 51004. Adding INT32_MAX / 4 = 536870911 gives 536921915
  // ints, or 2147687660 bytes, which is past INT32_MAX, so that step is refused like zero,
  // negative and INT64_MAX.
  for (int64_t step : {int64_t{0}, int64_t{-1}, int64_t{INT32_MAX / 4}, INT64_MAX}) {
    EXPECT_FALSE(_vxeGrowArray(&a, &capacity, step)) << step;
    EXPECT_EQ(a, kept);
    EXPECT_EQ(capacity, keptCapacity);
  }
  // The last value written before the refusals is still readable, so the block was neither freed
  // nor moved.
  EXPECT_EQ(a[capacity - 1], 100 + capacity - 1);
  _vxeFree(a);
}

// The guard's frees are checked by the address sanitizer's leak check (a
// missing free leaks, a double one aborts).
TEST(Memory, FreeGuardFreesUnlessReleased) {
  { FreeGuard<int32_t> freed(_vxeNewArray<int32_t>(16)); }
  { FreeGuard<> empty; }
  int32_t* kept = nullptr;
  {
    FreeGuard<int32_t> guard(_vxeNewArray<int32_t>(16));
    ASSERT_NE(guard.get(), nullptr);
    guard.get()[3] = 7;
    // Release hands ownership back and empties the guard, so its destructor frees nothing.
    kept = guard.release();
    EXPECT_EQ(guard.get(), nullptr);
  }
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept[3], 7);  // still live: the sanitizer flags a use after free
  {
    FreeGuard<int32_t> guard(kept);
    guard.reset(_vxeNewArray<int32_t>(4));  // frees `kept`, owns the new block
    EXPECT_NE(guard.get(), kept);
  }
}

}  // namespace
}  // namespace vxe
