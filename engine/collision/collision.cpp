/*
 * Collision entry points over the engine's sweep routines, for volumes, actors, rays, planes and
 * obstacles. Volume kinds are dispatched alike throughout: polyhedra and sphere volumes sweep as
 * one sphere of the volume's radius times a scale, sphere lists go to the list sweep, and other
 * kinds give -1. The sweeps, the response and the ray pick return -1 or null before the engine has
 * started; the plane search and the obstacle accessors do not check.
 */
#include "engine/collision/collision.h"

#include <memory>

#include "engine/collision/actor_passes.h"
#include "engine/collision/orientation.h"
#include "engine/collision/query_passes.h"
#include "engine/collision/response.h"
#include "engine/core/engine_state.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/membership.h"
#include "engine/scene/region_query.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

// Radius of an actor's volume in the volume's own units (the actor's size not
// applied): kinds 2 and 4 the definition's bounding radius x instance scale,
// kind 39 the sphere's radius, others 0.
float VolumeRadius(const void* volume) {
  switch (ObjectTypeOf(volume)) {
    case kPolyhedronInstance:
    case kSphereListInstance:
    case kSphereVolume: return GetVolumeRadius(volume);
    default: return 0.0f;
  }
}

// Keeps start's angles and region and moves only the position: start (1, 2, 3), direction (1, 0,
// 0) and length 5 give (6, 2, 3).
Location EndOf(const Location& start, const float* direction, float length) {
  Location end = start;
  end.x = start.x + direction[0] * length;
  end.y = start.y + direction[1] * length;
  end.z = start.z + direction[2] * length;
  return end;
}

// Hands a block made by _vxeNew back to _vxeFree on every return path.
struct FreeBlock {
  void operator()(void* block) const { _vxeFree(block); }
};

}  // namespace

// scale reaches only the single-sphere kinds; a sphere list ignores it.
int32_t SweepVolume(World* world, Location* from, void* volume, float scale, const Location* to,
                    const float* direction, float length, SweepHitList* hits, int32_t flags) {
  if (VXE_NOT_STARTED()) return -1;
  switch (ObjectTypeOf(volume)) {
    case kPolyhedronInstance:
    case kSphereVolume:
      return _vxeSweepSphere(world, from, scale * GetVolumeRadius(volume), to, direction, length,
                             hits, flags);
    case kSphereListInstance:
      // The list's own scale and its owner's size apply.
      return _vxeSweepSphereList(world, from, volume, to, direction, length, hits, flags);
    default: return -1;
  }
}

int32_t GetCollisionResponse(World* /*world*/, const SweepHit* hit, const float* position,
                             float* direction, float* length) {
  if (VXE_NOT_STARTED()) return -1;
  return _vxeComputeCollisionResponse(hit, position, direction, length);
}

// Only sphere lists are tested between the two locations; polyhedra and sphere volumes answer 1 at
// once.
int32_t SweepVolumeBetweenLocations(World* world, void* volume, Location* from, Location* to,
                                    int32_t flags) {
  if (VXE_NOT_STARTED()) return -1;
  switch (ObjectTypeOf(volume)) {
    case kPolyhedronInstance:
    case kSphereVolume: return 1;
    case kSphereListInstance:
      return _vxeSweepSphereListBetweenLocations(world, volume, from, to, flags);
    default: return -1;
  }
}

ActorInstance* PickActorAlongRay(World* world, ActorInstance* actor, const float* offset,
                                 float radius, float length, float* distance) {
  if (VXE_NOT_STARTED()) return nullptr;
  Location from = actor->location;
  // Unit facing vector from pitch and heading: both 0 give (1, 0, 0).
  const float direction[3] = {vxeCos(from.pitch) * vxeCos(from.heading),
                              vxeCos(from.pitch) * vxeSin(from.heading), vxeSin(from.pitch)};
  // The offset is in the actor's frame: orientation is refreshed so scaledRotation matches the
  // current angles, then the offset is turned by its columns, so (0, 0, 1) adds S[6], S[7], S[8].
  if (offset[0] != 0.0f || offset[1] != 0.0f || offset[2] != 0.0f) {
    _vxeRefreshActorOrientation(actor);
    const float* S = actor->scaledRotation;
    from.x += S[0] * offset[0] + S[3] * offset[1] + S[6] * offset[2];
    from.y += S[1] * offset[0] + S[4] * offset[1] + S[7] * offset[2];
    from.z += S[2] * offset[0] + S[5] * offset[1] + S[8] * offset[2];
  }
  const Location to = EndOf(from, direction, length);
  std::unique_ptr<SweepHitList, FreeBlock> hits(_vxeNew<SweepHitList>());
  if (hits == nullptr) return nullptr;
  if (_vxeSweepSphere(world, &from, radius, &to, direction, length, hits.get(), kSweepWithFloors) <
      0) {
    return nullptr;
  }
  // The nearest touch; an actor at exactly a wall's distance wins over it.
  const SweepHit* choice = nullptr;
  float limit = length;
  // Skips non-touch or crossable hits, hits beyond the best so far, and the picking actor. A wall
  // must be strictly nearer to replace the choice, but an actor may tie: a wall then an actor,
  // both at 3, leaves the actor chosen.
  for (int32_t i = 0; i < hits->count; ++i) {
    const SweepHit& hit = hits->hits[i];
    const bool isActor = hit.source == kHitSourceActor;
    if (hit.contact != kHitTouch || hit.crossable != 0 || !(hit.distance <= limit)) continue;
    if (isActor && hit.object == actor) continue;
    if (hit.distance < limit || isActor) {
      choice = &hit;
      limit = hit.distance;
    }
  }
  // A wall nearest the start hides every actor behind it.
  if (choice == nullptr || choice->source != kHitSourceActor) return nullptr;
  *distance = choice->distance;
  return static_cast<ActorInstance*>(choice->object);
}

// *distance is both limit and answer, and its sign picks the side: negative searches actors in
// front of the plane, otherwise behind it, in self's region only; it is left unchanged when none
// qualifies.
ActorInstance* FindNearestActorToPlane(World* world, const Plane* plane, float* distance,
                                       ActorInstance* self) {
  Region* region = GetRegion(world, self->location.regionIndex);
  if (region == nullptr) return nullptr;
  const RegionActors actors(world, region);
  const bool inFront = *distance < 0.0f;
  float limit = *distance;
  ActorInstance* chosen = nullptr;
  for (int32_t i = 0; i < actors.count; ++i) {
    ActorInstance* actor = actors.At(i);
    if (actor == nullptr || actor == self) continue;
    const Location& at = actor->location;
    const float t = plane->a * at.x + plane->b * at.y + plane->c * at.z + plane->d;
    const float r = VolumeRadius(actor->collisionVolume);
    // With *distance -5, an actor at t 3 with r 1 gives -2, wins, and -2 becomes the limit; once a
    // sphere crosses the plane the limit is held at 0.
    if (inFront) {
      if (!(t > 0.0f)) continue;
      const float value = r - t;
      if (value > limit) {
        chosen = actor;
        limit = value > 0.0f ? 0.0f : value;
      }
    } else {
      // With *distance 10, t -4 and r 1 give a gap of 3, which wins; *distance 0 admits only
      // spheres crossing the plane.
      if (!(t < 0.0f)) continue;
      const float value = -t - r;  // the gap between the plane and the sphere's near side
      if (value < limit) {
        chosen = actor;
        limit = value < 0.0f ? 0.0f : value;
      }
    }
  }
  if (chosen != nullptr) *distance = limit;
  return chosen;
}

int32_t _vxeSweepActorToward(World* world, ActorInstance* actor, const float* target,
                             float* direction, float* length, SweepHitList* hits, int32_t flags) {
  if (VXE_NOT_STARTED()) return -1;
  // Normalised with the inverse square root, length recovered as q times it: offsets 3 and 4 give
  // q 25, i 0.2, direction (0.6, 0.8, 0), length 5.
  const float d[3] = {target[0] - actor->location.x, target[1] - actor->location.y,
                      target[2] - actor->location.z};
  const float q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const float i = vxeInvSqrt(q);
  for (int k = 0; k < 3; ++k) direction[k] = d[k] * i;
  *length = i * q;

  Location from = actor->location;
  Location to = from;
  to.x = target[0];
  to.y = target[1];
  to.z = target[2];
  void* volume = actor->collisionVolume;
  if (ObjectTypeOf(volume) == kOwnVolumeMarker) {
    // The current sprite's own volume, from the sprite's centre.
    float centreOffset[3] = {0, 0, 0};
    if (_vxeActorSpriteVolume(actor, &volume, centreOffset) < 0 || volume == nullptr) return -1;
    // The start moves to the sprite's centre in world space and the end is recomputed with the
    // same direction and length, so the segment is shifted rather than ending at the target.
    _vxeActorToWorld(actor, centreOffset, &from.x);
    to = EndOf(from, direction, *length);
  }
  switch (ObjectTypeOf(volume)) {
    case kPolyhedronInstance:
      return _vxeSweepSphere(world, &from, GetVolumeRadius(volume) * actor->size, &to, direction,
                             *length, hits, flags);
    case kSphereVolume:
      return _vxeSweepSphere(world, &from, actor->size * static_cast<SphereVolume*>(volume)->radius,
                             &to, direction, *length, hits, flags);
    case kSphereListInstance:
      return _vxeSweepSphereList(world, &from, volume, &to, direction, *length, hits, flags);
    default: return -1;
  }
}

int32_t GetObstacleType(const Obstacle* obstacle) { return obstacle->type; }

void* GetObstacleGeometry(const Obstacle* obstacle) { return obstacle->geometry; }

Region* GetObstacleNextRegion(World* world, const Obstacle* obstacle) {
  return GetRegion(world, obstacle->nextRegion);
}

// 1 only when the floor bit is set, whatever other flags are present.
int32_t GetObstacleFlag(const Obstacle* obstacle) {
  return (obstacle->flags & kObstacleFloor) ? 1 : 0;
}

void* GetObstacleUserValue(const Obstacle* obstacle) { return obstacle->userData; }

// A different new value frees the old block; storing the same pointer again keeps it.
int32_t SetObstacleUserValue(Obstacle* obstacle, void* value) {
  if (obstacle->userData != value) _vxeFree(obstacle->userData);
  obstacle->userData = value;
  return 0;
}

}  // namespace vxe
