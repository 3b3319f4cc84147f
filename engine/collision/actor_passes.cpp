// The single-sphere query's actor, sprite and Dag passes. After the
// obstacles of a visited region, the actors listed in it are tested through
// their own collision volume, then (when that volume was reached, hit, or is
// the sprite-volume marker) through the volume of the sprite they show for
// their current action, in a frame at the sprite's centre with the actor's
// angles; a hierarchical sprite is posed first and each of its Dags tested in
// the Dag's own frame. The passes themselves are shared with the sphere lists
// (query_passes.cpp); this file holds the single sphere's primitive tests.
#include "engine/collision/actor_passes.h"

#include <cstring>

#include "engine/collision/query_passes.h"
#include "engine/collision/sweep_tests.h"
#include "engine/collision/volume_frame.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/overlap.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"

namespace vxe {

namespace {

template <typename T>
void Take(void* sprite, void** volume, float* centre) {
  auto* s = static_cast<T*>(sprite);
  *volume = s->collisionVolume;
  std::memcpy(centre, s->centreOffset, 3 * sizeof(float));
}

// A swept primitive test run on the query's own segment.
template <typename Geometry,
          void (*Test)(const SweepSegment*, const Geometry*, int32_t, SweepTestResult*)>
void OnSegment(CollisionQuery* query, const Geometry* geometry, int32_t flags,
               SweepTestResult* out) {
  Test(&query->segment, geometry, flags, out);
}

void SweepSphereVolume(CollisionQuery* query, const float* centre, float radius, int32_t flags,
                       SweepTestResult* out) {
  WidenedRadius widened(&query->segment, radius);
  _vxeSweepSphereVertex3D(&query->segment, centre, flags, out);
}

// The resting tests leave the query's member as it is.
int32_t OverlapObstacle(CollisionQuery* query, const Obstacle* obstacle, int32_t* member) {
  *member = query->member;
  return _vxeSphereOverlapsObstacle(&query->from->x, query->segment.radius, obstacle);
}

int32_t OverlapSphereVolume(CollisionQuery* query, const float* /*centre*/, float /*radius*/,
                            int32_t* member) {
  // The bounding test was the whole test.
  *member = query->member;
  return 1;
}

int32_t OverlapFramedVolume(CollisionQuery* query, void* volume, const VolumeFrame* frame,
                            int32_t* elementKind, const void** element, int32_t* member) {
  *member = query->member;
  return _vxeOverlapFramedVolume(volume, frame, &query->from->x, query->segment.radius, elementKind,
                                 element);
}

}  // namespace

const QueryShape kSingleSphereShape = {
    .sweepVertex2D = &OnSegment<float, _vxeSweepCircleVertex2D>,
    .sweepVertex3D = &OnSegment<float, _vxeSweepSphereVertex3D>,
    .sweepLine2D = &OnSegment<Edge2D, _vxeSweepCircleLine2D>,
    .sweepEdge2D = &OnSegment<Edge2D, _vxeSweepCircleEdge2D>,
    .sweepEdge3D = &OnSegment<Edge, _vxeSweepSphereEdge3D>,
    .sweepPlane = &OnSegment<Plane, _vxeSweepSpherePlane>,
    .sweepEdgePolygon = &OnSegment<EdgePolygon, _vxeSweepSphereEdgePolygon>,
    .sweepSphereVolume = &SweepSphereVolume,
    .sweepFramedVolume = &_vxeSweepFramedVolume,
    .overlapObstacle = &OverlapObstacle,
    .overlapSphereVolume = &OverlapSphereVolume,
    .overlapFramedVolume = &OverlapFramedVolume,
    .obstaclePass = &_vxeSweepSphereObstacles,
    .actorPass = &_vxeSweepSphereActors,
    .restingOverlap = &_vxeTestSphereOverlap,
    .sweepSprite = &_vxeSweepSphereSprite,
    .sweepDagNode = &_vxeSweepSphereDagNode,
    .testSprite = &_vxeTestSphereSprite,
    .testDagNode = &_vxeTestSphereDagNode,
};

int32_t _vxeTestSphereOverlap(CollisionQuery* query, int32_t flags) {
  return _vxeTestOverlapWithShape(&kSingleSphereShape, query, flags);
}

int32_t _vxeSpriteCollisionVolume(void* sprite, void** volume, float* centre) {
  switch (ObjectTypeOf(sprite)) {
    case kSprite2DInstance: Take<Sprite2DInstance>(sprite, volume, centre); return 1;
    case kSprite3DInstance: Take<Sprite3DInstance>(sprite, volume, centre); return 1;
    case kSprite4DInstance: Take<Sprite4DInstance>(sprite, volume, centre); return 1;
    case kParticleSpriteInstance: Take<ParticleSpriteInstance>(sprite, volume, centre); return 1;
    case kCompositeSpriteInstance: Take<CompositeSpriteInstance>(sprite, volume, centre); return 1;
    default: return -1;
  }
}

int32_t _vxeActorSpriteVolume(ActorInstance* actor, void** volume, float* centre) {
  void* sprite = GetActorSprite(actor, actor->currentAction, 0);
  if (ObjectTypeOf(sprite) == kHierarchicalSpriteInstance) {
    Take<HierarchicalSpriteInstance>(sprite, volume, centre);
  } else if (_vxeSpriteCollisionVolume(sprite, volume, centre) < 0) {
    return -1;
  }
  return *volume != nullptr ? 1 : -1;
}

// --- Swept ------------------------------------------------------------------

int32_t _vxeSweepSphereActors(CollisionQuery* query, const RegionWorkEntry* /*entry*/,
                              Region* region, float entryDistance) {
  return _vxeSweepActorsWithShape(&kSingleSphereShape, query, region, entryDistance);
}

int32_t _vxeSweepSphereSprite(CollisionQuery* query, ActorInstance* actor, int32_t flags,
                              float entryDistance) {
  return _vxeSweepSpriteWithShape(&kSingleSphereShape, query, actor, flags, entryDistance);
}

int32_t _vxeSweepSphereDagTree(CollisionQuery* query, ActorInstance* actor,
                               HierarchicalSpriteInstance* sprite, float entryDistance, Dag* dag) {
  return _vxeSweepDagTreeWithShape(&kSingleSphereShape, query, actor, sprite, entryDistance, dag);
}

int32_t _vxeSweepSphereDagNode(CollisionQuery* query, ActorInstance* actor,
                               HierarchicalSpriteInstance* /*sprite*/, float entryDistance,
                               Dag* dag, void* volume) {
  return _vxeSweepDagNodeWithShape(&kSingleSphereShape, query, actor, dag, volume, entryDistance);
}

// --- At rest ----------------------------------------------------------------

int32_t _vxeTestSphereSprite(CollisionQuery* query, ActorInstance* actor) {
  return _vxeTestSpriteWithShape(&kSingleSphereShape, query, actor);
}

int32_t _vxeTestSphereDagTree(CollisionQuery* query, ActorInstance* actor,
                              HierarchicalSpriteInstance* sprite, Dag* dag) {
  return _vxeTestDagTreeWithShape(&kSingleSphereShape, query, actor, sprite, dag);
}

int32_t _vxeTestSphereDagNode(CollisionQuery* query, ActorInstance* actor, Dag* dag, void* volume,
                              int32_t* hit, int32_t* elementKind, const void** element) {
  return _vxeTestDagNodeWithShape(&kSingleSphereShape, query, actor, dag, volume, hit, elementKind,
                                  element);
}

}  // namespace vxe
