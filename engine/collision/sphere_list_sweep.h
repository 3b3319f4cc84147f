// Sphere-list volumes in motion: a cluster of member spheres fixed in its
// owner actor's frame. The list's bounding sphere walks the regions like a
// single sphere; wherever it touches something each member is tested and
// the nearest member decides the hit (its index is stored in the hit). A
// list can also be tested at rest, and turned between two placements.
#pragma once

#include <cstdint>

#include "engine/collision/collision_query.h"
#include "engine/collision/sweep_tests.h"

namespace vxe {

struct World;
struct Region;
struct ActorInstance;
struct SphereListInstance;
struct HierarchicalSpriteInstance;
struct Dag;

// Sweeps the list (its own scale and its owner's size apply; the owner's
// position places the members) from `from` along `direction` for `length`,
// as _vxeSweepSphere does for one sphere. -1 also for a list without an
// owner or without spheres (nothing written).
int32_t _vxeSweepSphereList(World* world, Location* from, void* list, const Location* to,
                            const float* direction, float length, SweepHitList* hits,
                            int32_t flags);

// The segment of member i: from the owner's position plus the member's
// centre in the owner's frame, moved as far along the move as the query's
// segment has moved; radius s x its radius + the query's memberRadius; the
// query's direction and remaining length. Member 0 first refreshes the
// owner's matrices.
void _vxeSphereListMemberQuery(CollisionQuery* query, int32_t member, SweepSegment* out);

// The passes of the walk over one region.
int32_t _vxeSweepSphereListObstacles(CollisionQuery* query, const RegionWorkEntry* entry,
                                     Region* region, float entryDistance, int32_t flags,
                                     float* nearest);
int32_t _vxeRecordSphereListObstacleHit(CollisionQuery* query, Region* region, int32_t own,
                                        Obstacle* obstacle, const SweepTestResult* test,
                                        float entryDistance, float* nearest);
int32_t _vxeSweepSphereListActors(CollisionQuery* query, const RegionWorkEntry* entry,
                                  Region* region, float entryDistance);
int32_t _vxeSweepSphereListSprite(CollisionQuery* query, ActorInstance* actor, int32_t flags,
                                  float entryDistance);
int32_t _vxeSweepSphereListDagTree(CollisionQuery* query, ActorInstance* actor,
                                   HierarchicalSpriteInstance* sprite, float entryDistance,
                                   Dag* dag);
int32_t _vxeSweepSphereListDagNode(CollisionQuery* query, ActorInstance* actor,
                                   HierarchicalSpriteInstance* sprite, float entryDistance,
                                   Dag* dag, void* volume);

// At rest (length 0): every obstacle and actor volume that a member overlaps,
// at distance 0.
int32_t _vxeTestSphereListOverlap(CollisionQuery* query, int32_t flags);
int32_t _vxeTestSphereListSprite(CollisionQuery* query, ActorInstance* actor);
int32_t _vxeTestSphereListDagTree(CollisionQuery* query, ActorInstance* actor,
                                  HierarchicalSpriteInstance* sprite, Dag* dag);
// 1 with *hit, *elementKind, *element (and the query's member) set, or -1.
int32_t _vxeTestSphereListDagNode(CollisionQuery* query, ActorInstance* actor, Dag* dag,
                                  void* volume, int32_t* hit, int32_t* elementKind,
                                  const void** element);

// Swept list tests: the bounding sphere (the query's segment) first, then the
// members; the nearest member touch is the result and its index becomes the
// query's member. For lines, planes, 2D edges and polygons the start side
// and the centre crossing are the bounding sphere's.
void _vxeSweepSphereListVertex2D(CollisionQuery* query, const float* vertex, int32_t flags,
                                 SweepTestResult* out);
void _vxeSweepSphereListVertex3D(CollisionQuery* query, const float* vertex, int32_t flags,
                                 SweepTestResult* out);
void _vxeSweepSphereListLine2D(CollisionQuery* query, const Edge2D* line, int32_t flags,
                               SweepTestResult* out);
void _vxeSweepSphereListPlane(CollisionQuery* query, const Plane* plane, int32_t flags,
                              SweepTestResult* out);
void _vxeSweepSphereListEdge2D(CollisionQuery* query, const Edge2D* edge, int32_t flags,
                               SweepTestResult* out);
void _vxeSweepSphereListEdge3D(CollisionQuery* query, const Edge* edge, int32_t flags,
                               SweepTestResult* out);
void _vxeSweepSphereListEdgePolygon(CollisionQuery* query, const EdgePolygon* polygon,
                                    int32_t flags, SweepTestResult* out);

// Static list tests of a resting list at its owner's placement: 1 when a
// member overlaps the geometry (the owner's bounding sphere first), else 0.
int32_t _vxeSphereListOverlapsVertex2D(SphereListInstance* list, const float* vertex);
int32_t _vxeSphereListOverlapsVertex3D(SphereListInstance* list, float extraRadius,
                                       const float* point);
int32_t _vxeSphereListOverlapsLine2D(SphereListInstance* list, const Edge2D* line);
int32_t _vxeSphereListOverlapsPlane(SphereListInstance* list, const Plane* plane);
int32_t _vxeSphereListOverlapsEdge2D(SphereListInstance* list, const Edge2D* edge);
int32_t _vxeSphereListOverlapsEdge3D(SphereListInstance* list, const Edge* edge);
int32_t _vxeSphereListOverlapsEdgePolygon(SphereListInstance* list, const EdgePolygon* polygon);

// The turn of a list between two placements (sphere_list_turn.cpp): 1 when
// nothing is met, 0 when `to` was shortened (or made a copy of `from`), -1
// for an unknown obstacle type, volume or sprite kind, an empty actor slot,
// or a list without an owner, and for a NaN or infinite coordinate or angle in either
// placement (then nothing is written); a work-list push result below 1.
int32_t _vxeSweepSphereListBetweenLocations(World* world, void* list, Location* from, Location* to,
                                            int32_t flags);

}  // namespace vxe
