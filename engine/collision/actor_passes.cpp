// The sprite passes of the collision queries: after an actor's own volume
// was reached (or is the sprite-volume marker), the volume of the sprite it
// shows for its current action is tested, in a frame at the sprite's centre
// with the actor's angles; a hierarchical sprite is posed first and each of
// its Dags tested in the Dag's own frame.
#include "engine/collision/actor_passes.h"

#include <cstring>

#include "engine/collision/orientation.h"
#include "engine/collision/overlap.h"
#include "engine/collision/sweep_tests.h"
#include "engine/collision/volume_frame.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

// Nested hierarchical sprites deeper than this are passed over, so that a
// sprite nested in itself cannot recurse without end (the painter does the
// same).
constexpr int32_t kMaxNesting = 32;
thread_local int32_t g_nesting = 0;

struct Nesting {
  Nesting() { ++g_nesting; }
  ~Nesting() { --g_nesting; }
  bool TooDeep() const { return g_nesting > kMaxNesting; }
};

// Widens the query's sphere by `extra` for one test.
struct WidenedRadius {
  WidenedRadius(SweepSegment* segment, float extra) : segment(segment), saved(segment->radius) {
    segment->radius += extra;
  }
  ~WidenedRadius() { segment->radius = saved; }
  SweepSegment* segment;
  float saved;
};

template <typename T>
void Take(void* sprite, void** volume, float* centre) {
  auto* s = static_cast<T*>(sprite);
  *volume = s->collisionVolume;
  std::memcpy(centre, s->centreOffset, 3 * sizeof(float));
}

// The reach test: the query's sphere widened by `extra` reaches the point.
int32_t Reaches(CollisionQuery* query, const float* point, float extra) {
  WidenedRadius widened(&query->segment, extra);
  return _vxeSweepSphereHitsVertex3D(&query->segment, point);
}

// Swept: a volume of kind 2, 4 or 39 placed by `frame` (angles and origin;
// for 39 only the origin); ownerScale is the scale of the owner (the actor's
// size, or a Dag's scale x the actor's size) that the volume's radius takes.
int32_t SweepPlacedVolume(CollisionQuery* query, ActorInstance* actor, void* part, void* volume,
                          const VolumeFrame* frame, float ownerScale, int32_t flags,
                          float entryDistance) {
  switch (ObjectTypeOf(volume)) {
    case kNullObject:
    case kOwnVolumeMarker:
      return 1;
    case kPolyhedronInstance:
    case kSphereListInstance:
      if (!Reaches(query, frame->origin, ownerScale * GetVolumeRadius(volume))) {
        return 1;
      }
      return _vxeSweepFramedVolume(query, actor, part, volume, frame, flags, entryDistance);
    case kSphereVolume: {
      SweepTestResult test{};
      {
        WidenedRadius widened(&query->segment,
                              ownerScale * static_cast<SphereVolume*>(volume)->radius);
        _vxeSweepSphereVertex3D(&query->segment, frame->origin, flags, &test);
      }
      if (!test.hit) return 1;
      return _vxePushActorHit(query, kHitTouch, actor, part, volume, kObstacle3DVertex,
                              frame->origin, nullptr, 0, entryDistance + test.distance, 0);
    }
    default:
      return -1;
  }
}

// At rest: the same volumes against the resting sphere at from's position.
// 1 with the element, 0 none, -1 unknown kind.
int32_t OverlapPlacedVolume(CollisionQuery* query, void* volume, const VolumeFrame* frame,
                            float ownerScale, int32_t* elementKind, const void** element) {
  const float* p = &query->from->x;
  const float r = query->segment.radius;
  switch (ObjectTypeOf(volume)) {
    case kNullObject:
    case kOwnVolumeMarker:
      return 0;
    case kPolyhedronInstance:
    case kSphereListInstance: {
      const float bounding = ownerScale * GetVolumeRadius(volume);
      if (!_vxeSphereOverlapsVertex3D(p, r + bounding, frame->origin)) return 0;
      return _vxeOverlapFramedVolume(volume, frame, p, r, elementKind, element);
    }
    case kSphereVolume:
      if (!_vxeSphereOverlapsVertex3D(p, r + ownerScale * static_cast<SphereVolume*>(volume)->radius,
                                      frame->origin)) {
        return 0;
      }
      *elementKind = kObstacle3DVertex;
      *element = frame->origin;
      return 1;
    default:
      return -1;
  }
}

// The frame of a sprite's volume: its centre carried into the world, the
// actor's angles, scale instance scale x the actor's size.
void SpriteFrame(ActorInstance* actor, void* volume, const float* centre, VolumeFrame* frame) {
  float origin[3];
  _vxeActorToWorld(actor, centre, origin);
  _vxeAnglesVolumeFrame(&actor->location, origin, _vxeListedInstanceScale(volume) * actor->size,
                        frame);
}

// The actor's hierarchical sprite posed with the actor's transform.
HierarchicalSpriteInstance* Posed(CollisionQuery* query, ActorInstance* actor, void* sprite) {
  auto* hierarchical = static_cast<HierarchicalSpriteInstance*>(sprite);
  UpdateHierarchicalSpriteTransforms(hierarchical, query->world, actor);
  if (hierarchical->dags == nullptr || hierarchical->dagCount <= 0) return nullptr;
  return hierarchical;
}

// The volume a Dag's sprite carries: 1 (volume may be none), -1 for a kind
// that cannot carry one.
int32_t DagVolume(const Dag* dag, void** volume) {
  *volume = nullptr;
  if (ObjectTypeOf(dag->sprite) == kNullObject) return 1;
  float centre[3];
  return _vxeSpriteCollisionVolume(dag->sprite, volume, centre);
}

}  // namespace

int32_t _vxeSpriteCollisionVolume(void* sprite, void** volume, float* centre) {
  switch (ObjectTypeOf(sprite)) {
    case kSprite2DInstance:
      Take<Sprite2DInstance>(sprite, volume, centre);
      return 1;
    case kSprite3DInstance:
      Take<Sprite3DInstance>(sprite, volume, centre);
      return 1;
    case kSprite4DInstance:
      Take<Sprite4DInstance>(sprite, volume, centre);
      return 1;
    case kParticleSpriteInstance:
      Take<ParticleSpriteInstance>(sprite, volume, centre);
      return 1;
    case kCompositeSpriteInstance:
      Take<CompositeSpriteInstance>(sprite, volume, centre);
      return 1;
    default:
      return -1;
  }
}

int32_t _vxeActorSpriteVolume(ActorInstance* actor, void** volume, float* centre) {
  void* sprite = GetActorSprite(actor, actor->currentAction, 0);
  if (ObjectTypeOf(sprite) == kHierarchicalSpriteInstance) {
    Take<HierarchicalSpriteInstance>(sprite, volume, centre);
  } else if (_vxeSpriteCollisionVolume(sprite, volume, centre) < 0) {
    return -1;
  }
  return *volume != nullptr ? 1 : -1;
}

// --- Swept ------------------------------------------------------------------

int32_t _vxeSweepSphereSprite(CollisionQuery* query, ActorInstance* actor, int32_t flags,
                              float entryDistance) {
  void* sprite = GetActorSprite(actor, actor->currentAction, 0);
  const int32_t kind = ObjectTypeOf(sprite);
  if (kind == kNullObject) return 1;
  if (kind == kHierarchicalSpriteInstance) {
    HierarchicalSpriteInstance* posed = Posed(query, actor, sprite);
    if (posed == nullptr) return 1;
    return _vxeSweepSphereDagTree(query, actor, posed, entryDistance, &posed->dags[0]);
  }
  void* volume = nullptr;
  float centre[3];
  if (_vxeSpriteCollisionVolume(sprite, &volume, centre) < 0) return -1;
  if (volume == nullptr) return 1;
  VolumeFrame frame;
  SpriteFrame(actor, volume, centre, &frame);
  return SweepPlacedVolume(query, actor, sprite, volume, &frame, actor->size, flags,
                           entryDistance);
}

int32_t _vxeSweepSphereDagTree(CollisionQuery* query, ActorInstance* actor,
                               HierarchicalSpriteInstance* sprite, float entryDistance,
                               Dag* dag) {
  Nesting nesting;
  if (nesting.TooDeep()) return 1;
  int32_t result = 1;
  if (ObjectTypeOf(dag->sprite) == kHierarchicalSpriteInstance) {
    auto* nested = static_cast<HierarchicalSpriteInstance*>(dag->sprite);
    if (nested->dags != nullptr && nested->dagCount > 0) {
      result = _vxeSweepSphereDagTree(query, actor, nested, entryDistance, &nested->dags[0]);
      if (result < 1) return result;
    }
  } else {
    void* volume;
    if (DagVolume(dag, &volume) < 0) return -1;
    if (volume != nullptr) {
      result = _vxeSweepSphereDagNode(query, actor, sprite, entryDistance, dag, volume);
      if (result <= 0) return result;
    }
  }
  for (int32_t i = 0; i < dag->subDagCount; ++i) {
    if (dag->subDags == nullptr || dag->subDags[i] == nullptr) continue;
    result = _vxeSweepSphereDagTree(query, actor, sprite, entryDistance, dag->subDags[i]);
    if (result < 1) return result;
  }
  return result;
}

int32_t _vxeSweepSphereDagNode(CollisionQuery* query, ActorInstance* actor,
                               HierarchicalSpriteInstance* /*sprite*/, float entryDistance,
                               Dag* dag, void* volume) {
  VolumeFrame frame;
  _vxeDagVolumeFrame(dag, _vxeListedInstanceScale(volume), actor->size, &frame);
  return SweepPlacedVolume(query, actor, dag, volume, &frame, dag->local.scale * actor->size,
                           kTestAll, entryDistance);
}

// --- At rest ----------------------------------------------------------------

int32_t _vxeTestSphereSprite(CollisionQuery* query, ActorInstance* actor) {
  void* sprite = GetActorSprite(actor, actor->currentAction, 0);
  const int32_t kind = ObjectTypeOf(sprite);
  if (kind == kNullObject) return 1;
  if (kind == kHierarchicalSpriteInstance) {
    HierarchicalSpriteInstance* posed = Posed(query, actor, sprite);
    if (posed == nullptr) return 1;
    return _vxeTestSphereDagTree(query, actor, posed, &posed->dags[0]);
  }
  void* volume = nullptr;
  float centre[3];
  if (_vxeSpriteCollisionVolume(sprite, &volume, centre) < 0) return -1;
  if (volume == nullptr) return 1;
  VolumeFrame frame;
  SpriteFrame(actor, volume, centre, &frame);
  int32_t elementKind = 0;
  const void* element = nullptr;
  const int32_t overlap =
      OverlapPlacedVolume(query, volume, &frame, actor->size, &elementKind, &element);
  if (overlap <= 0) return overlap < 0 ? -1 : 1;
  return _vxePushActorHit(query, kHitTouch, actor, sprite, volume, elementKind, element, nullptr,
                          0, 0.0f, 0);
}

int32_t _vxeTestSphereDagTree(CollisionQuery* query, ActorInstance* actor,
                              HierarchicalSpriteInstance* sprite, Dag* dag) {
  Nesting nesting;
  if (nesting.TooDeep()) return 1;
  int32_t result = 1;
  if (ObjectTypeOf(dag->sprite) == kHierarchicalSpriteInstance) {
    auto* nested = static_cast<HierarchicalSpriteInstance*>(dag->sprite);
    if (nested->dags != nullptr && nested->dagCount > 0) {
      result = _vxeTestSphereDagTree(query, actor, nested, &nested->dags[0]);
      if (result < 1) return result;
    }
  } else {
    void* volume;
    if (DagVolume(dag, &volume) < 0) return -1;
    if (volume != nullptr) {
      int32_t hit = 0, elementKind = 0;
      const void* element = nullptr;
      if (_vxeTestSphereDagNode(query, actor, dag, volume, &hit, &elementKind, &element) < 0) {
        return -1;
      }
      if (hit) {
        result = _vxePushActorHit(query, kHitTouch, actor, dag, volume, elementKind, element,
                                  nullptr, 0, 0.0f, 0);
        if (result < 1) return result;
      }
    }
  }
  for (int32_t i = 0; i < dag->subDagCount; ++i) {
    if (dag->subDags == nullptr || dag->subDags[i] == nullptr) continue;
    result = _vxeTestSphereDagTree(query, actor, sprite, dag->subDags[i]);
    if (result < 1) return result;
  }
  return result;
}

int32_t _vxeTestSphereDagNode(CollisionQuery* query, ActorInstance* actor, Dag* dag,
                              void* volume, int32_t* hit, int32_t* elementKind,
                              const void** element) {
  *hit = 0;
  VolumeFrame frame;
  _vxeDagVolumeFrame(dag, _vxeListedInstanceScale(volume), actor->size, &frame);
  const int32_t overlap = OverlapPlacedVolume(query, volume, &frame, dag->local.scale * actor->size,
                                              elementKind, element);
  if (overlap < 0) return -1;
  // A sphere's centre must outlive the frame.
  if (overlap > 0 && ObjectTypeOf(volume) == kSphereVolume) *element = dag->worldPosition;
  *hit = overlap;
  return 1;
}

}  // namespace vxe
