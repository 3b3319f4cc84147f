// The reach of an actor's own collision volume, which the swept actor pass
// tests before anything else, and the counter that says whether a reach kept
// in a region's actor entry still holds.
//
// The reach of a polyhedron or sphere-list volume is size x instance scale x
// the definition's bounding radius about the actor's position. The position
// is kept with the reach whenever membership places the actor (every engine
// move does); the other inputs change only through the engine's setters
// (SetActorSize, SetActorBoundingRadius, SetActorBoundingVolume,
// SetActorCollisionVolume, and the scale factor and bounding radius setters
// of polyhedra and sphere lists). Each of them moves the counter, so every
// kept reach is made again before its next use. A definition's radius reaches
// all its instances this way without a list of them.
#pragma once

#include <cstdint>

namespace vxe {

struct ActorInstance;
struct RegionActorEntry;
struct RegionDynamicInfo;

// Marks a kept count whose actor has no reach to be dropped by; the count
// itself never comes near it.
constexpr uint64_t kReachUnboxed = uint64_t{1} << 63;

// The current count; never 0.
uint64_t _vxeActorReachEpoch();
// Every kept reach goes stale.
void _vxeActorReachChanged();

// True with *reach (0 without a definition) when the actor's own volume is a
// polyhedron or sphere list; false for any other volume.
bool _vxeActorOwnReach(const ActorInstance* actor, float* reach);
// Keeps the actor's position and reach in the entry at the current count
// (with kReachUnboxed for any other own volume).
void _vxeKeepActorReach(RegionActorEntry* entry, const ActorInstance* actor);

// Every writer of a region's actor entries (membership, the sweep's renewal,
// test fixtures writing entries by hand) calls this after writing, so that
// the region's reach summary is made again before it is next used.
void _vxeRegionEntriesChanged(RegionDynamicInfo* dynamic);
// True when none of the first `count` entries (count > 0) can be within the
// box lo..hi widened by radius + its kept reach, the test the swept actor
// pass drops an entry by: then the pass drops them all at once. Never true
// where that test would keep one; false whenever some entry keeps no reach
// current at `epoch`. Makes the region's summary again when it is stale.
bool _vxeKeptReachesAllBeyond(RegionDynamicInfo* dynamic, int32_t count, const float* lo,
                              const float* hi, float radius, uint64_t epoch);

}  // namespace vxe
