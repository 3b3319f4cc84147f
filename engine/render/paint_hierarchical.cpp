// The hierarchical-sprite painter: poses the node tree at the world time,
// composes every node's pose with the actor's transform, places all node
// vertices in the actor's world-space list, orders the nodes by depth and
// paints them one by one.
#include <cstdint>
#include <cstring>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/draw/clip_planes.h"
#include "engine/render/paint_internal.h"
#include "engine/render/paint_nodes.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"
#include "engine/scene/dag.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/orientation.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/sprite_pose.h"
#include "platform/diagnostics.h"

namespace vxe {

namespace {

// Writes the listed nodes' vertices, at most `capacity` of them.
void TransformDagVertices(const RenderContext* context, HierarchicalSpriteInstance* sprite,
                          Vector3* vertices, uint64_t capacity) {
  // Nodes are walked along next links from dags[0], and each gets a slice starting at the running
  // count. Empty nodes and nested hierarchical nodes take no space and keep zero keys.
  if (sprite == nullptr || sprite->dags == nullptr || sprite->dagCount <= 0) return;
  float viewer[3];
  paint::Viewer(context, viewer);
  const float* depth = paint::DepthColumn(context);
  uint64_t used = 0;
  for (Dag* dag = &sprite->dags[0]; dag != nullptr; dag = dag->next) {
    dag->worldVertices = vertices + used;
    dag->depthKey = 0.0f;
    dag->distanceKey = 0.0f;
    const Vector3* points;
    const int32_t n = _vxeSpritePoints(_vxeDagShownSprite(dag), &points);
    if (n <= 0 || ObjectTypeOf(dag->sprite) == kHierarchicalSpriteInstance) continue;
    // A node that would pass the capacity gets no slice and is skipped when painting; later,
    // smaller nodes may still fit.
    if (used + static_cast<uint64_t>(n) > capacity) {
      dag->worldVertices = nullptr;
      continue;
    }
    float least = 0.0f, nearest = 0.0f;
    for (int32_t v = 0; v < n; ++v) {
      const float p[3] = {points[v].x, points[v].y, points[v].z};
      float q[3];
      paint::Apply(dag->worldMatrix, p, q);
      for (int k = 0; k < 3; ++k) q[k] += dag->worldPosition[k];
      vertices[used + v] = {q[0], q[1], q[2]};
      const float d[3] = {q[0] - viewer[0], q[1] - viewer[1], q[2] - viewer[2]};
      const float key = paint::Dot(d, depth);
      const float distance = paint::Dot(d, d);
      // The keys are minima over the node's vertices: vertex depths of 5 and 3 give a depthKey of
      // 3.
      if (v == 0 || key < least) least = key;
      if (v == 0 || distance < nearest) nearest = distance;
    }
    dag->depthKey = least;
    dag->distanceKey = nearest;
    used += static_cast<uint64_t>(n);
  }
}

}  // namespace

// No bound is applied, so the array must hold every node's points.
void _vxeTransformDagVertices(RenderContext* context, HierarchicalSpriteInstance* sprite,
                              Vector3* vertices) {
  TransformDagVertices(context, sprite, vertices, UINT64_MAX);
}

// Returns kErrPaintVertexList or -1 when an allocation fails, a node's negative result, or else 1,
// even when nodes are culled.
int32_t _vxePaintHierarchicalSprite(World* world, RenderContext* context, RegionActorEntry* entry) {
  ActorInstance* actor = paint::ActorOf(world, entry);
  auto* sprite = static_cast<HierarchicalSpriteInstance*>(context->currentSprite);
  if (actor == nullptr || ObjectTypeOf(sprite) != kHierarchicalSpriteInstance ||
      sprite->dags == nullptr || sprite->dagCount <= 0)
    return 1;
  actor->lastPaintedSprite = context->lodIndex;
  _vxeComputeOrientation(actor, actor->size, &actor->location);
  _vxeHierarchicalSpriteUpdateDags(sprite, context->worldTime);
  uint32_t vertexCount = 0, nodeCount = 0;
  // Returns the tree's first node, plus the vertex and node totals that size the cache and the
  // stack below.
  Dag* first =
      _vxeComputeDagMatrices(actor, sprite, &vertexCount, &nodeCount, nullptr, context->worldTime);
  if (!paint::ReserveVertexCache(actor, vertexCount)) {
    platform::DebugWrite(
        "_vxePaintHierarchicalSprite: Could not allocate world space vertex list\n");
    return kErrPaintVertexList;
  }
  // The capacity is passed so that a total which disagrees with the walk cannot write past the
  // cache.
  TransformDagVertices(context, sprite, actor->vertexCache, actor->vertexCacheCapacity);

  if (context->d3d != nullptr)
    _vxeSortDagTreeReverse(first);
  else
    _vxeSortDagTree(first);

  // The stack is reallocated to nodeCount; failure returns -1.
  if (static_cast<uint32_t>(context->dagStackCapacity) < nodeCount) {
    _vxeFreeDagStack(context);
    if (_vxeAllocDagStack(context, nodeCount) < 0) return -1;
  }

  float viewer[3];
  paint::Viewer(context, viewer);
  DagStackEntry* stack = context->dagStack;
  const int32_t capacity = context->dagStackCapacity;
  int32_t sp = 0;
  // Pushes are capped by the capacity, so nodes past it are left unpainted.
  for (Dag* d = first; d != nullptr && sp < capacity; d = d->before) stack[sp++] = {d, 1};
  while (sp > 0) {
    Dag* dag = stack[--sp].dag;
    void* shown = _vxeDagShownSprite(dag);
    // The node's scale times the actor's size scales the definition's bounding radius; the node's
    // world position is the sphere's centre.
    const float scale = dag->local.scale * actor->size;
    const float* centre = dag->worldPosition;
    switch (ObjectTypeOf(shown)) {
      case kSprite3DInstance: {
        auto* s3 = static_cast<Sprite3DInstance*>(shown);
        if (s3->definition == nullptr || dag->worldVertices == nullptr) break;
        const float radius = s3->definition->boundingRadius * scale;
        // Three culls in turn: the obstacles, the clip plane stack when one is present, and the
        // view, which also sets clipMask for this node.
        if (_vxeSphereInRegion(entry, centre[0], centre[1], centre[2], radius) == 0) break;
        if (context->clipPlaneStack.top != nullptr &&
            _vxeSphereInPlaneStack(context, centre[0], centre[1], centre[2], radius) == 0)
          break;
        if (_vxeSphereInView(context, centre[0], centre[1], centre[2], radius) == 0) break;
        const int32_t r = paint::PaintNode3D(world, context, entry, actor, *dag, viewer, s3,
                                             dag->worldVertices, sprite);
        // _vxeSphereInView replaced clipMask, so the region's mask is put back before the next
        // node.
        context->clipMask = context->regionClipMask;
        if (r < 0) return r;
        break;
      }
      case kParticleSpriteInstance: {
        auto* ps = static_cast<ParticleSpriteInstance*>(shown);
        if (ps->definition == nullptr || dag->worldVertices == nullptr) break;
        const float radius = ps->definition->boundingRadius * scale;
        if (_vxeSphereInRegion(entry, centre[0], centre[1], centre[2], radius) == 0) break;
        if (context->clipPlaneStack.top != nullptr &&
            _vxeSphereInPlaneStack(context, centre[0], centre[1], centre[2], radius) == 0)
          break;
        // Particles skip the view test; their span is the node's slice, particleCount points long.
        const int32_t r =
            _vxePaintParticleCloud(ps, entry, context, dag->worldVertices,
                                   dag->worldVertices + ps->definition->particleCount);
        if (r < 0) return r;
        break;
      }
      case kNullObject:
      // Null nodes and nested hierarchical nodes paint nothing here.
      case kHierarchicalSpriteInstance: break;
      default: paint::Fault("_vxePaintHierarchicalSprite", ObjectTypeOf(shown)); break;
    }
    // The after subtree's chain of before links is pushed next, keeping the walk in order.
    for (Dag* d = dag->after; d != nullptr && sp < capacity; d = d->before) stack[sp++] = {d, 1};
  }
  return 1;
}

}  // namespace vxe
