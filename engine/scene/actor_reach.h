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

}  // namespace vxe
