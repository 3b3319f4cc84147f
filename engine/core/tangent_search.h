// The descent of the tangent tree shared by the float and the 16.16
// arctangent. Internal to the engine core.
#pragma once

#include "engine/core/math_tables.h"

namespace vxe::detail {

// Descends from the root comparing each node's tangent (float or 16.16, as
// tangentOf reads it) with r: greater goes left, smaller right, equal stops
// with exact = 1; a side that points back at the node stops with exact = 0.
// Returns the index of the node where the descent stopped.
template <typename T, typename TangentOf>
int32_t DescendTangentTree(T r, TangentOf tangentOf, int32_t* exact) {
  const TangentNode* nodes = g_mathTables->tangentNodes;
  const TangentNode* node = &nodes[kTangentRoot];
  *exact = 0;
  // The tree is 8 levels deep; the bound only guards against a damaged one.
  for (int step = 0; step < 128; ++step) {
    T t = tangentOf(*node);
    const TangentNode* next;
    if (t > r) {
      next = node->left;
    } else if (t < r) {
      next = node->right;
    } else {
      *exact = 1;
      break;
    }
    if (next == node) break;
    node = next;
  }
  return static_cast<int32_t>(node - nodes);
}

// Folds the stopping node k into an angle for the quadrant of (x, y):
// yNegative and xNegative are the quadrant's signs (x is not zero here).
template <typename T>
int32_t FoldArctangent(int32_t k, T tangentK, T r, bool yNegative, bool xNegative) {
  if (!yNegative && !xNegative) return k - (tangentK > r ? 1 : 0);
  if (!yNegative) return 256 - k - (tangentK < r ? 1 : 0);
  if (xNegative) return 256 + k - (tangentK > r ? 1 : 0);
  return 512 - k - (tangentK < r ? 1 : 0);
}

}  // namespace vxe::detail
