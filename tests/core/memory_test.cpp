#include "engine/core/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vxe {
namespace {

TEST(Memory, MallocIsZeroFilledAndReallocKeepsContents) {
  for (int32_t size : {0, 1, 13, 4096, 1 << 20}) {
    auto* p = static_cast<unsigned char*>(_vxeMalloc(size));
    ASSERT_NE(p, nullptr) << size;
    for (int32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
    _vxeFree(p);
  }
  auto* p = static_cast<char*>(_vxeMalloc(4));
  std::memcpy(p, "abc", 4);
  p = static_cast<char*>(_vxeRealloc(p, 4000));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  _vxeFree(p);
  _vxeFree(nullptr);
  EXPECT_EQ(_vxeMalloc(-1), nullptr);
}

}  // namespace
}  // namespace vxe
