// The passes of the collision queries written once for both query shapes: a
// single sphere and a sphere list differ only in their primitive tests, which
// a QueryShape record names. The swept walk over regions, the obstacle pass,
// the actor pass, the sprite pass and the Dag walk, and their resting forms,
// run over that record; the named entry points of each shape (collision
// query, actor passes, overlap and sphere-list files) are thin wrappers.
#pragma once

#include <cstdint>

#include "engine/collision/collision_query.h"
#include "engine/collision/sweep_tests.h"
#include "engine/collision/volume_frame.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/sprite_pose.h"

namespace vxe {

struct World;
struct Region;
struct Obstacle;
struct RegionDynamicInfo;
struct ItemList;

// What differs between the two query shapes.
struct QueryShape {
  // Swept tests of obstacle geometry with the query (its segment, or its
  // bounding sphere and then its members).
  void (*sweepVertex2D)(CollisionQuery*, const float* vertex, int32_t flags, SweepTestResult*);
  void (*sweepVertex3D)(CollisionQuery*, const float* vertex, int32_t flags, SweepTestResult*);
  void (*sweepLine2D)(CollisionQuery*, const Edge2D*, int32_t flags, SweepTestResult*);
  void (*sweepEdge2D)(CollisionQuery*, const Edge2D*, int32_t flags, SweepTestResult*);
  void (*sweepEdge3D)(CollisionQuery*, const Edge*, int32_t flags, SweepTestResult*);
  void (*sweepPlane)(CollisionQuery*, const Plane*, int32_t flags, SweepTestResult*);
  void (*sweepEdgePolygon)(CollisionQuery*, const EdgePolygon*, int32_t flags, SweepTestResult*);
  // Swept against a sphere volume's centre with its world radius.
  void (*sweepSphereVolume)(CollisionQuery*, const float* centre, float radius, int32_t flags,
                            SweepTestResult*);
  // Swept against the faces or members of a polyhedron or sphere list placed
  // by `frame`, after the reach test: records the nearest with `part`; 1, a
  // recording result, or -1.
  int32_t (*sweepFramedVolume)(CollisionQuery*, ActorInstance* actor, void* part, void* volume,
                               const VolumeFrame* frame, int32_t flags, float entryDistance);

  // At rest: an obstacle of the types 8 to 14 (1, 0, or -1 for another type);
  // a sphere volume's centre with its world radius after the bounding test
  // (1 or 0); the faces or members of a placed volume after the bounding test
  // (1 with the element, or 0). Each sets *member on 1: the member that
  // overlaps, or the query's own member for a single sphere.
  int32_t (*overlapObstacle)(CollisionQuery*, const Obstacle*, int32_t* member);
  int32_t (*overlapSphereVolume)(CollisionQuery*, const float* centre, float radius,
                                 int32_t* member);
  int32_t (*overlapFramedVolume)(CollisionQuery*, void* volume, const VolumeFrame* frame,
                                 int32_t* elementKind, const void** element, int32_t* member);

  // The shape's named passes, which the shared passes call.
  int32_t (*obstaclePass)(CollisionQuery*, const RegionWorkEntry*, Region*, float entryDistance,
                          int32_t flags, float* nearest);
  int32_t (*actorPass)(CollisionQuery*, const RegionWorkEntry*, Region*, float entryDistance);
  int32_t (*restingOverlap)(CollisionQuery*, int32_t flags);
  int32_t (*sweepSprite)(CollisionQuery*, ActorInstance*, int32_t flags, float entryDistance);
  int32_t (*sweepDagNode)(CollisionQuery*, ActorInstance*, HierarchicalSpriteInstance*,
                          float entryDistance, Dag*, void* volume);
  int32_t (*testSprite)(CollisionQuery*, ActorInstance*);
  int32_t (*testDagNode)(CollisionQuery*, ActorInstance*, Dag*, void* volume, int32_t* hit,
                         int32_t* elementKind, const void** element);
};

extern const QueryShape kSingleSphereShape;  // actor_passes.cpp
extern const QueryShape kSphereListShape;    // sphere_list_sweep.cpp

// --- Shared small pieces ------------------------------------------------------

// Nested hierarchical sprites deeper than this are passed over, so that a
// sprite nested in itself cannot recurse without end (the painter does the
// same). One count per thread for every walk of the collision code.
class DagNesting {
 public:
  DagNesting();
  ~DagNesting();
  DagNesting(const DagNesting&) = delete;
  DagNesting& operator=(const DagNesting&) = delete;
  bool TooDeep() const;
};

// Widens the query's sphere by `extra` for one test.
class WidenedRadius {
 public:
  WidenedRadius(SweepSegment* segment, float extra) : segment_(segment), saved_(segment->radius) {
    segment->radius += extra;
  }
  ~WidenedRadius() { segment_->radius = saved_; }
  WidenedRadius(const WidenedRadius&) = delete;
  WidenedRadius& operator=(const WidenedRadius&) = delete;

 private:
  SweepSegment* segment_;
  float saved_;
};

// The actors listed in a region's dynamic record (kind 36 or 38), never more
// than its capacity; none for another record or a missing array.
struct RegionActors {
  RegionActors(World* world, Region* region);
  // The actor of slot i, or null for a slot that holds none.
  ActorInstance* At(int32_t i) const;

  // Read only: a query never writes the region's list.
  const ItemList* list;
  const RegionDynamicInfo* dynamic;
  int32_t count;
};

// The volume a Dag's sprite carries: 1 (null for none), -1 for a sprite kind
// that cannot carry one.
int32_t _vxeDagSpriteVolume(const Dag* dag, void** volume);

// The first step of every sprite pass: the actor's sprite for its current
// action at LOD entry 0. Nothing shown gives 1. A hierarchical sprite is posed
// with the actor's transform and handed to tree(sprite) (1 when it has no
// Dags). Another sprite's collision volume and centre offset go to
// placed(sprite, volume, centre); no volume gives 1, a sprite kind that
// carries none -1.
template <typename Tree, typename Placed>
int32_t _vxeVisitActorSprite(World* world, ActorInstance* actor, Tree tree, Placed placed);

// --- The shared passes --------------------------------------------------------

// The swept walk: sets up the query (volume: the list, or null), recomputes
// `owner`'s matrices when given, hands a zero length to the resting overlap,
// else visits the regions nearest first with the shape's passes.
int32_t _vxeSweepWithShape(const QueryShape* shape, World* world, Location* from, float radius,
                           const Location* to, const float* direction, float length,
                           SweepHitList* hits, int32_t flags, void* volume, ActorInstance* owner);
int32_t _vxeSweepObstaclesWithShape(const QueryShape* shape, CollisionQuery* query, Region* region,
                                    float entryDistance, int32_t flags, float* nearest);
int32_t _vxeSweepActorsWithShape(const QueryShape* shape, CollisionQuery* query, Region* region,
                                 float entryDistance);
int32_t _vxeSweepSpriteWithShape(const QueryShape* shape, CollisionQuery* query,
                                 ActorInstance* actor, int32_t flags, float entryDistance);
int32_t _vxeSweepDagTreeWithShape(const QueryShape* shape, CollisionQuery* query,
                                  ActorInstance* actor, HierarchicalSpriteInstance* sprite,
                                  float entryDistance, Dag* dag);
int32_t _vxeSweepDagNodeWithShape(const QueryShape* shape, CollisionQuery* query,
                                  ActorInstance* actor, Dag* dag, void* volume,
                                  float entryDistance);

int32_t _vxeTestOverlapWithShape(const QueryShape* shape, CollisionQuery* query, int32_t flags);
int32_t _vxeTestSpriteWithShape(const QueryShape* shape, CollisionQuery* query,
                                ActorInstance* actor);
int32_t _vxeTestDagTreeWithShape(const QueryShape* shape, CollisionQuery* query,
                                 ActorInstance* actor, HierarchicalSpriteInstance* sprite,
                                 Dag* dag);
int32_t _vxeTestDagNodeWithShape(const QueryShape* shape, CollisionQuery* query,
                                 ActorInstance* actor, Dag* dag, void* volume, int32_t* hit,
                                 int32_t* elementKind, const void** element);

// --- Template definitions -----------------------------------------------------

int32_t _vxeSpriteCollisionVolume(void* sprite, void** volume, float* centreOffset);

template <typename Tree, typename Placed>
int32_t _vxeVisitActorSprite(World* world, ActorInstance* actor, Tree tree, Placed placed) {
  void* sprite = GetActorSprite(actor, actor->currentAction, 0);
  const int32_t kind = ObjectTypeOf(sprite);
  if (kind == kNullObject) return 1;
  if (kind == kHierarchicalSpriteInstance) {
    auto* hierarchical = static_cast<HierarchicalSpriteInstance*>(sprite);
    _vxeUpdateHierarchicalSpriteTransforms(hierarchical, world, actor);
    if (hierarchical->dags == nullptr || hierarchical->dagCount <= 0) return 1;
    return tree(hierarchical);
  }
  void* volume = nullptr;
  float centre[3];
  if (_vxeSpriteCollisionVolume(sprite, &volume, centre) < 0) return -1;
  if (volume == nullptr) return 1;
  return placed(sprite, volume, centre);
}

}  // namespace vxe
