// Sphere-list sweeps and overlap tests. The list's bounding sphere (radius
// R = definition bounding radius x s, s = instance scale x the owner's size)
// walks the regions as a single sphere does; wherever it touches something
// each member sphere is tested on its own segment and the nearest member
// decides the hit.
//
// A region entered at distance d along the move tests the members from d
// along the move as well (their segments start where the bounding sphere's
// does), so that every recorded distance d + local is a distance from the
// start of the move.
#include "engine/collision/sphere_list_sweep.h"

#include <cstring>

#include "engine/collision/actor_passes.h"
#include "engine/collision/orientation.h"
#include "engine/collision/overlap.h"
#include "engine/collision/volume_frame.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/orientation.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

constexpr float kNoDistance = 1e30f;
constexpr int32_t kBoundingFlags = 0xCD;  // touch and crossing, with the prefilter
constexpr int32_t kMemberFlagBits = 0x11;
constexpr int32_t kMaxNesting = 32;
thread_local int32_t g_nesting = 0;

struct Nesting {
  Nesting() { ++g_nesting; }
  ~Nesting() { --g_nesting; }
  bool TooDeep() const { return g_nesting > kMaxNesting; }
};

// What the list tests read of a list: its definition, owner and scales.
struct ListShape {
  SphereListInstance* list;
  const SphereListDefinition* definition;
  ActorInstance* owner;
  float s;  // instance scale x the owner's size
  float R;  // bounding radius x s
};

bool ShapeOf(void* volume, ListShape* shape) {
  if (ObjectTypeOf(volume) != kSphereListInstance) return false;
  auto* list = static_cast<SphereListInstance*>(volume);
  const SphereListDefinition* d = list->definition;
  if (d == nullptr || d->centres == nullptr || d->radii == nullptr || d->sphereCount == 0) {
    return false;
  }
  if (ObjectTypeOf(list->owner) != kActorInstance) return false;
  shape->list = list;
  shape->definition = d;
  shape->owner = list->owner;
  shape->s = list->scaleFactor * list->owner->size;
  shape->R = d->boundingRadius * shape->s;
  return true;
}

int32_t MemberCount(const ListShape& shape) {
  return static_cast<int32_t>(shape.definition->sphereCount);
}

// Member i's centre in the world at the owner's placement (its matrices
// must be current).
void MemberCentre(const ListShape& shape, int32_t i, float* out) {
  const Vector3& c = shape.definition->centres[i];
  const float* m = shape.owner->rotation;
  const float* o = &shape.owner->location.x;
  const float v[3] = {c.x * shape.s, c.y * shape.s, c.z * shape.s};
  for (int k = 0; k < 3; ++k) out[k] = o[k] + m[k] * v[0] + m[3 + k] * v[1] + m[6 + k] * v[2];
}

struct WidenedRadius {
  WidenedRadius(SweepSegment* segment, float extra) : segment(segment), saved(segment->radius) {
    segment->radius += extra;
  }
  ~WidenedRadius() { segment->radius = saved; }
  SweepSegment* segment;
  float saved;
};

// The nearest member touch of `test` run on every member segment.
template <typename Test>
void NearestMember(CollisionQuery* query, const ListShape& shape, Test test,
                   SweepTestResult* out) {
  SweepTestResult best{};
  int32_t bestMember = -1;
  for (int32_t i = 0; i < MemberCount(shape); ++i) {
    SweepSegment segment;
    _vxeSphereListMemberQuery(query, i, &segment);
    SweepTestResult r{};
    test(&segment, &r);
    if (r.hit && (bestMember < 0 || r.distance < best.distance)) {
      best = r;
      bestMember = i;
    }
  }
  if (bestMember < 0) return;
  out->hit = 1;
  out->distance = best.distance;
  out->elementKind = best.elementKind;
  out->element = best.element;
  query->member = bestMember;
}

// The bounding test of lines, planes, 2D edges and polygons, then members.
template <typename Single>
void BoundedMembers(CollisionQuery* query, int32_t flags, Single single, SweepTestResult* out) {
  *out = SweepTestResult{};
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return;
  SweepTestResult bound{};
  single(&query->segment, kBoundingFlags, &bound);
  out->startsBehind = bound.startsBehind;
  out->crossing = bound.crossing;
  out->crossingDistance = bound.crossingDistance;
  out->elementKind = bound.elementKind;
  out->element = bound.element;
  if (!bound.hit || !(flags & kMemberFlagBits)) return;
  const int32_t memberFlags = flags & ~kTestCrossing;
  NearestMember(query, shape,
                [&](const SweepSegment* s, SweepTestResult* r) { single(s, memberFlags, r); }, out);
}

// --- Lists against other actors' volumes -------------------------------------

// Every member (carried into `frame`) against the faces of a polyhedron or the
// members of another list; the nearest is recorded with `part`.
int32_t SweepMembersInFrame(CollisionQuery* query, const ListShape& shape, ActorInstance* actor,
                            void* part, void* volume, const VolumeFrame* frame, int32_t flags,
                            float entryDistance) {
  const float savedMemberRadius = query->memberRadius;
  query->memberRadius = 0.0f;
  SweepTestResult best{};
  int32_t bestMember = -1;
  const void* enclosing = nullptr;
  const int32_t kind = ObjectTypeOf(volume);
  for (int32_t i = 0; i < MemberCount(shape); ++i) {
    SweepSegment world;
    _vxeSphereListMemberQuery(query, i, &world);
    SweepSegment local{};
    _vxeQueryToLocal(&world, frame->origin, frame->scale, frame->inverseScale, frame->toLocal,
                     &local);
    if (kind == kPolyhedronInstance) {
      const PolyhedronDefinition* d = static_cast<PolyhedronInstance*>(volume)->definition;
      if (d == nullptr || d->faces == nullptr) break;
      for (uint32_t f = 0; f < d->faceCount; ++f) {
        SweepTestResult r{};
        _vxeSweepSphereEdgePolygon(&local, &d->faces[f], flags, &r);
        if (!r.hit || r.startsBehind) continue;
        if (bestMember < 0 || r.distance < best.distance) {
          best = r;
          bestMember = i;
          enclosing = &d->faces[f];
        }
      }
    } else {
      const SphereListDefinition* d = static_cast<SphereListInstance*>(volume)->definition;
      if (d == nullptr || d->centres == nullptr || d->radii == nullptr) break;
      const float radius = local.radius;
      for (uint32_t j = 0; j < d->sphereCount; ++j) {
        local.radius = radius + d->radii[j];
        SweepTestResult r{};
        _vxeSweepSphereVertex3D(&local, &d->centres[j].x, flags, &r);
        if (r.hit && (bestMember < 0 || r.distance < best.distance)) {
          best = r;
          best.elementKind = kObstacle3DVertex;
          best.element = &d->centres[j];
          bestMember = i;
        }
      }
    }
  }
  query->memberRadius = savedMemberRadius;
  if (bestMember < 0) return 1;
  query->member = bestMember;
  return _vxePushActorHit(query, kHitTouch, actor, part, volume, best.elementKind, best.element,
                          enclosing, 0, entryDistance + frame->scale * best.distance, 0);
}

// A volume of kind 2, 4 or 39 placed by `frame` (ownerScale: what its radius
// is scaled by besides its own scale). *reached: the bounding test passed
// (kinds 2 and 4) or the sphere was hit (39).
int32_t SweepListAgainstPlaced(CollisionQuery* query, const ListShape& shape,
                               ActorInstance* actor, void* part, void* volume,
                               const VolumeFrame* frame, float ownerScale, int32_t flags,
                               float entryDistance, bool* reached) {
  *reached = false;
  switch (ObjectTypeOf(volume)) {
    case kNullObject:
    case kOwnVolumeMarker:
      return 1;
    case kPolyhedronInstance:
    case kSphereListInstance: {
      {
        WidenedRadius widened(&query->segment, ownerScale * GetVolumeRadius(volume));
        if (!_vxeSweepSphereHitsVertex3D(&query->segment, frame->origin)) return 1;
      }
      *reached = true;
      return SweepMembersInFrame(query, shape, actor, part, volume, frame, flags, entryDistance);
    }
    case kSphereVolume: {
      const float r2 = ownerScale * static_cast<SphereVolume*>(volume)->radius;
      SweepTestResult test{};
      query->memberRadius = r2;
      {
        WidenedRadius widened(&query->segment, r2);
        _vxeSweepSphereListVertex3D(query, frame->origin, flags, &test);
      }
      query->memberRadius = 0.0f;
      if (!test.hit) return 1;
      *reached = true;
      return _vxePushActorHit(query, kHitTouch, actor, part, volume, kObstacle3DVertex,
                              frame->origin, nullptr, 0, entryDistance + test.distance, 0);
    }
    default:
      return -1;
  }
}

void SpriteFrame(ActorInstance* actor, void* volume, const float* centre, VolumeFrame* frame) {
  float origin[3];
  _vxeActorToWorld(actor, centre, origin);
  _vxeAnglesVolumeFrame(&actor->location, origin, _vxeListedInstanceScale(volume) * actor->size,
                        frame);
}

// --- Static list tests -------------------------------------------------------

// A point against the members in the owner's frame; *member the first found.
int32_t StaticPoint(const ListShape& shape, const float* point, float extra, bool twoD,
                    int32_t* member) {
  const float* o = &shape.owner->location.x;
  if (twoD ? !_vxeSphereOverlapsVertex2D(o, shape.R, point)
           : !_vxeSphereOverlapsVertex3D(o, shape.R + extra, point)) {
    return 0;
  }
  float m[9];
  float inverse;
  _vxeRotatePointsByAngles(&shape.owner->location, shape.s, m, &inverse);
  float local[3];
  _vxeWorldToLocal(point, o, m, local);
  for (int32_t i = 0; i < MemberCount(shape); ++i) {
    const float* c = &shape.definition->centres[i].x;
    const float r = shape.definition->radii[i];
    const int32_t hit = twoD ? _vxeSphereOverlapsVertex2D(local, r, c)
                             : _vxeSphereOverlapsVertex3D(local, r + extra * inverse, c);
    if (hit) {
      *member = i;
      return 1;
    }
  }
  return 0;
}

// A geometry tested by `test`(world point, radius) with the owner's bounding
// sphere, then with each member carried into the world.
template <typename Test>
int32_t StaticGeometry(const ListShape& shape, Test test, int32_t* member) {
  const float* o = &shape.owner->location.x;
  if (!test(o, shape.R)) return 0;
  float m[9];
  _vxeMatrixFromAngles(&shape.owner->location, 1.0f, m);
  for (int32_t i = 0; i < MemberCount(shape); ++i) {
    float w[3];
    _vxeScaleRotateTranslate(&shape.definition->centres[i].x, o, shape.s, m, w);
    if (test(w, shape.s * shape.definition->radii[i])) {
      *member = i;
      return 1;
    }
  }
  return 0;
}

// The static list test of an obstacle of the types 8 to 14: 1, 0, or -1.
int32_t StaticObstacle(const ListShape& shape, const Obstacle* obstacle, int32_t* member) {
  const void* g = obstacle->geometry;
  const int32_t type = obstacle->type;
  if (type < kObstacle2DVertex || type > kObstacleEdgePolygon) return -1;
  if (g == nullptr) return 0;
  switch (type) {
    case kObstacle2DVertex:
      return StaticPoint(shape, &static_cast<const Vector3*>(g)->x, 0.0f, true, member);
    case kObstacle3DVertex:
      return StaticPoint(shape, &static_cast<const Vector3*>(g)->x, 0.0f, false, member);
    case kObstacle2DLine:
      return StaticGeometry(shape, [&](const float* p, float r) {
        return _vxeSphereOverlapsLine2D(p, r, static_cast<const Edge2D*>(g));
      }, member);
    case kObstacle2DEdge:
      return StaticGeometry(shape, [&](const float* p, float r) {
        return _vxeSphereOverlapsEdge2D(p, r, static_cast<const Edge2D*>(g));
      }, member);
    case kObstacle3DEdge:
      return StaticGeometry(shape, [&](const float* p, float r) {
        return _vxeSphereOverlapsEdge3D(p, r, static_cast<const Edge*>(g));
      }, member);
    case kObstaclePlane:
      return StaticGeometry(shape, [&](const float* p, float r) {
        return _vxeSphereOverlapsPlane(p, r, static_cast<const Plane*>(g));
      }, member);
    default:
      return StaticGeometry(shape, [&](const float* p, float r) {
        return _vxeSphereOverlapsEdgePolygon(p, r, static_cast<const EdgePolygon*>(g));
      }, member);
  }
}

// The resting list against a volume placed by `frame`: 1 with the element
// and member, 0 none, -1 unknown kind. *bounding: the bounding test passed.
int32_t OverlapListAgainstPlaced(CollisionQuery* query, const ListShape& shape, void* volume,
                                 const VolumeFrame* frame, float ownerScale, bool* bounding,
                                 int32_t* elementKind, const void** element, int32_t* member) {
  *bounding = false;
  const float* p = &query->from->x;
  const float r = query->segment.radius;
  switch (ObjectTypeOf(volume)) {
    case kNullObject:
    case kOwnVolumeMarker:
      return 0;
    case kPolyhedronInstance:
    case kSphereListInstance:
      if (!_vxeSphereOverlapsVertex3D(p, r + ownerScale * GetVolumeRadius(volume),
                                      frame->origin)) {
        return 0;
      }
      break;
    case kSphereVolume: {
      const float r2 = ownerScale * static_cast<SphereVolume*>(volume)->radius;
      if (!_vxeSphereOverlapsVertex3D(p, r + r2, frame->origin)) return 0;
      *bounding = true;
      if (!StaticPoint(shape, frame->origin, r2, false, member)) return 0;
      *elementKind = kObstacle3DVertex;
      *element = frame->origin;
      return 1;
    }
    default:
      return -1;
  }
  *bounding = true;
  for (int32_t i = 0; i < MemberCount(shape); ++i) {
    float centre[3];
    MemberCentre(shape, i, centre);
    float local[3];
    _vxeWorldPointToFrame(frame, centre, local);
    const float radius = shape.s * shape.definition->radii[i] * frame->inverseScale;
    if (ObjectTypeOf(volume) == kPolyhedronInstance) {
      const PolyhedronDefinition* d = static_cast<PolyhedronInstance*>(volume)->definition;
      if (d == nullptr || d->faces == nullptr) return 0;
      for (uint32_t f = 0; f < d->faceCount; ++f) {
        if (_vxeSphereOverlapsEdgePolygon(local, radius, &d->faces[f])) {
          *elementKind = kObstacleEdgePolygon;
          *element = &d->faces[f];
          *member = i;
          return 1;
        }
      }
    } else {
      const SphereListDefinition* d = static_cast<SphereListInstance*>(volume)->definition;
      if (d == nullptr || d->centres == nullptr || d->radii == nullptr) return 0;
      for (uint32_t j = 0; j < d->sphereCount; ++j) {
        if (_vxeSphereOverlapsVertex3D(local, d->radii[j] + radius, &d->centres[j].x)) {
          *elementKind = kObstacle3DVertex;
          *element = &d->centres[j];
          *member = i;
          return 1;
        }
      }
    }
  }
  return 0;
}

int32_t DagVolume(const Dag* dag, void** volume) {
  *volume = nullptr;
  if (ObjectTypeOf(dag->sprite) == kNullObject) return 1;
  float centre[3];
  return _vxeSpriteCollisionVolume(dag->sprite, volume, centre);
}

HierarchicalSpriteInstance* Posed(CollisionQuery* query, ActorInstance* actor, void* sprite) {
  auto* hierarchical = static_cast<HierarchicalSpriteInstance*>(sprite);
  UpdateHierarchicalSpriteTransforms(hierarchical, query->world, actor);
  if (hierarchical->dags == nullptr || hierarchical->dagCount <= 0) return nullptr;
  return hierarchical;
}

// The live actors listed in a region's dynamic record, or null.
RegionDynamicInfo* ActorsOf(Region* region, int32_t* count) {
  const int32_t kind = ObjectTypeOf(region->dynamic);
  if (kind != kRegionDynamicInfo && kind != kRegionDynamicInfoActive) return nullptr;
  auto* dynamic = static_cast<RegionDynamicInfo*>(region->dynamic);
  if (dynamic->actors == nullptr) return nullptr;
  *count =
      dynamic->actorCount < dynamic->actorCapacity ? dynamic->actorCount : dynamic->actorCapacity;
  return dynamic;
}

}  // namespace

// --- Member segments and swept list tests ------------------------------------

void _vxeSphereListMemberQuery(CollisionQuery* query, int32_t member, SweepSegment* out) {
  *out = query->segment;
  ListShape shape;
  if (!ShapeOf(query->volume, &shape) || member < 0 || member >= MemberCount(shape)) return;
  if (member == 0) _vxeComputeOrientation(shape.owner, shape.owner->size, &shape.owner->location);
  float start[3];
  MemberCentre(shape, member, start);
  const float* from = &query->from->x;
  const SweepSegment& s = query->segment;
  for (int k = 0; k < 3; ++k) {
    out->start[k] = start[k] + (s.start[k] - from[k]);
    out->end[k] = out->start[k] + s.direction[k] * s.length;
  }
  out->radius = shape.s * shape.definition->radii[member] + query->memberRadius;
}

void _vxeSweepSphereListVertex2D(CollisionQuery* query, const float* vertex, int32_t flags,
                                 SweepTestResult* out) {
  *out = SweepTestResult{};
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return;
  SweepTestResult bound{};
  _vxeSweepCircleVertex2D(&query->segment, vertex, flags, &bound);
  if (!bound.hit) return;
  NearestMember(query, shape, [&](const SweepSegment* s, SweepTestResult* r) {
    _vxeSweepCircleVertex2D(s, vertex, flags, r);
  }, out);
}

void _vxeSweepSphereListVertex3D(CollisionQuery* query, const float* vertex, int32_t flags,
                                 SweepTestResult* out) {
  *out = SweepTestResult{};
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return;
  if (!_vxeSweepSphereHitsVertex3D(&query->segment, vertex)) return;
  NearestMember(query, shape, [&](const SweepSegment* s, SweepTestResult* r) {
    _vxeSweepSphereVertex3D(s, vertex, flags, r);
  }, out);
}

void _vxeSweepSphereListEdge3D(CollisionQuery* query, const Edge* edge, int32_t flags,
                               SweepTestResult* out) {
  *out = SweepTestResult{};
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return;
  SweepTestResult bound{};
  _vxeSweepSphereEdge3D(&query->segment, edge, flags, &bound);
  if (!bound.hit || !(flags & kMemberFlagBits)) return;
  NearestMember(query, shape, [&](const SweepSegment* s, SweepTestResult* r) {
    _vxeSweepSphereEdge3D(s, edge, flags, r);
  }, out);
}

void _vxeSweepSphereListLine2D(CollisionQuery* query, const Edge2D* line, int32_t flags,
                               SweepTestResult* out) {
  BoundedMembers(query, flags, [&](const SweepSegment* s, int32_t f, SweepTestResult* r) {
    _vxeSweepCircleLine2D(s, line, f, r);
  }, out);
}

void _vxeSweepSphereListPlane(CollisionQuery* query, const Plane* plane, int32_t flags,
                              SweepTestResult* out) {
  BoundedMembers(query, flags, [&](const SweepSegment* s, int32_t f, SweepTestResult* r) {
    _vxeSweepSpherePlane(s, plane, f, r);
  }, out);
}

void _vxeSweepSphereListEdge2D(CollisionQuery* query, const Edge2D* edge, int32_t flags,
                               SweepTestResult* out) {
  BoundedMembers(query, flags, [&](const SweepSegment* s, int32_t f, SweepTestResult* r) {
    _vxeSweepCircleEdge2D(s, edge, f, r);
  }, out);
}

void _vxeSweepSphereListEdgePolygon(CollisionQuery* query, const EdgePolygon* polygon,
                                    int32_t flags, SweepTestResult* out) {
  BoundedMembers(query, flags, [&](const SweepSegment* s, int32_t f, SweepTestResult* r) {
    _vxeSweepSphereEdgePolygon(s, polygon, f, r);
  }, out);
}

// --- The walk ----------------------------------------------------------------

int32_t _vxeRecordSphereListObstacleHit(CollisionQuery* query, Region* region, int32_t own,
                                        Obstacle* obstacle, const SweepTestResult* test,
                                        float entryDistance, float* nearest) {
  return _vxeRecordObstacleHit(query, region, own, obstacle, test, entryDistance, nearest);
}

int32_t _vxeSweepSphereListObstacles(CollisionQuery* query, const RegionWorkEntry* /*entry*/,
                                     Region* region, float entryDistance, int32_t flags,
                                     float* nearestOut) {
  query->memberRadius = 0.0f;
  float nearest = kNoDistance;
  auto report = [&](int32_t result) {
    *nearestOut = nearest == kNoDistance ? kNoDistance : nearest + entryDistance;
    return result;
  };
  if (region == nullptr || ObjectTypeOf(region->collision) != kCollisionInfo) return report(1);
  auto* info = static_cast<CollisionInfo*>(region->collision);
  if (info->obstacles == nullptr) return report(1);
  const int32_t own = region->header.listIndex;
  int32_t result = 1;
  for (int32_t k = 0; k < info->obstacleCount; ++k) {
    Obstacle* obstacle = &info->obstacles[k];
    if (flags == kSweepSkipFloors && (obstacle->flags & kObstacleFloor)) continue;
    if (obstacle->type == 1) continue;
    if (obstacle->type < kObstacle2DVertex || obstacle->type > kObstacleEdgePolygon) {
      return report(-1);
    }
    if (obstacle->geometry == nullptr) continue;
    SweepTestResult test{};
    const int32_t crossable = obstacle->nextRegion != own ? 1 : 0;
    switch (obstacle->type) {
      case kObstacle2DVertex:
      case kObstacle3DVertex: {
        const float* vertex = &static_cast<const Vector3*>(obstacle->geometry)->x;
        if (obstacle->type == kObstacle2DVertex) {
          _vxeSweepSphereListVertex2D(query, vertex, kTestAll, &test);
        } else {
          _vxeSweepSphereListVertex3D(query, vertex, kTestAll, &test);
        }
        if (!test.hit) break;
        result = _vxePushObstacleHit(query, kHitTouch, region, obstacle, obstacle->type, vertex,
                                     crossable, test.distance + entryDistance, 0);
        if (result < 1) return report(result);
        if (!crossable && test.distance < nearest) nearest = test.distance;
        break;
      }
      case kObstacle3DEdge:
        _vxeSweepSphereListEdge3D(query, static_cast<const Edge*>(obstacle->geometry), kTestAll,
                                  &test);
        if (!test.hit) break;
        result = _vxePushObstacleHit(query, kHitTouch, region, obstacle, test.elementKind,
                                     test.element, crossable, test.distance + entryDistance, 0);
        if (!crossable && test.distance < nearest) nearest = test.distance;
        break;
      case kObstacle2DLine:
        _vxeSweepSphereListLine2D(query, static_cast<const Edge2D*>(obstacle->geometry),
                                  kTestAll, &test);
        break;
      case kObstaclePlane:
        _vxeSweepSphereListPlane(query, static_cast<const Plane*>(obstacle->geometry), kTestAll,
                                 &test);
        break;
      case kObstacle2DEdge:
        _vxeSweepSphereListEdge2D(query, static_cast<const Edge2D*>(obstacle->geometry),
                                  kTestAll, &test);
        break;
      default:
        _vxeSweepSphereListEdgePolygon(query, static_cast<const EdgePolygon*>(obstacle->geometry),
                                       kTestAll, &test);
        break;
    }
    const int32_t type = obstacle->type;
    if (test.hit && (type == kObstacle2DLine || type == kObstaclePlane ||
                     type == kObstacle2DEdge || type == kObstacleEdgePolygon)) {
      result = _vxeRecordSphereListObstacleHit(query, region, own, obstacle, &test,
                                               entryDistance, &nearest);
    }
  }
  return report(result);
}

int32_t _vxeSweepSphereListActors(CollisionQuery* query, const RegionWorkEntry* /*entry*/,
                                  Region* region, float entryDistance) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  int32_t count = 0;
  RegionDynamicInfo* dynamic = ActorsOf(region, &count);
  if (dynamic == nullptr) return 1;
  ItemList* actors = GetItemList(query->world, kActorInstance);
  int32_t result = 1;
  for (int32_t i = 0; i < count; ++i) {
    auto* actor =
        static_cast<ActorInstance*>(GetItemListObject(actors, dynamic->actors[i].actorIndex));
    if (ObjectTypeOf(actor) != kActorInstance) return -1;
    void* volume = actor->collisionVolume;
    const int32_t kind = ObjectTypeOf(volume);
    if (kind == kSphereListInstance &&
        static_cast<SphereListInstance*>(volume)->owner == shape.owner) {
      // The list's own owner: two hits at the start, no sprite pass.
      query->member = 0;
      const void* first = &shape.definition->centres[0];
      result = _vxePushActorHit(query, kHitTouch, actor, nullptr, volume, kObstacle3DVertex,
                                first, nullptr, 0, 0.0f, 0);
      if (result <= 0) return result;
      result = _vxePushActorHit(query, kHitTouch, actor,
                                GetActorSprite(actor, actor->currentAction, 0), volume,
                                kObstacle3DVertex, first, nullptr, 0, 0.0f, 0);
      if (result <= 0) return result;
      continue;
    }
    bool spritePass = kind == kOwnVolumeMarker;
    if (kind != kOwnVolumeMarker && kind != kNullObject) {
      VolumeFrame frame;
      _vxeAnglesVolumeFrame(&actor->location, &actor->location.x,
                            _vxeListedInstanceScale(volume) * actor->size, &frame);
      bool reached = false;
      result = SweepListAgainstPlaced(query, shape, actor, nullptr, volume, &frame, actor->size,
                                      kTestAll, entryDistance, &reached);
      if (result <= 0) return result;
      spritePass = reached;
    }
    if (spritePass) {
      result = _vxeSweepSphereListSprite(query, actor, kTestAll, entryDistance);
      if (result <= 0) return result;
    }
  }
  return result;
}

int32_t _vxeSweepSphereListSprite(CollisionQuery* query, ActorInstance* actor, int32_t flags,
                                  float entryDistance) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  void* sprite = GetActorSprite(actor, actor->currentAction, 0);
  const int32_t kind = ObjectTypeOf(sprite);
  if (kind == kNullObject) return 1;
  if (kind == kHierarchicalSpriteInstance) {
    HierarchicalSpriteInstance* posed = Posed(query, actor, sprite);
    if (posed == nullptr) return 1;
    return _vxeSweepSphereListDagTree(query, actor, posed, entryDistance, &posed->dags[0]);
  }
  void* volume = nullptr;
  float centre[3];
  if (_vxeSpriteCollisionVolume(sprite, &volume, centre) < 0) return -1;
  if (volume == nullptr) return 1;
  VolumeFrame frame;
  SpriteFrame(actor, volume, centre, &frame);
  bool reached;
  return SweepListAgainstPlaced(query, shape, actor, sprite, volume, &frame, actor->size, flags,
                                entryDistance, &reached);
}

int32_t _vxeSweepSphereListDagTree(CollisionQuery* query, ActorInstance* actor,
                                   HierarchicalSpriteInstance* sprite, float entryDistance,
                                   Dag* dag) {
  Nesting nesting;
  if (nesting.TooDeep()) return 1;
  int32_t result = 1;
  if (ObjectTypeOf(dag->sprite) == kHierarchicalSpriteInstance) {
    auto* nested = static_cast<HierarchicalSpriteInstance*>(dag->sprite);
    if (nested->dags != nullptr && nested->dagCount > 0) {
      result = _vxeSweepSphereListDagTree(query, actor, nested, entryDistance, &nested->dags[0]);
      if (result < 1) return result;
    }
  } else {
    void* volume;
    if (DagVolume(dag, &volume) < 0) return -1;
    if (volume != nullptr) {
      result = _vxeSweepSphereListDagNode(query, actor, sprite, entryDistance, dag, volume);
      if (result <= 0) return result;
    }
  }
  for (int32_t i = 0; i < dag->subDagCount; ++i) {
    if (dag->subDags == nullptr || dag->subDags[i] == nullptr) continue;
    result = _vxeSweepSphereListDagTree(query, actor, sprite, entryDistance, dag->subDags[i]);
    if (result < 1) return result;
  }
  return result;
}

int32_t _vxeSweepSphereListDagNode(CollisionQuery* query, ActorInstance* actor,
                                   HierarchicalSpriteInstance* /*sprite*/, float entryDistance,
                                   Dag* dag, void* volume) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  VolumeFrame frame;
  _vxeDagVolumeFrame(dag, _vxeListedInstanceScale(volume), actor->size, &frame);
  bool reached;
  return SweepListAgainstPlaced(query, shape, actor, dag, volume, &frame,
                                dag->local.scale * actor->size, kTestAll, entryDistance, &reached);
}

int32_t _vxeSweepSphereList(World* world, Location* from, void* list, const Location* to,
                            const float* direction, float length, SweepHitList* hits,
                            int32_t flags) {
  ListShape shape;
  if (!ShapeOf(list, &shape)) return -1;
  const bool reversed = length < 0.0f;
  const float sign = reversed ? -1.0f : 1.0f;
  const float dir[3] = {direction[0] * sign, direction[1] * sign, direction[2] * sign};
  const float total = length * sign;

  CollisionQuery query;
  _vxeInitSphereQuery(world, hits, from, shape.R, to, dir[0], dir[1], dir[2], total, list,
                      &query);
  _vxeComputeOrientation(shape.owner, shape.owner->size, &shape.owner->location);
  if (total == 0.0f) return _vxeTestSphereListOverlap(&query, flags);

  int32_t result = _vxeGatherTouchedRegions(&query, shape.R);
  float best = kNoDistance;
  for (;;) {
    RegionWorkEntry* next = _vxeRegionListNextUnvisited(&query.workList);
    if (next == nullptr || !(next->entryDistance < best)) break;
    next->visited = 1;
    const RegionWorkEntry entry = *next;
    const float d = entry.entryDistance;
    for (int k = 0; k < 3; ++k) query.segment.start[k] = (&from->x)[k] + dir[k] * d;
    query.segment.length = total - d;
    Region* region = GetRegion(world, entry.region);
    float nearest = kNoDistance;
    const int32_t obstacles =
        _vxeSweepSphereListObstacles(&query, &entry, region, d, flags, &nearest);
    result = obstacles;
    if (nearest < best) best = nearest;
    if (result == 0) break;
    if (region != nullptr) {
      result = _vxeSweepSphereListActors(&query, &entry, region, d);
      if (result == 0) break;
      if (obstacles < 0 && result > 0) result = obstacles;
    }
  }
  if (reversed) {
    for (int32_t i = 0; i < hits->count; ++i) hits->hits[i].distance = -hits->hits[i].distance;
  }
  return result;
}

// --- At rest -----------------------------------------------------------------

int32_t _vxeSphereListOverlapsVertex2D(SphereListInstance* list, const float* vertex) {
  ListShape shape;
  int32_t member;
  return ShapeOf(list, &shape) ? StaticPoint(shape, vertex, 0.0f, true, &member) : 0;
}

int32_t _vxeSphereListOverlapsVertex3D(SphereListInstance* list, float extraRadius,
                                       const float* point) {
  ListShape shape;
  int32_t member;
  return ShapeOf(list, &shape) ? StaticPoint(shape, point, extraRadius, false, &member) : 0;
}

namespace {
template <typename Test>
int32_t ListGeometry(SphereListInstance* list, Test test) {
  ListShape shape;
  int32_t member;
  return ShapeOf(list, &shape) ? StaticGeometry(shape, test, &member) : 0;
}
}  // namespace

int32_t _vxeSphereListOverlapsLine2D(SphereListInstance* list, const Edge2D* line) {
  return ListGeometry(list, [&](const float* p, float r) { return _vxeSphereOverlapsLine2D(p, r, line); });
}
int32_t _vxeSphereListOverlapsPlane(SphereListInstance* list, const Plane* plane) {
  return ListGeometry(list, [&](const float* p, float r) { return _vxeSphereOverlapsPlane(p, r, plane); });
}
int32_t _vxeSphereListOverlapsEdge2D(SphereListInstance* list, const Edge2D* edge) {
  return ListGeometry(list, [&](const float* p, float r) { return _vxeSphereOverlapsEdge2D(p, r, edge); });
}
int32_t _vxeSphereListOverlapsEdge3D(SphereListInstance* list, const Edge* edge) {
  return ListGeometry(list, [&](const float* p, float r) { return _vxeSphereOverlapsEdge3D(p, r, edge); });
}
int32_t _vxeSphereListOverlapsEdgePolygon(SphereListInstance* list, const EdgePolygon* polygon) {
  return ListGeometry(list, [&](const float* p, float r) {
    return _vxeSphereOverlapsEdgePolygon(p, r, polygon);
  });
}

int32_t _vxeTestSphereListSprite(CollisionQuery* query, ActorInstance* actor) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  void* sprite = GetActorSprite(actor, actor->currentAction, 0);
  const int32_t kind = ObjectTypeOf(sprite);
  if (kind == kNullObject) return 1;
  if (kind == kHierarchicalSpriteInstance) {
    HierarchicalSpriteInstance* posed = Posed(query, actor, sprite);
    if (posed == nullptr) return 1;
    return _vxeTestSphereListDagTree(query, actor, posed, &posed->dags[0]);
  }
  void* volume = nullptr;
  float centre[3];
  if (_vxeSpriteCollisionVolume(sprite, &volume, centre) < 0) return -1;
  if (volume == nullptr) return 1;
  VolumeFrame frame;
  SpriteFrame(actor, volume, centre, &frame);
  bool bounding;
  int32_t elementKind = 0, member = 0;
  const void* element = nullptr;
  const int32_t overlap = OverlapListAgainstPlaced(query, shape, volume, &frame, actor->size,
                                                   &bounding, &elementKind, &element, &member);
  if (overlap <= 0) return overlap < 0 ? -1 : 1;
  query->member = member;
  return _vxePushActorHit(query, kHitTouch, actor, sprite, volume, elementKind, element, nullptr,
                          0, 0.0f, 0);
}

int32_t _vxeTestSphereListDagTree(CollisionQuery* query, ActorInstance* actor,
                                  HierarchicalSpriteInstance* sprite, Dag* dag) {
  Nesting nesting;
  if (nesting.TooDeep()) return 1;
  int32_t result = 1;
  if (ObjectTypeOf(dag->sprite) == kHierarchicalSpriteInstance) {
    auto* nested = static_cast<HierarchicalSpriteInstance*>(dag->sprite);
    if (nested->dags != nullptr && nested->dagCount > 0) {
      result = _vxeTestSphereListDagTree(query, actor, nested, &nested->dags[0]);
      if (result < 1) return result;
    }
  } else {
    void* volume;
    if (DagVolume(dag, &volume) < 0) return -1;
    if (volume != nullptr) {
      int32_t hit = 0, elementKind = 0;
      const void* element = nullptr;
      if (_vxeTestSphereListDagNode(query, actor, dag, volume, &hit, &elementKind, &element) <
          0) {
        return -1;
      }
      if (hit) {
        result = _vxePushActorHit(query, kHitTouch, actor, dag, volume, elementKind, element,
                                  nullptr, 0, 0.0f, 0);
        if (result < 1) return result;
      }
    }
  }
  for (int32_t i = 0; i < dag->subDagCount; ++i) {
    if (dag->subDags == nullptr || dag->subDags[i] == nullptr) continue;
    result = _vxeTestSphereListDagTree(query, actor, sprite, dag->subDags[i]);
    if (result < 1) return result;
  }
  return result;
}

int32_t _vxeTestSphereListDagNode(CollisionQuery* query, ActorInstance* actor, Dag* dag,
                                  void* volume, int32_t* hit, int32_t* elementKind,
                                  const void** element) {
  *hit = 0;
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  VolumeFrame frame;
  _vxeDagVolumeFrame(dag, _vxeListedInstanceScale(volume), actor->size, &frame);
  bool bounding;
  int32_t member = 0;
  const int32_t overlap = OverlapListAgainstPlaced(query, shape, volume, &frame,
                                                   dag->local.scale * actor->size, &bounding,
                                                   elementKind, element, &member);
  if (overlap < 0) return -1;
  if (overlap > 0) {
    if (ObjectTypeOf(volume) == kSphereVolume) *element = dag->worldPosition;
    query->member = member;
  }
  *hit = overlap;
  return 1;
}

int32_t _vxeTestSphereListOverlap(CollisionQuery* query, int32_t flags) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  int32_t pushed = _vxeRegionListPush(&query->workList, query->from->regionIndex);
  if (pushed < 1) return pushed;
  int32_t last = 1;
  ItemList* actors = GetItemList(query->world, kActorInstance);
  while (RegionWorkEntry* entry = _vxeRegionListNextUnvisited(&query->workList)) {
    entry->visited = 1;
    Region* region = GetRegion(query->world, entry->region);
    if (region == nullptr) continue;
    if (ObjectTypeOf(region->collision) == kCollisionInfo) {
      auto* info = static_cast<CollisionInfo*>(region->collision);
      const int32_t own = region->header.listIndex;
      for (int32_t k = 0; info->obstacles != nullptr && k < info->obstacleCount; ++k) {
        Obstacle* obstacle = &info->obstacles[k];
        if (flags == kSweepSkipFloors && (obstacle->flags & kObstacleFloor)) continue;
        if (obstacle->type == 1) continue;
        int32_t member = 0;
        const int32_t overlap = StaticObstacle(shape, obstacle, &member);
        if (overlap < 0) return -1;
        if (overlap == 0) continue;
        const int32_t crossable = obstacle->nextRegion != own ? 1 : 0;
        if (crossable && k < info->cuttingObstacleCount) {
          const int32_t result = _vxeRegionListPush(&query->workList, obstacle->nextRegion);
          if (result < 1) return result;
        }
        query->member = member;
        const int32_t recorded =
            _vxePushObstacleHit(query, kHitTouch, region, obstacle, obstacle->type,
                                obstacle->geometry, crossable, 0.0f, 0);
        if (recorded < 1) return recorded;
        last = recorded;
      }
    }
    int32_t count = 0;
    RegionDynamicInfo* dynamic = ActorsOf(region, &count);
    for (int32_t i = 0; dynamic != nullptr && i < count; ++i) {
      auto* actor =
          static_cast<ActorInstance*>(GetItemListObject(actors, dynamic->actors[i].actorIndex));
      if (ObjectTypeOf(actor) != kActorInstance) return -1;
      void* volume = actor->collisionVolume;
      const int32_t kind = ObjectTypeOf(volume);
      bool bounding = kind == kOwnVolumeMarker;
      int32_t elementKind = 0, member = 0;
      const void* element = nullptr;
      int32_t overlap = 0;
      if (kind == kSphereListInstance &&
          static_cast<SphereListInstance*>(volume)->owner == shape.owner) {
        // The list's own owner.
        bounding = true;
        overlap = 1;
        elementKind = kObstacle3DVertex;
        element = &shape.definition->centres[0];
      } else if (kind != kOwnVolumeMarker && kind != kNullObject) {
        VolumeFrame frame;
        _vxeAnglesVolumeFrame(&actor->location, &actor->location.x,
                              _vxeListedInstanceScale(volume) * actor->size, &frame);
        overlap = OverlapListAgainstPlaced(query, shape, volume, &frame, actor->size, &bounding,
                                           &elementKind, &element, &member);
        if (overlap < 0) return -1;
        if (overlap > 0 && kind == kSphereVolume) element = &actor->location.x;
      }
      if (overlap > 0) {
        query->member = member;
        const int32_t recorded = _vxePushActorHit(query, kHitTouch, actor, nullptr, volume,
                                                  elementKind, element, nullptr, 0, 0.0f, 0);
        if (recorded < 1) return recorded;
        last = recorded;
      }
      if (bounding) {
        const int32_t sprite = _vxeTestSphereListSprite(query, actor);
        if (sprite < 1) return sprite;
        last = sprite;
      }
    }
  }
  return last;
}

}  // namespace vxe
