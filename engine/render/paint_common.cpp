// What the sprite painters share: the table of kinds, the sphere and point
// tests, the 4D frame step, the actor's vertex cache and small helpers.
#include <bit>
#include <cstdint>

#include "engine/core/memory.h"
#include "engine/core/numeric.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/draw/clip_planes.h"
#include "engine/draw/gather.h"
#include "engine/draw/render_method.h"
#include "engine/render/paint_internal.h"
#include "engine/render/paint_sprites.h"
#include "engine/render/painters.h"
#include "engine/scene/actor.h"
#include "engine/scene/frame_advance.h"
#include "engine/scene/orientation.h"
#include "engine/scene/region.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "platform/diagnostics.h"

namespace vxe {

namespace paint {

// Null when either argument is null or when the item-list slot at the entry's actor index holds an
// object of any other type.
ActorInstance* ActorOf(World* world, const RegionActorEntry* entry) {
  if (world == nullptr || entry == nullptr) return nullptr;
  void* object = GetItemListObject(&world->itemLists[kActorInstance], entry->actorIndex);
  if (ObjectTypeOf(object) != kActorInstance) return nullptr;
  return static_cast<ActorInstance*>(object);
}

uint32_t ResolveMethod(const RenderContext* context, uint32_t method) {
  if ((method & kRenderMethodUserBit) == 0) return method;
  return GetRenderMethodRemap(context, method);
}

// The bound check is unsigned, so a method that still carries the user bit is out of range and
// yields null; resolve it first.
SpriteDrawEntry SpriteEntry(SpriteDrawEntry const* table, uint32_t method) {
  if (table == nullptr || method >= static_cast<uint32_t>(kDrawTableSize)) return nullptr;
  return table[method];
}

// Besides emptying the cache, the huge first stamp makes the next RefreshVertexCache see a changed
// centre offset, so the cache is rebuilt.
void MarkVertexCacheStale(ActorInstance* actor) {
  _vxeFree(actor->vertexCache);
  actor->vertexCache = nullptr;
  actor->vertexCacheCapacity = 0;
  actor->centreOffsetStamp[0] = 1e30f;
}

// Capacity is enough when it covers count and, for a nonzero count, the array exists; a zero count
// therefore never allocates.
bool ReserveVertexCache(ActorInstance* actor, uint32_t count) {
  if (actor->vertexCacheCapacity >= count && (count == 0 || actor->vertexCache != nullptr))
    return true;
  // Old contents are not kept. Clearing the pointer before allocating means a failed allocation
  // leaves no freed pointer behind.
  _vxeFree(actor->vertexCache);
  actor->vertexCache = nullptr;
  actor->vertexCacheCapacity = 0;
  actor->vertexCache = _vxeNewArray<Vector3>(count);
  if (actor->vertexCache == nullptr) {
    MarkVertexCacheStale(actor);
    return false;
  }
  actor->vertexCacheCapacity = count;
  return true;
}

// The orientation is recomputed only when heading, pitch or roll differ from orientedAngles. The
// vertices are rebuilt then, or when the level of detail, position or centre offset differ from
// their stamps.
int32_t RefreshVertexCache(ActorInstance* actor, int32_t lodIndex, const float* centreOffset,
                           int32_t count, const Vector3* source) {
  const Location& at = actor->location;
  bool remake = false;
  if (at.heading != actor->orientedAngles[0] || at.pitch != actor->orientedAngles[1] ||
      at.roll != actor->orientedAngles[2]) {
    _vxeComputeOrientation(actor, actor->size, &at);
    actor->orientedAngles[0] = at.heading;
    actor->orientedAngles[1] = at.pitch;
    actor->orientedAngles[2] = at.roll;
    remake = true;
  }
  if (lodIndex != actor->lastPaintedSprite || at.x != actor->paintedPosition[0] ||
      at.y != actor->paintedPosition[1] || at.z != actor->paintedPosition[2] ||
      centreOffset[0] != actor->centreOffsetStamp[0] ||
      centreOffset[1] != actor->centreOffsetStamp[1] ||
      centreOffset[2] != actor->centreOffsetStamp[2])
    remake = true;
  // A negative count means no points.
  const uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0;
  // A cache that lost its array (a failed growth) is remade whatever the stamps say.
  if (n > 0 && (actor->vertexCache == nullptr || actor->vertexCacheCapacity < n)) remake = true;
  if (!remake) return 1;
  // On failure the position and offset stamps are left unmatched, so the next call rebuilds again.
  if (!ReserveVertexCache(actor, n)) return 0;
  actor->lastPaintedSprite = lodIndex;
  actor->paintedPosition[0] = at.x;
  actor->paintedPosition[1] = at.y;
  actor->paintedPosition[2] = at.z;
  for (int i = 0; i < 3; ++i) actor->centreOffsetStamp[i] = centreOffset[i];
  const float* s = actor->scaledRotation;
  for (uint32_t i = 0; i < n; ++i) {
    // The offset is added before rotation, so it turns and scales with the sprite, and the
    // position is added after. With an identity scaledRotation, point (1,0,0), offset (0,0,1) and
    // the actor at (10,0,0) give (11,0,1).
    const float v[3] = {source[i].x + centreOffset[0], source[i].y + centreOffset[1],
                        source[i].z + centreOffset[2]};
    float w[3];
    Apply(s, v, w);
    actor->vertexCache[i] = {w[0] + at.x, w[1] + at.y, w[2] + at.z};
  }
  // Rotated normals belong to the transform just replaced.
  actor->normalCacheTime = 0;
  return 2;
}

void Fault(const char* where, int32_t kind) {
  platform::DebugPrintf("%s: unexpected sprite kind %d\n", where, kind);
}

int32_t ReserveClip(RenderContext* context, int32_t n) {
  return _vxeReserveClipVertices(context, n);
}

// The bit patterns of non-negative floats order like their values, so this catches 0.9375 and
// above, infinity included. Negative values have negative patterns and fall through.
int32_t LightRow(float light) {
  const int32_t bits = std::bit_cast<int32_t>(light);
  if (bits >= std::bit_cast<int32_t>(0.9375f)) return 15;
  // Zero, negative values and any NaN not caught above take row 0.
  if (!(light > 0.0f)) return 0;
  // Below 0.9375 this truncates to rows 0 to 14: 0.5 gives 8 and 0.9 gives 14.
  return TruncToInt32(16.0f * light);
}

}  // namespace paint

SpritePainter _vxeSpritePainterOfKind(int32_t type) {
  switch (type) {
    case kSprite2DInstance: return _vxePaint2DSprite;
    case kSprite3DInstance: return _vxePaint3DSprite;
    case kSprite4DInstance: return _vxePaint4DSprite;
    case kParticleSpriteInstance: return _vxePaintParticleSprite;
    case kCompositeSpriteInstance: return _vxePaintCompositeSprite;
    case kHierarchicalSpriteInstance: return _vxePaintHierarchicalSprite;
    default: return nullptr;
  }
}

// A null current sprite paints nothing and an unknown kind is reported; both return 1. Otherwise
// the chosen painter's result is returned, negative on error.
int32_t _vxePaintActorSprite(World* world, RenderContext* context, RegionActorEntry* entry) {
  const int32_t type = ObjectTypeOf(context->currentSprite);
  if (type == kNullObject) return 1;
  SpritePainter painter = _vxeSpritePainterOfKind(type);
  if (painter == nullptr) {
    paint::Fault("_vxePaintActorSprite", type);
    return 1;
  }
  return painter(world, context, entry);
}

namespace {

// INT32_MIN is the bit pattern of -0.0, so negative zero counts as non-negative.
bool Negative(float v) {
  const int32_t bits = std::bit_cast<int32_t>(v);
  return bits < 0 && bits != INT32_MIN;
}

// One pair of side planes: v1 = y + w and v2 = w - y against A. False when
// the sphere lies wholly outside one of them; else the crossed bits.
bool SidePair(float y, float w, float a, uint32_t firstBit, uint32_t* mask) {
  const float v1 = y + w;
  // A squared value above a means the sphere does not reach this plane. On the negative side it
  // lies wholly outside; on the positive side it lies wholly inside and no bit is set. With a = 4,
  // y = -5 and w = 2 give v1 = -3 and 9 > 4, so the sphere is culled; y = -1 gives 1, which
  // crosses and sets the bit.
  if (v1 * v1 > a) {
    if (Negative(v1)) return false;
  } else {
    *mask |= firstBit;
  }
  const float v2 = w - y;
  if (v2 * v2 > a) {
    if (Negative(v2)) return false;
  } else {
    *mask |= firstBit << 1;
  }
  return true;
}

// Signed distance of a point to a near obstacle's plane; false for the
// obstacle types that are not tested.
bool ObstacleDistance(const Obstacle* obstacle, float x, float y, float z, float* distance) {
  float q[4];
  if (!_vxeObstaclePlane(obstacle, q)) return false;
  *distance = q[0] * x + q[1] * y + q[2] * z + q[3];
  return true;
}

}  // namespace

// Returns 0 when the sphere is culled, else 1 with the crossed planes left in clipMask. A zero
// region mask returns 1 and leaves clipMask untouched.
int32_t _vxeSphereInView(RenderContext* context, float x, float y, float z, float radius) {
  if (context->regionClipMask == 0) return 1;
  // The centre relative to the viewer.
  const float e[3] = {x + context->eyeOffset[0], y + context->eyeOffset[1],
                      z + context->eyeOffset[2]};
  const float depth = paint::Dot(e, paint::DepthColumn(context));
  if (depth + radius < context->nearDistance || depth - radius > context->farDistance) return 0;
  uint32_t mask = 0;
  const float r2 = radius * radius;
  // Bits 0-1 of the region mask enable the pair tested against viewMatrix's second row, and bits
  // 2-3 the pair against its first row. The half-width at this depth is depth times a pyramid
  // factor.
  if ((context->regionClipMask & 0x3u) != 0) {
    const float cy = paint::Dot(e, &context->viewMatrix[3]);
    if (!SidePair(cy, depth * context->pyramid[1], r2 * context->pyramid[3], 1u << 0, &mask))
      return 0;
  }
  if ((context->regionClipMask & 0xCu) != 0) {
    const float cx = paint::Dot(e, &context->viewMatrix[0]);
    if (!SidePair(cx, depth * context->pyramid[0], r2 * context->pyramid[2], 1u << 2, &mask))
      return 0;
  }
  // The near and far crossing bits are set whatever the region mask holds.
  if (context->nearDistance >= depth - radius) mask |= 1u << 4;
  if (context->farDistance <= depth + radius) mask |= 1u << 5;
  context->clipMask = mask;
  return 1;
}

// Culls only a sphere lying wholly behind one tested plane. With radius 2, a distance of -3 culls,
// while -1 straddles the plane and is kept.
int32_t _vxeSphereInRegion(const RegionActorEntry* entry, float x, float y, float z, float radius) {
  if (entry == nullptr || entry->nearObstacles == nullptr) return 1;
  for (int32_t i = 0; i < entry->nearObstacleCount; ++i) {
    float d;
    if (ObstacleDistance(entry->nearObstacles[i], x, y, z, &d) && d < -radius) return 0;
  }
  return 1;
}

int32_t _vxePointInRegion(const RenderContext* context, const float* point,
                          const RegionActorEntry* entry) {
  const float x = point[0], y = point[1], z = point[2];
  if (entry != nullptr && entry->nearObstacles != nullptr) {
    for (int32_t i = 0; i < entry->nearObstacleCount; ++i) {
      float d;
      if (ObstacleDistance(entry->nearObstacles[i], x, y, z, &d) && d < 0.0f) return 0;
    }
  }
  // The planes of the containers being walked, from the top entry down.
  const ClipPlaneStack& stack = context->clipPlaneStack;
  // A missing, empty or inconsistent stack imposes no planes.
  if (stack.top == nullptr || stack.base == nullptr || stack.top < stack.base ||
      static_cast<uint64_t>(stack.top - stack.base) >= stack.entryCapacity ||
      stack.frames == nullptr)
    return 1;
  int32_t frame = static_cast<int32_t>(stack.frameCount) - 1;
  if (frame < 0) return 1;
  int32_t planeBase = stack.frames[frame].planeBase;
  for (const ClipPlaneEntry* e = stack.top;; --e) {
    // An entry of kind 100 separates frames. Passing it switches to the next outer frame's plane
    // base, and running out of frames accepts the point.
    if (e->kind == 100) {
      if (--frame < 0) return 1;
      planeBase = stack.frames[frame].planeBase;
    } else if (e->kind >= 1 && e->kind <= 4 && e->face != nullptr) {
      const int64_t index =
          static_cast<int64_t>(planeBase) + static_cast<const Sprite3DFace*>(e->face)->faceIndex;
      if (index >= 0 && index < static_cast<int64_t>(stack.planeCapacity)) {
        const ClipPlane& p = stack.planes[index];
        const float d = p.a * x + p.b * y + p.c * z + p.d;
        // Kinds 1-2 reject the negative side (negative zero passes), and kinds 3-4 reject the
        // positive side. Indices outside the plane array were skipped above.
        if (e->kind <= 2 ? Negative(d) : d > 0.0f) return 0;
      }
    }
    // Reaching the base means no plane rejected the point.
    if (e == stack.base) return 1;
  }
}

}  // namespace vxe
