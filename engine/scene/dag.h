// Posing hierarchical sprites: every node reachable from the root gets its
// world rotation, scale, position and scaled world matrix from its track and
// its parent's pose. The painter and the ray test pose a sprite before they
// read its nodes. Posing allocates nothing and uses the engine's table
// trigonometry.
#pragma once

#include <cstdint>

#include "engine/core/quaternion.h"

namespace vxe {

struct Dag;
struct HierarchicalSpriteInstance;
struct Location;

// Poses the nodes from the root with the identity parent pose at `time`.
// Returns the root's sub-node count (0 for a sprite without nodes).
int32_t _vxeHierarchicalSpriteUpdateDags(HierarchicalSpriteInstance* instance, uint32_t time);
// The same with the parent pose of a placement: its position and the rotation
// of its pitch, roll and heading.
int32_t _vxeHierarchicalSpriteUpdateDagsAt(HierarchicalSpriteInstance* instance,
                                           const Location* location, uint32_t time);
// Poses one node under the parent pose (P, Q, S) and, recursively, its nested
// sprite and sub-nodes. Returns the node's sub-node count.
int32_t _vxeHierarchicalSpriteProcessDags(Dag* dag, float px, float py, float pz, float qw,
                                          float qx, float qy, float qz, float scale, uint32_t time,
                                          int32_t frozenTracks);

// Spherical interpolation along the shorter arc (no renormalisation).
void _vxeQuaternionSlerp(const Quaternion* q1, const Quaternion* q2, float t, Quaternion* out);
// out = -q2 when q2 is farther from q1 than -q2 is, else q2.
void _vxeQuaternionShortestArc(const Quaternion* q1, const Quaternion* q2, Quaternion* out);
void _vxeLerpVector(const float* a, const float* b, float t, float* out);
void _vxeLerpFloat(float a, float b, float t, float* out);

}  // namespace vxe
