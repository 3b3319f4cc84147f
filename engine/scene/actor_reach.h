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

#include "engine/scene/region.h"

namespace vxe {

struct ActorInstance;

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
// Slabs per axis of a region's reach summary: one bit each.
constexpr int32_t kReachSlabs = 64;

// The slab of v along an axis of a reach summary: never smaller for a
// larger v, so a position strictly between two bounds lies in a slab between
// theirs. NaN goes to slab 0.
inline int32_t _vxeReachSlab(float v, float base, float scale) {
  const float t = (v - base) * scale;
  if (!(t > 0.0f)) return 0;
  if (!(t < static_cast<float>(kReachSlabs - 1))) return kReachSlabs - 1;
  return static_cast<int32_t>(t);
}

// Makes the summary of the first `count` entries at `epoch`; left unusable
// when one of them keeps no current reach.
void _vxeMakeReachSummary(RegionDynamicInfo* dynamic, int32_t count, uint64_t epoch);

// True when none of the first `count` entries (count > 0) can be within the
// box lo..hi widened by radius + its kept reach, the test the swept actor
// pass drops an entry by: then the pass drops them all at once. Never true
// where that test would keep one; false whenever some entry keeps no reach
// current at `epoch`. Makes the region's summary again when it is stale.
// Inline: every sweep asks it of every region it visits.
inline bool _vxeKeptReachesAllBeyond(RegionDynamicInfo* dynamic, int32_t count, const float* lo,
                                     const float* hi, float radius, uint64_t epoch) {
  const RegionReachSummary& summary = dynamic->reachSummary;
  if (summary.epoch != epoch || summary.count != count) {
    _vxeMakeReachSummary(dynamic, count, epoch);
  }
  if (summary.usable == 0) return false;
  // An entry is kept when lo - (radius + reach) < p < hi + (radius + reach)
  // on every axis. Rounding keeps order, so the largest reach gives bounds
  // no narrower than any entry's: a kept p lies strictly between the two
  // below, and its slab between theirs. No marked slab there on one axis:
  // no entry is kept.
  const float widened = radius + summary.reach;
  for (int32_t k = 0; k < 3; ++k) {
    const float below = lo[k] - widened;
    const float above = hi[k] + widened;
    if (above != above) return false;
    const int32_t from = _vxeReachSlab(below, summary.base[k], summary.scale[k]);
    const int32_t to = _vxeReachSlab(above, summary.base[k], summary.scale[k]);
    if (from > to) return true;
    const uint64_t within = (~uint64_t{0} << from) & (~uint64_t{0} >> (kReachSlabs - 1 - to));
    if ((summary.slabs[k] & within) == 0) return true;
  }
  return false;
}

}  // namespace vxe
