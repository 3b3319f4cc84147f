// Seeded random moves of a sphere against every kind of geometry, checked
// against the exact reference of exact_geometry.h: a move that starts clear
// of the geometry reports its first contact where the reference finds it,
// never reports a contact that is not there, and never ends inside.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/collision/sweep_tests.h"
#include "tests/collision/exact_geometry.h"
#include "tests/support/collision_fixture.h"

namespace vxe::testing {
namespace {

using exact::D3;
using exact::Random;
using exact::ToD3;
using exact::Unit;

constexpr int kCases = 3000;
// A contact whose closest approach is within kGraze of the radius is a
// graze: its distance is ill-conditioned and only the depth is checked.
constexpr double kGraze = 0.01;
constexpr double kDistanceTolerance = 2e-3;
constexpr double kDepthTolerance = kGraze + 1e-3;

void FillEdge(Edge* e, Vector3* v0, Vector3* v1) {
  const float dx = v1->x - v0->x, dy = v1->y - v0->y, dz = v1->z - v0->z;
  *e = Edge{kEdge, v0, v1, std::sqrt(dx * dx + dy * dy + dz * dz)};
}

// One random geometry, its reference distance, a point on it to aim at, a
// direction to move almost along (none: zero), and the test under check.
struct Trial {
  std::vector<Vector3> vertices;
  std::vector<Edge> edges;
  Edge2D edge2D{};
  Edge edge{};
  Plane plane{};
  EdgePolygon polygon{};
  bool twoD = false;
  std::function<double(D3)> distance;
  std::function<D3(Random&)> sample;
  D3 along{0, 0, 0};
  std::function<void(const SweepSegment*, SweepTestResult*)> sweep;
};

using MakeTrial = void (*)(Random&, Trial*);

void MakePoint3D(Random& rng, Trial* t) {
  t->vertices = {rng.Point(5)};
  const D3 p = ToD3(t->vertices[0]);
  t->distance = [p](D3 q) { return exact::ToPoint(q, p); };
  t->sample = [p](Random&) { return p; };
  t->sweep = [t](const SweepSegment* s, SweepTestResult* out) {
    _vxeSweepSphereVertex3D(s, &t->vertices[0].x, kTestAll, out);
  };
}

void MakePoint2D(Random& rng, Trial* t) {
  MakePoint3D(rng, t);
  t->twoD = true;
  const D3 p = ToD3(t->vertices[0]);
  t->distance = [p](D3 q) { return exact::ToPoint(exact::Flat(q), exact::Flat(p)); };
  t->sweep = [t](const SweepSegment* s, SweepTestResult* out) {
    _vxeSweepCircleVertex2D(s, &t->vertices[0].x, kTestAll, out);
  };
}

// Edge2D coefficients as the world builder makes them: (a, b) the unit
// normal, the edge running from v0 to v1.
void Fill2D(Trial* t) {
  Vector3* v0 = &t->vertices[0];
  Vector3* v1 = &t->vertices[1];
  const float dx = v1->x - v0->x, dy = v1->y - v0->y;
  const float length = std::sqrt(dx * dx + dy * dy);
  t->edge2D = Edge2D{kEdge2DEdge, dy / length, -dx / length, 0, v0, v1, length};
  t->edge2D.c = -(t->edge2D.a * v1->x + t->edge2D.b * v1->y);
  t->twoD = true;
}

void MakeLine2D(Random& rng, Trial* t) {
  t->vertices = {rng.Point(5), rng.Point(5)};
  Fill2D(t);
  t->edge2D.kind = kEdge2DLine;
  const double a = t->edge2D.a, b = t->edge2D.b, c = t->edge2D.c;
  t->distance = [a, b, c](D3 q) { return std::fabs(a * q.x + b * q.y + c) / std::hypot(a, b); };
  const D3 p0 = ToD3(t->vertices[0]), p1 = ToD3(t->vertices[1]);
  t->sample = [p0, p1](Random& r) { return p0 + (p1 - p0) * r.Uniform(-2, 3); };
  t->sweep = [t](const SweepSegment* s, SweepTestResult* out) {
    _vxeSweepCircleLine2D(s, &t->edge2D, kTestAll, out);
  };
}

void MakeEdge2D(Random& rng, Trial* t) {
  t->vertices = {rng.Point(5), rng.Point(5)};
  Fill2D(t);
  const D3 p0 = ToD3(t->vertices[0]), p1 = ToD3(t->vertices[1]);
  t->distance = [p0, p1](D3 q) {
    return exact::ToSegment(exact::Flat(q), exact::Flat(p0), exact::Flat(p1));
  };
  t->sample = [p0, p1](Random& r) { return p0 + (p1 - p0) * r.Uniform(0, 1); };
  t->along = exact::Flat(p1 - p0);
  t->sweep = [t](const SweepSegment* s, SweepTestResult* out) {
    _vxeSweepCircleEdge2D(s, &t->edge2D, kTestAll, out);
  };
}

void MakePlane(Random& rng, Trial* t) {
  Vector3 n = rng.Point(1);
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  n = Vector3{n.x / length, n.y / length, n.z / length};
  t->plane = Plane{kPlane, n.x, n.y, n.z, static_cast<float>(rng.Uniform(-4, 4))};
  const D3 normal = ToD3(n);
  const double d = t->plane.d;
  t->distance = [normal, d](D3 q) { return exact::ToPlane(q, normal, d); };
  t->sample = [normal, d](Random& r) {
    const D3 p{r.Uniform(-5, 5), r.Uniform(-5, 5), r.Uniform(-5, 5)};
    return p - normal * ((exact::Dot(p, normal) + d) / exact::Dot(normal, normal));
  };
  t->sweep = [t](const SweepSegment* s, SweepTestResult* out) {
    _vxeSweepSpherePlane(s, &t->plane, kTestAll, out);
  };
}

void MakeEdge3D(Random& rng, Trial* t) {
  t->vertices = {rng.Point(5), rng.Point(5)};
  FillEdge(&t->edge, &t->vertices[0], &t->vertices[1]);
  const D3 p0 = ToD3(t->vertices[0]), p1 = ToD3(t->vertices[1]);
  t->distance = [p0, p1](D3 q) { return exact::ToSegment(q, p0, p1); };
  t->sample = [p0, p1](Random& r) { return p0 + (p1 - p0) * r.Uniform(0, 1); };
  t->along = p1 - p0;
  t->sweep = [t](const SweepSegment* s, SweepTestResult* out) {
    _vxeSweepSphereEdge3D(s, &t->edge, kTestAll, out);
  };
}

// A convex polygon of 3 to 6 corners in a random plane: a thin panel, solid
// from both sides.
void MakePolygon(Random& rng, Trial* t) {
  const D3 centre = ToD3(rng.Point(3));
  D3 n = ToD3(rng.Point(1));
  n = n * (1 / exact::Norm(n));
  D3 e1 = exact::Cross(n, std::fabs(n.x) < 0.6 ? D3{1, 0, 0} : D3{0, 1, 0});
  e1 = e1 * (1 / exact::Norm(e1));
  const D3 e2 = exact::Cross(n, e1);
  const int count = 3 + rng.Pick(4);
  std::vector<double> angles;
  for (int i = 0; i < count; ++i) angles.push_back(rng.Uniform(0, 2 * M_PI));
  std::sort(angles.begin(), angles.end());
  const double size = rng.Uniform(1, 4);
  for (double a : angles) {
    const D3 p = centre + e1 * (size * std::cos(a)) + e2 * (size * std::sin(a));
    t->vertices.push_back(
        Vector3{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
  }
  t->edges.resize(count);
  for (int i = 0; i < count; ++i) {
    FillEdge(&t->edges[i], &t->vertices[i], &t->vertices[(i + 1) % count]);
  }
  t->polygon.kind = kEdgePolygon;
  t->polygon.edgeCount = count;
  t->polygon.edges = t->edges.data();
  vxeEdgePolygonPlane(&t->polygon);
  std::vector<D3> corners;
  for (const Vector3& v : t->vertices) corners.push_back(ToD3(v));
  t->distance = [corners](D3 q) { return exact::ToPolygon(q, corners); };
  t->sample = [corners](Random& r) {
    const D3 a = corners[0], b = corners[1 + r.Pick(static_cast<int>(corners.size()) - 2)];
    const D3 c = corners[2 + r.Pick(static_cast<int>(corners.size()) - 2)];
    const double u = r.Uniform(0, 1), v = r.Uniform(0, 1 - u);
    return a + (b - a) * u + (c - a) * v;
  };
  t->sweep = [t](const SweepSegment* s, SweepTestResult* out) {
    _vxeSweepSphereEdgePolygon(s, &t->polygon, kTestAll, out);
  };
}

// A move that starts clear of the geometry: mostly aimed at it (for a 2D
// geometry often climbing or falling as well), sometimes almost along an
// edge from beyond its end, sometimes anywhere.
bool MakeMove(Random& rng, const Trial& t, SweepSegment* seg) {
  const float r = static_cast<float>(rng.Uniform(0.1, 3));
  D3 S{};
  for (int tries = 0;; ++tries) {
    if (tries == 50) return false;
    S = ToD3(rng.Point(8));
    if (t.distance(S) > r + 0.02) break;
  }
  D3 u{};
  double reach = 10;
  const double kind = rng.Uniform(0, 1);
  if (kind < 0.15 && exact::Norm(t.along) > 0) {
    // Almost along the edge, starting out beyond one of its ends.
    const D3 g = Unit(t.along);
    const D3 side{rng.Uniform(-1, 1), rng.Uniform(-1, 1), t.twoD ? 0 : rng.Uniform(-1, 1)};
    const D3 end = rng.Chance(0.5) ? t.sample(rng) : t.sample(rng);
    const double beyond = rng.Uniform(0.05, 4) + r;
    const D3 start = (rng.Chance(0.5) ? end + g * (beyond + 10) : end - g * (beyond + 10));
    S = start + side * (r * rng.Uniform(0, 1.2));
    if (!(t.distance(S) > r + 0.02)) return false;
    const D3 toward = Unit(end - S);
    const double tilt = std::pow(10.0, rng.Uniform(-5, -1));
    u = Unit(toward + D3{rng.Uniform(-tilt, tilt), rng.Uniform(-tilt, tilt),
                         t.twoD ? 0 : rng.Uniform(-tilt, tilt)});
    reach = exact::Norm(end - S);
  } else if (kind < 0.85) {
    const D3 target =
        t.sample(rng) + D3{rng.Uniform(-r, r), rng.Uniform(-r, r), rng.Uniform(-r, r)};
    u = target - S;
    reach = exact::Norm(u);
    if (t.twoD && rng.Chance(0.6)) u.z = exact::Norm(exact::Flat(u)) * rng.Uniform(-3, 3);
    if (exact::Norm(u) == 0) return false;
    u = Unit(u);
  } else {
    u = Unit(ToD3(rng.Point(1)));
  }
  const double L = rng.Uniform(0, 1.6 * reach + 1);
  const float fu[3] = {static_cast<float>(u.x), static_cast<float>(u.y), static_cast<float>(u.z)};
  const float length = std::sqrt(fu[0] * fu[0] + fu[1] * fu[1] + fu[2] * fu[2]);
  *seg = Segment(Vector3{static_cast<float>(S.x), static_cast<float>(S.y), static_cast<float>(S.z)},
                 Vector3{fu[0] / length, fu[1] / length, fu[2] / length}, static_cast<float>(L), r);
  return true;
}

class SweepPropertyTest : public CollisionTest {};

TEST_F(SweepPropertyTest, FirstContactAgreesWithExactGeometryAndNeverEndsInside) {
  const struct {
    const char* name;
    MakeTrial make;
  } kinds[] = {
      {"3D point", MakePoint3D}, {"2D point", MakePoint2D}, {"2D line", MakeLine2D},
      {"2D edge", MakeEdge2D},   {"plane", MakePlane},      {"3D edge", MakeEdge3D},
      {"polygon", MakePolygon},
  };
  uint32_t seed = 14;
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Random rng(seed++);
    int failures = 0, hits = 0, cases = 0;
    for (int i = 0; i < kCases && failures < 5; ++i) {
      Trial t;
      kind.make(rng, &t);
      SweepSegment seg;
      if (!MakeMove(rng, t, &seg)) continue;
      ++cases;
      SweepTestResult got{};
      t.sweep(&seg, &got);
      const D3 S = ToD3(seg.start), u = ToD3(seg.direction);
      const double L = seg.length, r = seg.radius;
      const exact::Contact want = exact::FirstContact(t.distance, S, u, L, r);
      const double end = got.hit ? got.distance : L;
      const double depth = r - t.distance(S + u * end);
      std::string fault;
      if (want.hit && want.minimum < r - kGraze && want.t < L - kDistanceTolerance) {
        ++hits;
        if (!got.hit) {
          fault = "missed";
        } else if (std::fabs(got.distance - want.t) > kDistanceTolerance) {
          fault = "wrong distance";
        }
      }
      if (fault.empty() && got.hit && -depth > kDistanceTolerance) fault = "contact not there";
      if (fault.empty() && depth > kDepthTolerance) fault = "ends inside";
      if (fault.empty()) continue;
      ++failures;
      char text[400];
      std::snprintf(text, sizeof text,
                    "%s: S (%.9g %.9g %.9g) u (%.9g %.9g %.9g) L %.9g r %.9g: got %d at %.9g, "
                    "exact %d at %.9g (closest %.9g), depth %.3g",
                    fault.c_str(), S.x, S.y, S.z, u.x, u.y, u.z, L, r, got.hit,
                    got.hit ? got.distance : 0.0, want.hit, want.t, want.minimum, depth);
      ADD_FAILURE() << text;
    }
    // The moves mostly reach the geometry, so the comparison means something.
    EXPECT_GT(cases, kCases * 9 / 10);
    EXPECT_GT(hits, cases / 4);
  }
}

// Two rooms of 10 x 10 x 10 side by side along x, joined through a cutting
// portal at x = 10: solid outside the box (0,0,0)-(20,10,10). Room 0 holds a
// thin square panel at x = 5 (solid from both sides, its rim and corners
// included); room 1 a vertical wall segment of unlimited height from (12, 7)
// to (17, 7), a pole from (15, 3, 0) to (15, 3, 6) whose top end stands
// free, a vertical post at (13, 2) and a point at (17, 4, 5).
class WalkPropertyTest : public CollisionTest {
 protected:
  void SetUp() override {
    TestWorldBuilder builder;
    const int32_t a = builder.AddRoom({0, 0, 0}, {10, 10, 10});
    const int32_t b = builder.AddRoom({10, 0, 0}, {20, 10, 10});
    builder.Join(a, b);
    Use(builder.Build());
    MakeCutting(a, {kFaceMaxX});
    MakeCutting(b, {kFaceMinX});
    const int32_t panel = AddVertices(a, {{5, 2, 2}, {5, 8, 2}, {5, 8, 8}, {5, 2, 8}});
    AddObstacle(a, kObstacleEdgePolygon, NewEdgePolygon(&R(a)->vertices[panel], 4));
    const int32_t first =
        AddVertices(b, {{12, 7, 0}, {17, 7, 0}, {15, 3, 0}, {15, 3, 6}, {13, 2, 0}, {17, 4, 5}});
    Vector3* v = &R(b)->vertices[first];
    AddObstacle(b, kObstacle2DEdge, NewEdge2D(kEdge2DEdge, &v[0], &v[1]));
    AddObstacle(b, kObstacle3DEdge, NewEdge(&v[2], &v[3]));
    AddObstacle(b, kObstacle2DVertex, &v[4]);
    AddObstacle(b, kObstacle3DVertex, &v[5]);

    using exact::Flat;
    // The solid half-space n . q + d >= 0 outside one face of the box.
    auto plane = [](D3 n, double d) {
      return [n, d](D3 q) { return std::fmax(-(exact::Dot(q, n) + d), 0.0); };
    };
    solids_ = {
        plane({-1, 0, 0}, 0),
        plane({1, 0, 0}, -20),
        plane({0, -1, 0}, 0),
        plane({0, 1, 0}, -10),
        plane({0, 0, -1}, 0),
        plane({0, 0, 1}, -10),
        [](D3 q) {
          return exact::ToPolygon(q, {{5, 2, 2}, {5, 8, 2}, {5, 8, 8}, {5, 2, 8}});
        },
        [](D3 q) {
          return exact::ToSegment(Flat(q), {12, 7, 0}, {17, 7, 0});
        },
        [](D3 q) {
          return exact::ToSegment(q, {15, 3, 0}, {15, 3, 6});
        },
        [](D3 q) {
          return exact::ToPoint(Flat(q), {13, 2, 0});
        },
        [](D3 q) {
          return exact::ToPoint(q, {17, 4, 5});
        },
    };
    // Points to aim at: the panel's corners and middle, the wall's ends, the
    // pole's free top, the post, the point and the portal.
    targets_ = {{5, 2, 2},  {5, 8, 8},  {5, 5, 5},  {12, 7, 4}, {17, 7, 6},
                {15, 3, 6}, {13, 2, 3}, {17, 4, 5}, {10, 5, 5}, {19, 9, 9}};
  }

  double Clearance(D3 p) const {
    double best = INFINITY;
    for (const auto& solid : solids_) best = std::fmin(best, solid(p));
    return best;
  }

  std::vector<std::function<double(D3)>> solids_;
  std::vector<D3> targets_;
  SweepHitList hits_{};
};

// The nearest touch of something that does not lead elsewhere, or L.
float BlockedAt(const SweepHitList& hits, float length) {
  float best = length;
  for (int32_t i = 0; i < hits.count; ++i) {
    const SweepHit& h = hits.hits[i];
    if (h.contact == kHitTouch && h.crossable == 0 && h.distance < best) best = h.distance;
  }
  return best;
}

TEST_F(WalkPropertyTest, SweptSphereStopsAtTheFirstContactAndNeverEndsInsideOrBeyond) {
  Random rng(1414);
  int failures = 0, blocked = 0, crossed = 0, walks = 0;
  for (int i = 0; i < kCases && failures < 5; ++i) {
    const double r = rng.Uniform(0.1, 2.5);
    const D3 S{rng.Uniform(0, 20), rng.Uniform(0, 10), rng.Uniform(0, 10)};
    if (!(Clearance(S) > r + 0.02)) continue;
    const D3 aim = targets_[rng.Pick(static_cast<int>(targets_.size()))] +
                   D3{rng.Uniform(-r, r), rng.Uniform(-r, r), rng.Uniform(-r, r)};
    D3 u = rng.Chance(0.8) ? aim - S : ToD3(rng.Point(1));
    if (exact::Norm(u) < 1e-3) continue;
    u = Unit(u);
    // Any speed: from a short step to far beyond the world.
    const double L = std::pow(10.0, rng.Uniform(-1, 1.6));
    const SweepSegment seg =
        Segment(Vector3{static_cast<float>(S.x), static_cast<float>(S.y), static_cast<float>(S.z)},
                Vector3{static_cast<float>(u.x), static_cast<float>(u.y), static_cast<float>(u.z)},
                static_cast<float>(L), static_cast<float>(r));
    ++walks;
    Location from = At(seg.start[0], seg.start[1], seg.start[2]);
    const Location to = At(seg.end[0], seg.end[1], seg.end[2]);
    ASSERT_EQ(_vxeSweepSphere(world_, &from, seg.radius, &to, seg.direction, seg.length, &hits_,
                              kSweepWithFloors),
              1);
    const D3 Sf = ToD3(seg.start), uf = ToD3(seg.direction);
    const double end = BlockedAt(hits_, seg.length);
    // The first contact with any solid, and whether it is a clear one.
    double first = INFINITY;
    bool clear = false;
    for (const auto& solid : solids_) {
      const exact::Contact c = exact::FirstContact(solid, Sf, uf, seg.length, seg.radius);
      if (c.hit && c.t < first) {
        first = c.t;
        clear = c.minimum < seg.radius - kGraze;
      }
    }
    const D3 stop = Sf + uf * end;
    if (end < seg.length) ++blocked;
    if ((Sf.x < 10) != (stop.x < 10)) ++crossed;
    std::string fault;
    if (first < seg.length - kDistanceTolerance && clear &&
        std::fabs(end - first) > kDistanceTolerance) {
      fault = "first contact";
    } else if (Clearance(stop) < seg.radius - kDepthTolerance) {
      fault = "ends inside";
    } else if (end < seg.length && end < first - kDistanceTolerance) {
      fault = "stopped short";
    }
    if (fault.empty()) continue;
    ++failures;
    char text[300];
    std::snprintf(text, sizeof text,
                  "%s: S (%.9g %.9g %.9g) u (%.9g %.9g %.9g) L %.9g r %.9g: stops at %.9g, "
                  "exact contact %.9g, clearance %.9g",
                  fault.c_str(), Sf.x, Sf.y, Sf.z, uf.x, uf.y, uf.z,
                  static_cast<double>(seg.length), static_cast<double>(seg.radius), end, first,
                  Clearance(stop));
    ADD_FAILURE() << text;
  }
  EXPECT_GT(walks, kCases / 3);
  EXPECT_GT(blocked, walks / 3);
  EXPECT_GT(crossed, walks / 20);
}

}  // namespace
}  // namespace vxe::testing
