// The frame in which a polyhedron or sphere-list volume is tested: an origin,
// a rotation and a scale. An actor's own volume and its sprite's volume use
// the actor's angles (origin the actor's position, or the sprite's centre
// carried into the world); a Dag's volume uses the Dag's posed transform.
// Matrices here use the collision layout of orientation.h:
// out[k] = M[3k] v.x + M[3k + 1] v.y + M[3k + 2] v.z.
#pragma once

#include <cstdint>

#include "engine/collision/collision_query.h"

namespace vxe {

struct ActorInstance;
struct Dag;
struct Location;

struct VolumeFrame {
  float origin[3];
  float toLocal[9];  // world to frame, divided by scale
  float toWorld[9];  // frame to world, rotation only
  float scale;       // s: a frame distance times s is a world distance
  float inverseScale;
};

// The frame of the Location's angles at `origin` with scale s.
void _vxeAnglesVolumeFrame(const Location* angles, const float* origin, float scale,
                           VolumeFrame* frame);
// The frame of a posed Dag's volume whose instance scale is `instanceScale`
// (UpdateHierarchicalSpriteTransforms must have run): origin the Dag's world
// position, s = instance scale x the Dag's accumulated scale x actor size.
void _vxeDagVolumeFrame(const Dag* dag, float instanceScale, float actorSize, VolumeFrame* frame);
// How many frames this thread has built so far (both kinds above): lets the
// tests see that the swept passes build one only for a volume within reach.
uint64_t _vxeVolumeFramesBuilt();
// A point of the frame in the world.
void _vxeFramePointToWorld(const VolumeFrame* frame, const float* v, float* out);
// A world point in the frame.
void _vxeWorldPointToFrame(const VolumeFrame* frame, const float* p, float* out);

// The instance scale of a polyhedron or sphere-list volume (0 for others).
float _vxeListedInstanceScale(const void* volume);

// The swept sphere of the query against the faces (or member spheres) of a
// polyhedron (sphere-list) volume placed by `frame`, after its reach test
// passed: records the nearest hit (faces the move starts behind are not met)
// as an actor hit with the given part. 1, a recording result, or -1 for
// another volume kind.
int32_t _vxeSweepFramedVolume(CollisionQuery* query, ActorInstance* actor, void* part, void* volume,
                              const VolumeFrame* frame, int32_t flags, float entryDistance);
// The resting sphere (world point, world radius) against the same: 1 with the
// first face (kind 14) or member centre (kind 9), 0 for none, -1 for another
// kind.
int32_t _vxeOverlapFramedVolume(void* volume, const VolumeFrame* frame, const float* point,
                                float radius, int32_t* elementKind, const void** element);

}  // namespace vxe
