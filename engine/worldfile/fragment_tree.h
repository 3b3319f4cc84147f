// Cycle check for the plane trees of world files (the world tree and the
// regions' visibility trees), whose child links come from the file.
#pragma once

#include <cstdint>

#include "engine/core/memory.h"

namespace vxe {

// Whether a descent from node 0 can come back to a node on its own path.
// `child(node, which)` gives a node's two children (which 0: front, 1: back)
// as indices (-1: none, else below `count`); leaves end a descent. Out of
// memory counts as a cycle (the tree is refused).
template <typename Children, typename IsLeaf>
bool TreeHasCycle(int32_t count, Children child, IsLeaf isLeaf) {
  if (count <= 0) return false;
  FreeGuard<uint8_t> markGuard(_vxeNewArray<uint8_t>(count));  // 0 new, 1 on path, 2 done
  uint8_t* mark = markGuard.get();
  // Each stack entry is a node and how many of its children were tried.
  FreeGuard<int32_t> stackGuard(_vxeNewArray<int32_t>(2 * static_cast<int64_t>(count)));
  int32_t* stack = stackGuard.get();
  if (mark == nullptr || stack == nullptr) return true;
  stack[0] = 0;
  stack[1] = 0;
  mark[0] = 1;
  int32_t top = 1;
  while (top > 0) {
    const int32_t node = stack[2 * (top - 1)];
    int32_t& tried = stack[2 * (top - 1) + 1];
    if (tried == 2 || isLeaf(node)) {
      mark[node] = 2;
      --top;
      continue;
    }
    const int32_t next = child(node, tried);
    ++tried;
    if (next < 0) continue;
    if (mark[next] == 1) return true;
    if (mark[next] == 0) {
      mark[next] = 1;
      stack[2 * top] = next;
      stack[2 * top + 1] = 0;
      ++top;
    }
  }
  return false;
}

// The same check over `links`, which holds two child indices per node.
template <typename IsLeaf>
bool _vxeFragTreeHasCycle(int32_t count, const int32_t* links, IsLeaf isLeaf) {
  return TreeHasCycle(
      count, [links](int32_t node, int32_t which) { return links[2 * node + which]; }, isLeaf);
}

}  // namespace vxe
