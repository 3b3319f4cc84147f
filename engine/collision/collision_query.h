// The swept-sphere query: one call's record, the list of regions still to
// visit in order of the distance at which the sphere enters them, the seeding
// of that list with the regions the resting sphere already reaches, the walk
// that visits them nearest first until no unvisited region starts before the
// nearest blocking hit, and the pass over one region's obstacles.
#pragma once

#include <cstdint>

#include "engine/collision/sweep_hit.h"
#include "engine/collision/sweep_tests.h"
#include "engine/scene/actor.h"

namespace vxe {

struct World;
struct Region;
struct Obstacle;

struct RegionWorkEntry {
  int32_t region;
  float entryDistance;  // along the move, where the sphere enters the region
  int32_t visited;
};

constexpr uint32_t kRegionWorkListCapacity = 128;

// Each region at most once. Seeded entries (distance 0) stand first; entries
// added while sweeping are kept in ascending entry distance, and no entry is
// ever placed in front of the first.
struct RegionWorkList {
  uint32_t count;
  uint32_t cursor;  // the next unvisited entry is looked for from here
  RegionWorkEntry entries[kRegionWorkListCapacity];
};

struct CollisionQuery {
  SweepHitList* hits;  // the caller's
  World* world;
  Location* from;  // the caller's start placement; its region index is rewritten
  SweepSegment segment;
  RegionWorkList workList;
  void* volume;        // a sphere-list volume, null for a single sphere
  float memberRadius;  // added to each member of a sphere list
  int32_t member;      // the member most recently found nearest; copied into hits
};

// Flags of the swept queries: 0 skips every FLOOR obstacle, any other value
// tests them too.
constexpr int32_t kSweepSkipFloors = 0;
constexpr int32_t kSweepWithFloors = 1;

// Fills the query, writes from's region index (FindRegionIndex), and sets
// the hit count, the work list, memberRadius and member to 0.
int32_t _vxeInitSphereQuery(World* world, SweepHitList* hits, Location* from, float radius,
                            const Location* to, float dx, float dy, float dz, float length,
                            void* volume, CollisionQuery* query);

// 1 when the region is already listed or was appended (distance 0, not
// visited); -1 when the list is full.
int32_t _vxeRegionListPush(RegionWorkList* list, int32_t region);
// 1, or -1 when full. A negative distance is raised to 0; among equal
// distances the newest entry stands last.
int32_t _vxeRegionListInsertSorted(RegionWorkList* list, int32_t region, float distance);
// Gives a listed entry a smaller entry distance and moves it to its place; 1.
int32_t _vxeRegionListResort(RegionWorkList* list, RegionWorkEntry* entry, float distance);
// The region's entry (and its index through `index`, which may be null), or null.
RegionWorkEntry* _vxeRegionListFind(RegionWorkList* list, int32_t region, int32_t* index);
// The first unvisited entry at or after the cursor, the cursor moved just past
// it; null when none (the cursor then stays). Does not mark the entry.
RegionWorkEntry* _vxeRegionListNextUnvisited(RegionWorkList* list);

// Seeds the work list with from's region and every region that the resting
// sphere reaches through the cutting obstacles of the listed regions. 1, a
// push result of 0 or less, or -1 for an obstacle type it does not know.
int32_t _vxeGatherTouchedRegions(CollisionQuery* query, float radius);

// The swept-sphere walk. A negative length sweeps along the reversed
// direction and negates every stored distance; a length of +0 or -0 runs the
// overlap test of the resting sphere. `to` holds the end point of the move.
// The result of the last region pass: 1, or -1 when a pass met a full list,
// an unknown obstacle or volume kind or an empty actor slot.
int32_t _vxeSweepSphere(World* world, Location* from, float radius, const Location* to,
                        const float* direction, float length, SweepHitList* hits, int32_t flags);

// What the resting sphere at from's position overlaps, walked through the
// regions it reaches by cutting obstacles; every hit at distance 0. The last
// recording result (1 when nothing was recorded), a recording or push result
// below 1, or -1 for an unknown obstacle type or volume kind or an empty
// actor slot.
int32_t _vxeTestSphereOverlap(CollisionQuery* query, int32_t flags);

// The obstacle pass over one region entered at `entryDistance`. Writes the
// nearest blocking distance (from the start of the move) to *nearest, 1e30
// when nothing blocks. The pass result: 1 when nothing was recorded, else the
// last recording result; -1 for an unknown obstacle type.
int32_t _vxeSweepSphereObstacles(CollisionQuery* query, const RegionWorkEntry* entry,
                                 Region* region, float entryDistance, int32_t flags,
                                 float* nearest);

// The recording step of the obstacle pass for a touch found by a line, plane,
// 2D edge or edge polygon test: records the touch, opens the region behind a
// crossable obstacle or lowers *nearest (local) for a blocking one, and
// records the centre crossing. The last recording or insertion result.
int32_t _vxeRecordObstacleHit(CollisionQuery* query, Region* region, int32_t own,
                              Obstacle* obstacle, const SweepTestResult* test, float entryDistance,
                              float* nearest);

}  // namespace vxe
