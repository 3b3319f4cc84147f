// The turn of a sphere list between two placements. Each member travels the
// chord from its place under from (position and angles) to its place under
// to; the nearest touch along any chord, as a fraction of that chord, cuts
// the whole placement back by that fraction (the position along its line,
// each angle the shorter way round). The cut placement is tested again from
// from, since a member under the cut angles does not lie on its chord: it is
// kept only when every chord to it is free, and a turn that cannot be cut to
// a free placement is refused.
#include "engine/collision/sphere_list_turn.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "engine/collision/actor_passes.h"
#include "engine/collision/orientation.h"
#include "engine/collision/query_passes.h"
#include "engine/collision/sweep_tests.h"
#include "engine/core/float_math.h"
#include "engine/core/math_tables.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/overlap.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite_pose.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

// Chords not longer than 2^-10 are not tested.
constexpr float kShortestPathSquared = 9.5367431640625e-07f;

const SphereListDefinition* DefinitionOf(const MemberMoveQuery* q) { return q->list->definition; }

// The chord of member i in the world (2D: z = 0 at both ends); false when it
// is too short to test.
bool MemberPath(const MemberMoveQuery* q, int32_t i, bool twoD, float extra, SweepSegment* out) {
  const SphereListDefinition* d = DefinitionOf(q);
  const float* c = &d->centres[i].x;
  float a[3], b[3];
  _vxeScaleRotateTranslate(c, q->centre, q->s, q->fromMatrix, a);
  _vxeScaleRotateTranslate(c, q->toCentre, q->s, q->toMatrix, b);
  if (twoD) a[2] = b[2] = 0.0f;
  const float delta[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float l2 = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
  if (!(l2 > kShortestPathSquared)) return false;
  const float length = vxeSqrt(l2);
  for (int k = 0; k < 3; ++k) {
    out->start[k] = a[k];
    out->end[k] = b[k];
    out->direction[k] = delta[k] / length;
  }
  out->length = length;
  out->radius = q->s * d->radii[i] + extra;
  return true;
}

template <typename Test>
int32_t EveryMember(MemberMoveQuery* q, bool twoD, float extra, Test test, float* fraction) {
  float best = 1.0f;
  int32_t hit = 0;
  for (uint32_t i = 0; i < DefinitionOf(q)->sphereCount; ++i) {
    SweepSegment path;
    if (!MemberPath(q, static_cast<int32_t>(i), twoD, extra, &path)) continue;
    SweepTestResult r{};
    test(&path, &r);
    if (!r.hit) continue;
    const float f = r.distance / path.length;
    if (f < best) {
      best = f;
      hit = 1;
    }
  }
  *fraction = best;
  return hit;
}

// Every member chord carried into another frame (world-to-frame rotation B,
// scale s2, origin position), tested there by `test`(local chord, member).
template <typename Test>
int32_t EveryMemberInFrame(MemberMoveQuery* q, const float* B, float s2, const float* position,
                           Test test, float* fraction) {
  const float inverse = _vxeClampCollision(1.0f / s2);
  float mf[9], pf[3], mt[9], pt[3];
  _vxeWorldToLocalFrame(q->fromMatrix, q->centre, q->s, B, inverse, position, mf, pf);
  _vxeWorldToLocalFrame(q->toMatrix, q->toCentre, q->s, B, inverse, position, mt, pt);
  const SphereListDefinition* d = DefinitionOf(q);
  float best = 1.0f;
  int32_t hit = 0;
  for (uint32_t i = 0; i < d->sphereCount && best != 0.0f; ++i) {
    SweepSegment world;
    if (!MemberPath(q, static_cast<int32_t>(i), false, 0.0f, &world)) continue;
    const float* c = &d->centres[i].x;
    SweepSegment local{};
    float delta[3];
    for (int k = 0; k < 3; ++k) {
      local.start[k] = mf[3 * k] * c[0] + mf[3 * k + 1] * c[1] + mf[3 * k + 2] * c[2] + pf[k];
      local.end[k] = mt[3 * k] * c[0] + mt[3 * k + 1] * c[1] + mt[3 * k + 2] * c[2] + pt[k];
      delta[k] = local.end[k] - local.start[k];
    }
    const float length = vxeSqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (!(length > 0.0f)) continue;
    for (int k = 0; k < 3; ++k) local.direction[k] = delta[k] / length;
    local.length = length;
    local.radius = q->s * d->radii[i] * inverse;
    float f = 1.0f;
    if (test(&local, &f) && f < best) {
      best = f;
      hit = 1;
    }
  }
  *fraction = best;
  return hit;
}

int32_t MemberTestOf(MemberMoveQuery* q, const Obstacle* obstacle, float* fraction) {
  const void* g = obstacle->geometry;
  switch (obstacle->type) {
    case kObstacle2DVertex:
      return _vxeSweepSpheresVertex2D(q, &static_cast<const Vector3*>(g)->x, fraction);
    case kObstacle3DVertex:
      return _vxeSweepSpheresVertex3D(q, &static_cast<const Vector3*>(g)->x, 0.0f, fraction);
    case kObstacle2DLine: return _vxeSweepSpheresLine2D(q, static_cast<const Edge2D*>(g), fraction);
    case kObstacle2DEdge: return _vxeSweepSpheresEdge2D(q, static_cast<const Edge2D*>(g), fraction);
    case kObstacle3DEdge: return _vxeSweepSpheresEdge3D(q, static_cast<const Edge*>(g), fraction);
    case kObstaclePlane: return _vxeSweepSpheresPlane(q, static_cast<const Plane*>(g), fraction);
    default: return _vxeSweepSpheresEdgePolygon(q, static_cast<const EdgePolygon*>(g), fraction);
  }
}

// A volume placed at `position` with world-to-frame rotation B and owner
// scale (actor size, or Dag scale x size): 1 or -1.
int32_t MovePlaced(MemberMoveQuery* q, void* volume, const float* B, const float* position,
                   float ownerScale, int32_t* hit, float* fraction) {
  *hit = 0;
  *fraction = 1.0f;
  switch (ObjectTypeOf(volume)) {
    case kNullObject:
    case kOwnVolumeMarker: return 1;
    case kPolyhedronInstance: {
      auto* polyhedron = static_cast<PolyhedronInstance*>(volume);
      *hit = _vxeSweepSpheresEdgePolygonInFrame(q, B, polyhedron->scaleFactor * ownerScale,
                                                position, polyhedron, fraction);
      return 1;
    }
    case kSphereListInstance: {
      auto* list = static_cast<SphereListInstance*>(volume);
      *hit = _vxeSweepSpheresVertex3DInFrame(q, B, list->scaleFactor * ownerScale, position, list,
                                             fraction);
      return 1;
    }
    case kSphereVolume:
      *hit = _vxeSweepSpheresVertex3D(
          q, position, ownerScale * static_cast<SphereVolume*>(volume)->radius, fraction);
      return 1;
    default: return -1;
  }
}

void Lower(int32_t hit, float f, int32_t* anyHit, float* best) {
  if (hit && f < *best) {
    *best = f;
    *anyHit = 1;
  }
}

}  // namespace

int32_t _vxeInitSphereListQuery(World* world, SphereListInstance* list, Location* from,
                                Location* to, MemberMoveQuery* out) {
  *out = MemberMoveQuery{};
  const SphereListDefinition* d = list->definition;
  if (d == nullptr || d->centres == nullptr || d->radii == nullptr ||
      ObjectTypeOf(list->owner) != kActorInstance) {
    return -1;
  }
  out->world = world;
  out->from = from;
  out->to = to;
  out->list = list;
  _vxeMatrixFromAngles(from, 1.0f, out->fromMatrix);
  _vxeMatrixFromAngles(to, 1.0f, out->toMatrix);
  out->s = list->owner->size * list->scaleFactor;
  std::memcpy(out->centre, &from->x, sizeof out->centre);
  std::memcpy(out->toCentre, &to->x, sizeof out->toCentre);
  out->boundingRadius = out->s * d->boundingRadius;
  // Every member's chord stays within the bounding radius of the point that
  // moves from from's position to to's, so within this sphere.
  float half = 0.0f;
  for (int k = 0; k < 3; ++k) {
    out->reachCentre[k] = 0.5f * (out->centre[k] + out->toCentre[k]);
    const float d2 = out->toCentre[k] - out->reachCentre[k];
    half += d2 * d2;
  }
  out->reachRadius = out->boundingRadius + vxeSqrt(half);
  from->regionIndex = FindRegionIndex(world, &from->x);
  return 1;
}

int32_t _vxeSweepSpheresVertex2D(MemberMoveQuery* q, const float* vertex, float* fraction) {
  return EveryMember(
      q, true, 0.0f,
      [&](const SweepSegment* s, SweepTestResult* r) {
        _vxeSweepCircleVertex2D(s, vertex, kMemberMoveFlags, r);
      },
      fraction);
}

int32_t _vxeSweepSpheresVertex3D(MemberMoveQuery* q, const float* vertex, float extraRadius,
                                 float* fraction) {
  return EveryMember(
      q, false, extraRadius,
      [&](const SweepSegment* s, SweepTestResult* r) {
        _vxeSweepSphereVertex3D(s, vertex, kMemberMoveFlags, r);
      },
      fraction);
}

int32_t _vxeSweepSpheresLine2D(MemberMoveQuery* q, const Edge2D* line, float* fraction) {
  return EveryMember(
      q, true, 0.0f,
      [&](const SweepSegment* s, SweepTestResult* r) {
        _vxeSweepCircleLine2D(s, line, kMemberMoveFlags, r);
      },
      fraction);
}

int32_t _vxeSweepSpheresPlane(MemberMoveQuery* q, const Plane* plane, float* fraction) {
  return EveryMember(
      q, false, 0.0f,
      [&](const SweepSegment* s, SweepTestResult* r) {
        _vxeSweepSpherePlane(s, plane, kMemberMoveFlags, r);
      },
      fraction);
}

int32_t _vxeSweepSpheresEdge2D(MemberMoveQuery* q, const Edge2D* edge, float* fraction) {
  return EveryMember(
      q, true, 0.0f,
      [&](const SweepSegment* s, SweepTestResult* r) {
        _vxeSweepCircleEdge2D(s, edge, kMemberMoveFlags, r);
      },
      fraction);
}

int32_t _vxeSweepSpheresEdge3D(MemberMoveQuery* q, const Edge* edge, float* fraction) {
  return EveryMember(
      q, false, 0.0f,
      [&](const SweepSegment* s, SweepTestResult* r) {
        _vxeSweepSphereEdge3D(s, edge, kMemberMoveFlags, r);
      },
      fraction);
}

int32_t _vxeSweepSpheresEdgePolygon(MemberMoveQuery* q, const EdgePolygon* polygon,
                                    float* fraction) {
  return EveryMember(
      q, false, 0.0f,
      [&](const SweepSegment* s, SweepTestResult* r) {
        _vxeSweepSphereEdgePolygon(s, polygon, kMemberMoveFlags, r);
      },
      fraction);
}

int32_t _vxeSweepSpheresEdgePolygonInFrame(MemberMoveQuery* q, const float* B, float s2,
                                           const float* position, PolyhedronInstance* polyhedron,
                                           float* fraction) {
  const PolyhedronDefinition* d = polyhedron->definition;
  if (d == nullptr || d->faces == nullptr) {
    *fraction = 1.0f;
    return 0;
  }
  return EveryMemberInFrame(
      q, B, s2, position,
      [&](SweepSegment* local, float* f) {
        int32_t hit = 0;
        for (uint32_t k = 0; k < d->faceCount && *f != 0.0f; ++k) {
          SweepTestResult r{};
          _vxeSweepSphereEdgePolygon(local, &d->faces[k], kMemberMoveFlags, &r);
          if (r.hit && r.distance / local->length < *f) {
            *f = r.distance / local->length;
            hit = 1;
          }
        }
        return hit;
      },
      fraction);
}

int32_t _vxeSweepSpheresVertex3DInFrame(MemberMoveQuery* q, const float* B, float s2,
                                        const float* position, SphereListInstance* list,
                                        float* fraction) {
  const SphereListDefinition* d = list->definition;
  if (d == nullptr || d->centres == nullptr || d->radii == nullptr) {
    *fraction = 1.0f;
    return 0;
  }
  return EveryMemberInFrame(
      q, B, s2, position,
      [&](SweepSegment* local, float* f) {
        int32_t hit = 0;
        const float radius = local->radius;
        for (uint32_t j = 0; j < d->sphereCount && *f != 0.0f; ++j) {
          local->radius = d->radii[j] + radius;
          SweepTestResult r{};
          _vxeSweepSphereVertex3D(local, &d->centres[j].x, kMemberMoveFlags, &r);
          if (r.hit && r.distance / local->length < *f) {
            *f = r.distance / local->length;
            hit = 1;
          }
        }
        local->radius = radius;
        return hit;
      },
      fraction);
}

int32_t _vxeMoveMembersSprite(MemberMoveQuery* q, ActorInstance* actor, int32_t* hit,
                              float* fraction) {
  *hit = 0;
  *fraction = 1.0f;
  return _vxeVisitActorSprite(
      q->world, actor,
      [&](HierarchicalSpriteInstance* posed) {
        return _vxeMoveMembersDagTree(q, actor, posed, &posed->dags[0], hit, fraction);
      },
      [&](void* /*sprite*/, void* volume, const float* centre) {
        float C[3];
        _vxeActorToWorld(actor, centre, C);
        float B[9];
        float inverse;
        _vxeRotatePointsByAngles(&actor->location, 1.0f, B, &inverse);
        return MovePlaced(q, volume, B, C, actor->size, hit, fraction);
      });
}

int32_t _vxeMoveMembersDagTree(MemberMoveQuery* q, ActorInstance* actor,
                               HierarchicalSpriteInstance* sprite, Dag* dag, int32_t* hit,
                               float* fraction) {
  DagNesting nesting;
  if (nesting.TooDeep()) return 1;
  int32_t h = 0;
  float f = 1.0f;
  if (ObjectTypeOf(dag->sprite) == kHierarchicalSpriteInstance) {
    auto* nested = static_cast<HierarchicalSpriteInstance*>(dag->sprite);
    if (nested->dags != nullptr && nested->dagCount > 0) {
      if (_vxeMoveMembersDagTree(q, actor, nested, &nested->dags[0], &h, &f) < 0) return -1;
      Lower(h, f, hit, fraction);
    }
  } else {
    void* volume;
    if (_vxeDagSpriteVolume(dag, &volume) < 0) return -1;
    if (volume != nullptr) {
      if (_vxeMoveMembersDagNode(q, actor, dag, volume, &h, &f) < 0) return -1;
      Lower(h, f, hit, fraction);
    }
  }
  for (int32_t i = 0; i < dag->subDagCount && *fraction != 0.0f; ++i) {
    if (dag->subDags == nullptr || dag->subDags[i] == nullptr) continue;
    if (_vxeMoveMembersDagTree(q, actor, sprite, dag->subDags[i], &h, &f) < 0) return -1;
    Lower(h, f, hit, fraction);
  }
  return 1;
}

int32_t _vxeMoveMembersDagNode(MemberMoveQuery* q, ActorInstance* actor, Dag* dag, void* volume,
                               int32_t* hit, float* fraction) {
  // The Dag's rotation without scale, as a world-to-frame matrix.
  return MovePlaced(q, volume, dag->normalMatrix, dag->worldPosition,
                    dag->local.scale * actor->size, hit, fraction);
}

namespace {

// Tries the move from `from` to `to`: *fraction the smallest fraction of a
// member chord that stays free (1 when none is touched); *blocked when a
// chord is touched at its very start. 1, or a failure code.
int32_t TurnFraction(World* world, SphereListInstance* list, Location* from, Location* to,
                     int32_t flags, float* fraction, bool* blocked) {
  *fraction = 1.0f;
  *blocked = false;
  MemberMoveQuery q;
  if (_vxeInitSphereListQuery(world, list, from, to, &q) < 1) return -1;
  RegionWorkList work;
  work.count = 0;
  work.cursor = 0;
  const int32_t pushed = _vxeRegionListPush(&work, from->regionIndex);
  if (pushed < 1) return pushed;

  float best = 1.0f;
  bool stopped = false;
  // A touch at the very start keeps the list where it is.
  auto take = [&](int32_t hit, float f) {
    if (!hit) return;
    if (f == 0.0f) {
      stopped = true;
    } else if (f < best) {
      best = f;
    }
  };

  Region* region = GetRegion(world, from->regionIndex);
  if (region != nullptr && ObjectTypeOf(region->collision) == kCollisionInfo) {
    auto* info = static_cast<CollisionInfo*>(region->collision);
    for (int32_t k = 0; info->obstacles != nullptr && k < info->obstacleCount && !stopped; ++k) {
      const Obstacle* obstacle = &info->obstacles[k];
      if (flags == kSweepSkipFloors && (obstacle->flags & kObstacleFloor)) continue;
      if (obstacle->type == 1) continue;
      // The sphere that holds every member's path must overlap the obstacle.
      const int32_t near = _vxeSphereOverlapsObstacle(q.reachCentre, q.reachRadius, obstacle);
      if (near < 0) return -1;
      if (near == 0) continue;
      float f = 1.0f;
      const int32_t hit = MemberTestOf(&q, obstacle, &f);
      take(hit, f);
    }
  }
  if (!stopped && region != nullptr) {
    const RegionActors actors(world, region);
    for (int32_t i = 0; i < actors.count && !stopped; ++i) {
      ActorInstance* actor = actors.At(i);
      if (actor == nullptr) return -1;
      if (actor == list->owner) continue;  // never tested against its own list
      void* own = actor->collisionVolume;
      const float* position = &actor->location.x;
      int32_t hit = 0;
      float f = 1.0f;
      bool bounding = false;
      switch (ObjectTypeOf(own)) {
        case kNullObject: break;
        case kPolyhedronInstance:
        case kSphereListInstance:
          bounding =
              _vxeSphereOverlapsVertex3D(
                  q.reachCentre, q.reachRadius + GetVolumeRadius(own) * actor->size, position) != 0;
          if (bounding) {
            float B[9];
            float inverse;
            _vxeRotatePointsByAngles(&actor->location, 1.0f, B, &inverse);
            if (MovePlaced(&q, own, B, position, actor->size, &hit, &f) < 0) return -1;
          }
          break;
        case kSphereVolume: {
          const float r2 = static_cast<SphereVolume*>(own)->radius * actor->size;
          bounding = _vxeSphereOverlapsVertex3D(q.reachCentre, q.reachRadius + r2, position) != 0;
          if (bounding) hit = _vxeSweepSpheresVertex3D(&q, position, r2, &f);
          break;
        }
        case kOwnVolumeMarker: bounding = true; break;
        default: return -1;
      }
      take(hit, f);
      if (bounding && !stopped) {
        if (_vxeMoveMembersSprite(&q, actor, &hit, &f) < 1) return -1;
        take(hit, f);
      }
    }
  }
  *fraction = stopped ? 0.0f : best;
  *blocked = stopped;
  return 1;
}

// The cut stops this share of the free fraction short of the touch, so that
// the member ends clear of what it met rather than on it.
constexpr float kTurnBackOff = 1.0f / 1024.0f;
// Halvings of the search for a free cut placement.
constexpr int32_t kTurnSearchSteps = 10;

constexpr float Location::*kPosition[] = {&Location::x, &Location::y, &Location::z};
constexpr float Location::*kAngles[] = {&Location::heading, &Location::pitch, &Location::roll};

// The turn from angle `from` to angle `to`, both less whole turns, the
// shorter way round. A half turn goes up (+256) whichever way it is written.
float ShorterTurn(float from, float to) {
  const float turn = std::remainder(to - from, static_cast<float>(kAngleSteps));
  return turn == -0.5f * kAngleSteps ? 0.5f * kAngleSteps : turn;
}

// The way from one placement to another: the position along the straight
// line, each angle by the shorter turn between the two as the tables read
// them (so a target written a whole turn away, 480 or -32 from 32, or
// beyond the float's fraction, 1e9, names the same turn). Worked out once
// for every cut placement of a turn.
struct TurnWay {
  TurnWay(const Location* from, const Location* to) : from(from), to(to) {
    for (int k = 0; k < 3; ++k) {
      fromAngles[k] = AngleWithinTurn(from->*kAngles[k]);
      turns[k] = ShorterTurn(fromAngles[k], AngleWithinTurn(to->*kAngles[k]));
    }
  }

  // The placement `keep` of the way along, with to's region index. Each
  // angle is from's less whole turns (below 512 either way) plus at most
  // 1023/1024 of a half turn (a share kept is below 1 less the back-off):
  // below 767.75 either way, where a float still holds the share of a turn.
  Location At(float keep) const {
    Location cut = *to;
    for (float Location::*field : kPosition) {
      cut.*field = from->*field + (to->*field - from->*field) * keep;
    }
    for (int k = 0; k < 3; ++k) cut.*kAngles[k] = fromAngles[k] + turns[k] * keep;
    return cut;
  }

  const Location* from;
  const Location* to;
  float fromAngles[3];  // from's angles less whole turns
  float turns[3];       // the shorter turn of each angle
};

// The six floats of a placement lead its record.
static_assert(offsetof(Location, x) == 0 && offsetof(Location, roll) == 5 * sizeof(float));

// NaN and the infinities have every exponent bit set, so adding one to the
// exponent carries into the sign bit: one OR of the sums tests every
// coordinate and angle of both placements.
bool PlacementsAreNumbers(const Location* from, const Location* to) {
  uint32_t bits[12];
  std::memcpy(bits, from, 6 * sizeof(float));
  std::memcpy(bits + 6, to, 6 * sizeof(float));
  uint32_t carried = 0;
  for (uint32_t b : bits) carried |= (b & 0x7F800000u) + 0x00800000u;
  return (carried & 0x80000000u) == 0;
}

}  // namespace

int32_t _vxeSweepSphereListBetweenLocations(World* world, void* volume, Location* from,
                                            Location* to, int32_t flags) {
  if (ObjectTypeOf(volume) != kSphereListInstance) return -1;
  auto* list = static_cast<SphereListInstance*>(volume);
  // A NaN or infinite coordinate or angle names no placement to turn from
  // or to.
  if (!PlacementsAreNumbers(from, to)) return -1;
  float fraction = 1.0f;
  bool blocked = false;
  int32_t result = TurnFraction(world, list, from, to, flags, &fraction, &blocked);
  if (result < 1) return result;
  if (!blocked && !(fraction < 1.0f)) return 1;

  // Touched at the very start: to becomes a copy of from.
  if (blocked) {
    *to = *from;
    return 0;
  }
  // Cut short: the members under the cut angles leave their chords, so a cut
  // placement is kept only once every chord to it is free. The placement
  // just short of the touch usually is; otherwise search below it. `free`
  // is the largest share known to be free (0: from itself).
  const TurnWay way(from, to);
  float free = 0.0f;
  float high = fraction * (1.0f - kTurnBackOff);
  Location cut = way.At(high);
  result = TurnFraction(world, list, from, &cut, flags, &fraction, &blocked);
  if (result < 1) return result;
  if (!blocked && !(fraction < 1.0f)) {
    free = high;
  } else {
    for (int32_t step = 0; step < kTurnSearchSteps; ++step) {
      const float middle = 0.5f * (free + high);
      cut = way.At(middle);
      result = TurnFraction(world, list, from, &cut, flags, &fraction, &blocked);
      if (result < 1) return result;
      (!blocked && !(fraction < 1.0f) ? free : high) = middle;
    }
  }
  // A turn that cannot be cut to a free placement is refused.
  *to = free > 0.0f ? way.At(free) : *from;
  return 0;
}

}  // namespace vxe
