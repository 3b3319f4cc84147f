// The engine's public collision functions: the swept-volume query that moves
// the player, the slide response after a blocking hit, the region-membership
// upkeep of the actor functions, probes for the nearest actor along a line of
// sight or to a plane, a move of an actor toward a point, and the obstacle
// accessors. Everything runs on the caller's thread and keeps nothing between
// calls.
//
// Player motion: sweep the actor's collision volume (scale 1, flags 1) from
// its Location toward the target, take the nearest hit with source 7 and
// crossable 0, stop 0.15 short of it, and hand that hit with the stopped
// position, the direction and the remaining length to GetCollisionResponse;
// when its result is not negative, sweep once more along the new direction
// for the new length.
#pragma once

#include <cstdint>

#include "engine/collision/collision_query.h"
#include "engine/collision/sweep_hit.h"
#include "engine/scene/actor.h"
#include "engine/scene/region.h"

namespace vxe {

struct World;

// Sweeps a volume (kind 2 polyhedron or 39 sphere as one sphere of radius
// scale x its radius; kind 4 sphere list) from `from` to `to` (the end point,
// from's position + direction x length) and fills `hits` with at most 512
// hits. A negative length sweeps backwards and reports negative distances; a
// length of +0 or -0 reports what the resting volume overlaps. flags 0 skips
// FLOOR obstacles. Writes from's region index. The last region pass's
// result: 1, or -1 (a full list, an unknown obstacle or volume kind, an empty
// actor slot); -1 with `hits` untouched for a volume kind it does not sweep.
int32_t SweepVolume(World* world, Location* from, void* volume, float scale, const Location* to,
                    const float* direction, float length, SweepHitList* hits, int32_t flags);

// The slide after `hit`: position is the sphere's centre where it stopped;
// on return direction is the unit slide direction and length what remains
// along it. 1, or -1 for a hit it cannot answer (nothing changed).
int32_t GetCollisionResponse(World* world, const SweepHit* hit, const float* position,
                             float* direction, float* length);

// Whether a sphere-list volume can turn from `from` to `to`, shortening `to`
// when it cannot. 1 for kinds 2 and 39 (no test), -1 for other kinds (and
// for a sphere list turned from or to a NaN or infinite coordinate or angle).
int32_t SweepVolumeBetweenLocations(World* world, void* volume, Location* from, Location* to,
                                    int32_t flags);

// The nearest other actor along the actor's line of sight (its heading and
// pitch) within `length`, swept with a sphere of `radius` from its position
// (+ offset in the actor's frame); its distance in *distance. Null when a
// wall comes first, nothing is met, or the sweep fails (*distance untouched).
ActorInstance* PickActorAlongRay(World* world, ActorInstance* actor, const float* offset,
                                 float radius, float length, float* distance);

// Among the actors of self's region (self skipped): with *distance negative,
// the actor in front of the plane that reaches furthest toward it; otherwise
// the actor behind it nearest to it. Stores the chosen value (0 for a sphere
// that reaches the plane); null when none qualifies.
ActorInstance* FindNearestActorToPlane(World* world, const Plane* plane, float* distance,
                                       ActorInstance* self);

// Sweeps the actor's collision volume (or, for the sprite-volume marker, its
// current sprite's) from its position toward target, writing the direction
// and length of the move.
int32_t _vxeSweepActorToward(World* world, ActorInstance* actor, const float* target,
                             float* direction, float* length, SweepHitList* hits, int32_t flags);

int32_t GetObstacleType(const Obstacle* obstacle);
void* GetObstacleGeometry(const Obstacle* obstacle);
// The region the obstacle leads into, or null when its index names none.
Region* GetObstacleNextRegion(World* world, const Obstacle* obstacle);
// The FLOOR flag as 0 or 1.
int32_t GetObstacleFlag(const Obstacle* obstacle);
void* GetObstacleUserValue(const Obstacle* obstacle);
// The obstacle owns its user value and frees it with the region: the value
// must be a _vxeMalloc block or null. The previous block is freed. 0.
int32_t SetObstacleUserValue(Obstacle* obstacle, void* value);

}  // namespace vxe
