/*
 * Keeps track of which regions list each actor and which obstacles lie near it. A region's dynamic
 * info holds one entry per actor list index, each entry with its own near-obstacle array; a
 * multi-region actor also keeps the indices of the extra regions it spreads into.
 * _vxeUpdateActorRegions takes the actor out of its previous and listed regions, joins its current
 * region and, for a non-zero radius, collects the cutting obstacles within that radius in each
 * region, spreading into the region beyond any such obstacle. A region entry and the actor's list
 * entry are added together in that spread. Results are 1 on success and negative on failure.
 */
#include "engine/scene/membership.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/overlap.h"
#include "engine/scene/region_query.h"

namespace vxe {

namespace {

// Null for a missing region and for one whose dynamic object is not one of the two dynamic-info
// kinds; such regions hold no actors.
RegionDynamicInfo* DynamicOf(Region* region) {
  if (region == nullptr) return nullptr;
  const int32_t kind = ObjectTypeOf(region->dynamic);
  if (kind != kRegionDynamicInfo && kind != kRegionDynamicInfoActive) return nullptr;
  return static_cast<RegionDynamicInfo*>(region->dynamic);
}

// A quarter more, and at least one more (a capacity of 0 or 1 would
// otherwise never grow).
int32_t Grown(int32_t capacity) {
  // Worked numbers: 0 stays 0 and becomes 1, 1 becomes 2, and 8 becomes 10.
  const int32_t grown = capacity + capacity / 4;
  return grown > capacity ? grown : capacity + 1;
}

// A zero-filled copy of `count` records at a larger capacity; null when
// memory runs out (the old array is kept).
template <typename T>
T* GrowArray(const T* old, int32_t count, int32_t capacity) {
  // The old array is neither changed nor freed here; callers free it only after a non-null result,
  // so a failed growth keeps the old data.
  T* grown = static_cast<T*>(_vxeMalloc(capacity * static_cast<int32_t>(sizeof(T))));
  if (grown != nullptr && old != nullptr && count > 0) {
    std::memcpy(static_cast<void*>(grown), old, sizeof(T) * static_cast<size_t>(count));
  }
  return grown;
}

// A linear search that returns the first entry for the actor index, or null when there is no
// dynamic info or no array.
RegionActorEntry* FindEntry(RegionDynamicInfo* dynamic, int32_t actorIndex) {
  if (dynamic == nullptr || dynamic->actors == nullptr) return nullptr;
  for (int32_t i = 0; i < dynamic->actorCount; ++i) {
    if (dynamic->actors[i].actorIndex == actorIndex) return &dynamic->actors[i];
  }
  return nullptr;
}

// Appends a fresh entry for the actor, growing the array when full.
bool AppendEntry(RegionDynamicInfo* dynamic, int32_t actorIndex) {
  // A null array is grown as well, starting from Grown of the recorded capacity.
  if (dynamic->actors == nullptr || dynamic->actorCount >= dynamic->actorCapacity) {
    const int32_t capacity = Grown(dynamic->actorCapacity);
    RegionActorEntry* grown = GrowArray(dynamic->actors, dynamic->actorCount, capacity);
    if (grown == nullptr) return false;
    _vxeFree(dynamic->actors);
    dynamic->actors = grown;
    dynamic->actorCapacity = capacity;
  }
  // A new entry starts with no near-obstacle array; _vxeAddNearObstacle allocates one on first
  // use.
  dynamic->actors[dynamic->actorCount++] = RegionActorEntry{actorIndex, 0, 0, nullptr};
  return true;
}

bool ListsRegion(const ActorInstance* actor, int32_t region) {
  for (uint32_t i = 0; actor->regionList != nullptr && i < actor->regionCount; ++i) {
    if (actor->regionList[i] == region) return true;
  }
  return false;
}

bool IsSingleRegion(const ActorInstance* actor) {
  return (actor->header.flags & kActorSingleRegion) != 0;
}

// The near test of a cutting obstacle: 1, 0, or -1 for a type that ends the
// scan.
int32_t NearTest(const Obstacle* obstacle, const float* p, float r) {
  // A sphere at p with radius r is tested against the obstacle's geometry; null geometry counts as
  // not near.
  switch (obstacle->type) {
    case 3: return _vxeNearPolygonPlane(obstacle, p, r);
    case kObstacle2DLine: return _vxeNearLine2D(obstacle, p, r);
    case kObstacle2DEdge: return _vxeNearEdge2D(obstacle, p, r);
    case kObstaclePlane: return _vxeNearPlane(obstacle, p, r);
    case kObstacleEdgePolygon:
      return obstacle->geometry != nullptr
                 ? _vxeSphereOverlapsEdgePolygon(
                       p, r, static_cast<const EdgePolygon*>(obstacle->geometry))
                 : 0;
    default: return -1;
  }
}

}  // namespace

int32_t _vxeNearLine2D(const Obstacle* obstacle, const float* p, float r) {
  // Obstacles without geometry are never near.
  if (obstacle->geometry == nullptr) return 0;
  return _vxeSphereOverlapsLine2D(p, r, static_cast<const Edge2D*>(obstacle->geometry));
}

int32_t _vxeNearEdge2D(const Obstacle* obstacle, const float* p, float r) {
  if (obstacle->geometry == nullptr) return 0;
  return _vxeSphereOverlapsEdge2D(p, r, static_cast<const Edge2D*>(obstacle->geometry));
}

int32_t _vxeNearPolygonPlane(const Obstacle* obstacle, const float* p, float r) {
  if (obstacle->geometry == nullptr) return 0;
  return _vxeSphereOverlapsPolygonPlane(p, r,
                                        static_cast<const RegionPolygon*>(obstacle->geometry));
}

int32_t _vxeNearPlane(const Obstacle* obstacle, const float* p, float r) {
  if (obstacle->geometry == nullptr) return 0;
  return _vxeSphereOverlapsPlane(p, r, static_cast<const Plane*>(obstacle->geometry));
}

int32_t _vxeRemoveActorFromRegion(World* /*world*/, Region* region, ActorInstance* actor) {
  RegionDynamicInfo* dynamic = DynamicOf(region);
  // A region with no actor list, or an empty one, gives kErrRegionHasNoActors, which callers treat
  // as a failure.
  if (dynamic == nullptr || dynamic->actorCount <= 0 || dynamic->actors == nullptr) {
    return kErrRegionHasNoActors;
  }
  const int32_t index = actor->header.listIndex;
  int32_t i = 0;
  while (i < dynamic->actorCount && dynamic->actors[i].actorIndex != index) ++i;
  // An actor the region does not list still counts as removed.
  if (i == dynamic->actorCount) return 1;
  // The removed entry's near-obstacle array is kept aside and freed only after the shift, since
  // the entry itself is overwritten.
  Obstacle** kept = dynamic->actors[i].nearObstacles;
  --dynamic->actorCount;
  // Shifting copies the array pointers, so with entries A, B, C and A removed, the old last slot
  // still points at C's array.
  for (; i < dynamic->actorCount; ++i) dynamic->actors[i] = dynamic->actors[i + 1];
  // The slot past the end no longer owns the array that moved down from it.
  RegionActorEntry& past = dynamic->actors[dynamic->actorCount];
  past.nearObstacleCount = 0;
  past.nearObstacleCapacity = 0;
  past.nearObstacles = nullptr;
  _vxeFree(kept);
  return 1;
}

int32_t _vxeAddNearObstacle(RegionActorEntry* entry, Obstacle* obstacle) {
  // The first obstacle allocates kNearObstacleCapacity slots; a failed allocation leaves the entry
  // empty with capacity 0.
  if (entry->nearObstacles == nullptr) {
    entry->nearObstacleCount = 0;
    entry->nearObstacles = static_cast<Obstacle**>(
        _vxeMalloc(kNearObstacleCapacity * static_cast<int32_t>(sizeof(Obstacle*))));
    if (entry->nearObstacles == nullptr) {
      entry->nearObstacleCapacity = 0;
      return -1;
    }
    entry->nearObstacleCapacity = kNearObstacleCapacity;
  }
  if (entry->nearObstacleCount >= entry->nearObstacleCapacity) {
    // A failed growth returns -1 with the existing array and count untouched.
    const int32_t capacity = Grown(entry->nearObstacleCapacity);
    Obstacle** grown = GrowArray(entry->nearObstacles, entry->nearObstacleCount, capacity);
    if (grown == nullptr) return -1;
    _vxeFree(entry->nearObstacles);
    entry->nearObstacles = grown;
    entry->nearObstacleCapacity = capacity;
  }
  entry->nearObstacles[entry->nearObstacleCount++] = obstacle;
  return 1;
}

int32_t _vxeAddActorRegion(Obstacle* obstacle, World* world, ActorInstance* actor) {
  const int32_t next = obstacle->nextRegion;
  // A region the actor already lists is not entered twice.
  if (ListsRegion(actor, next)) return 1;
  RegionDynamicInfo* dynamic = DynamicOf(GetRegion(world, next));
  // A region without actor lists (a backdrop) is left out.
  if (dynamic == nullptr) return 1;
  // A first list gets at least kActorRegionListCapacity slots; later growth goes by Grown.
  if (actor->regionList == nullptr || actor->regionCount >= actor->regionCapacity) {
    const uint32_t capacity =
        actor->regionList == nullptr && actor->regionCapacity < kActorRegionListCapacity
            ? kActorRegionListCapacity
            : static_cast<uint32_t>(Grown(static_cast<int32_t>(actor->regionCapacity)));
    int32_t* grown = GrowArray(actor->regionList, static_cast<int32_t>(actor->regionCount),
                               static_cast<int32_t>(capacity));
    if (grown == nullptr) return kErrActorRegionSpread;
    _vxeFree(actor->regionList);
    actor->regionList = grown;
    actor->regionCapacity = capacity;
  }
  // The region's entry is added before the actor's list entry, so a failure here leaves the
  // actor's list without an unmatched index, though possibly grown.
  if (!AppendEntry(dynamic, actor->header.listIndex)) return kErrActorRegionSpread;
  actor->regionList[actor->regionCount++] = next;
  return 1;
}

int32_t _vxeCollectNearObstacles(World* world, int32_t regionIndex, RegionActorEntry* entry,
                                 float radius, const Location* position, ActorInstance* actor) {
  // The near list is rebuilt from empty on each call; its array is kept for reuse.
  entry->nearObstacleCount = 0;
  Region* region = GetRegion(world, regionIndex);
  if (region == nullptr || ObjectTypeOf(region->collision) != kCollisionInfo) return 1;
  auto* info = static_cast<CollisionInfo*>(region->collision);
  if (info->obstacles == nullptr) return 1;
  // Only the leading cutting obstacles are scanned, bounded by the obstacle count in case the
  // recorded cutting count is larger.
  const int32_t cutting = info->cuttingObstacleCount < info->obstacleCount
                              ? info->cuttingObstacleCount
                              : info->obstacleCount;
  const float* p = &position->x;
  int32_t result = 1;
  for (int32_t k = 0; k < cutting; ++k) {
    Obstacle* obstacle = &info->obstacles[k];
    const int32_t touched = NearTest(obstacle, p, radius);
    if (touched < 0) return result;  // another type ends the scan
    if (touched == 0) continue;
    // The result becomes 1 or -1 here; a failure stops the scan.
    result = _vxeAddNearObstacle(entry, obstacle);
    if (result < 0) return result;
    // An obstacle leading back to the actor's own region or to the region being scanned adds no
    // new region.
    if (obstacle->nextRegion != position->regionIndex && obstacle->nextRegion != regionIndex) {
      result = _vxeAddActorRegion(obstacle, world, actor);
      if (result < 0) return result;
    }
  }
  return result;
}

int32_t _vxeUpdateActorRegions(World* world, ActorInstance* actor, float radius,
                               int32_t previousRegion) {
  const int32_t current = actor->location.regionIndex;
  const int32_t actorIndex = actor->header.listIndex;
  // Only a move removes the actor from its previous region; staying put keeps the entry and its
  // array.
  if (current != previousRegion) {
    // An actor that stood outside every region was listed nowhere.
    if (Region* previous = GetRegion(world, previousRegion)) {
      const int32_t removed = _vxeRemoveActorFromRegion(world, previous, actor);
      if (removed < 0) return removed;
    }
  }
  // A multi-region actor drops all its extra regions; they are rebuilt below from the current
  // position.
  if (!IsSingleRegion(actor)) {
    for (uint32_t i = 0; actor->regionList != nullptr && i < actor->regionCount; ++i) {
      Region* listed = GetRegion(world, actor->regionList[i]);
      if (listed == nullptr) continue;
      const int32_t removed = _vxeRemoveActorFromRegion(world, listed, actor);
      if (removed < 0) return removed;
    }
    actor->regionCount = 0;
  }

  // Join the current region; one outside every region, or a backdrop, holds
  // no actors.
  Region* region = GetRegion(world, current);
  RegionDynamicInfo* dynamic = DynamicOf(region);
  if (dynamic == nullptr) return 1;
  // The entry is reused when the actor is already listed, so no second entry is made.
  if (FindEntry(dynamic, actorIndex) == nullptr && !AppendEntry(dynamic, actorIndex)) {
    return kErrActorRegionJoin;
  }
  // A zero radius skips all obstacle collection and spreading.
  if (radius == 0.0f) return 1;

  if (!IsSingleRegion(actor)) {
    int32_t result = _vxeCollectNearObstacles(world, current, FindEntry(dynamic, actorIndex),
                                              radius, &actor->location, actor);
    if (result < 0) return result;
    // The list grows while it is walked: membership spreads breadth first.
    for (uint32_t i = 0; i < actor->regionCount; ++i) {
      const int32_t listed = actor->regionList[i];
      // A listed region without an entry for this actor is skipped.
      RegionActorEntry* entry = FindEntry(DynamicOf(GetRegion(world, listed)), actorIndex);
      if (entry == nullptr) continue;
      result = _vxeCollectNearObstacles(world, listed, entry, radius, &actor->location, actor);
      if (result < 0) return result;
    }
    return result;
  }

  // A single-region actor gets each obstacle flagged as cutting in its region, with no radius test
  // and no spreading.
  RegionActorEntry* entry = FindEntry(dynamic, actorIndex);
  if (ObjectTypeOf(region->collision) != kCollisionInfo) return 1;
  auto* info = static_cast<CollisionInfo*>(region->collision);
  entry->nearObstacleCount = 0;
  for (int32_t k = 0; info->obstacles != nullptr && k < info->obstacleCount; ++k) {
    if (!(info->obstacles[k].flags & kObstacleGeometryCutting)) continue;
    if (_vxeAddNearObstacle(entry, &info->obstacles[k]) < 0) return -1;
  }
  return 1;
}

int32_t _vxeRefreshActorRegions(World* world, ActorInstance* actor, int32_t previousRegion) {
  // The radius scales with the actor's size: a bounding radius of 2 at size 1.5 gives 3.
  return _vxeUpdateActorRegions(world, actor, actor->boundingRadius * actor->size, previousRegion);
}

int32_t _vxeRemoveActorFromAllRegions(World* world, ActorInstance* actor) {
  int32_t failure = 0;
  if (actor->regionList != nullptr) {
    // Removal continues past a failure, walking from the last listed region to the first; the
    // failure kept is the last one met.
    for (uint32_t i = actor->regionCount; i-- > 0;) {
      Region* region = GetRegion(world, actor->regionList[i]);
      if (region == nullptr) continue;
      const int32_t removed = _vxeRemoveActorFromRegion(world, region, actor);
      if (removed < 0) failure = removed;
    }
    actor->regionCount = 0;
  }
  // An actor outside every region is listed in none.
  Region* current = GetRegion(world, actor->location.regionIndex);
  // The current region is never in the extra-region list, so it is left separately; an actor
  // outside every region counts as removed.
  const int32_t removed = current != nullptr ? _vxeRemoveActorFromRegion(world, current, actor) : 1;
  if (removed < 0) return removed;
  // A failure from the extra regions is reported only after the current region's removal has
  // succeeded.
  return failure < 0 ? failure : 1;
}

}  // namespace vxe
