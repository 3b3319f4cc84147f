// An independent reference for the swept-sphere tests: distances from a point
// to points, segments, convex polygons, planes and vertical walls, in double
// precision, and the first contact of a sphere moving along a segment found
// from the distance alone. Every set here is convex, so the distance along a
// straight move is a convex function of the distance travelled: its minimum
// is found by golden-section search and the first contact before it by
// bisection, with no closed-form contact formula at all.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/geometry.h"

namespace vxe::testing::exact {

struct D3 {
  double x, y, z;
};

inline D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 operator*(D3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 Cross(D3 a, D3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Norm(D3 a) { return std::sqrt(Dot(a, a)); }
inline D3 Flat(D3 a) { return {a.x, a.y, 0.0}; }
inline D3 Unit(D3 v) { return v * (1 / Norm(v)); }
inline D3 ToD3(const float* p) { return {p[0], p[1], p[2]}; }
inline D3 ToD3(const Vector3& v) { return {v.x, v.y, v.z}; }

// The seeded generator of the randomised tests.
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  double Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(engine_);
  }
  bool Chance(double p) { return Uniform(0, 1) < p; }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  Vector3 Point(double extent) {
    return Vector3{static_cast<float>(Uniform(-extent, extent)),
                   static_cast<float>(Uniform(-extent, extent)),
                   static_cast<float>(Uniform(-extent, extent))};
  }

 private:
  std::mt19937 engine_;
};

inline double ToPoint(D3 p, D3 q) { return Norm(p - q); }

inline double ToSegment(D3 p, D3 a, D3 b) {
  const D3 g = b - a;
  const double gg = Dot(g, g);
  double t = gg > 0 ? Dot(p - a, g) / gg : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return Norm(p - (a + g * t));
}

// A convex planar polygon (corners in order, either winding).
inline double ToPolygon(D3 p, const std::vector<D3>& corners) {
  const size_t n = corners.size();
  const D3 normal = Cross(corners[1] - corners[0], corners[2] - corners[0]);
  const double length = Norm(normal);
  const D3 unit = normal * (1.0 / length);
  const double height = Dot(p - corners[0], unit);
  const D3 foot = p - unit * height;
  bool inside = true;
  for (size_t i = 0; i < n; ++i) {
    const D3 a = corners[i], b = corners[(i + 1) % n];
    if (Dot(Cross(b - a, foot - a), unit) < 0) inside = false;
  }
  if (inside) return std::fabs(height);
  double best = INFINITY;
  for (size_t i = 0; i < n; ++i)
    best = std::min(best, ToSegment(p, corners[i], corners[(i + 1) % n]));
  return best;
}

// A plane a x + b y + c z + d = 0 with (a, b, c) of any length.
inline double ToPlane(D3 p, D3 n, double d) { return std::fabs(Dot(p, n) + d) / Norm(n); }

// The first contact of a sphere of radius r whose centre moves from S along
// the unit u for L, with the set whose distance function is `distance`.
struct Contact {
  bool hit;
  double t;        // where the sphere first touches (0 when it starts within r)
  double minimum;  // the smallest distance along the whole move
  double tMinimum;
};

inline Contact FirstContact(const std::function<double(D3)>& distance, D3 S, D3 u, double L,
                            double r) {
  auto at = [&](double t) { return distance(S + u * t); };
  // Golden-section search for the minimum of a convex function on [0, L].
  const double k = (std::sqrt(5.0) - 1) / 2;
  double lo = 0, hi = L;
  double a = hi - k * (hi - lo), b = lo + k * (hi - lo);
  double fa = at(a), fb = at(b);
  for (int i = 0; i < 120 && hi - lo > 1e-13; ++i) {
    if (fa <= fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - k * (hi - lo);
      fa = at(a);
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + k * (hi - lo);
      fb = at(b);
    }
  }
  Contact c{};
  c.tMinimum = 0.5 * (lo + hi);
  c.minimum = at(c.tMinimum);
  const double d0 = at(0), dL = at(L);
  if (d0 < c.minimum) c.minimum = d0, c.tMinimum = 0;
  if (dL < c.minimum) c.minimum = dL, c.tMinimum = L;
  if (d0 <= r) return Contact{true, 0.0, c.minimum, c.tMinimum};
  if (c.minimum > r) return c;
  // The distance falls from above r to the minimum: bisect for r.
  double outside = 0, within = c.tMinimum;
  for (int i = 0; i < 200 && within - outside > 1e-14; ++i) {
    const double mid = 0.5 * (outside + within);
    (at(mid) <= r ? within : outside) = mid;
  }
  c.hit = true;
  c.t = within;
  return c;
}

}  // namespace vxe::testing::exact
