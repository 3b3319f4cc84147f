// Where collision meets actors' volumes and sprite geometry. The drivers
// handle regions, obstacles and sphere volumes themselves and call these for
// the rest:
//
//   _vxeSweepListedVolume            faces / members of a listed volume swept
//   _vxeOverlapListedVolume          faces / members of a listed volume at rest
//   _vxeListedVolumeHitNormal        the contact normal of such a hit
//     (listed_volumes.cpp: polyhedra and sphere lists in the actor's frame)
//
//   _vxeSweepSphereSprite            an actor's current sprite swept
//   _vxeTestSphereSprite             an actor's current sprite at rest
//   _vxeActorSpriteVolume            an actor's current sprite volume and centre offset
//   _vxeSweepSphereList              a sphere-list volume swept
//   _vxeSweepSphereListBetweenLocations  a sphere list turned between two placements
//     (actor_passes.cpp: stand-ins until the actor module can name an actor's
//     current sprite and the sphere-list drivers are built. Until then sprite
//     geometry is never met, an actor with the sprite-volume marker cannot be
//     swept toward a point, and the sphere-list drivers refuse with -1.)
#pragma once

#include <cstdint>

#include "engine/collision/collision_query.h"

namespace vxe {

struct World;
struct Region;
struct ActorInstance;

// The actor pass over one visited region at entry distance d (the segment
// already starts at the region's entry point). 1, a recording result of 0 or
// less, or -1.
int32_t _vxeSweepSphereActors(CollisionQuery* query, const RegionWorkEntry* entry,
                              Region* region, float entryDistance);

// The swept sphere against the faces of a polyhedron or the members of a
// sphere list of an actor, after its reach test passed: records the nearest
// hit; 1, a recording result of 0 or less, or -1.
int32_t _vxeSweepListedVolume(CollisionQuery* query, ActorInstance* actor, void* volume,
                              float entryDistance);

// The sprite pass: the actor's current sprite volume (or its Dags) swept; 1,
// a recording result, or -1.
int32_t _vxeSweepSphereSprite(CollisionQuery* query, ActorInstance* actor, int32_t flags,
                              float entryDistance);

int32_t _vxeSweepSphereList(World* world, Location* from, void* list, const Location* to,
                            const float* direction, float length, SweepHitList* hits,
                            int32_t flags);

int32_t _vxeSweepSphereListBetweenLocations(World* world, void* list, Location* from,
                                            Location* to, int32_t flags);

// The static test of an actor's current sprite volume: the last recording
// result, 1 when nothing was recorded, or -1.
int32_t _vxeTestSphereSprite(CollisionQuery* query, ActorInstance* actor);

// The resting sphere (point, radius in world units) against the faces of a
// polyhedron or the members of a sphere list of an actor, after its bounding
// test passed: 1 with the element (kind 14 face, or kind 9 member centre),
// 0 for none, -1 for an unknown kind.
int32_t _vxeOverlapListedVolume(ActorInstance* actor, void* volume, const float* point,
                                float radius, int32_t* elementKind, const void** element);

// The contact normal of an actor hit whose volume is a polyhedron or sphere
// list, or whose part is a sprite or Dag: 1 with n and whether it is of unit
// length, or -1.
int32_t _vxeListedVolumeHitNormal(const SweepHit* hit, const float* position, float* n,
                                  int32_t* unit);

// The collision volume of the actor's sprite for its current action (LOD
// entry 0) and that sprite's centre offset: 1, or -1 when there is no such
// sprite or volume.
int32_t _vxeActorSpriteVolume(ActorInstance* actor, void** volume, float* centreOffset);

}  // namespace vxe
