/*
 * Runs the swept-sphere query for a single sphere and keeps the list of regions it still has to
 * visit. _vxeInitSphereQuery must run first: it rewrites the start location's region index and
 * empties the hit list and the work list, which every later step reads. _vxeGatherTouchedRegions
 * then seeds that list from the resting sphere. _vxeRecordObstacleHit feeds it during the walk,
 * inserting or re-sorting regions by the distance at which the sphere enters them. The two sphere
 * entry points pass the single-sphere shape to the shape-generic passes.
 */
#include "engine/collision/collision_query.h"

#include "engine/collision/query_passes.h"
#include "engine/collision/sweep_tests.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/overlap.h"
#include "engine/scene/region_query.h"

namespace vxe {

namespace {

// The region's collision record, or null (a backdrop, a missing region).
CollisionInfo* CollisionOf(Region* region) {
  // A backdrop region, a missing region or a record with no obstacle array yields null, so callers
  // skip that region instead of reading its obstacles.
  if (region == nullptr || ObjectTypeOf(region->collision) != kCollisionInfo) return nullptr;
  auto* info = static_cast<CollisionInfo*>(region->collision);
  return info->obstacles != nullptr ? info : nullptr;
}

// How many leading obstacles cut the region's space; never beyond the array.
int32_t CuttingCount(const CollisionInfo* info) {
  // Clamped to [0, obstacleCount]: a stored 7 with 5 obstacles gives 5, and -2 gives 0.
  const int32_t n = info->cuttingObstacleCount;
  if (n < 0) return 0;
  return n < info->obstacleCount ? n : info->obstacleCount;
}

}  // namespace

int32_t _vxeInitSphereQuery(World* world, SweepHitList* hits, Location* from, float radius,
                            const Location* to, float dx, float dy, float dz, float length,
                            void* volume, CollisionQuery* query) {
  query->hits = hits;
  query->world = world;
  query->from = from;
  // This is written into the caller's Location, so the caller sees the region index after the
  // call.
  from->regionIndex = FindRegionIndex(world, &from->x);
  SweepSegment& s = query->segment;
  s.start[0] = from->x;
  s.start[1] = from->y;
  s.start[2] = from->z;
  s.end[0] = to->x;
  s.end[1] = to->y;
  s.end[2] = to->z;
  s.radius = radius;
  s.direction[0] = dx;
  s.direction[1] = dy;
  s.direction[2] = dz;
  s.length = length;
  query->volume = volume;
  query->memberRadius = 0.0f;
  query->member = 0;
  // Only the counts and the cursor are reset; entries past count are stale and never read.
  query->workList.count = 0;
  query->workList.cursor = 0;
  hits->count = 0;
  return 1;
}

int32_t _vxeRegionListPush(RegionWorkList* list, int32_t region) {
  // A region that is already listed returns 1 without a second entry, so each region appears at
  // most once.
  if (_vxeRegionListFind(list, region, nullptr) != nullptr) return 1;
  if (list->count >= kRegionWorkListCapacity) return -1;
  list->entries[list->count++] = RegionWorkEntry{region, 0.0f, 0};
  return 1;
}

int32_t _vxeRegionListInsertSorted(RegionWorkList* list, int32_t region, float distance) {
  if (list->count >= kRegionWorkListCapacity) return -1;
  const float d = distance < 0.0f ? 0.0f : distance;
  uint32_t i = list->count;
  // Never in front of the first entry.
  while (i > 1 && list->entries[i - 1].entryDistance > d) {
    list->entries[i] = list->entries[i - 1];
    --i;
  }
  list->entries[i] = RegionWorkEntry{region, d, 0};
  ++list->count;
  // The cursor is pulled back so an entry placed before it is still found by
  // _vxeRegionListNextUnvisited.
  if (i < list->cursor) list->cursor = i;
  return 1;
}

int32_t _vxeRegionListResort(RegionWorkList* list, RegionWorkEntry* entry, float distance) {
  // The entry must point into this list's array, because its index comes from pointer difference.
  uint32_t i = static_cast<uint32_t>(entry - list->entries);
  // The entry only ever moves toward the front: the caller passes a smaller distance. When the
  // entry is first, or its predecessor is not farther, only the distance changes.
  if (i == 0 || list->entries[i - 1].entryDistance <= distance) {
    entry->entryDistance = distance;
    return 1;
  }
  RegionWorkEntry moved = *entry;
  moved.entryDistance = distance;
  // Entries with an equal distance stay in front; the first is never passed.
  while (i > 1 && list->entries[i - 1].entryDistance > distance) {
    list->entries[i] = list->entries[i - 1];
    --i;
  }
  list->entries[i] = moved;
  // The cursor is pulled back here for the same reason as after a sorted insert.
  if (i < list->cursor) list->cursor = i;
  return 1;
}

RegionWorkEntry* _vxeRegionListFind(RegionWorkList* list, int32_t region, int32_t* index) {
  for (uint32_t i = 0; i < list->count; ++i) {
    if (list->entries[i].region == region) {
      if (index != nullptr) *index = static_cast<int32_t>(i);
      return &list->entries[i];
    }
  }
  return nullptr;
}

RegionWorkEntry* _vxeRegionListNextUnvisited(RegionWorkList* list) {
  for (uint32_t i = list->cursor; i < list->count; ++i) {
    if (!list->entries[i].visited) {
      // The entry is not marked visited here; the caller must set visited, or the next call can
      // return it again.
      list->cursor = i + 1;
      return &list->entries[i];
    }
  }
  return nullptr;
}

int32_t _vxeGatherTouchedRegions(CollisionQuery* query, float radius) {
  RegionWorkList* list = &query->workList;
  int32_t result = _vxeRegionListPush(list, query->from->regionIndex);
  if (result <= 0) return result;
  const float* p = &query->from->x;
  // The list grows while it is walked.
  for (uint32_t i = 0; i < list->count; ++i) {
    CollisionInfo* info = CollisionOf(GetRegion(query->world, list->entries[i].region));
    if (info == nullptr) continue;
    const int32_t cutting = CuttingCount(info);
    for (int32_t k = 0; k < cutting; ++k) {
      const Obstacle& obstacle = info->obstacles[k];
      const int32_t touched = _vxeSphereTouchesCuttingObstacle(p, radius, &obstacle);
      if (touched < 0) return -1;
      if (touched == 0) continue;
      result = _vxeRegionListPush(list, obstacle.nextRegion);
      if (result <= 0) return result;
    }
  }
  return result;
}

int32_t _vxeRecordObstacleHit(CollisionQuery* query, Region* region, int32_t own,
                              Obstacle* obstacle, const SweepTestResult* test, float entryDistance,
                              float* nearest) {
  const float t = test->distance;
  // An obstacle whose next region is the region being swept is a wall; any other obstacle leads
  // somewhere and is crossable.
  const int32_t crossable = obstacle->nextRegion != own ? 1 : 0;
  int32_t result =
      _vxePushObstacleHit(query, kHitTouch, region, obstacle, test->elementKind, test->element,
                          crossable, t + entryDistance, test->startsBehind);
  if (result <= 0) return result;
  if (crossable) {
    // Only touches of obstacles into other regions open further regions.
    RegionWorkList* list = &query->workList;
    RegionWorkEntry* entry = _vxeRegionListFind(list, obstacle->nextRegion, nullptr);
    // A new region enters the list at its entry distance; a listed one moves only when it is now
    // reached sooner.
    if (entry == nullptr) {
      result = _vxeRegionListInsertSorted(list, obstacle->nextRegion, t + entryDistance);
      if (result <= 0) return result;
    } else if (entry->entryDistance > t + entryDistance) {
      result = _vxeRegionListResort(list, entry, t + entryDistance);
    }
  } else if (t < *nearest) {
    // Only walls limit the walk.
    *nearest = t;
  }
  // A centre crossing is recorded only for moves that start in front of the obstacle. It stores
  // the obstacle's own type and geometry rather than the element the test touched.
  if (!test->startsBehind && test->crossing) {
    result = _vxePushObstacleHit(query, kHitCentreCrossing, region, obstacle, obstacle->type,
                                 obstacle->geometry, crossable,
                                 test->crossingDistance + entryDistance, 0);
    if (result < 1) return result;
  }
  return result;
}

int32_t _vxeSweepSphereObstacles(CollisionQuery* query, const RegionWorkEntry* /*entry*/,
                                 Region* region, float entryDistance, int32_t flags,
                                 float* nearest) {
  return _vxeSweepObstaclesWithShape(&kSingleSphereShape, query, region, entryDistance, flags,
                                     nearest);
}

int32_t _vxeSweepSphere(World* world, Location* from, float radius, const Location* to,
                        const float* direction, float length, SweepHitList* hits, int32_t flags) {
  return _vxeSweepWithShape(&kSingleSphereShape, world, from, radius, to, direction, length, hits,
                            flags, nullptr, nullptr);
}

}  // namespace vxe
