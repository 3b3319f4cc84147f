// Steps shared by the painters of sprites made of posed nodes (composite
// parts and hierarchical-sprite Dags): the depth-ordered sort tree, the
// node's world pose from its local pose and the actor's transform, and the
// painting of a node that shows a 3D sprite.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/draw/render_context.h"
#include "engine/render/paint_internal.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"

namespace vxe::paint {

// Order of two nodes by depth, then by distance; reversed for Direct3D.
template <bool kReverse, typename Node>
bool DepthBefore(const Node* a, const Node* pivot) {
  if (kReverse)
    return a->depthKey > pivot->depthKey ||
           (a->depthKey == pivot->depthKey && a->distanceKey > pivot->distanceKey);
  return a->depthKey < pivot->depthKey ||
         (a->depthKey == pivot->depthKey && a->distanceKey < pivot->distanceKey);
}

// Partitions the list from `first` (linked through next, ending in null)
// around its first node; returns the subtree's root.
template <bool kReverse, typename Node>
Node* BuildDepthTree(Node* first) {
  if (first == nullptr) return nullptr;
  Node* beforeHead = nullptr;
  Node** beforeTail = &beforeHead;
  Node* afterHead = nullptr;
  Node** afterTail = &afterHead;
  for (Node* p = first->next; p != nullptr;) {
    Node* next = p->next;
    p->next = nullptr;
    if (DepthBefore<kReverse>(p, first)) {
      *beforeTail = p;
      beforeTail = &p->next;
    } else {
      *afterTail = p;
      afterTail = &p->next;
    }
    p = next;
  }
  first->next = nullptr;
  first->before = BuildDepthTree<kReverse>(beforeHead);
  first->after = BuildDepthTree<kReverse>(afterHead);
  return first;
}

// Poses a node in the world: local matrix M and position P (copied first,
// so they may be the node's own fields), the shown sprite's centre offset c
// and the owning sprite's cs. Fills the node's world, normal and inverse
// transforms.
template <typename Node>
void PoseNode(Node& node, const ActorInstance* actor, const float* localMatrix,
              const float* localPosition, float inverseSquaredScale, float inverseScale,
              const float* c, const float* cs) {
  float M[9];
  std::memcpy(M, localMatrix, sizeof M);
  const float P[3] = {localPosition[0], localPosition[1], localPosition[2]};
  const float A[3] = {actor->location.x, actor->location.y, actor->location.z};
  const float* S = actor->scaledRotation;
  float Minv[9];
  TransposeScaled(M, inverseSquaredScale, Minv);
  float Mc[3];
  Apply(M, c, Mc);
  const float Pm[3] = {P[0] + Mc[0] + cs[0], P[1] + Mc[1] + cs[1], P[2] + Mc[2] + cs[2]};
  Multiply(S, M, node.worldMatrix);
  float RM[9];
  Multiply(actor->rotation, M, RM);
  for (int k = 0; k < 9; ++k) node.normalMatrix[k] = inverseScale * RM[k];
  float SP[3];
  Apply(S, Pm, SP);
  for (int k = 0; k < 3; ++k) node.worldPosition[k] = A[k] + SP[k];
  Multiply(Minv, actor->inverseRotation, node.inverseMatrix);
  const float Pc[3] = {P[0] + cs[0], P[1] + cs[1], P[2] + cs[2]};
  float a[3], b[3];
  Apply(Minv, Pc, a);
  Apply(node.inverseMatrix, A, b);
  for (int k = 0; k < 3; ++k) node.inverseTranslation[k] = -c[k] - a[k] - b[k];
}

// Paints a posed node's 3D sprite `shown`, seen from `viewer`, from its
// world-space `vertices`; then makes `owner` the context's current sprite
// again. The 3D painter's result.
template <typename Node>
int32_t PaintNode3D(World* world, RenderContext* context, RegionActorEntry* entry,
                    ActorInstance* actor, const Node& node, const float* viewer, void* shown,
                    Vector3* vertices, void* owner) {
  Apply(node.inverseMatrix, viewer, context->paintEye);
  for (int k = 0; k < 3; ++k) context->paintEye[k] += node.inverseTranslation[k];
  context->currentSprite = shown;
  std::memset(context->paintCentreOffset, 0, sizeof context->paintCentreOffset);
  context->paintVertices = vertices;
  std::memcpy(context->paintMatrix, node.worldMatrix, sizeof context->paintMatrix);
  std::memcpy(context->paintPosition, node.worldPosition, sizeof context->paintPosition);
  context->paintNormalMatrix = node.normalMatrix;
  actor->normalCacheTime = 0;
  const int32_t result = _vxePaint3DSpriteBsp(world, context, entry);
  context->currentSprite = owner;
  return result;
}

}  // namespace vxe::paint
