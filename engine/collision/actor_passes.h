// Where collision meets actors' volumes and sprite geometry: the single
// sphere's actor pass, sprite pass and Dag walk, swept or at rest (written
// once for both query shapes, query_passes.h), and the collision volumes of
// sprites. The sphere-list forms are in sphere_list_sweep.h.
#pragma once

#include <cstdint>

#include "engine/collision/collision_query.h"
#include "engine/collision/sphere_list_sweep.h"

namespace vxe {

struct World;
struct Region;
struct ActorInstance;
struct HierarchicalSpriteInstance;
struct Dag;

// The actor pass over one visited region at entry distance d (the segment
// already starts at the region's entry point). 1, a recording result of 0 or
// less, or -1.
int32_t _vxeSweepSphereActors(CollisionQuery* query, const RegionWorkEntry* entry, Region* region,
                              float entryDistance);

// The sprite pass: the volume of the actor's current sprite swept (for a
// hierarchical sprite, the volumes of its Dags). 1 when nothing was recorded
// or the actor shows no sprite, a recording result, or -1 for a sprite or
// volume kind it does not know.
int32_t _vxeSweepSphereSprite(CollisionQuery* query, ActorInstance* actor, int32_t flags,
                              float entryDistance);
// Depth first from a Dag: its volume, then its sub-Dags; a Dag carrying a
// nested hierarchical sprite walks that sprite's Dags, then its own sub-Dags.
int32_t _vxeSweepSphereDagTree(CollisionQuery* query, ActorInstance* actor,
                               HierarchicalSpriteInstance* sprite, float entryDistance, Dag* dag);
// The volume carried by one Dag's sprite; 1, a recording result, or -1.
int32_t _vxeSweepSphereDagNode(CollisionQuery* query, ActorInstance* actor,
                               HierarchicalSpriteInstance* sprite, float entryDistance, Dag* dag,
                               void* volume);

// The static test of an actor's current sprite volume (the resting sphere at
// from's position with the query's radius): the last recording result, 1
// when nothing was recorded, or -1.
int32_t _vxeTestSphereSprite(CollisionQuery* query, ActorInstance* actor);
int32_t _vxeTestSphereDagTree(CollisionQuery* query, ActorInstance* actor,
                              HierarchicalSpriteInstance* sprite, Dag* dag);
// 1 with *hit, *elementKind and *element set when the Dag's volume overlaps,
// or -1 for an unknown volume kind.
int32_t _vxeTestSphereDagNode(CollisionQuery* query, ActorInstance* actor, Dag* dag, void* volume,
                              int32_t* hit, int32_t* elementKind, const void** element);

// The contact normal of an actor hit on a polyhedron or sphere list of the
// actor, or on any volume of its sprite or Dags: 1 with n and whether it is
// of unit length, or -1.
int32_t _vxeListedVolumeHitNormal(const SweepHit* hit, const float* position, float* n,
                                  int32_t* unit);

// The collision volume and centre offset of a sprite of kind 8, 10, 12, 14
// or 16 (the volume may be null): 1, or -1 for any other kind.
int32_t _vxeSpriteCollisionVolume(void* sprite, void** volume, float* centreOffset);

// The collision volume of the actor's sprite for its current action (LOD
// entry 0; kinds 8 to 18) and that sprite's centre offset: 1, or -1 when
// there is no such sprite or volume.
int32_t _vxeActorSpriteVolume(ActorInstance* actor, void** volume, float* centreOffset);

}  // namespace vxe
