// The 4D painter (a flip-book of 3D and particle sprites) and the composite
// painter (rigid parts placed per animation frame, ordered by depth).
#include <cstdint>
#include <cstring>

#include "engine/core/float_math.h"
#include "engine/core/object.h"
#include "engine/render/paint_internal.h"
#include "engine/render/paint_nodes.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/frame_advance.h"
#include "engine/scene/orientation.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/sprite_pose.h"

namespace vxe {

// Steps the animation, swaps the chosen frame into context->currentSprite for the 3D or particle
// painter, then puts the 4D sprite back. No actor or a wrong kind returns 1.
int32_t _vxePaint4DSprite(World* world, RenderContext* context, RegionActorEntry* entry) {
  ActorInstance* actor = paint::ActorOf(world, entry);
  auto* sprite = static_cast<Sprite4DInstance*>(context->currentSprite);
  if (actor == nullptr || ObjectTypeOf(sprite) != kSprite4DInstance) return 1;
  // _vxeStepAnimation sets sprite->currentSprite, which is read just after.
  _vxeStepAnimation(sprite, actor, context->worldTime);
  void* frame = sprite->currentSprite;
  context->currentSprite = frame;

  // The frame is painted with the 4D sprite's offset added to its own; the
  // frame's offset is put back exactly afterwards.
  float* offset = nullptr;
  int32_t result = 1;
  switch (ObjectTypeOf(frame)) {
    case kNullObject: break;
    case kSprite3DInstance: offset = static_cast<Sprite3DInstance*>(frame)->centreOffset; break;
    case kParticleSpriteInstance:
      offset = static_cast<ParticleSpriteInstance*>(frame)->centreOffset;
      break;
    // Any other frame kind is reported; offset stays null and nothing is painted.
    default: paint::Fault("_vxePaint4DSprite", ObjectTypeOf(frame)); break;
  }
  if (offset != nullptr) {
    float own[3];
    // The frame's own offset is saved byte for byte and restored the same way, so the sum does not
    // linger. Offsets (0,1,0) and (2,0,0) paint at (2,1,0).
    std::memcpy(own, offset, sizeof own);
    for (int i = 0; i < 3; ++i) offset[i] = own[i] + sprite->centreOffset[i];
    result = ObjectTypeOf(frame) == kSprite3DInstance
                 ? _vxePaint3DSprite(world, context, entry)
                 : _vxePaintParticleSprite(world, context, entry);
    std::memcpy(offset, own, sizeof own);
  }
  if (result < 0) return result;
  context->currentSprite = sprite;
  return result;
}

// Advances the frame and places every part's vertices, from that frame's transforms, in one vertex
// cache of the actor. It then builds a depth tree over the parts and paints them in order.
int32_t _vxePaintCompositeSprite(World* world, RenderContext* context, RegionActorEntry* entry) {
  ActorInstance* actor = paint::ActorOf(world, entry);
  auto* sprite = static_cast<CompositeSpriteInstance*>(context->currentSprite);
  if (actor == nullptr || ObjectTypeOf(sprite) != kCompositeSpriteInstance ||
      sprite->definition == nullptr)
    return 1;
  const CompositeSpriteDefinition* def = sprite->definition;
  const int32_t partCount = def->partCount;
  if (partCount <= 0 || sprite->parts == nullptr || def->transforms == nullptr ||
      def->frameCount <= 0)
    return 1;

  _vxeAdvanceFrame(def->frameCount, &sprite->currentFrame, sprite->frameTime,
                   &sprite->nextChangeTime, sprite->skipFrames, context->worldTime);
  int32_t frame = sprite->currentFrame;
  // A frame outside the range falls back to 0.
  if (frame < 0 || frame >= def->frameCount) frame = 0;
  actor->lastPaintedSprite = context->lodIndex;
  // Unlike RefreshVertexCache, this recomputes the orientation on every paint.
  _vxeComputeOrientation(actor, actor->size, &actor->location);

  float viewer[3];
  paint::Viewer(context, viewer);
  const float* cs = sprite->centreOffset;
  uint64_t total = 0;
  CompositePart* parts = sprite->parts;
  for (int32_t i = 0; i < partCount; ++i) {
    CompositePart& part = parts[i];
    // Transforms are stored frame-major: with 3 parts, frame 2 part 1 is at index 7. The 64-bit
    // arithmetic keeps the product from wrapping.
    const PartTransform& T = def->transforms[static_cast<int64_t>(frame) * partCount + i];
    std::memcpy(part.worldMatrix, T.m, sizeof part.worldMatrix);
    std::memcpy(part.worldPosition, T.position, sizeof part.worldPosition);
    // Parts are chained by next in array order and their tree links are cleared, so the tree is
    // rebuilt on each paint.
    part.next = i + 1 < partCount ? &parts[i + 1] : nullptr;
    part.before = nullptr;
    part.after = nullptr;
    part.vertices = nullptr;
    const int32_t type = ObjectTypeOf(part.sprite);
    const float* c;
    if (type == kSprite3DInstance) {
      const auto* s3 = static_cast<const Sprite3DInstance*>(part.sprite);
      c = s3->centreOffset;
      total += s3->definition != nullptr && s3->definition->vertexCount > 0
                   ? static_cast<uint32_t>(s3->definition->vertexCount)
                   : 0;
    } else if (type == kParticleSpriteInstance) {
      const auto* ps = static_cast<const ParticleSpriteInstance*>(part.sprite);
      c = ps->centreOffset;
      total += ps->definition != nullptr && ps->definition->particleCount > 0
                   ? static_cast<uint32_t>(ps->definition->particleCount)
                   : 0;
    } else {
      if (type != kNullObject) paint::Fault("_vxePaintCompositeSprite", type);
      // Parts that draw nothing are placed at the viewer, matching the zero keys given them below.
      std::memcpy(part.worldPosition, viewer, sizeof viewer);
      continue;
    }
    _vxePoseNode(part, actor, T.m, T.position, T.inverseSquaredScale,
                 vxeSqrt(T.inverseSquaredScale), c, cs);
  }
  // The count is summed in 64 bits so it can be checked against UINT32_MAX before one reservation
  // covers all parts.
  if (total > UINT32_MAX || !paint::ReserveVertexCache(actor, static_cast<uint32_t>(total)))
    return kErrPaintVertexList;

  const float* depth = paint::DepthColumn(context);
  // Parts take consecutive slices in array order, the same order in which the first loop counted
  // them.
  Vector3* cursor = actor->vertexCache;
  for (int32_t i = 0; i < partCount; ++i) {
    CompositePart& part = parts[i];
    const int32_t type = ObjectTypeOf(part.sprite);
    const Vector3* source = nullptr;
    int32_t n = 0;
    if (type == kSprite3DInstance) {
      const auto* d = static_cast<const Sprite3DInstance*>(part.sprite)->definition;
      if (d != nullptr) source = d->vertices, n = d->vertexCount;
    } else if (type == kParticleSpriteInstance) {
      const auto* d = static_cast<const ParticleSpriteInstance*>(part.sprite)->definition;
      if (d != nullptr) source = d->positions, n = d->particleCount;
    }
    if (type != kSprite3DInstance && type != kParticleSpriteInstance) {
      part.depthKey = 0.0f;
      part.distanceKey = 0.0f;
      continue;
    }
    part.vertices = cursor;
    // A negative count or a missing source leaves an empty slice at the cursor.
    for (int32_t v = 0; v < n && source != nullptr; ++v) {
      const float p[3] = {source[v].x, source[v].y, source[v].z};
      float q[3];
      paint::Apply(part.worldMatrix, p, q);
      *cursor++ = {q[0] + part.worldPosition[0], q[1] + part.worldPosition[1],
                   q[2] + part.worldPosition[2]};
    }
    const float d[3] = {part.worldPosition[0] - viewer[0], part.worldPosition[1] - viewer[1],
                        part.worldPosition[2] - viewer[2]};
    // Keys come from the part's position: an offset of (3,4,0) from the viewer gives a distanceKey
    // of 25.
    part.depthKey = paint::Dot(d, depth);
    part.distanceKey = paint::Dot(d, d);
  }

  // With Direct3D the tree is built in reverse order.
  if (context->d3d != nullptr)
    _vxeBuildSortTreeReverse(&parts[0]);
  else
    _vxeBuildSortTree(&parts[0]);

  if (context->sortNodeCount < partCount) {
    _vxeFreeSortNodes(context);
    // The node buffer is reallocated to partCount; failure returns -1.
    if (_vxeAllocSortNodes(context, static_cast<uint32_t>(partCount)) < 0) return -1;
  }

  // In-order walk: a node's before subtree, the node, its after subtree.
  int32_t result = 1;
  int32_t sp = 0;
  SortNode* stack = context->sortNodes;
  // The root's chain of before links is pushed, with the deepest node on top.
  for (CompositePart* p = &parts[0]; p != nullptr; p = p->before) stack[sp++] = {p, 1};
  while (sp > 0) {
    auto* part = static_cast<CompositePart*>(stack[--sp].node);
    const int32_t type = ObjectTypeOf(part->sprite);
    if (type == kSprite3DInstance) {
      result = paint::PaintNode3D(world, context, entry, actor, *part, viewer, part->sprite,
                                  part->vertices, sprite);
      if (result < 0) return result;
    } else if (type == kParticleSpriteInstance) {
      const int32_t r = _vxePaintParticlePart(world, context, entry, part);
      if (r < 0) return r;
    }
    // After each node, the chain of before links down its after subtree is pushed, guarded by the
    // node buffer's size.
    for (CompositePart* q = part->after; q != nullptr; q = q->before) {
      if (sp >= context->sortNodeCount) return -1;
      stack[sp++] = {q, 1};
    }
  }
  // Returns the last 3D node's result, or 1; particle results only matter when negative.
  return result;
}

}  // namespace vxe
