#include "engine/collision/query_passes.h"

#include "engine/collision/orientation.h"
#include "engine/core/world.h"
#include "engine/scene/overlap.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

constexpr float kNoDistance = 1e30f;
constexpr int32_t kMaxNesting = 32;
thread_local int32_t g_nesting = 0;

// The moving list's owner, or null for a single sphere.
ActorInstance* ListOwner(const CollisionQuery* query) {
  if (ObjectTypeOf(query->volume) != kSphereListInstance) return nullptr;
  return static_cast<SphereListInstance*>(query->volume)->owner;
}

// True when the volume is a sphere list of the moving list's own owner.
bool IsOwnersList(ActorInstance* owner, void* volume) {
  return owner != nullptr && ObjectTypeOf(volume) == kSphereListInstance &&
         static_cast<SphereListInstance*>(volume)->owner == owner;
}

// The first member centre of the moving list.
const void* FirstCentre(const CollisionQuery* query) {
  return &static_cast<SphereListInstance*>(query->volume)->definition->centres[0];
}

// The bounding radius of a polyhedron or sphere list times its instance
// scale, as GetVolumeRadius gives it, read in place.
template <typename Instance>
float ListedBoundingRadius(const void* volume) {
  const auto* v = static_cast<const Instance*>(volume);
  return v->definition != nullptr ? v->definition->boundingRadius * v->scaleFactor : 0.0f;
}

// True when an actor's own polyhedron or sphere list fails the box of its
// reach test (as in SweepPlaced: the move's box widened by the query's radius
// + size x bounding radius). Every listed actor meets this on every sweep and
// most fail it, so it reads the records in place of calling the type and
// radius helpers. False for every other volume kind.
bool OwnVolumeBeyondBox(const MoveBox& box, float radius, const ActorInstance* actor) {
  const void* volume = actor->collisionVolume;
  if (volume == nullptr) return false;
  float bound;
  switch (*static_cast<const int32_t*>(volume)) {
    case kPolyhedronInstance: bound = ListedBoundingRadius<PolyhedronInstance>(volume); break;
    case kSphereListInstance: bound = ListedBoundingRadius<SphereListInstance>(volume); break;
    default: return false;
  }
  return !_vxeMoveBoxHolds(box, &actor->location.x, radius + actor->size * bound);
}

// The frame of an actor's own volume: its position and angles, scale the
// volume's instance scale x its size.
void ActorFrame(ActorInstance* actor, void* volume, VolumeFrame* frame) {
  _vxeAnglesVolumeFrame(&actor->location, &actor->location.x,
                        _vxeListedInstanceScale(volume) * actor->size, frame);
}

// The frame of a sprite's volume: its centre carried into the world
// (`origin`), the actor's angles, scale instance scale x the actor's size.
void SpriteFrame(ActorInstance* actor, void* volume, const float* origin, VolumeFrame* frame) {
  _vxeAnglesVolumeFrame(&actor->location, origin, _vxeListedInstanceScale(volume) * actor->size,
                        frame);
}

// Swept: a volume of kind 2, 4 or 39 whose centre lies at `origin`;
// ownerScale is the scale of the owner (the actor's size, or a Dag's scale x
// the actor's size) that the volume's radius takes. The frame of a polyhedron
// or sphere list is built by buildFrame(frame) only once its reach test has
// passed: most listed actors are out of reach of a move, and a sphere needs
// no frame. *reached: the reach test passed (kinds 2 and 4) or the sphere was
// hit (39).
template <typename BuildFrame>
int32_t SweepPlaced(const QueryShape* shape, CollisionQuery* query, ActorInstance* actor,
                    void* part, void* volume, int32_t kind, const float* origin,
                    const BuildFrame& buildFrame, float ownerScale, int32_t flags,
                    float entryDistance, bool* reached) {
  *reached = false;
  switch (kind) {
    case kNullObject:
    case kOwnVolumeMarker: return 1;
    case kPolyhedronInstance:
    case kSphereListInstance: {
      {
        WidenedRadius widened(&query->segment, ownerScale * GetVolumeRadius(volume));
        // The reach test's box prefilter inline first: most actors fail it.
        const SweepSegment& s = query->segment;
        if (!_vxeMoveBoxHolds(origin, s.start, s.end, s.radius)) return 1;
        if (!_vxeSweepSphereHitsVertex3D(&query->segment, origin)) return 1;
      }
      *reached = true;
      VolumeFrame frame;
      buildFrame(&frame);
      return shape->sweepFramedVolume(query, actor, part, volume, &frame, flags, entryDistance);
    }
    case kSphereVolume: {
      SweepTestResult test{};
      shape->sweepSphereVolume(
          query, origin, ownerScale * static_cast<SphereVolume*>(volume)->radius, flags, &test);
      if (!test.hit) return 1;
      *reached = true;
      return _vxePushActorHit(query, kHitTouch, actor, part, volume, kObstacle3DVertex, origin,
                              nullptr, 0, entryDistance + test.distance, 0);
    }
    default: return -1;
  }
}

// At rest: the same volumes against the resting query at from's position.
// 1 with the element and member, 0 none, -1 unknown kind. *bounding: the
// bounding test passed. As for SweepPlaced, the volume's centre is `origin`
// (it must outlive the hit's recording: a sphere's element is its centre)
// and the frame is built only once the bounding test has passed.
template <typename BuildFrame>
int32_t OverlapPlaced(const QueryShape* shape, CollisionQuery* query, void* volume,
                      const float* origin, const BuildFrame& buildFrame, float ownerScale,
                      bool* bounding, int32_t* elementKind, const void** element, int32_t* member) {
  *bounding = false;
  const float* p = &query->from->x;
  const float r = query->segment.radius;
  switch (ObjectTypeOf(volume)) {
    case kNullObject:
    case kOwnVolumeMarker: return 0;
    case kPolyhedronInstance:
    case kSphereListInstance: {
      if (!_vxeSphereOverlapsVertex3D(p, r + ownerScale * GetVolumeRadius(volume), origin)) {
        return 0;
      }
      *bounding = true;
      VolumeFrame frame;
      buildFrame(&frame);
      return shape->overlapFramedVolume(query, volume, &frame, elementKind, element, member);
    }
    case kSphereVolume: {
      const float r2 = ownerScale * static_cast<SphereVolume*>(volume)->radius;
      if (!_vxeSphereOverlapsVertex3D(p, r + r2, origin)) return 0;
      *bounding = true;
      if (!shape->overlapSphereVolume(query, origin, r2, member)) return 0;
      *elementKind = kObstacle3DVertex;
      *element = origin;
      return 1;
    }
    default: return -1;
  }
}

// Depth first from a Dag: its volume through visit(sprite, dag, volume), then
// its sub-Dags; a Dag carrying a nested hierarchical sprite walks that
// sprite's Dags in place of a volume. The first result below 1 ends the walk.
template <typename Visit>
int32_t WalkDagTree(HierarchicalSpriteInstance* sprite, Dag* dag, const Visit& visit) {
  DagNesting nesting;
  if (nesting.TooDeep()) return 1;
  int32_t result = 1;
  if (ObjectTypeOf(dag->sprite) == kHierarchicalSpriteInstance) {
    auto* nested = static_cast<HierarchicalSpriteInstance*>(dag->sprite);
    if (nested->dags != nullptr && nested->dagCount > 0) {
      result = WalkDagTree(nested, &nested->dags[0], visit);
      if (result < 1) return result;
    }
  } else {
    void* volume;
    if (_vxeDagSpriteVolume(dag, &volume) < 0) return -1;
    if (volume != nullptr) {
      result = visit(sprite, dag, volume);
      if (result < 1) return result;
    }
  }
  for (int32_t i = 0; i < dag->subDagCount; ++i) {
    if (dag->subDags == nullptr || dag->subDags[i] == nullptr) continue;
    result = WalkDagTree(sprite, dag->subDags[i], visit);
    if (result < 1) return result;
  }
  return result;
}

}  // namespace

// --- Shared small pieces ------------------------------------------------------

DagNesting::DagNesting() { ++g_nesting; }
DagNesting::~DagNesting() { --g_nesting; }
bool DagNesting::TooDeep() const { return g_nesting > kMaxNesting; }

RegionActors::RegionActors(World* world, Region* region)
    : list(GetItemList(world, kActorInstance)), dynamic(nullptr), count(0) {
  const int32_t kind = ObjectTypeOf(region->dynamic);
  if (kind != kRegionDynamicInfo && kind != kRegionDynamicInfoActive) return;
  auto* record = static_cast<RegionDynamicInfo*>(region->dynamic);
  if (record->actors == nullptr) return;
  dynamic = record;
  count = record->actorCount < record->actorCapacity ? record->actorCount : record->actorCapacity;
}

// GetItemListObject and the type read in place: this runs for every listed
// actor of every query, and the calls cost more than the reject that follows.
ActorInstance* RegionActors::At(int32_t i) const {
  const int32_t index = dynamic->actors[i].actorIndex;
  if (list == nullptr || list->slots == nullptr || index < 0 || index >= list->capacity)
    return nullptr;
  void* actor = list->slots[index];
  // A free slot holds a link of the free chain, marked by its low bit.
  if (actor == nullptr || (reinterpret_cast<uintptr_t>(actor) & 1u) != 0) return nullptr;
  return *static_cast<int32_t*>(actor) == kActorInstance ? static_cast<ActorInstance*>(actor)
                                                         : nullptr;
}

int32_t _vxeDagSpriteVolume(const Dag* dag, void** volume) {
  *volume = nullptr;
  if (ObjectTypeOf(dag->sprite) == kNullObject) return 1;
  float centre[3];
  return _vxeSpriteCollisionVolume(dag->sprite, volume, centre);
}

// --- Swept --------------------------------------------------------------------

int32_t _vxeSweepWithShape(const QueryShape* shape, World* world, Location* from, float radius,
                           const Location* to, const float* direction, float length,
                           SweepHitList* hits, int32_t flags, void* volume, ActorInstance* owner) {
  const bool reversed = length < 0.0f;
  const float sign = reversed ? -1.0f : 1.0f;
  const float dir[3] = {direction[0] * sign, direction[1] * sign, direction[2] * sign};
  const float total = length * sign;

  CollisionQuery query;
  _vxeInitSphereQuery(world, hits, from, radius, to, dir[0], dir[1], dir[2], total, volume, &query);
  if (owner != nullptr) _vxeComputeOrientation(owner, owner->size, &owner->location);
  if (total == 0.0f) return shape->restingOverlap(&query, flags);

  // A failed seeding still walks the regions listed so far.
  int32_t result = _vxeGatherTouchedRegions(&query, radius);

  float best = kNoDistance;
  for (;;) {
    RegionWorkEntry* next = _vxeRegionListNextUnvisited(&query.workList);
    if (next == nullptr || !(next->entryDistance < best)) break;
    next->visited = 1;
    // The passes may insert entries and move this one: work on a copy.
    const RegionWorkEntry entry = *next;
    const float d = entry.entryDistance;
    for (int k = 0; k < 3; ++k) query.segment.start[k] = (&from->x)[k] + dir[k] * d;
    query.segment.length = total - d;
    Region* region = GetRegion(world, entry.region);
    float nearest = kNoDistance;
    // The walk answers with the result of the last pass it ran.
    result = shape->obstaclePass(&query, &entry, region, d, flags, &nearest);
    if (nearest < best) best = nearest;
    if (result == 0) break;
    if (region != nullptr) {
      result = shape->actorPass(&query, &entry, region, d);
      if (result == 0) break;
    }
  }

  if (reversed) {
    for (int32_t i = 0; i < hits->count; ++i) hits->hits[i].distance = -hits->hits[i].distance;
  }
  return result;
}

int32_t _vxeSweepObstaclesWithShape(const QueryShape* shape, CollisionQuery* query, Region* region,
                                    float entryDistance, int32_t flags, float* nearestOut) {
  float nearest = kNoDistance;
  auto report = [&](int32_t result) {
    *nearestOut = nearest == kNoDistance ? kNoDistance : nearest + entryDistance;
    return result;
  };
  if (region == nullptr || ObjectTypeOf(region->collision) != kCollisionInfo) return report(1);
  auto* info = static_cast<CollisionInfo*>(region->collision);
  if (info->obstacles == nullptr) return report(1);
  const int32_t own = region->header.listIndex;
  int32_t result = 1;
  for (int32_t k = 0; k < info->obstacleCount; ++k) {
    Obstacle* obstacle = &info->obstacles[k];
    if (flags == kSweepSkipFloors && (obstacle->flags & kObstacleFloor)) continue;
    if (obstacle->type == 1) continue;
    if (obstacle->type < kObstacle2DVertex || obstacle->type > kObstacleEdgePolygon) {
      return report(-1);
    }
    // A missing geometry record is never met.
    if (obstacle->geometry == nullptr) continue;
    SweepTestResult test{};
    const int32_t crossable = obstacle->nextRegion != own ? 1 : 0;
    const void* g = obstacle->geometry;
    switch (obstacle->type) {
      case kObstacle2DVertex:
      case kObstacle3DVertex: {
        const float* vertex = &static_cast<const Vector3*>(g)->x;
        if (obstacle->type == kObstacle2DVertex) {
          shape->sweepVertex2D(query, vertex, kTestAll, &test);
        } else {
          shape->sweepVertex3D(query, vertex, kTestAll, &test);
        }
        if (!test.hit) break;
        result = _vxePushObstacleHit(query, kHitTouch, region, obstacle, obstacle->type, vertex,
                                     crossable, test.distance + entryDistance, 0);
        if (result < 1) return report(result);
        if (!crossable && test.distance < nearest) nearest = test.distance;
        break;
      }
      case kObstacle3DEdge:
        shape->sweepEdge3D(query, static_cast<const Edge*>(g), kTestAll, &test);
        if (!test.hit) break;
        result = _vxePushObstacleHit(query, kHitTouch, region, obstacle, test.elementKind,
                                     test.element, crossable, test.distance + entryDistance, 0);
        if (!crossable && test.distance < nearest) nearest = test.distance;
        break;
      default:
        // Lines, planes, 2D edges and polygons share the recording step.
        if (obstacle->type == kObstacle2DLine) {
          shape->sweepLine2D(query, static_cast<const Edge2D*>(g), kTestAll, &test);
        } else if (obstacle->type == kObstaclePlane) {
          shape->sweepPlane(query, static_cast<const Plane*>(g), kTestAll, &test);
        } else if (obstacle->type == kObstacle2DEdge) {
          shape->sweepEdge2D(query, static_cast<const Edge2D*>(g), kTestAll, &test);
        } else {
          shape->sweepEdgePolygon(query, static_cast<const EdgePolygon*>(g), kTestAll, &test);
        }
        if (test.hit) {
          result =
              _vxeRecordObstacleHit(query, region, own, obstacle, &test, entryDistance, &nearest);
        }
        break;
    }
  }
  return report(result);
}

int32_t _vxeSweepActorsWithShape(const QueryShape* shape, CollisionQuery* query, Region* region,
                                 float entryDistance) {
  const RegionActors actors(query->world, region);
  ActorInstance* owner = ListOwner(query);
  const MoveBox box = _vxeMoveBox(query->segment.start, query->segment.end);
  int32_t result = 1;
  for (int32_t i = 0; i < actors.count; ++i) {
    ActorInstance* actor = actors.At(i);
    if (actor == nullptr) return -1;
    void* volume = actor->collisionVolume;
    // Out of reach: SweepPlaced would give 1 and no sprite pass (and result
    // is 1 here already, since lower results end the pass).
    if (!IsOwnersList(owner, volume) && OwnVolumeBeyondBox(box, query->segment.radius, actor)) {
      continue;
    }
    const int32_t kind = ObjectTypeOf(volume);
    if (IsOwnersList(owner, volume)) {
      // The list's own owner: two hits at the start, no sprite pass.
      query->member = 0;
      const void* first = FirstCentre(query);
      result = _vxePushActorHit(query, kHitTouch, actor, nullptr, volume, kObstacle3DVertex, first,
                                nullptr, 0, 0.0f, 0);
      if (result <= 0) return result;
      result =
          _vxePushActorHit(query, kHitTouch, actor, GetActorSprite(actor, actor->currentAction, 0),
                           volume, kObstacle3DVertex, first, nullptr, 0, 0.0f, 0);
      if (result <= 0) return result;
      continue;
    }
    // The sprite pass runs for an own volume reached or hit, or the marker.
    bool spritePass = kind == kOwnVolumeMarker;
    if (kind != kOwnVolumeMarker && kind != kNullObject) {
      result = SweepPlaced(
          shape, query, actor, nullptr, volume, kind, &actor->location.x,
          [&](VolumeFrame* frame) { ActorFrame(actor, volume, frame); }, actor->size, kTestAll,
          entryDistance, &spritePass);
      if (result <= 0) return result;
    }
    if (spritePass) {
      result = shape->sweepSprite(query, actor, kTestAll, entryDistance);
      if (result <= 0) return result;
    }
  }
  return result;
}

int32_t _vxeSweepSpriteWithShape(const QueryShape* shape, CollisionQuery* query,
                                 ActorInstance* actor, int32_t flags, float entryDistance) {
  return _vxeVisitActorSprite(
      query->world, actor,
      [&](HierarchicalSpriteInstance* posed) {
        return _vxeSweepDagTreeWithShape(shape, query, actor, posed, entryDistance,
                                         &posed->dags[0]);
      },
      [&](void* sprite, void* volume, const float* centre) {
        float origin[3];
        _vxeActorToWorld(actor, centre, origin);
        bool reached;
        return SweepPlaced(
            shape, query, actor, sprite, volume, ObjectTypeOf(volume), origin,
            [&](VolumeFrame* frame) { SpriteFrame(actor, volume, origin, frame); }, actor->size,
            flags, entryDistance, &reached);
      });
}

int32_t _vxeSweepDagTreeWithShape(const QueryShape* shape, CollisionQuery* query,
                                  ActorInstance* actor, HierarchicalSpriteInstance* sprite,
                                  float entryDistance, Dag* dag) {
  return WalkDagTree(sprite, dag, [&](HierarchicalSpriteInstance* owner, Dag* node, void* volume) {
    return shape->sweepDagNode(query, actor, owner, entryDistance, node, volume);
  });
}

int32_t _vxeSweepDagNodeWithShape(const QueryShape* shape, CollisionQuery* query,
                                  ActorInstance* actor, Dag* dag, void* volume,
                                  float entryDistance) {
  bool reached;
  return SweepPlaced(
      shape, query, actor, dag, volume, ObjectTypeOf(volume), dag->worldPosition,
      [&](VolumeFrame* frame) {
        _vxeDagVolumeFrame(dag, _vxeListedInstanceScale(volume), actor->size, frame);
      },
      dag->local.scale * actor->size, kTestAll, entryDistance, &reached);
}

// --- At rest ------------------------------------------------------------------

int32_t _vxeTestOverlapWithShape(const QueryShape* shape, CollisionQuery* query, int32_t flags) {
  const int32_t pushed = _vxeRegionListPush(&query->workList, query->from->regionIndex);
  if (pushed < 1) return pushed;
  ActorInstance* owner = ListOwner(query);
  int32_t last = 1;
  // The list grows while it is walked.
  while (RegionWorkEntry* entry = _vxeRegionListNextUnvisited(&query->workList)) {
    entry->visited = 1;
    Region* region = GetRegion(query->world, entry->region);
    if (region == nullptr) continue;
    if (ObjectTypeOf(region->collision) == kCollisionInfo) {
      auto* info = static_cast<CollisionInfo*>(region->collision);
      const int32_t own = region->header.listIndex;
      for (int32_t k = 0; info->obstacles != nullptr && k < info->obstacleCount; ++k) {
        Obstacle* obstacle = &info->obstacles[k];
        if (flags == kSweepSkipFloors && (obstacle->flags & kObstacleFloor)) continue;
        if (obstacle->type == 1) continue;
        int32_t member = 0;
        const int32_t overlap = shape->overlapObstacle(query, obstacle, &member);
        if (overlap < 0) return -1;
        if (overlap == 0) continue;
        const int32_t crossable = obstacle->nextRegion != own ? 1 : 0;
        if (crossable && k < info->cuttingObstacleCount) {
          const int32_t result = _vxeRegionListPush(&query->workList, obstacle->nextRegion);
          if (result < 1) return result;
        }
        query->member = member;
        const int32_t recorded =
            _vxePushObstacleHit(query, kHitTouch, region, obstacle, obstacle->type,
                                obstacle->geometry, crossable, 0.0f, 0);
        if (recorded < 1) return recorded;
        last = recorded;
      }
    }
    const RegionActors actors(query->world, region);
    for (int32_t i = 0; i < actors.count; ++i) {
      ActorInstance* actor = actors.At(i);
      if (actor == nullptr) return -1;
      void* volume = actor->collisionVolume;
      const int32_t kind = ObjectTypeOf(volume);
      bool bounding = kind == kOwnVolumeMarker;
      int32_t elementKind = 0, member = 0;
      const void* element = nullptr;
      int32_t overlap = 0;
      if (IsOwnersList(owner, volume)) {
        // The list's own owner.
        bounding = true;
        overlap = 1;
        elementKind = kObstacle3DVertex;
        element = FirstCentre(query);
      } else if (kind != kOwnVolumeMarker && kind != kNullObject) {
        overlap = OverlapPlaced(
            shape, query, volume, &actor->location.x,
            [&](VolumeFrame* frame) { ActorFrame(actor, volume, frame); }, actor->size, &bounding,
            &elementKind, &element, &member);
        if (overlap < 0) return -1;
      }
      if (overlap > 0) {
        query->member = member;
        const int32_t recorded = _vxePushActorHit(query, kHitTouch, actor, nullptr, volume,
                                                  elementKind, element, nullptr, 0, 0.0f, 0);
        if (recorded < 1) return recorded;
        last = recorded;
      }
      // An own volume out of reach hides the sprite.
      if (bounding) {
        const int32_t sprite = shape->testSprite(query, actor);
        if (sprite < 1) return sprite;
        last = sprite;
      }
    }
  }
  return last;
}

int32_t _vxeTestSpriteWithShape(const QueryShape* shape, CollisionQuery* query,
                                ActorInstance* actor) {
  return _vxeVisitActorSprite(
      query->world, actor,
      [&](HierarchicalSpriteInstance* posed) {
        return _vxeTestDagTreeWithShape(shape, query, actor, posed, &posed->dags[0]);
      },
      [&](void* sprite, void* volume, const float* centre) {
        float origin[3];
        _vxeActorToWorld(actor, centre, origin);
        bool bounding;
        int32_t elementKind = 0, member = 0;
        const void* element = nullptr;
        const int32_t overlap = OverlapPlaced(
            shape, query, volume, origin,
            [&](VolumeFrame* frame) { SpriteFrame(actor, volume, origin, frame); }, actor->size,
            &bounding, &elementKind, &element, &member);
        if (overlap <= 0) return overlap < 0 ? -1 : 1;
        query->member = member;
        return _vxePushActorHit(query, kHitTouch, actor, sprite, volume, elementKind, element,
                                nullptr, 0, 0.0f, 0);
      });
}

int32_t _vxeTestDagTreeWithShape(const QueryShape* shape, CollisionQuery* query,
                                 ActorInstance* actor, HierarchicalSpriteInstance* sprite,
                                 Dag* dag) {
  return WalkDagTree(sprite, dag, [&](HierarchicalSpriteInstance*, Dag* node, void* volume) {
    int32_t hit = 0, elementKind = 0;
    const void* element = nullptr;
    if (shape->testDagNode(query, actor, node, volume, &hit, &elementKind, &element) < 0) {
      return -1;
    }
    if (!hit) return 1;
    return _vxePushActorHit(query, kHitTouch, actor, node, volume, elementKind, element, nullptr, 0,
                            0.0f, 0);
  });
}

int32_t _vxeTestDagNodeWithShape(const QueryShape* shape, CollisionQuery* query,
                                 ActorInstance* actor, Dag* dag, void* volume, int32_t* hit,
                                 int32_t* elementKind, const void** element) {
  *hit = 0;
  bool bounding;
  int32_t member = 0;
  const int32_t overlap = OverlapPlaced(
      shape, query, volume, dag->worldPosition,
      [&](VolumeFrame* frame) {
        _vxeDagVolumeFrame(dag, _vxeListedInstanceScale(volume), actor->size, frame);
      },
      dag->local.scale * actor->size, &bounding, elementKind, element, &member);
  if (overlap < 0) return -1;
  if (overlap > 0) query->member = member;
  *hit = overlap;
  return 1;
}

}  // namespace vxe
