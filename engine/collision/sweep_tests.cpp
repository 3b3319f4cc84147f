#include "engine/collision/sweep_tests.h"

#include <cmath>
#include <initializer_list>

#include "engine/core/float_math.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"
#include "engine/scene/overlap.h"

namespace vxe {

namespace {

constexpr float kBig = 1e30f;

void Clear(SweepTestResult* out) {
  out->hit = 0;
  out->startsBehind = 0;
  out->crossing = 0;
}

// Clears the result and names the element tested.
void Begin(SweepTestResult* out, int32_t elementKind, const void* element) {
  Clear(out);
  out->elementKind = elementKind;
  out->element = element;
}

void Hit(SweepTestResult* out, float distance) {
  out->hit = 1;
  out->distance = distance;
}

// The touch of a point that the sphere approaches head on: k ahead of the
// start, q = r^2 - (side distance)^2, both measured in a space where the move
// advances `rate` per unit of its length (1 in 3D; the horizontal share of
// the direction for the 2D tests), so that the distance reported is measured
// along the move.
void TouchAhead(SweepTestResult* out, float k, float q, float length, float rate = 1.0f) {
  if (k * k < q) {
    Hit(out, 0.0f);
    return;
  }
  const float e = (k - vxeSqrt(q)) / rate;
  if (e < length) Hit(out, e);
}

// The length of the direction's x and y: how far the move advances in the
// plane of the 2D tests per unit of its length.
float HorizontalRate(const SweepSegment* seg) {
  const float* u = seg->direction;
  return vxeSqrt(u[0] * u[0] + u[1] * u[1]);
}

// The segment with its prefilter flag cleared, for end-point tests run from
// inside an edge test.
constexpr int32_t NoPrefilter(int32_t flags) { return flags & ~kTestPrefilter; }

// The signed distances of start and end from a line or plane seen from the
// start's side: a start behind it is flipped and marked.
void FromStartSide(float* s0, float* s1, SweepTestResult* out) {
  if (*s0 < 0.0f) {
    *s0 = -*s0;
    *s1 = -*s1;
    out->startsBehind = 1;
  } else if (*s0 == 0.0f && *s1 < 0.0f) {
    // Starting on the line and leaving it backwards approaches nothing.
    *s1 = -*s1;
  }
}

// Shared by the 2D line and the plane: s0 and s1 are the signed distances of
// start and end.
void SweepSigned(float s0, float s1, float r, float length, int32_t flags, SweepTestResult* out) {
  FromStartSide(&s0, &s1, out);
  if (!(s1 < r && s1 < s0)) return;
  if (flags & kTestTouch) {
    Hit(out, s0 > r ? length * _vxeClampCollision((s0 - r) / (s0 - s1)) : 0.0f);
  }
  if ((flags & kTestCrossing) && !(s1 > 0.0f)) {
    out->crossing = 1;
    out->crossingDistance = length * _vxeClampCollision(s0 / (s0 - s1));
  }
}

// The end-point test of an edge (a point of kind `Kind` met by `PointTest`):
// on a touch the element becomes the point.
template <void (*PointTest)(const SweepSegment*, const float*, int32_t, SweepTestResult*),
          int32_t Kind>
void EdgeEndPoint(const SweepSegment* segment, const Vector3* vertex, int32_t flags,
                  SweepTestResult* out) {
  SweepTestResult point{};
  PointTest(segment, &vertex->x, NoPrefilter(flags), &point);
  if (point.hit) {
    Hit(out, point.distance);
    out->elementKind = Kind;
    out->element = vertex;
  }
}

constexpr auto EdgeEndPoint2D = EdgeEndPoint<_vxeSweepCircleVertex2D, kObstacle2DVertex>;
constexpr auto EdgeEndPoint3D = EdgeEndPoint<_vxeSweepSphereVertex3D, kObstacle3DVertex>;

// The smaller and larger of two coordinates. Plain comparisons, so that the
// prefilters stay a handful of instructions (std::fmin and std::fmax are
// library calls here).
inline float Lower(float a, float b) { return b < a ? b : a; }
inline float Upper(float a, float b) { return a < b ? b : a; }

// The box of the move widened by r holds p strictly, on the first `axes` axes.
int32_t BoxPrefilter(const float* p, const float* s, const float* e, float r, int axes) {
  return _vxeMoveBoxHolds(p, s, e, r, axes) ? 1 : 0;
}

// The nearer touch of an edge's two end points (V0 kept on a tie).
void NearestEndPoint3D(const SweepSegment* segment, const Vector3* v0, const Vector3* v1,
                       int32_t flags, SweepTestResult* out) {
  SweepTestResult first{};
  SweepTestResult second{};
  EdgeEndPoint3D(segment, v0, flags, &first);
  EdgeEndPoint3D(segment, v1, flags, &second);
  const SweepTestResult* nearer = &first;
  if (second.hit && (!first.hit || second.distance < first.distance)) nearer = &second;
  if (!nearer->hit) return;
  Hit(out, nearer->distance);
  out->elementKind = nearer->elementKind;
  out->element = nearer->element;
}

// The nearest touch of any edge of a polygon (a later edge replaces the kept
// one only when strictly nearer).
void NearestEdge(const SweepSegment* segment, const EdgePolygon* polygon, int32_t flags,
                 SweepTestResult* out) {
  for (int32_t i = 0; i < polygon->edgeCount; ++i) {
    SweepTestResult edge{};
    _vxeSweepSphereEdge3D(segment, &polygon->edges[i], flags, &edge);
    if (edge.hit && (!out->hit || edge.distance < out->distance)) {
      Hit(out, edge.distance);
      out->elementKind = edge.elementKind;
      out->element = edge.element;
    }
  }
}

}  // namespace

float _vxeClampCollision(float x) {
  if (x > kBig) return kBig;
  if (x < -kBig) return -kBig;
  return x;
}

int32_t _vxeSweepBoxPrefilter2D(const float* p, const float* s, const float* e, float r) {
  return BoxPrefilter(p, s, e, r, 2);
}

int32_t _vxeSweepBoxPrefilter3D(const float* p, const float* s, const float* e, float r) {
  return BoxPrefilter(p, s, e, r, 3);
}

int32_t _vxeSweepBoxPrefilterEdge(const float* s, const float* e, const float* v0, const float* v1,
                                  float r) {
  for (int k = 0; k < 3; ++k) {
    if (!(Lower(s[k], e[k]) - r < Upper(v0[k], v1[k]))) return 0;
    if (!(Lower(v0[k], v1[k]) < Upper(s[k], e[k]) + r)) return 0;
  }
  return 1;
}

void _vxeSweepCircleVertex2D(const SweepSegment* seg, const float* v, int32_t flags,
                             SweepTestResult* out) {
  Clear(out);
  const float r = seg->radius;
  if ((flags & kTestPrefilter) && !_vxeSweepBoxPrefilter2D(v, seg->start, seg->end, r)) return;
  // Measured in the plane along the move's horizontal heading, then carried
  // back to a distance along the move itself; a vertical move meets nothing
  // ahead.
  const float rate = HorizontalRate(seg);
  if (!(rate > 0.0f)) return;
  const float hx = seg->direction[0] / rate;
  const float hy = seg->direction[1] / rate;
  const float dx = v[0] - seg->start[0];
  const float dy = v[1] - seg->start[1];
  const float perp = hy * dx - hx * dy;
  const float along = hx * dx + hy * dy;
  if (std::fabs(perp) < r && along > kCollisionTolerance) {
    TouchAhead(out, along, r * r - perp * perp, seg->length, rate);
  }
}

void _vxeSweepSphereVertex3D(const SweepSegment* seg, const float* v, int32_t flags,
                             SweepTestResult* out) {
  Clear(out);
  const float r = seg->radius;
  if ((flags & kTestPrefilter) && !_vxeSweepBoxPrefilter3D(v, seg->start, seg->end, r)) return;
  const Vector3 w = Load(v) - Load(seg->start);
  const Vector3 u = Load(seg->direction);
  const float along = Dot(w, u);
  if (!(along > kCollisionTolerance)) return;
  const float perp2 = LengthSquared(Cross(w, u));
  if (perp2 < r * r) TouchAhead(out, along, r * r - perp2, seg->length);
}

int32_t _vxeSweepSphereHitsVertex3D(const SweepSegment* seg, const float* v) {
  const float r = seg->radius;
  if (!_vxeSweepBoxPrefilter3D(v, seg->start, seg->end, r)) return 0;
  const Vector3 w = Load(v) - Load(seg->start);
  const Vector3 u = Load(seg->direction);
  const float along = Dot(w, u);
  const float perp2 = LengthSquared(Cross(w, u));
  if (!(perp2 < r * r)) return 0;
  return (along < seg->length || along - vxeSqrt(r * r - perp2) < seg->length) ? 1 : 0;
}

void _vxeSweepCircleLine2D(const SweepSegment* seg, const Edge2D* line, int32_t flags,
                           SweepTestResult* out) {
  Begin(out, kObstacle2DLine, line);
  const float s0 = line->a * seg->start[0] + line->b * seg->start[1] + line->c;
  const float s1 = line->a * seg->end[0] + line->b * seg->end[1] + line->c;
  SweepSigned(s0, s1, seg->radius, seg->length, flags, out);
}

void _vxeSweepSpherePlane(const SweepSegment* seg, const Plane* plane, int32_t flags,
                          SweepTestResult* out) {
  Begin(out, kObstaclePlane, plane);
  const float s0 =
      plane->a * seg->start[0] + plane->b * seg->start[1] + plane->c * seg->start[2] + plane->d;
  const float s1 =
      plane->a * seg->end[0] + plane->b * seg->end[1] + plane->c * seg->end[2] + plane->d;
  SweepSigned(s0, s1, seg->radius, seg->length, flags, out);
}

void _vxeSweepCircleEdge2D(const SweepSegment* seg, const Edge2D* edge, int32_t flags,
                           SweepTestResult* out) {
  Begin(out, kObstacle2DEdge, edge);
  const float r = seg->radius;
  const float length = seg->length;
  const float* S = seg->start;
  const float* E = seg->end;
  float s0 = edge->a * S[0] + edge->b * S[1] + edge->c;
  float s1 = edge->a * E[0] + edge->b * E[1] + edge->c;
  FromStartSide(&s0, &s1, out);
  if (!(s1 < r || s0 < r)) return;
  if (edge->v0 == nullptr || edge->v1 == nullptr) return;
  const Vector3* V0 = edge->v0;
  const Vector3* V1 = edge->v1;
  const float Le = edge->length;
  // Positions along the edge from V0.
  const float ts = edge->a * (S[1] - V0->y) - edge->b * (S[0] - V0->x);
  const float te = edge->a * (E[1] - V0->y) - edge->b * (E[0] - V0->x);
  if (!((ts > -r || te > -r) && (ts < Le + r || te < Le + r))) return;

  if (s0 == s1) {
    // The move runs parallel to the line: only the end points can be met.
    if (!(flags & kTestTouch)) return;
    const float q = r * r - s0 * s0;
    const float rate = HorizontalRate(seg);
    if (!(ts < 0.0f)) {
      if (ts > Le && te < ts) {
        out->elementKind = kObstacle2DVertex;
        out->element = V1;
        TouchAhead(out, ts - Le, q, length, rate);
      }
    } else if (ts < te) {
      out->elementKind = kObstacle2DVertex;
      out->element = V0;
      TouchAhead(out, -ts, q, length, rate);
    }
    return;
  }

  if ((flags & kTestCrossing) && !(s1 > 0.0f)) {
    const float f = _vxeClampCollision(s0 / (s0 - s1));
    const float t = ts + (te - ts) * f;
    if (0.0f <= t && t <= Le) {
      out->crossing = 1;
      out->crossingDistance = length * f;
    }
  }
  if (!(flags & kTestTouch)) return;
  if (s0 < r) {
    // The sphere starts within r of the line.
    if (!(ts < 0.0f) && ts <= Le) {
      if (s1 < s0) Hit(out, 0.0f);
    } else if (ts > Le) {
      EdgeEndPoint2D(seg, V1, flags, out);
    } else {
      EdgeEndPoint2D(seg, V0, flags, out);
    }
    return;
  }
  const float f = _vxeClampCollision((s0 - r) / (s0 - s1));
  const float t = ts + (te - ts) * f;
  if (0.0f <= t && t <= Le) {
    Hit(out, f < 0.0f ? 0.0f : length * f);
  } else if (t > Le) {
    EdgeEndPoint2D(seg, V1, flags, out);
  } else {
    EdgeEndPoint2D(seg, V0, flags, out);
  }
}

void _vxeSweepSphereEdge3D(const SweepSegment* seg, const Edge* edge, int32_t flags,
                           SweepTestResult* out) {
  Begin(out, kObstacle3DEdge, edge);
  if (edge->v0 == nullptr || edge->v1 == nullptr) return;
  const float r = seg->radius;
  const float length = seg->length;
  const Vector3* V0 = edge->v0;
  const Vector3* V1 = edge->v1;
  if ((flags & kTestPrefilter) &&
      !_vxeSweepBoxPrefilterEdge(seg->start, seg->end, &V0->x, &V1->x, r)) {
    return;
  }
  const float Le = edge->length;
  if (!(Le > 0.0f)) {
    // A degenerate edge is its one point; the general form divides by its
    // length.
    EdgeEndPoint3D(seg, V0, flags, out);
    return;
  }
  const Vector3 S = Load(seg->start);
  const Vector3 E = Load(seg->end);
  const Vector3 u = Load(seg->direction);
  const Vector3 v0 = Load(V0);
  const Vector3 g = Load(V1) - v0;
  const Vector3 n = Cross(u, g);
  const float m = vxeSqrt(LengthSquared(n));

  if (m == 0.0f) {
    // The move is parallel to the edge: only the end points can be met.
    const float dl = vxeSqrt(LengthSquared(Cross(v0 - S, u)));
    if (!(dl < r)) return;
    const float ts = _vxeClampCollision(Dot(S - v0, g) / Le);
    const float te = _vxeClampCollision(Dot(E - v0, g) / Le);
    const float q = r * r - dl * dl;
    if (ts < 0.0f) {
      if (!(te > ts)) return;
      out->elementKind = kObstacle3DVertex;
      out->element = V0;
      if (q <= ts * ts) {
        const float e = -ts - vxeSqrt(q);
        if (e < length) Hit(out, e);
      } else {
        Hit(out, 0.0f);
      }
      return;
    }
    // A parallel move that starts beside the edge reports nothing.
    if (ts <= Le || te >= ts) return;
    out->elementKind = kObstacle3DVertex;
    out->element = V1;
    TouchAhead(out, ts - Le, q, length);
    return;
  }

  const Vector3 w{_vxeClampCollision(n.x / m), _vxeClampCollision(n.y / m),
                  _vxeClampCollision(n.z / m)};
  const float sep = std::fabs(Dot(S - v0, w));
  if (!(sep < r)) return;
  // Signed distances from the plane through the edge that contains w.
  const Vector3 k = Cross(w, g);
  float p0 = Dot(k, S) - Dot(k, v0);
  float p1 = Dot(k, E) - Dot(k, v0);
  if (p0 < 0.0f) {
    p0 = -p0;
    p1 = -p1;
  } else if (p0 == 0.0f && p1 < 0.0f) {
    p1 = -p1;
  }
  if (p1 < p0) {
    // The sphere approaches the edge's line: where it first touches the line.
    const float f = _vxeClampCollision(p0 / (p0 - p1));
    const float A = _vxeClampCollision(r * Le / m);
    const float G = _vxeClampCollision((sep * sep) / (r * r));
    float e = length * f - vxeSqrt((1.0f - G) * A * A);
    if (e < 0.0f) e = 0.0f;
    // The line holds both end points: nothing on it is touched sooner.
    if (!(e < length)) return;
    const float t = _vxeClampCollision(Dot(S + u * e - v0, g) / Le);
    if (!(t < 0.0f) && t <= Le) {
      Hit(out, e);
      return;
    }
  }
  // The line is touched beyond an end, or not approached at all: a sphere
  // beyond an end that moves almost along the edge still meets that end.
  NearestEndPoint3D(seg, V0, V1, flags, out);
}

void _vxeSweepSphereEdgePolygon(const SweepSegment* seg, const EdgePolygon* polygon, int32_t flags,
                                SweepTestResult* out) {
  Begin(out, kObstacleEdgePolygon, polygon);
  if (polygon->edges == nullptr) return;
  const float r = seg->radius;
  const float length = seg->length;
  const Vector3 S = Load(seg->start);
  const Vector3 u = Load(seg->direction);
  const Vector3 n = Load(&polygon->normal);
  const float s0 = Dot(n, S) + polygon->planeDistance;
  float s1 = Dot(n, Load(seg->end)) + polygon->planeDistance;
  float a0;
  if (!(s0 < 0.0f)) {
    a0 = s0;
    if (s0 == 0.0f && s1 < 0.0f) s1 = -s1;
  } else {
    a0 = -s0;
    s1 = -s1;
    out->startsBehind = 1;
  }

  auto crossing = [&]() {
    const float f = _vxeClampCollision(a0 / (a0 - s1));
    const float D = length * f;
    float p[3];
    Store(S + u * D, p);
    if (_vxePointInEdgePolygon(p, polygon) >= 0) {
      out->crossing = 1;
      out->crossingDistance = D;
    }
  };

  if (a0 >= r) {
    // The sphere starts clear of the plane.
    if (!(s1 < r - kCollisionTolerance)) return;
    if ((flags & kTestCrossing) && !(s1 > 0.0f)) crossing();
    if (flags & kTestTouch) {
      const float f = _vxeClampCollision((a0 - r) / (a0 - s1));
      const float D = length * f;
      const Vector3 C = S + u * D;
      float touch[3];
      Store(!(s0 < 0.0f) ? C - n * r : C + n * r, touch);
      if (_vxePointInEdgePolygon(touch, polygon) == 1) {
        Hit(out, D);
        return;
      }
      NearestEdge(seg, polygon, flags, out);
    }
    return;
  }
  // The sphere starts within r of the plane.
  if ((flags & kTestCrossing) && s1 <= a0 && !(s1 > 0.0f) && s1 != a0) crossing();
  if (flags & kTestTouch) {
    float projected[3];
    Store(S - n * s0, projected);
    if (_vxePointInEdgePolygon(projected, polygon) == 1) {
      if (s1 < a0) Hit(out, 0.0f);
    } else {
      NearestEdge(seg, polygon, flags, out);
    }
  }
}

void _vxeSweepSphereCylinder(const SweepSegment* seg, const CollisionCylinder* cylinder,
                             const float* base, int32_t flags, SweepTestResult* out) {
  Begin(out, kElementCylinderSide, cylinder);
  const float R = seg->radius + cylinder->radius;
  const float h = cylinder->height;
  if (flags & kTestPrefilter) {
    if (!_vxeSweepBoxPrefilter2D(base, seg->start, seg->end, R)) return;
    if (!(base[2] < std::fmax(seg->start[2], seg->end[2]) + R)) return;
    if (!(base[2] > std::fmin(seg->start[2], seg->end[2]) - R - h)) return;
  }
  const float dx = base[0] - seg->start[0];
  const float dy = base[1] - seg->start[1];
  const float perp = dx * seg->direction[1] - dy * seg->direction[0];
  const float along = dx * seg->direction[0] + dy * seg->direction[1];
  if (!(std::fabs(perp) < R && along > kCollisionTolerance)) return;
  const float e = along - vxeSqrt(R * R - perp * perp);
  if (!(e < seg->length)) return;
  const float z = seg->start[2] + seg->direction[2] * e;
  if (base[2] <= z && z <= base[2] + h) {
    Hit(out, e < 0.0f ? 0.0f : e);
    return;
  }
  // Above the top or below the base: the sphere of radius R against the
  // centre of that end.
  SweepSegment widened = *seg;
  widened.radius = R;
  const float end[3] = {base[0], base[1], z > base[2] + h ? base[2] + h : base[2]};
  SweepTestResult point{};
  _vxeSweepSphereVertex3D(&widened, end, NoPrefilter(flags), &point);
  if (point.hit) {
    Hit(out, point.distance);
    out->elementKind = z > base[2] + h ? kElementCylinderTop : kElementCylinderBase;
  }
}

}  // namespace vxe
