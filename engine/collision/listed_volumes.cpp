// Polyhedron and sphere-list volumes of actors, their sprites and Dags: faces
// and member spheres are tested in the volume's own frame (rotation and
// scale = instance scale x the owner's scale), so the moving sphere is
// carried into that frame and distances are carried back by the scale.
#include <cstring>

#include "engine/collision/actor_passes.h"
#include "engine/collision/orientation.h"
#include "engine/collision/sweep_tests.h"
#include "engine/collision/volume_frame.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"
#include "engine/scene/actor.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/overlap.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

// These casts assume the caller has already checked the object type.
const PolyhedronDefinition* PolyhedronOf(const void* volume) {
  return static_cast<const PolyhedronInstance*>(volume)->definition;
}
const SphereListDefinition* SphereListOf(const void* volume) {
  return static_cast<const SphereListInstance*>(volume)->definition;
}

// A matrix of the painters' layout (out[r] = m[r] x + m[3 + r] y + m[6 + r] z)
// in the collision layout, times k.
void FromPaintLayout(const float* paint, float k, float* out) {
  // Transposes the matrix while scaling: out[3] = paint[1] * k, so row 1 of the result takes the x
  // coefficient of output 1.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[3 * r + c] = paint[3 * c + r] * k;
}

Vector3 Apply(const float* m, const Vector3& v) {
  return Vector3{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                 m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

Vector3 FrameToWorld(const VolumeFrame* frame, const Vector3& v) {
  const Vector3 w = Apply(frame->toWorld, v);
  // Rotation only, then scale, then translation: origin + scale x (R v).
  return Load(frame->origin) + w * frame->scale;
}

}  // namespace

float _vxeListedInstanceScale(const void* volume) {
  switch (ObjectTypeOf(volume)) {
    case kPolyhedronInstance: return static_cast<const PolyhedronInstance*>(volume)->scaleFactor;
    case kSphereListInstance: return static_cast<const SphereListInstance*>(volume)->scaleFactor;
    // Any other kind gives a scale of 0.
    default: return 0.0f;
  }
}

namespace {
// A per-thread count of frames built, read through _vxeVolumeFramesBuilt; both frame builders
// below increment it.
thread_local uint64_t g_framesBuilt = 0;
}  // namespace

uint64_t _vxeVolumeFramesBuilt() { return g_framesBuilt; }

void _vxeAnglesVolumeFrame(const Location* angles, const float* origin, float scale,
                           VolumeFrame* frame) {
  ++g_framesBuilt;
  std::memcpy(frame->origin, origin, sizeof frame->origin);
  // toLocal and inverseScale include the scale. toWorld is rotation only, and FrameToWorld applies
  // the stored scale.
  _vxeRotatePointsByAngles(angles, scale, frame->toLocal, &frame->inverseScale);
  _vxeMatrixFromAngles(angles, 1.0f, frame->toWorld);
  frame->scale = scale;
}

void _vxeDagVolumeFrame(const Dag* dag, float instanceScale, float actorSize, VolumeFrame* frame) {
  ++g_framesBuilt;
  std::memcpy(frame->origin, dag->worldPosition, sizeof frame->origin);
  // The Dag's inverse matrix already divides by its scale and the actor's
  // size; the volume's own scale is divided out here.
  FromPaintLayout(dag->inverseMatrix, _vxeClampCollision(1.0f / instanceScale), frame->toLocal);
  FromPaintLayout(dag->normalMatrix, 1.0f, frame->toWorld);
  // With instance scale 2, Dag scale 0.5 and actor size 3, the frame scale is 3 and inverseScale
  // is 1/3 after clamping.
  frame->scale = instanceScale * dag->local.scale * actorSize;
  frame->inverseScale = _vxeClampCollision(1.0f / frame->scale);
}

void _vxeFramePointToWorld(const VolumeFrame* frame, const float* v, float* out) {
  Store(FrameToWorld(frame, Load(v)), out);
}

void _vxeWorldPointToFrame(const VolumeFrame* frame, const float* p, float* out) {
  _vxeWorldToLocal(p, frame->origin, frame->toLocal, out);
}

int32_t _vxeOverlapFramedVolume(void* volume, const VolumeFrame* frame, const float* point,
                                float radius, int32_t* elementKind, const void** element) {
  const int32_t kind = ObjectTypeOf(volume);
  if (kind != kPolyhedronInstance && kind != kSphereListInstance) return -1;
  float local[3];
  _vxeWorldPointToFrame(frame, point, local);
  // The radius is carried into the frame: radius 1 with frame scale 4 becomes 0.25.
  const float r = radius * frame->inverseScale;
  if (kind == kPolyhedronInstance) {
    const PolyhedronDefinition* definition = PolyhedronOf(volume);
    // A missing definition or face array counts as no overlap (0), not as an error.
    if (definition == nullptr || definition->faces == nullptr) return 0;
    for (uint32_t i = 0; i < definition->faceCount; ++i) {
      // The first overlapping face is reported, not the deepest one.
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
    // Adding the member radius to the carried radius reduces a sphere-to-sphere test to a
    // point-against-centre test.
    if (_vxeSphereOverlapsVertex3D(local, definition->radii[i] + r, &definition->centres[i].x)) {
      *elementKind = kObstacle3DVertex;
      *element = &definition->centres[i];
      return 1;
    }
  }
  return 0;
}

int32_t _vxeSweepFramedVolume(CollisionQuery* query, ActorInstance* actor, void* part, void* volume,
                              const VolumeFrame* frame, int32_t flags, float entryDistance) {
  const int32_t kind = ObjectTypeOf(volume);
  if (kind != kPolyhedronInstance && kind != kSphereListInstance) return -1;
  SweepSegment local{};
  _vxeQueryToLocal(&query->segment, frame->origin, frame->scale, frame->inverseScale,
                   frame->toLocal, &local);

  SweepTestResult nearest{};
  const void* enclosing = nullptr;
  if (kind == kPolyhedronInstance) {
    const PolyhedronDefinition* definition = PolyhedronOf(volume);
    // As in the overlap test, a missing definition counts as nothing met, and the pass returns 1.
    if (definition == nullptr || definition->faces == nullptr) return 1;
    for (uint32_t i = 0; i < definition->faceCount; ++i) {
      // Faces the move starts behind (from inside the volume) are not met.
      SweepTestResult test{};
      _vxeSweepSphereEdgePolygon(&local, &definition->faces[i], flags, &test);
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
      // The radius is rebuilt from the saved value for each member, so member radii never
      // accumulate.
      local.radius = localRadius + definition->radii[i];
      SweepTestResult test{};
      _vxeSweepSphereVertex3D(&local, &definition->centres[i].x, flags, &test);
      if (test.hit && (!nearest.hit || test.distance < nearest.distance)) {
        nearest = test;
        nearest.elementKind = kObstacle3DVertex;
        nearest.element = &definition->centres[i];
      }
    }
  }
  if (!nearest.hit) return 1;
  // The local distance is carried back by the frame scale: entry distance 2, scale 3 and local
  // distance 0.5 give 3.5. enclosing is the nearest face for a polyhedron and null for a sphere
  // list.
  return _vxePushActorHit(query, kHitTouch, actor, part, volume, nearest.elementKind,
                          nearest.element, enclosing, 0,
                          entryDistance + frame->scale * nearest.distance, 0);
}

int32_t _vxeListedVolumeHitNormal(const SweepHit* hit, const float* position, float* n,
                                  int32_t* unit) {
  auto* actor = static_cast<ActorInstance*>(hit->object);
  void* part = hit->part;
  void* volume = nullptr;
  VolumeFrame frame;
  // The orientation is recomputed first, so the frame follows the actor's current location and
  // size.
  _vxeComputeOrientation(actor, actor->size, &actor->location);
  if (part == nullptr) {
    // The actor's own volume.
    volume = actor->collisionVolume;
    _vxeAnglesVolumeFrame(&actor->location, &actor->location.x,
                          _vxeListedInstanceScale(volume) * actor->size, &frame);
  } else if (ObjectTypeOf(part) == kDag) {
    const auto* dag = static_cast<const Dag*>(part);
    float centre[3];
    // The result is -1 when the sprite yields no usable volume.
    if (_vxeSpriteCollisionVolume(dag->sprite, &volume, centre) < 0 || volume == nullptr) {
      return -1;
    }
    _vxeDagVolumeFrame(dag, _vxeListedInstanceScale(volume), actor->size, &frame);
  } else {
    float centre[3];
    if (_vxeSpriteCollisionVolume(part, &volume, centre) < 0 || volume == nullptr) return -1;
    float origin[3];
    _vxeActorToWorld(actor, centre, origin);
    _vxeAnglesVolumeFrame(&actor->location, origin, _vxeListedInstanceScale(volume) * actor->size,
                          &frame);
  }

  const Vector3 P = Load(position);
  const int32_t element = ObjectTypeOf(hit->element);
  const auto* q = static_cast<const HitPoint*>(hit->element);
  Vector3 normal{};
  *unit = 0;
  switch (ObjectTypeOf(volume)) {
    case kPolyhedronInstance:
      if (element == kPoint3DCopy) {
        // A corner, in the definition's frame.
        normal = P - FrameToWorld(&frame, Vector3{q->x, q->y, q->z});
      } else if (element == kEdge) {
        const auto* edge = static_cast<const Edge*>(hit->element);
        if (edge->v0 == nullptr || edge->v1 == nullptr) return -1;
        const Vector3 w0 = FrameToWorld(&frame, Load(edge->v0));
        const Vector3 w1 = FrameToWorld(&frame, Load(edge->v1));
        // e is the unit edge direction when the edge length is given in the definition's frame.
        // For w0 = (0,0,0), w1 = (2,0,0), length 1 and scale 2, e = (1,0,0); with P = (1,3,0), t =
        // 1 and the normal is (0,3,0).
        const Vector3 e = (w1 - w0) * _vxeClampCollision(1.0f / (edge->length * frame.scale));
        const float t = Dot(e, P - w0);
        normal = (P - w0) - e * t;
      } else if (element == kEdgePolygon) {
        // The face normal turned by the frame's rotation (no scale).
        normal = Apply(frame.toWorld, Load(&static_cast<const EdgePolygon*>(hit->element)->normal));
        *unit = 1;
      } else {
        return -1;
      }
      break;
    case kSphereListInstance:
      // A member centre, in the definition's frame.
      if (element != kPoint3DCopy) return -1;
      normal = P - FrameToWorld(&frame, Vector3{q->x, q->y, q->z});
      break;
    case kSphereVolume:
      // The centre as recorded at the hit.
      if (element != kPoint3DCopy) return -1;
      // No frame is applied here: the recorded centre is used as stored.
      normal = P - Vector3{q->x, q->y, q->z};
      break;
    default: return -1;
  }
  Store(normal, n);
  return 1;
}

}  // namespace vxe
