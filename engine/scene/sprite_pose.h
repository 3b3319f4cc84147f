// Sprites made of posed nodes, as the painters draw them and collision tests
// them: a 4D sprite's animation step, the world pose of a hierarchical
// sprite's nodes (Dags) and of composite parts, and the depth-ordered sort
// trees of both.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/geometry.h"
#include "engine/core/vec3.h"
#include "engine/scene/actor.h"

namespace vxe {

struct World;
struct Sprite4DInstance;
struct HierarchicalSpriteInstance;
struct CompositePart;
struct Dag;

// Steps a 4D sprite's animation at `time`, records a frame change in the
// actor (bit 31 of its last painted sprite, so its vertex cache is remade)
// and makes the current frame's sprite the instance's current sprite.
int32_t _vxeStepAnimation(Sprite4DInstance* sprite, ActorInstance* actor, uint32_t time);

// Orders a composite's parts (linked through next) into a tree through their
// before and after links: in-order ascending by (depthKey, distanceKey), or
// descending for the reverse form. 1.
int32_t _vxeBuildSortTree(CompositePart* first);
int32_t _vxeBuildSortTreeReverse(CompositePart* first);

// Hierarchical sprites. Poses the sprite at the world time and composes each
// node's pose with the actor's transform; nothing is drawn and the actor's
// vertex list is not touched. 0; kErrGeneral while the engine is stopped.
int32_t UpdateHierarchicalSpriteTransforms(HierarchicalSpriteInstance* sprite, World* world,
                                           ActorInstance* actor);
// The same without the started test, for collision's per-actor passes, which
// run only under an entry that made it.
int32_t _vxeUpdateHierarchicalSpriteTransforms(HierarchicalSpriteInstance* sprite, World* world,
                                               ActorInstance* actor);
// Links the sprite's own nodes in array order into a list ending in
// `continuation` and clears their sort-tree links; the sprite has nodes.
void _vxeLinkDags(HierarchicalSpriteInstance* sprite, Dag* continuation);
// Links the sprite's nodes (nested sprites' nodes after their carrier) into
// one list ending in `continuation`, computes every node's world, inverse
// and normal matrices, and adds the vertex and node counts. The first node.
Dag* _vxeComputeDagMatrices(ActorInstance* actor, HierarchicalSpriteInstance* sprite,
                            uint32_t* vertexCount, uint32_t* nodeCount, Dag* continuation,
                            uint32_t time);
// The node list into a sort tree, as _vxeBuildSortTree. 1.
int32_t _vxeSortDagTree(Dag* first);
int32_t _vxeSortDagTreeReverse(Dag* first);

// The sprite a node shows: a 4D sprite's current frame, else its own.
void* _vxeDagShownSprite(const Dag* dag);
// The vertices (3D sprite) or particles of a shown sprite and their count;
// 0 (and null) for anything else.
int32_t _vxeSpritePoints(const void* sprite, const Vector3** points);

// Poses a node in the world: local matrix M and position P (copied first,
// so they may be the node's own fields), the shown sprite's centre offset c
// and the owning sprite's cs. Fills the node's world, normal and inverse
// transforms.
template <typename Node>
void _vxePoseNode(Node& node, const ActorInstance* actor, const float* localMatrix,
                  const float* localPosition, float inverseSquaredScale, float inverseScale,
                  const float* c, const float* cs) {
  float M[9];
  std::memcpy(M, localMatrix, sizeof M);
  const float P[3] = {localPosition[0], localPosition[1], localPosition[2]};
  const float A[3] = {actor->location.x, actor->location.y, actor->location.z};
  const float* S = actor->scaledRotation;
  float Minv[9];
  Mat3TransposeScaled(M, inverseSquaredScale, Minv);
  float Mc[3];
  Mat3Apply(M, c, Mc);
  const float Pm[3] = {P[0] + Mc[0] + cs[0], P[1] + Mc[1] + cs[1], P[2] + Mc[2] + cs[2]};
  Mat3Multiply(S, M, node.worldMatrix);
  float RM[9];
  Mat3Multiply(actor->rotation, M, RM);
  for (int k = 0; k < 9; ++k) node.normalMatrix[k] = inverseScale * RM[k];
  float SP[3];
  Mat3Apply(S, Pm, SP);
  for (int k = 0; k < 3; ++k) node.worldPosition[k] = A[k] + SP[k];
  Mat3Multiply(Minv, actor->inverseRotation, node.inverseMatrix);
  const float Pc[3] = {P[0] + cs[0], P[1] + cs[1], P[2] + cs[2]};
  float a[3], b[3];
  Mat3Apply(Minv, Pc, a);
  Mat3Apply(node.inverseMatrix, A, b);
  for (int k = 0; k < 3; ++k) node.inverseTranslation[k] = -c[k] - a[k] - b[k];
}

}  // namespace vxe
