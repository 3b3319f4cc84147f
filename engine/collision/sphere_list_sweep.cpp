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

#include "engine/collision/orientation.h"
#include "engine/collision/query_passes.h"
#include "engine/collision/volume_frame.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/scene/actor.h"
#include "engine/scene/orientation.h"
#include "engine/scene/overlap.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"

namespace vxe {

namespace {

// The flags of the bounding-sphere test in BoundedMembers, used there in place of the caller's
// flags.
constexpr int32_t kBoundingFlags = 0xCD;  // touch and crossing, with the prefilter
// BoundedMembers and the 3D edge test run member tests only when the caller's flags share a bit
// with this mask.
constexpr int32_t kMemberFlagBits = 0x11;

// What the list tests read of a list: its definition, owner and scales.
struct ListShape {
  // The list being tested, taken from query->volume or passed in directly.
  SphereListInstance* list;
  const SphereListDefinition* definition;
  // The owner whose location and rotation place every member in the world.
  ActorInstance* owner;
  float s;  // instance scale x the owner's size
  float R;  // bounding radius x s
};

// Fills shape only when the volume is a sphere list with a definition, centre and radius arrays,
// at least one sphere and an actor owner. Otherwise it returns false, which callers turn into -1
// or 0. Example: scaleFactor 2 and owner size 1.5 give s = 3, and boundingRadius 4 then gives R =
// 12.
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
  // sphereCount is unsigned; it is cast to match the signed member indices stored in
  // query->member.
  return static_cast<int32_t>(shape.definition->sphereCount);
}

// Member i's centre in the world at the owner's placement (its matrices
// must be current).
void MemberCentre(const ListShape& shape, int32_t i, float* out) {
  const Vector3& c = shape.definition->centres[i];
  const float* m = shape.owner->rotation;
  const float* o = &shape.owner->location.x;
  const float v[3] = {c.x * shape.s, c.y * shape.s, c.z * shape.s};
  // The stored centre is scaled by s, rotated by the owner's matrix and moved to the owner's
  // location. The matrix's nine floats hold, in threes, the images of the local x, y and z axes.
  // Example: centre (1, 0, 0), s = 2 and an identity rotation put the member 2 units along x from
  // the owner.
  for (int k = 0; k < 3; ++k) out[k] = o[k] + m[k] * v[0] + m[3 + k] * v[1] + m[6 + k] * v[2];
}

// The nearest member touch of `test` run on every member segment.
template <typename Test>
void NearestMember(CollisionQuery* query, const ListShape& shape, Test test, SweepTestResult* out) {
  SweepTestResult best{};
  int32_t bestMember = -1;
  // Members run from 0 upward: _vxeSphereListMemberQuery calls _vxeComputeOrientation for the
  // owner on member 0, so every later member reads matrices set in the same pass.
  for (int32_t i = 0; i < MemberCount(shape); ++i) {
    SweepSegment segment;
    _vxeSphereListMemberQuery(query, i, &segment);
    SweepTestResult r{};
    test(&segment, &r);
    // Only a strictly nearer hit replaces the best, so among equal distances the lowest member
    // index wins.
    if (r.hit && (bestMember < 0 || r.distance < best.distance)) {
      best = r;
      bestMember = i;
    }
  }
  // With no member hit, out keeps whatever the caller had already put there.
  if (bestMember < 0) return;
  out->hit = 1;
  out->distance = best.distance;
  out->elementKind = best.elementKind;
  out->element = best.element;
  // The winning member index is left on the query for whatever records the hit.
  query->member = bestMember;
}

// Whether the members must be tested: the bounding sphere touches the
// geometry along the move or already overlaps it at the start. A bounding
// sphere that starts across a thin panel and moves away from it can still
// carry a member on the panel's far side through it.
template <typename Overlaps>
bool BoundingMeets(const CollisionQuery* query, const SweepTestResult& bound, Overlaps overlaps) {
  return bound.hit || overlaps(query->segment.start, query->segment.radius) != 0;
}

// The bounding test of lines, planes, 2D edges and polygons, then members.
template <typename Single, typename Overlaps>
void BoundedMembers(CollisionQuery* query, int32_t flags, Single single, Overlaps overlaps,
                    SweepTestResult* out) {
  *out = SweepTestResult{};
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return;
  SweepTestResult bound{};
  // The bounding sphere is always swept with kBoundingFlags, whatever flags the caller passed.
  single(&query->segment, kBoundingFlags, &bound);
  // The bounding test's side, crossing and element fields are reported even when no member is hit
  // afterwards.
  out->startsBehind = bound.startsBehind;
  out->crossing = bound.crossing;
  out->crossingDistance = bound.crossingDistance;
  out->elementKind = bound.elementKind;
  out->element = bound.element;
  if (!BoundingMeets(query, bound, overlaps) || !(flags & kMemberFlagBits)) return;
  // Members are tested without kTestCrossing, so any crossing data in out comes only from the
  // bounding sphere.
  const int32_t memberFlags = flags & ~kTestCrossing;
  NearestMember(
      query, shape, [&](const SweepSegment* s, SweepTestResult* r) { single(s, memberFlags, r); },
      out);
}

// --- Lists against other actors' volumes -------------------------------------

// Every member (carried into `frame`) against the faces of a polyhedron or the
// members of another list; the nearest is recorded with `part`.
int32_t SweepMembersInFrame(CollisionQuery* query, ActorInstance* actor, void* part, void* volume,
                            const VolumeFrame* frame, int32_t flags, float entryDistance) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  // memberRadius is cleared so each member segment carries only its own radius, and it is restored
  // before the hit is pushed.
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
    // Each member segment is carried into the volume's frame, so the distances found are in that
    // frame's units.
    _vxeQueryToLocal(&world, frame->origin, frame->scale, frame->inverseScale, frame->toLocal,
                     &local);
    if (kind == kPolyhedronInstance) {
      const PolyhedronDefinition* d = static_cast<PolyhedronInstance*>(volume)->definition;
      // A polyhedron without faces ends the member loop, and with no hit recorded the function
      // then returns 1.
      if (d == nullptr || d->faces == nullptr) break;
      for (uint32_t f = 0; f < d->faceCount; ++f) {
        SweepTestResult r{};
        _vxeSweepSphereEdgePolygon(&local, &d->faces[f], flags, &r);
        // Faces that the member starts behind are not taken as hits.
        if (!r.hit || r.startsBehind) continue;
        if (bestMember < 0 || r.distance < best.distance) {
          best = r;
          bestMember = i;
          enclosing = &d->faces[f];
        }
      }
    } else {
      // Any volume that is not a polyhedron is read as a sphere list.
      const SphereListDefinition* d = static_cast<SphereListInstance*>(volume)->definition;
      if (d == nullptr || d->centres == nullptr || d->radii == nullptr) break;
      const float radius = local.radius;
      for (uint32_t j = 0; j < d->sphereCount; ++j) {
        // The member is swept as one sphere whose radius is its own plus the other member's,
        // against the other member's centre as a point. Example: a local radius of 0.5 and
        // radii[j] = 1.5 sweep a sphere of radius 2 at centre j.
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
  // When no member hits, nothing is pushed and 1 is returned.
  if (bestMember < 0) return 1;
  query->member = bestMember;
  // The local distance is scaled back by frame->scale and added to the entry distance. Example:
  // entry 5, scale 2 and local distance 1.5 record 8.
  return _vxePushActorHit(query, kHitTouch, actor, part, volume, best.elementKind, best.element,
                          enclosing, 0, entryDistance + frame->scale * best.distance, 0);
}

// A sphere volume's centre: the bounding sphere's reach test widened by the
// volume's radius, then each member with that radius added.
void SweepSphereVolume(CollisionQuery* query, const float* centre, float radius, int32_t flags,
                       SweepTestResult* out) {
  // Every member segment built while this is set gets the volume's radius added to its own.
  query->memberRadius = radius;
  {
    // The inner block ends widened's lifetime before memberRadius is cleared.
    WidenedRadius widened(&query->segment, radius);
    _vxeSweepSphereListVertex3D(query, centre, flags, out);
  }
  // Cleared so that later member queries carry only the members' own radii.
  query->memberRadius = 0.0f;
}

// --- Static list tests -------------------------------------------------------

// A point against the members in the owner's frame; *member the first found.
int32_t StaticPoint(const ListShape& shape, const float* point, float extra, bool twoD,
                    int32_t* member) {
  const float* o = &shape.owner->location.x;
  // The 2D test uses R alone, while the 3D test widens R by extra.
  if (twoD ? !_vxeSphereOverlapsVertex2D(o, shape.R, point)
           : !_vxeSphereOverlapsVertex3D(o, shape.R + extra, point)) {
    return 0;
  }
  float m[9];
  float inverse;
  // m and inverse are built from the owner's location and s; inverse scales extra before it is
  // compared with the stored member radii below.
  _vxeRotatePointsByAngles(&shape.owner->location, shape.s, m, &inverse);
  float local[3];
  // The point is moved into the owner's frame, so stored centres and radii are used without
  // scaling.
  _vxeWorldToLocal(point, o, m, local);
  for (int32_t i = 0; i < MemberCount(shape); ++i) {
    const float* c = &shape.definition->centres[i].x;
    const float r = shape.definition->radii[i];
    const int32_t hit = twoD ? _vxeSphereOverlapsVertex2D(local, r, c)
                             : _vxeSphereOverlapsVertex3D(local, r + extra * inverse, c);
    // The first overlapping member is returned, not the nearest.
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
  // The bounding sphere at the owner's location with radius R is tested first, and a miss skips
  // every member.
  if (!test(o, shape.R)) return 0;
  float m[9];
  _vxeMatrixFromAngles(&shape.owner->location, 1.0f, m);
  for (int32_t i = 0; i < MemberCount(shape); ++i) {
    float w[3];
    // Each centre is scaled by s, rotated and moved to the owner's location, and its radius is
    // scaled by s, so test always receives world values.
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
  // Types outside this range give -1, and a missing geometry gives 0.
  if (type < kObstacle2DVertex || type > kObstacleEdgePolygon) return -1;
  if (g == nullptr) return 0;
  // Vertex obstacles go through the point test with no extra radius; every other type is checked
  // by _vxeSphereOverlapsObstacle at each world sphere.
  if (type == kObstacle2DVertex || type == kObstacle3DVertex) {
    return StaticPoint(shape, &static_cast<const Vector3*>(g)->x, 0.0f, type == kObstacle2DVertex,
                       member);
  }
  return StaticGeometry(
      shape, [&](const float* p, float r) { return _vxeSphereOverlapsObstacle(p, r, obstacle); },
      member);
}

// --- The resting list against other volumes ----------------------------------

int32_t OverlapObstacle(CollisionQuery* query, const Obstacle* obstacle, int32_t* member) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  return StaticObstacle(shape, obstacle, member);
}

// A sphere volume's centre, its radius added to each member's.
int32_t OverlapSphereVolume(CollisionQuery* query, const float* centre, float radius,
                            int32_t* member) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return 0;
  // The volume's radius is passed as the extra radius: it is added to R in the bounding test and
  // carried into local units for each member.
  return StaticPoint(shape, centre, radius, false, member);
}

// The first member (carried into `frame`) that overlaps a face of a
// polyhedron or a member of another list.
int32_t OverlapFramedVolume(CollisionQuery* query, void* volume, const VolumeFrame* frame,
                            int32_t* elementKind, const void** element, int32_t* member) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return 0;
  for (int32_t i = 0; i < MemberCount(shape); ++i) {
    float centre[3];
    // Uses the owner's matrices as they stand; nothing on this path refreshes them.
    MemberCentre(shape, i, centre);
    float local[3];
    _vxeWorldPointToFrame(frame, centre, local);
    // The member's world radius is carried into the frame by inverseScale. Example: s = 2,
    // radii[i] = 0.5 and inverseScale 0.25 give 0.25.
    const float radius = shape.s * shape.definition->radii[i] * frame->inverseScale;
    if (ObjectTypeOf(volume) == kPolyhedronInstance) {
      const PolyhedronDefinition* d = static_cast<PolyhedronInstance*>(volume)->definition;
      // A polyhedron without faces gives 0 at once.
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
        // The two radii are summed and tested against the other member's centre as a point.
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

}  // namespace

// The generic walkers called in this file (obstacles, actors, sprites, DAG trees and nodes,
// resting overlap) receive this table and call back through it for the list's own tests.
const QueryShape kSphereListShape = {
    .sweepVertex2D = &_vxeSweepSphereListVertex2D,
    .sweepVertex3D = &_vxeSweepSphereListVertex3D,
    .sweepLine2D = &_vxeSweepSphereListLine2D,
    .sweepEdge2D = &_vxeSweepSphereListEdge2D,
    .sweepEdge3D = &_vxeSweepSphereListEdge3D,
    .sweepPlane = &_vxeSweepSphereListPlane,
    .sweepEdgePolygon = &_vxeSweepSphereListEdgePolygon,
    .sweepSphereVolume = &SweepSphereVolume,
    .sweepFramedVolume = &SweepMembersInFrame,
    .overlapObstacle = &OverlapObstacle,
    .overlapSphereVolume = &OverlapSphereVolume,
    .overlapFramedVolume = &OverlapFramedVolume,
    .obstaclePass = &_vxeSweepSphereListObstacles,
    .actorPass = &_vxeSweepSphereListActors,
    .restingOverlap = &_vxeTestSphereListOverlap,
    .sweepSprite = &_vxeSweepSphereListSprite,
    .sweepDagNode = &_vxeSweepSphereListDagNode,
    .testSprite = &_vxeTestSphereListSprite,
    .testDagNode = &_vxeTestSphereListDagNode,
};

// --- Member segments and swept list tests ------------------------------------

void _vxeSphereListMemberQuery(CollisionQuery* query, int32_t member, SweepSegment* out) {
  *out = query->segment;
  ListShape shape;
  // out already holds the query segment, so an invalid list or member index leaves it unchanged.
  if (!ShapeOf(query->volume, &shape) || member < 0 || member >= MemberCount(shape)) return;
  // Only member 0 calls _vxeComputeOrientation. Each loop in this file starts at 0, so later
  // members reuse those matrices.
  if (member == 0) _vxeComputeOrientation(shape.owner, shape.owner->size, &shape.owner->location);
  float start[3];
  MemberCentre(shape, member, start);
  const float* from = &query->from->x;
  const SweepSegment& s = query->segment;
  for (int k = 0; k < 3; ++k) {
    // Each member keeps the offset from query->from to the segment start. A segment entered
    // partway along the move therefore starts that far along for every member.
    out->start[k] = start[k] + (s.start[k] - from[k]);
    out->end[k] = out->start[k] + s.direction[k] * s.length;
  }
  // Example: s = 2, radii[member] = 0.5 and memberRadius 1 give a radius of 2.
  out->radius = shape.s * shape.definition->radii[member] + query->memberRadius;
}

void _vxeSweepSphereListVertex2D(CollisionQuery* query, const float* vertex, int32_t flags,
                                 SweepTestResult* out) {
  *out = SweepTestResult{};
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return;
  SweepTestResult bound{};
  _vxeSweepCircleVertex2D(&query->segment, vertex, flags, &bound);
  // Members are tested only if the bounding circle reaches the vertex along the move or overlaps
  // it at the start. Here the caller's flags go to the members unchanged, with no kMemberFlagBits
  // check.
  if (!BoundingMeets(query, bound, [&](const float* p, float r) {
        return _vxeSphereOverlapsVertex2D(p, r, vertex);
      })) {
    return;
  }
  NearestMember(
      query, shape,
      [&](const SweepSegment* s, SweepTestResult* r) {
        _vxeSweepCircleVertex2D(s, vertex, flags, r);
      },
      out);
}

void _vxeSweepSphereListVertex3D(CollisionQuery* query, const float* vertex, int32_t flags,
                                 SweepTestResult* out) {
  *out = SweepTestResult{};
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return;
  // Only the bounding segment's reach decides whether members are tested; no start-overlap test is
  // added here.
  if (!_vxeSweepSphereHitsVertex3D(&query->segment, vertex)) return;
  NearestMember(
      query, shape,
      [&](const SweepSegment* s, SweepTestResult* r) {
        _vxeSweepSphereVertex3D(s, vertex, flags, r);
      },
      out);
}

void _vxeSweepSphereListEdge3D(CollisionQuery* query, const Edge* edge, int32_t flags,
                               SweepTestResult* out) {
  *out = SweepTestResult{};
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return;
  SweepTestResult bound{};
  // Unlike BoundedMembers, nothing from the bounding result is copied out, and members get the
  // caller's flags unchanged.
  _vxeSweepSphereEdge3D(&query->segment, edge, flags, &bound);
  if (!BoundingMeets(
          query, bound,
          [&](const float* p, float r) { return _vxeSphereOverlapsEdge3D(p, r, edge); }) ||
      !(flags & kMemberFlagBits)) {
    return;
  }
  NearestMember(
      query, shape,
      [&](const SweepSegment* s, SweepTestResult* r) { _vxeSweepSphereEdge3D(s, edge, flags, r); },
      out);
}

void _vxeSweepSphereListLine2D(CollisionQuery* query, const Edge2D* line, int32_t flags,
                               SweepTestResult* out) {
  // The line, plane, 2D edge and polygon tests share BoundedMembers and differ only in the sweep
  // and overlap calls passed in.
  BoundedMembers(
      query, flags,
      [&](const SweepSegment* s, int32_t f, SweepTestResult* r) {
        _vxeSweepCircleLine2D(s, line, f, r);
      },
      [&](const float* p, float r) { return _vxeSphereOverlapsLine2D(p, r, line); }, out);
}

void _vxeSweepSphereListPlane(CollisionQuery* query, const Plane* plane, int32_t flags,
                              SweepTestResult* out) {
  BoundedMembers(
      query, flags,
      [&](const SweepSegment* s, int32_t f, SweepTestResult* r) {
        _vxeSweepSpherePlane(s, plane, f, r);
      },
      [&](const float* p, float r) { return _vxeSphereOverlapsPlane(p, r, plane); }, out);
}

void _vxeSweepSphereListEdge2D(CollisionQuery* query, const Edge2D* edge, int32_t flags,
                               SweepTestResult* out) {
  BoundedMembers(
      query, flags,
      [&](const SweepSegment* s, int32_t f, SweepTestResult* r) {
        _vxeSweepCircleEdge2D(s, edge, f, r);
      },
      [&](const float* p, float r) { return _vxeSphereOverlapsEdge2D(p, r, edge); }, out);
}

void _vxeSweepSphereListEdgePolygon(CollisionQuery* query, const EdgePolygon* polygon,
                                    int32_t flags, SweepTestResult* out) {
  BoundedMembers(
      query, flags,
      [&](const SweepSegment* s, int32_t f, SweepTestResult* r) {
        _vxeSweepSphereEdgePolygon(s, polygon, f, r);
      },
      [&](const float* p, float r) { return _vxeSphereOverlapsEdgePolygon(p, r, polygon); }, out);
}

// --- The walk ----------------------------------------------------------------

int32_t _vxeRecordSphereListObstacleHit(CollisionQuery* query, Region* region, int32_t own,
                                        Obstacle* obstacle, const SweepTestResult* test,
                                        float entryDistance, float* nearest) {
  // Forwards unchanged to the shared obstacle recorder.
  return _vxeRecordObstacleHit(query, region, own, obstacle, test, entryDistance, nearest);
}

int32_t _vxeSweepSphereListObstacles(CollisionQuery* query, const RegionWorkEntry* /*entry*/,
                                     Region* region, float entryDistance, int32_t flags,
                                     float* nearest) {
  // Cleared so that a radius left on the query does not widen the member segments of the obstacle
  // tests.
  query->memberRadius = 0.0f;
  return _vxeSweepObstaclesWithShape(&kSphereListShape, query, region, entryDistance, flags,
                                     nearest);
}

int32_t _vxeSweepSphereListActors(CollisionQuery* query, const RegionWorkEntry* /*entry*/,
                                  Region* region, float entryDistance) {
  ListShape shape;
  // A volume that is not a valid list gives -1 before the generic walk starts.
  if (!ShapeOf(query->volume, &shape)) return -1;
  return _vxeSweepActorsWithShape(&kSphereListShape, query, region, entryDistance);
}

int32_t _vxeSweepSphereListSprite(CollisionQuery* query, ActorInstance* actor, int32_t flags,
                                  float entryDistance) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  return _vxeSweepSpriteWithShape(&kSphereListShape, query, actor, flags, entryDistance);
}

int32_t _vxeSweepSphereListDagTree(CollisionQuery* query, ActorInstance* actor,
                                   HierarchicalSpriteInstance* sprite, float entryDistance,
                                   Dag* dag) {
  // No list check is made here; the tree walk calls back through kSphereListShape.
  return _vxeSweepDagTreeWithShape(&kSphereListShape, query, actor, sprite, entryDistance, dag);
}

int32_t _vxeSweepSphereListDagNode(CollisionQuery* query, ActorInstance* actor,
                                   HierarchicalSpriteInstance* /*sprite*/, float entryDistance,
                                   Dag* dag, void* volume) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  return _vxeSweepDagNodeWithShape(&kSphereListShape, query, actor, dag, volume, entryDistance);
}

int32_t _vxeSweepSphereList(World* world, Location* from, void* list, const Location* to,
                            const float* direction, float length, SweepHitList* hits,
                            int32_t flags) {
  ListShape shape;
  if (!ShapeOf(list, &shape)) return -1;
  // The world walk sweeps the bounding radius R, and the list and its owner go along for the
  // member tests.
  return _vxeSweepWithShape(&kSphereListShape, world, from, shape.R, to, direction, length, hits,
                            flags, list, shape.owner);
}

// --- At rest -----------------------------------------------------------------

int32_t _vxeSphereListOverlapsVertex2D(SphereListInstance* list, const float* vertex) {
  ListShape shape;
  int32_t member;
  // The member found is discarded; only whether any member overlaps is returned.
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
  // As above, only the overlap result is kept, not the member.
  return ShapeOf(list, &shape) ? StaticGeometry(shape, test, &member) : 0;
}
}  // namespace

int32_t _vxeSphereListOverlapsLine2D(SphereListInstance* list, const Edge2D* line) {
  return ListGeometry(
      list, [&](const float* p, float r) { return _vxeSphereOverlapsLine2D(p, r, line); });
}
int32_t _vxeSphereListOverlapsPlane(SphereListInstance* list, const Plane* plane) {
  return ListGeometry(
      list, [&](const float* p, float r) { return _vxeSphereOverlapsPlane(p, r, plane); });
}
int32_t _vxeSphereListOverlapsEdge2D(SphereListInstance* list, const Edge2D* edge) {
  return ListGeometry(
      list, [&](const float* p, float r) { return _vxeSphereOverlapsEdge2D(p, r, edge); });
}
int32_t _vxeSphereListOverlapsEdge3D(SphereListInstance* list, const Edge* edge) {
  return ListGeometry(
      list, [&](const float* p, float r) { return _vxeSphereOverlapsEdge3D(p, r, edge); });
}
int32_t _vxeSphereListOverlapsEdgePolygon(SphereListInstance* list, const EdgePolygon* polygon) {
  return ListGeometry(
      list, [&](const float* p, float r) { return _vxeSphereOverlapsEdgePolygon(p, r, polygon); });
}

int32_t _vxeTestSphereListSprite(CollisionQuery* query, ActorInstance* actor) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  return _vxeTestSpriteWithShape(&kSphereListShape, query, actor);
}

int32_t _vxeTestSphereListDagTree(CollisionQuery* query, ActorInstance* actor,
                                  HierarchicalSpriteInstance* sprite, Dag* dag) {
  return _vxeTestDagTreeWithShape(&kSphereListShape, query, actor, sprite, dag);
}

int32_t _vxeTestSphereListDagNode(CollisionQuery* query, ActorInstance* actor, Dag* dag,
                                  void* volume, int32_t* hit, int32_t* elementKind,
                                  const void** element) {
  *hit = 0;
  ListShape shape;
  // hit is already 0, so a -1 return leaves no hit reported.
  if (!ShapeOf(query->volume, &shape)) return -1;
  return _vxeTestDagNodeWithShape(&kSphereListShape, query, actor, dag, volume, hit, elementKind,
                                  element);
}

int32_t _vxeTestSphereListOverlap(CollisionQuery* query, int32_t flags) {
  ListShape shape;
  if (!ShapeOf(query->volume, &shape)) return -1;
  // A volume that is not a valid list gives -1 before the generic overlap test.
  return _vxeTestOverlapWithShape(&kSphereListShape, query, flags);
}

}  // namespace vxe
