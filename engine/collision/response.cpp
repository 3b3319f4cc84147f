/*
 * Turns a blocking sweep hit into a slide along the surface that was met.
 * _vxeComputeCollisionResponse finds the contact normal from the kind of the hit object: for a
 * region it uses the element, and for an actor it uses the volume. It also notes whether that
 * normal is already unit length, then passes it to one of the two slide functions. Both slide
 * functions reduce to Slide, which removes the direction's component along the normal,
 * renormalises what is left and shrinks the remaining length by the same factor. Direction and
 * length are written only after a normal has been found.
 */
#include "engine/collision/response.h"

#include "engine/collision/actor_passes.h"
#include "engine/collision/sweep_tests.h"
#include "engine/core/float_math.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"
#include "engine/scene/region.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

// Removes the direction's component k along n and renormalises.
void Slide(const Vector3& n, float k, float* direction, float* length) {
  // k is the direction's component along n measured in units of n: the plain dot product for a
  // unit normal, or the dot product divided by |n|² otherwise, so n * k is the projection. A zero
  // k is treated as no slide and stops the move.
  if (k == 0.0f) {
    *length = 0.0f;
    return;
  }
  const Vector3 t = Load(direction) - n * k;
  const float m = LengthSquared(t);
  // i * m equals sqrt(m) = |t|, so the length is scaled by the fraction of the move that is kept.
  // Example: unit n = (0, 1, 0), direction (0.6, -0.8, 0), length 10: k = -0.8, t = (0.6, 0, 0), m
  // = 0.36, so the length becomes 6 and the direction becomes (1, 0, 0).
  const float i = vxeInvSqrt(m);
  *length = *length * i * m;
  Store(t * i, direction);
}

// Returns the element as a recorded point only when its object type is a 2D or 3D point copy; any
// other element gives nullptr.
const HitPoint* PointOf(const SweepHit* hit) {
  const int32_t kind = ObjectTypeOf(hit->element);
  return (kind == kPoint2DCopy || kind == kPoint3DCopy) ? static_cast<const HitPoint*>(hit->element)
                                                        : nullptr;
}

// The contact normal of a region hit; -1 for an unknown element kind.
int32_t RegionNormal(const SweepHit* hit, const Vector3& P, Vector3* n, bool* unit) {
  const void* element = hit->element;
  // Plane and 2D edge coefficients are used as stored and flagged unit. Edge and point normals run
  // from the element toward P and keep their length, so the caller divides by their squared
  // length.
  switch (ObjectTypeOf(element)) {
    case kPlane: {
      const auto* plane = static_cast<const Plane*>(element);
      *n = Vector3{plane->a, plane->b, plane->c};
      *unit = true;
      return 1;
    }
    case kEdge2DLine:
    case kEdge2DEdge: {
      const auto* edge = static_cast<const Edge2D*>(element);
      *n = Vector3{edge->a, edge->b, 0.0f};
      *unit = true;
      return 1;
    }
    case kEdge: {
      // From the closest point of the edge's line to P.
      const auto* edge = static_cast<const Edge*>(element);
      // An edge that lacks either vertex has no line to measure from.
      if (edge->v0 == nullptr || edge->v1 == nullptr) return -1;
      const Vector3 v0 = Load(edge->v0);
      // e is the edge direction brought to unit length by the stored length, and t is the
      // projection of P - v0 on it, so n is the part of P - v0 perpendicular to the line.
      const Vector3 e = (Load(edge->v1) - v0) * _vxeClampCollision(1.0f / edge->length);
      const float t = Dot(e, P - v0);
      *n = (P - v0) - e * t;
      *unit = false;
      return 1;
    }
    case kEdgePolygon:
      *n = Load(&static_cast<const EdgePolygon*>(element)->normal);
      *unit = true;
      return 1;
    case kPoint2DCopy: {
      // The kind has already matched a point copy, so PointOf cannot return nullptr here.
      const HitPoint* q = PointOf(hit);
      *n = Vector3{P.x - q->x, P.y - q->y, 0.0f};
      *unit = false;
      return 1;
    }
    case kPoint3DCopy: {
      const HitPoint* q = PointOf(hit);
      *n = Vector3{P.x - q->x, P.y - q->y, P.z - q->z};
      *unit = false;
      return 1;
    }
    default: return -1;
  }
}

// The contact normal of an actor hit; -1 for a kind it does not handle.
int32_t ActorNormal(const SweepHit* hit, const float* position, Vector3* n, bool* unit) {
  const auto* actor = static_cast<const ActorInstance*>(hit->object);
  const Vector3 P = Load(position);
  // A sphere-volume hit without a part carries the sphere's recorded centre as a point-copy
  // element, and the normal runs from that centre to the stop position.
  if (hit->part == nullptr && ObjectTypeOf(actor->collisionVolume) == kSphereVolume) {
    // The sphere's centre as recorded at the hit.
    const HitPoint* q = PointOf(hit);
    if (q == nullptr) return -1;
    *n = P - Vector3{q->x, q->y, q->z};
    *unit = false;
    return 1;
  }
  float normal[3];
  int32_t isUnit = 0;
  // Any other actor hit takes its normal and unit flag from the listed-volume lookup, and a
  // negative result is passed on as -1.
  if (_vxeListedVolumeHitNormal(hit, position, normal, &isUnit) < 0) return -1;
  *n = Load(normal);
  *unit = isUnit != 0;
  return 1;
}

}  // namespace

void _vxeSlideOnUnitNormal(const float* n, float* direction, float* length) {
  const Vector3 normal = Load(n);
  Slide(normal, Dot(normal, Load(direction)), direction, length);
}

void _vxeSlideOnNormal(const float* n, float* direction, float* length) {
  const Vector3 normal = Load(n);
  // Dividing by n2 makes n * k the projection whatever the normal's length. Example: n = (0, 2, 0)
  // and direction (0.6, -0.8, 0) give k = -0.4 and n * k = (0, -0.8, 0).
  const float n2 = LengthSquared(normal);
  // A normal of length 0 (the centre on the element itself) gives no slide
  // direction: the move stops.
  Slide(normal, n2 == 0.0f ? 0.0f : Dot(normal, Load(direction)) / n2, direction, length);
}

int32_t _vxeComputeCollisionResponse(const SweepHit* hit, const float* position, float* direction,
                                     float* length) {
  Vector3 n{};
  bool unit = false;
  int32_t found;
  // Only region and actor-instance hits are handled; any other object kind gives -1.
  switch (ObjectTypeOf(hit->object)) {
    case kRegion: found = RegionNormal(hit, Load(position), &n, &unit); break;
    case kActorInstance: found = ActorNormal(hit, position, &n, &unit); break;
    default: found = -1;
  }
  if (found < 0) return -1;
  // Copied into a plain array because both slide functions take raw float pointers.
  const float normal[3] = {n.x, n.y, n.z};
  // A unit normal skips the division by |n|².
  if (unit) {
    _vxeSlideOnUnitNormal(normal, direction, length);
  } else {
    _vxeSlideOnNormal(normal, direction, length);
  }
  return 1;
}

}  // namespace vxe
