/*
 * Steps 4D sprite animation and poses hierarchical sprites for drawing and collision.
 * _vxeComputeDagMatrices links every node into one next-linked list, with nested sprites' nodes
 * spliced in after their carrier. Along the way it steps each 4D node's animation, adds up vertex
 * and node counts, and hands each node with a shown sprite to _vxePoseNode. That list, or a
 * composite's part list, is then turned into a depth-ordered binary tree through the before and
 * after links, using one partition per level. A thread-local counter, shared by the recursive
 * calls, caps how deep nested sprites are followed.
 */
#include "engine/scene/sprite_pose.h"

#include "engine/core/engine_state.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/dag.h"
#include "engine/scene/frame_advance.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/orientation.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "platform/diagnostics.h"

namespace vxe {

namespace {

// Nested hierarchical sprites deeper than this are treated as empty nodes,
// so that a sprite nested in itself cannot recurse without end.
constexpr int32_t kMaxNesting = 32;
// Depth of _vxeComputeDagMatrices calls on this thread: raised before a sprite's nodes are walked
// and lowered after, so each thread counts only its own recursion.
thread_local int32_t g_nesting = 0;

// A node of a kind no sprite node may show: a line on the debug output, and
// the node is left unposed.
void UnexpectedKind(const char* where, int32_t kind) {
  platform::DebugPrintf("%s: unexpected sprite kind %d\n", where, kind);
}

// Order of two nodes by depth, then by distance; reversed for Direct3D.
template <bool kReverse, typename Node>
bool DepthBefore(const Node* a, const Node* pivot) {
  // Strict comparisons send equal keys to the after side, so with the first node as pivot, nodes
  // with equal keys keep their list order in the in-order walk.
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
  // Tail pointers append each node at the end of its sublist, so both sublists keep the input
  // order.
  Node* beforeHead = nullptr;
  Node** beforeTail = &beforeHead;
  Node* afterHead = nullptr;
  Node** afterTail = &afterHead;
  // The successor is read before the node's link is cut, since appending overwrites it.
  for (Node* p = first->next; p != nullptr;) {
    Node* next = p->next;
    // Cutting each node before appending means both sublists already end in null when the loop
    // finishes.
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
  // Example with keys 3, 1, 5: the pivot is 3, before holds 1 and after holds 5, giving the
  // in-order walk 1, 3, 5. An already sorted list gives a chain, with one nested call per node.
  first->before = BuildDepthTree<kReverse>(beforeHead);
  first->after = BuildDepthTree<kReverse>(afterHead);
  return first;
}

}  // namespace

int32_t _vxeStepAnimation(Sprite4DInstance* sprite, ActorInstance* actor, uint32_t time) {
  // A null definition gives count 0, so the frame test below fails and the null object is shown.
  const int32_t count = sprite->definition != nullptr ? sprite->definition->frameCount : 0;
  _vxeAdvanceFrame(count, &sprite->currentFrame, sprite->frameTime, &sprite->nextChangeTime,
                   sprite->skipFrames, time);
  const int32_t f = sprite->currentFrame;
  if (actor != nullptr && f != actor->lastFrame) {
    // Sets bit 31 through unsigned arithmetic to avoid signed overflow. The change is recorded
    // even when the new frame has no sprite.
    actor->lastPaintedSprite =
        static_cast<int32_t>(static_cast<uint32_t>(actor->lastPaintedSprite) | 0x80000000u);
    actor->lastFrame = f;
  }
  // Any frame outside 0 to count-1, including every frame when count is 0, shows the null object
  // instead of indexing frames.
  if (sprite->frames != nullptr && f >= 0 && f < count)
    sprite->currentSprite = sprite->frames[f];
  else
    sprite->currentSprite = &_vxeNullObject;
  return 1;
}

int32_t _vxeBuildSortTree(CompositePart* first) {
  BuildDepthTree<false>(first);
  return 1;
}

int32_t _vxeBuildSortTreeReverse(CompositePart* first) {
  BuildDepthTree<true>(first);
  return 1;
}

void* _vxeDagShownSprite(const Dag* dag) {
  // For a 4D sprite this is the frame chosen by the last _vxeStepAnimation, not a fresh step.
  if (ObjectTypeOf(dag->sprite) == kSprite4DInstance)
    return static_cast<const Sprite4DInstance*>(dag->sprite)->currentSprite;
  return dag->sprite;
}

int32_t _vxeSpritePoints(const void* sprite, const Vector3** points) {
  *points = nullptr;
  switch (ObjectTypeOf(sprite)) {
    case kSprite3DInstance: {
      const auto* d = static_cast<const Sprite3DInstance*>(sprite)->definition;
      if (d == nullptr || d->vertexCount <= 0 || d->vertices == nullptr) return 0;
      *points = d->vertices;
      return d->vertexCount;
    }
    case kParticleSpriteInstance: {
      const auto* d = static_cast<const ParticleSpriteInstance*>(sprite)->definition;
      if (d == nullptr || d->particleCount <= 0 || d->positions == nullptr) return 0;
      *points = d->positions;
      return d->particleCount;
    }
    default: return 0;
  }
}

void _vxeLinkDags(HierarchicalSpriteInstance* sprite, Dag* continuation) {
  const int32_t count = sprite->dagCount;
  Dag* dags = sprite->dags;
  for (int32_t i = 0; i < count; ++i) {
    // Example with 3 nodes: 0 links to 1, 1 to 2, and 2 to continuation.
    dags[i].next = i + 1 < count ? &dags[i + 1] : continuation;
    dags[i].before = nullptr;
    dags[i].after = nullptr;
  }
}

Dag* _vxeComputeDagMatrices(ActorInstance* actor, HierarchicalSpriteInstance* sprite,
                            uint32_t* vertexCount, uint32_t* nodeCount, Dag* continuation,
                            uint32_t time) {
  // With no nodes the list is unchanged, so the caller's continuation comes straight back.
  if (sprite == nullptr || sprite->dags == nullptr || sprite->dagCount <= 0) return continuation;
  const int32_t count = sprite->dagCount;
  Dag* dags = sprite->dags;
  // Linked before the loop so that a nested sprite can splice its list between its carrier and the
  // carrier's old next.
  _vxeLinkDags(sprite, continuation);
  *nodeCount += static_cast<uint32_t>(count);
  // The owning sprite's centre offset, added to every node's position.
  const float* cs = sprite->centreOffset;
  // At the top level this becomes 1. A nested sprite is followed only while the count is at most
  // kMaxNesting.
  ++g_nesting;
  for (int32_t i = 0; i < count; ++i) {
    Dag& dag = dags[i];
    const float* c = nullptr;
    const Vector3* points;
    switch (ObjectTypeOf(dag.sprite)) {
      case kSprite3DInstance:
        *vertexCount += static_cast<uint32_t>(_vxeSpritePoints(dag.sprite, &points));
        c = static_cast<Sprite3DInstance*>(dag.sprite)->centreOffset;
        break;
      case kSprite4DInstance: {
        auto* s4 = static_cast<Sprite4DInstance*>(dag.sprite);
        _vxeStepAnimation(s4, actor, time);
        // The frame's kind decides whether points are counted, but the centre offset is the 4D
        // instance's own.
        const int32_t frameType = ObjectTypeOf(s4->currentSprite);
        if (frameType == kSprite3DInstance || frameType == kParticleSpriteInstance) {
          *vertexCount += static_cast<uint32_t>(_vxeSpritePoints(s4->currentSprite, &points));
          c = s4->centreOffset;
        } else if (frameType != kNullObject) {
          UnexpectedKind("_vxeComputeDagMatrices", frameType);
        }
        break;
      }
      case kParticleSpriteInstance:
        *vertexCount += static_cast<uint32_t>(_vxeSpritePoints(dag.sprite, &points));
        c = static_cast<ParticleSpriteInstance*>(dag.sprite)->centreOffset;
        break;
      case kHierarchicalSpriteInstance: {
        auto* nested = static_cast<HierarchicalSpriteInstance*>(dag.sprite);
        // Past the limit c stays null, so this node's position is zeroed and the nested sprite's
        // nodes are neither linked nor counted.
        if (g_nesting > kMaxNesting) break;
        c = nested->centreOffset;
        // The nested list ends in this node's old next, and its first node becomes this node's
        // next. Nodes A and B, where A carries X and Y, become the list A, X, Y, B.
        dag.next = _vxeComputeDagMatrices(actor, nested, vertexCount, nodeCount, dag.next, time);
        break;
      }
      case kNullObject: break;
      default: UnexpectedKind("_vxeComputeDagMatrices", ObjectTypeOf(dag.sprite)); break;
    }
    // A node with no shown sprite gets only a zeroed world position; its matrices keep their
    // earlier values.
    if (c == nullptr) {
      std::memset(dag.worldPosition, 0, sizeof dag.worldPosition);
      continue;
    }
    // The node's worldMatrix and worldPosition serve as its local pose and are overwritten with
    // the world pose. _vxePoseNode copies them before writing, so the local pose must be in place
    // before each call.
    _vxePoseNode(dag, actor, dag.worldMatrix, dag.worldPosition, dag.inverseSquaredWorldScale,
                 dag.inverseWorldScale, c, cs);
  }
  --g_nesting;
  // The first node is still the array's first, even after nested lists were spliced in behind it.
  return &dags[0];
}

int32_t _vxeSortDagTree(Dag* first) {
  BuildDepthTree<false>(first);
  return 1;
}

int32_t _vxeSortDagTreeReverse(Dag* first) {
  BuildDepthTree<true>(first);
  return 1;
}

int32_t UpdateHierarchicalSpriteTransforms(HierarchicalSpriteInstance* sprite, World* world,
                                           ActorInstance* actor) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  return _vxeUpdateHierarchicalSpriteTransforms(sprite, world, actor);
}

int32_t _vxeUpdateHierarchicalSpriteTransforms(HierarchicalSpriteInstance* sprite, World* world,
                                               ActorInstance* actor) {
  // Any null argument returns 0, the same value as success.
  if (sprite == nullptr || world == nullptr || actor == nullptr) return 0;
  // The actor's orientation comes first, because the node matrices read its rotation and location.
  _vxeComputeOrientation(actor, actor->size, &actor->location);
  _vxeHierarchicalSpriteUpdateDags(sprite, world->worldTime);
  // These counts are filled but not used here.
  uint32_t vertices = 0, nodes = 0;
  _vxeComputeDagMatrices(actor, sprite, &vertices, &nodes, nullptr, world->worldTime);
  return 0;
}

}  // namespace vxe
