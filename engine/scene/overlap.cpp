/*
 * Decides whether a resting sphere, a centre array and a radius, overlaps an obstacle's geometry.
 * Lines and planes pass a slab test on their equation. Edges add a position along the edge and
 * endpoint distances. The edge polygon projects the centre into its plane, tries the
 * point-in-polygon test, then the edge distances. The two dispatchers at the end choose a test by
 * obstacle type.
 */
#include "engine/scene/overlap.h"

#include <cmath>
#include <initializer_list>

#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"

namespace vxe {

int32_t _vxePointInEdgePolygon(const float* point, const EdgePolygon* polygon) {
  const float nx = polygon->normal.x;
  const float ny = polygon->normal.y;
  const float nz = polygon->normal.z;
  const float ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
  // The kept coordinates (a, b) and the dropped normal component.
  int32_t ia, ib;
  float dropped;
  // Drops the normal's largest component, ties going to x, then y; the kept pair (y, z), (x, y) or
  // (z, x) stays cyclic with the dropped axis.
  if (ax >= ay && ax >= az) {
    ia = 1;
    ib = 2;
    dropped = nx;
  } else if (ay < az) {
    ia = 0;
    ib = 1;
    dropped = nz;
  } else {
    ia = 2;
    ib = 0;
    dropped = ny;
  }
  for (int32_t i = 0; i < polygon->edgeCount; ++i) {
    const Edge& edge = polygon->edges[i];
    if (edge.v0 == nullptr || edge.v1 == nullptr) return -1;
    const float* v0 = &edge.v0->x;
    const float* v1 = &edge.v1->x;
    float ga = v1[ia] - v0[ia];
    float gb = v1[ib] - v0[ib];
    // A non-positive dropped component reverses each edge, so the inside side stays the same
    // whichever way the normal faces.
    if (!(dropped > 0.0f)) {
      ga = -ga;
      gb = -gb;
    }
    // Inside needs this non-negative for every edge. Example with normal (0, 0, 1): edge (0,0) to
    // (0,1) and point (0.5, 0.5) give 0.5 x 1 - 0.5 x 0 = 0.5, on the inside of that edge.
    const float cross = (point[ia] - v0[ia]) * gb - (point[ib] - v0[ib]) * ga;
    if (-kCollisionTolerance < cross && cross < kCollisionTolerance) {
      // On the edge's line: inside the edge or beyond one of its ends.
      for (const int32_t c : {ia, ib}) {
        const float span = v1[c] - v0[c];
        // A zero span gives t = 0, leaving the other coordinate to decide. The first edge whose
        // line holds the point settles the result.
        const float t = span == 0.0f ? 0.0f : (point[c] - v0[c]) / span;
        if (t < -kCollisionTolerance || t - 1.0f > kCollisionTolerance) return -1;
      }
      return 0;
    }
    if (cross < 0.0f) return -1;
  }
  return 1;
}

int32_t _vxeSphereOverlapsVertex2D(const float* p, float r, const float* v) {
  const float dx = p[0] - v[0];
  const float dy = p[1] - v[1];
  return dx * dx + dy * dy < r * r ? 1 : 0;
}

int32_t _vxeSphereOverlapsVertex3D(const float* p, float r, const float* v) {
  return LengthSquared(Load(p) - Load(v)) < r * r ? 1 : 0;
}

namespace {

// Strict: a centre exactly r away, or any radius of zero, is no overlap.
int32_t WithinSlab(float s, float r) { return (-r < s && s < r) ? 1 : 0; }

}  // namespace

int32_t _vxeSphereOverlapsLine2D(const float* p, float r, const Edge2D* line) {
  return WithinSlab(line->a * p[0] + line->b * p[1] + line->c, r);
}

int32_t _vxeSphereOverlapsPlane(const float* p, float r, const Plane* plane) {
  return WithinSlab(plane->a * p[0] + plane->b * p[1] + plane->c * p[2] + plane->d, r);
}

int32_t _vxeSphereOverlapsPolygonPlane(const float* p, float r, const RegionPolygon* polygon) {
  const IndexedPolygon& poly = polygon->polygon;
  return WithinSlab(Dot(Load(&poly.normal), Load(p)) + poly.planeDistance, r);
}

int32_t _vxeSphereOverlapsEdge2D(const float* p, float r, const Edge2D* edge) {
  if (!WithinSlab(edge->a * p[0] + edge->b * p[1] + edge->c, r)) return 0;
  if (edge->v0 == nullptr || edge->v1 == nullptr) return 0;
  const Vector3* v0 = edge->v0;
  // Position of the centre along the edge from v0, 0 at v0 and length at v1; past either end only
  // that endpoint can still touch.
  const float t = edge->a * (p[1] - v0->y) - edge->b * (p[0] - v0->x);
  if (0.0f <= t && t <= edge->length) return 1;
  return _vxeSphereOverlapsVertex2D(p, r, t > edge->length ? &edge->v1->x : &v0->x);
}

int32_t _vxeSphereOverlapsEdge3D(const float* p, float r, const Edge* edge) {
  if (edge->v0 == nullptr || edge->v1 == nullptr) return 0;
  const float Le = edge->length;
  // A degenerate edge is its one point; the general form divides by its length.
  if (!(Le > 0.0f)) return _vxeSphereOverlapsVertex3D(p, r, &edge->v0->x);
  const Vector3 v0 = Load(edge->v0);
  const Vector3 e = (Load(edge->v1) - v0) * (1.0f / Le);
  const Vector3 w = Load(p) - v0;
  // Squared distance from the edge's infinite line, e being unit length; at r or beyond, the whole
  // edge is missed.
  if (!(LengthSquared(Cross(e, w)) < r * r)) return 0;
  const float t = Dot(e, w);
  if (0.0f <= t && t <= Le) return 1;
  // Example with Le = 2 and r = 1: t = 2.5 tests v1, while t = 3.5 or t = -1.5 returns 0 without a
  // vertex test.
  if (Le < t && t < Le + r) return _vxeSphereOverlapsVertex3D(p, r, &edge->v1->x);
  if (-r < t && t < 0.0f) return _vxeSphereOverlapsVertex3D(p, r, &edge->v0->x);
  return 0;
}

int32_t _vxeSphereOverlapsEdgePolygon(const float* p, float r, const EdgePolygon* polygon) {
  if (polygon->edges == nullptr) return 0;
  const Vector3 n = Load(&polygon->normal);
  const Vector3 P = Load(p);
  const float s = Dot(n, P) + polygon->planeDistance;
  if (!WithinSlab(s, r)) return 0;
  float projected[3];
  // The centre moved by -s along the normal into the plane; a boundary result of 0 falls through
  // to the edge tests.
  Store(P - n * s, projected);
  if (_vxePointInEdgePolygon(projected, polygon) == 1) return 1;
  for (int32_t i = 0; i < polygon->edgeCount; ++i) {
    const Edge& edge = polygon->edges[i];
    if (edge.v0 == nullptr || edge.v1 == nullptr) continue;
    const float Le = edge.length;
    const Vector3 v0 = Load(edge.v0);
    Vector3 w = P - v0;
    // w ends as the offset from the edge's nearest point: v1 past the end, the foot within it, v0
    // before it or for a zero-length edge. Only its squared length is tested, so its sign does not
    // matter.
    if (Le > 0.0f) {
      const Vector3 e = (Load(edge.v1) - v0) * (1.0f / Le);
      const float t = Dot(w, e);
      if (t > Le) {
        w = P - Load(edge.v1);
      } else if (0.0f < t) {
        w = e * t - w;
      }
    }
    if (LengthSquared(w) < r * r) return 1;
  }
  return 0;
}

int32_t _vxeSphereTouchesCuttingObstacle(const float* p, float r, const Obstacle* obstacle) {
  const void* g = obstacle->geometry;
  switch (obstacle->type) {
    // A missing geometry is no overlap; a type not listed here, the 3D vertex and 3D edge
    // included, returns -1.
    case 3:
      return g != nullptr
                 ? _vxeSphereOverlapsPolygonPlane(p, r, static_cast<const RegionPolygon*>(g))
                 : 0;
    case kObstacle2DLine:
      return g != nullptr ? _vxeSphereOverlapsLine2D(p, r, static_cast<const Edge2D*>(g)) : 0;
    case kObstacle2DEdge:
      return g != nullptr ? _vxeSphereOverlapsEdge2D(p, r, static_cast<const Edge2D*>(g)) : 0;
    case kObstaclePlane:
      return g != nullptr ? _vxeSphereOverlapsPlane(p, r, static_cast<const Plane*>(g)) : 0;
    case kObstacleEdgePolygon:
      return g != nullptr ? _vxeSphereOverlapsEdgePolygon(p, r, static_cast<const EdgePolygon*>(g))
                          : 0;
    default: return -1;
  }
}

int32_t _vxeSphereOverlapsObstacle(const float* p, float r, const Obstacle* obstacle) {
  const void* g = obstacle->geometry;
  const int32_t type = obstacle->type;
  if (type < kObstacle2DVertex || type > kObstacleEdgePolygon) return -1;
  if (g == nullptr) return 0;
  switch (type) {
    case kObstacle2DVertex:
      return _vxeSphereOverlapsVertex2D(p, r, &static_cast<const Vector3*>(g)->x);
    case kObstacle3DVertex:
      return _vxeSphereOverlapsVertex3D(p, r, &static_cast<const Vector3*>(g)->x);
    case kObstacle2DLine: return _vxeSphereOverlapsLine2D(p, r, static_cast<const Edge2D*>(g));
    case kObstacle2DEdge: return _vxeSphereOverlapsEdge2D(p, r, static_cast<const Edge2D*>(g));
    case kObstacle3DEdge: return _vxeSphereOverlapsEdge3D(p, r, static_cast<const Edge*>(g));
    case kObstaclePlane: return _vxeSphereOverlapsPlane(p, r, static_cast<const Plane*>(g));
    // Any in-range type not named above is tested as an edge polygon.
    default: return _vxeSphereOverlapsEdgePolygon(p, r, static_cast<const EdgePolygon*>(g));
  }
}

}  // namespace vxe
