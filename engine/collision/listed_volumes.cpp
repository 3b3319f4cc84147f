// Polyhedron and sphere-list volumes of actors: faces and member spheres are
// tested in the volume's own frame (the actor's angles, scale = instance
// scale x the actor's size), so the moving sphere is carried into that frame
// and distances are carried back by the scale.
#include "engine/collision/actor_passes.h"
#include "engine/collision/orientation.h"
#include "engine/collision/overlap.h"
#include "engine/collision/sweep_tests.h"
#include "engine/collision/vec3.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/scene/actor.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"

namespace vxe {

using collision::Load;
using collision::V3;

namespace {

// The volume's scale in the world: instance scale x the actor's size.
float ListedScale(const ActorInstance* actor, const void* volume) {
  switch (ObjectTypeOf(volume)) {
    case kPolyhedronInstance:
      return static_cast<const PolyhedronInstance*>(volume)->scaleFactor * actor->size;
    case kSphereListInstance:
      return static_cast<const SphereListInstance*>(volume)->scaleFactor * actor->size;
    default:
      return 0.0f;
  }
}

const PolyhedronDefinition* PolyhedronOf(const void* volume) {
  return static_cast<const PolyhedronInstance*>(volume)->definition;
}
const SphereListDefinition* SphereListOf(const void* volume) {
  return static_cast<const SphereListInstance*>(volume)->definition;
}

// A point of the actor's frame carried into the world.
V3 ToWorld(const ActorInstance* actor, float s, const V3& v) {
  const float* m = actor->rotation;
  return V3{actor->location.x + s * (m[0] * v.x + m[3] * v.y + m[6] * v.z),
            actor->location.y + s * (m[1] * v.x + m[4] * v.y + m[7] * v.z),
            actor->location.z + s * (m[2] * v.x + m[5] * v.y + m[8] * v.z)};
}

}  // namespace

int32_t _vxeOverlapListedVolume(ActorInstance* actor, void* volume, const float* point,
                                float radius, int32_t* elementKind, const void** element) {
  const int32_t kind = ObjectTypeOf(volume);
  if (kind != kPolyhedronInstance && kind != kSphereListInstance) return -1;
  const float s = ListedScale(actor, volume);
  float matrix[9];
  float inverse;
  _vxeRotatePointsByAngles(&actor->location, s, matrix, &inverse);
  float local[3];
  _vxeWorldToLocal(point, &actor->location.x, matrix, local);
  const float r = radius * inverse;
  if (kind == kPolyhedronInstance) {
    const PolyhedronDefinition* definition = PolyhedronOf(volume);
    if (definition == nullptr || definition->faces == nullptr) return 0;
    for (uint32_t i = 0; i < definition->faceCount; ++i) {
      if (_vxeSphereOverlapsEdgePolygon(local, r, &definition->faces[i])) {
        *elementKind = kObstacleEdgePolygon;
        *element = &definition->faces[i];
        return 1;
      }
    }
    return 0;
  }
  const SphereListDefinition* definition = SphereListOf(volume);
  if (definition == nullptr || definition->centres == nullptr || definition->radii == nullptr) {
    return 0;
  }
  for (uint32_t i = 0; i < definition->sphereCount; ++i) {
    if (_vxeSphereOverlapsVertex3D(local, definition->radii[i] + r, &definition->centres[i].x)) {
      *elementKind = kObstacle3DVertex;
      *element = &definition->centres[i];
      return 1;
    }
  }
  return 0;
}

int32_t _vxeSweepListedVolume(CollisionQuery* query, ActorInstance* actor, void* volume,
                              float entryDistance) {
  const int32_t kind = ObjectTypeOf(volume);
  if (kind != kPolyhedronInstance && kind != kSphereListInstance) return -1;
  const float s = ListedScale(actor, volume);
  float matrix[9];
  float inverse;
  _vxeRotatePointsByAngles(&actor->location, s, matrix, &inverse);
  SweepSegment local{};
  _vxeQueryToLocal(&query->segment, &actor->location.x, s, inverse, matrix, &local);

  SweepTestResult nearest{};
  const void* enclosing = nullptr;
  if (kind == kPolyhedronInstance) {
    const PolyhedronDefinition* definition = PolyhedronOf(volume);
    if (definition == nullptr || definition->faces == nullptr) return 1;
    for (uint32_t i = 0; i < definition->faceCount; ++i) {
      // Faces the move starts behind (from inside the volume) are not met.
      SweepTestResult test{};
      _vxeSweepSphereEdgePolygon(&local, &definition->faces[i], kTestAll, &test);
      if (!test.hit || test.startsBehind) continue;
      if (!nearest.hit || test.distance < nearest.distance) {
        nearest = test;
        enclosing = &definition->faces[i];
      }
    }
  } else {
    const SphereListDefinition* definition = SphereListOf(volume);
    if (definition == nullptr || definition->centres == nullptr || definition->radii == nullptr) {
      return 1;
    }
    const float localRadius = local.radius;
    for (uint32_t i = 0; i < definition->sphereCount; ++i) {
      local.radius = localRadius + definition->radii[i];
      SweepTestResult test{};
      _vxeSweepSphereVertex3D(&local, &definition->centres[i].x, kTestAll, &test);
      if (test.hit && (!nearest.hit || test.distance < nearest.distance)) {
        nearest = test;
        nearest.elementKind = kObstacle3DVertex;
        nearest.element = &definition->centres[i];
      }
    }
  }
  if (!nearest.hit) return 1;
  return _vxePushActorHit(query, kHitTouch, actor, nullptr, volume, nearest.elementKind,
                          nearest.element, enclosing, 0, entryDistance + s * nearest.distance, 0);
}

int32_t _vxeListedVolumeHitNormal(const SweepHit* hit, const float* position, float* n,
                                  int32_t* unit) {
  // Hits on sprite and Dag volumes come with the sprite passes.
  if (hit->part != nullptr) return -1;
  auto* actor = static_cast<ActorInstance*>(hit->object);
  void* volume = actor->collisionVolume;
  const int32_t kind = ObjectTypeOf(volume);
  if (kind != kPolyhedronInstance && kind != kSphereListInstance) return -1;
  const float s = ListedScale(actor, volume);
  _vxeComputeOrientation(actor, actor->size, &actor->location);
  const V3 P = Load(position);
  const int32_t element = ObjectTypeOf(hit->element);
  V3 normal{};
  *unit = 0;
  if (element == kPoint3DCopy) {
    // A polyhedron corner or a member centre, in the definition's frame.
    const auto* q = static_cast<const HitPoint*>(hit->element);
    normal = P - ToWorld(actor, s, V3{q->x, q->y, q->z});
  } else if (kind == kPolyhedronInstance && element == kEdge) {
    const auto* edge = static_cast<const Edge*>(hit->element);
    if (edge->v0 == nullptr || edge->v1 == nullptr) return -1;
    const V3 w0 = ToWorld(actor, s, Load(edge->v0));
    const V3 w1 = ToWorld(actor, s, Load(edge->v1));
    const V3 e = (w1 - w0) * _vxeClampCollision(1.0f / (edge->length * s));
    const float t = collision::Dot(e, P - w0);
    normal = (P - w0) - e * t;
  } else if (kind == kPolyhedronInstance && element == kEdgePolygon) {
    // The face normal turned by the frame's rotation (no scale).
    const V3 f = Load(&static_cast<const EdgePolygon*>(hit->element)->normal);
    const float* m = actor->rotation;
    normal = V3{m[0] * f.x + m[3] * f.y + m[6] * f.z, m[1] * f.x + m[4] * f.y + m[7] * f.z,
                m[2] * f.x + m[5] * f.y + m[8] * f.z};
    *unit = 1;
  } else {
    return -1;
  }
  collision::Store(normal, n);
  return 1;
}

}  // namespace vxe
