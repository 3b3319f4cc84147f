// Seeded random sphere lists turned and swept in a room with a thin panel
// and a free-standing wall segment, checked against exact geometry: a turn
// reported free has every member chord clear, a cut or refused turn leaves
// every member outside, and a swept list stopped at its nearest blocking hit
// has no member inside.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine/collision/sphere_list_sweep.h"
#include "tests/collision/actor_volume_fixture.h"
#include "tests/collision/exact_geometry.h"

namespace vxe::testing {
namespace {

using exact::D3;
using exact::Random;

constexpr double kDepthTolerance = 2e-3;

// Room (0,0,0)-(20,20,10) with a square panel in the plane x = 10 (y and z
// from 6 to 14 and 2 to 8) and a vertical wall segment from (4, 15) to
// (8, 15).
class SphereListPropertyTest : public ActorVolumeTest {
 protected:
  void SetUp() override {
    TestWorldBuilder builder;
    room_ = builder.AddRoom({0, 0, 0}, {20, 20, 10});
    Use(builder.Build());
    const int32_t first = AddVertices(
        room_, {{10, 6, 2}, {10, 14, 2}, {10, 14, 8}, {10, 6, 8}, {4, 15, 0}, {8, 15, 0}});
    Vector3* v = &R(room_)->vertices[first];
    AddObstacle(room_, kObstacleEdgePolygon, NewEdgePolygon(v, 4));
    AddObstacle(room_, kObstacle2DEdge, NewEdge2D(kEdge2DEdge, &v[4], &v[5]));
    solids_ = {
        // The solid beyond each face of the room.
        [](D3 q) { return std::fmax(q.x, 0.0); },
        [](D3 q) { return std::fmax(20 - q.x, 0.0); },
        [](D3 q) { return std::fmax(q.y, 0.0); },
        [](D3 q) { return std::fmax(20 - q.y, 0.0); },
        [](D3 q) { return std::fmax(q.z, 0.0); },
        [](D3 q) { return std::fmax(10 - q.z, 0.0); },
        [](D3 q) {
          return exact::ToPolygon(q, {{10, 6, 2}, {10, 14, 2}, {10, 14, 8}, {10, 6, 8}});
        },
        [](D3 q) {
          return exact::ToSegment(exact::Flat(q), {4, 15, 0}, {8, 15, 0});
        },
    };
  }

  double Clearance(D3 p) const {
    double best = INFINITY;
    for (const auto& solid : solids_) best = std::fmin(best, solid(p));
    return best;
  }

  // The smallest clearance less radius along a member's chord.
  double ChordDepth(D3 a, D3 b, double r) const {
    const double length = exact::Norm(b - a);
    if (length == 0) return r - Clearance(a);
    double worst = -INFINITY;
    for (const auto& solid : solids_) {
      worst = std::fmax(
          worst, r - exact::FirstContact(solid, a, (b - a) * (1 / length), length, r).minimum);
    }
    return worst;
  }

  // A random list of two to four members and its owner.
  ActorInstance* RandomList(Random& rng) {
    std::vector<Vector3> centres;
    std::vector<float> radii;
    const int count = 2 + rng.Pick(3);
    double bounding = 0;
    for (int i = 0; i < count; ++i) {
      centres.push_back(rng.Point(2));
      radii.push_back(static_cast<float>(rng.Uniform(0.3, 1)));
      bounding = std::fmax(bounding, exact::Norm(exact::ToD3(centres.back())) + radii.back());
    }
    centres_ = centres;
    radii_ = radii;
    SphereListInstance* list = SphereList(centres, radii, static_cast<float>(bounding) + 1e-3f);
    return Actor(nullptr, list, 1, 1, 1, 1.0f, static_cast<float>(bounding));
  }

  // Every so many cases a new random list replaces the last one.
  ActorInstance* RenewList(Random& rng, ActorInstance* last) {
    if (last != nullptr && DeleteActor(world_, last) != 0) return nullptr;
    return RandomList(rng);
  }

  // Member i's centre under a placement, from the frame's axes.
  D3 MemberAt(const Location& at, size_t i) const {
    const double k = 2 * M_PI / 512;
    const double h = std::trunc(at.heading) * k, p = std::trunc(at.pitch) * k,
                 r = std::trunc(at.roll) * k;
    const double ch = std::cos(h), sh = std::sin(h), cp = std::cos(p), sp = std::sin(p),
                 cr = std::cos(r), sr = std::sin(r);
    const D3 X{cp * ch, cp * sh, sp};
    const D3 Y{-sp * sr * ch - cr * sh, cr * ch - sp * sr * sh, sr * cp};
    const D3 Z{sr * sh - cr * sp * ch, -cr * sp * sh - sr * ch, cr * cp};
    const Vector3& c = centres_[i];
    return D3{at.x, at.y, at.z} + X * c.x + Y * c.y + Z * c.z;
  }

  // The deepest that any member lies inside under a placement.
  double Depth(const Location& at) const {
    double worst = -INFINITY;
    for (size_t i = 0; i < centres_.size(); ++i) {
      worst = std::fmax(worst, radii_[i] - Clearance(MemberAt(at, i)));
    }
    return worst;
  }

  Location RandomPlacement(Random& rng) const {
    return Location{static_cast<float>(rng.Uniform(2, 18)),
                    static_cast<float>(rng.Uniform(2, 18)),
                    static_cast<float>(rng.Uniform(2, 8)),
                    static_cast<float>(rng.Uniform(0, 512)),
                    static_cast<float>(rng.Uniform(0, 512)),
                    static_cast<float>(rng.Uniform(0, 512)),
                    0};
  }

  int32_t room_ = 0;
  std::vector<std::function<double(D3)>> solids_;
  std::vector<Vector3> centres_;
  std::vector<float> radii_;
};

TEST_F(SphereListPropertyTest, FreeTurnsHaveClearChordsAndCutTurnsLeaveEveryMemberOutside) {
  Random rng(1412);
  int failures = 0, free = 0, cut = 0, refused = 0;
  ActorInstance* owner = nullptr;
  for (int i = 0; i < 2000 && failures < 5; ++i) {
    if (i % 40 == 0) owner = RenewList(rng, owner);
    ASSERT_NE(owner, nullptr);
    Location from = RandomPlacement(rng);
    if (!(Depth(from) < -0.02)) continue;
    Location to = from;
    const double turn = rng.Chance(0.5) ? 40 : 160;
    to.heading += static_cast<float>(rng.Uniform(-turn, turn));
    if (rng.Chance(0.5)) {
      to.pitch += static_cast<float>(rng.Uniform(-turn, turn));
      to.roll += static_cast<float>(rng.Uniform(-turn, turn));
    }
    if (rng.Chance(0.7)) {
      to.x += static_cast<float>(rng.Uniform(-3, 3));
      to.y += static_cast<float>(rng.Uniform(-3, 3));
      to.z += static_cast<float>(rng.Uniform(-1, 1));
    }
    const Location asked = to;
    const int32_t result =
        SweepVolumeBetweenLocations(world_, owner->collisionVolume, &from, &to, kSweepWithFloors);
    ASSERT_GE(result, 0);
    char text[200];
    std::snprintf(text, sizeof text, "case %d: (%g %g %g | %g %g %g) to (%g %g %g | %g %g %g)", i,
                  from.x, from.y, from.z, from.heading, from.pitch, from.roll, asked.x, asked.y,
                  asked.z, asked.heading, asked.pitch, asked.roll);
    if (result == 1) {
      ++free;
      for (size_t m = 0; m < centres_.size(); ++m) {
        const double depth = ChordDepth(MemberAt(from, m), MemberAt(to, m), radii_[m]);
        if (depth > kDepthTolerance) {
          ++failures;
          ADD_FAILURE() << text << ": member " << m << " chord reaches " << depth << " deep";
        }
      }
    } else {
      (to.x == from.x && to.y == from.y && to.heading == from.heading ? refused : cut)++;
      const double depth = Depth(to);
      if (depth > kDepthTolerance) {
        ++failures;
        ADD_FAILURE() << text << ": a member ends " << depth << " deep";
      }
    }
  }
  EXPECT_GT(free, 200);
  EXPECT_GT(cut + refused, 100);
}

TEST_F(SphereListPropertyTest, SweptListStoppedAtItsNearestBlockingHitHasNoMemberInside) {
  Random rng(1411);
  int failures = 0, blocked = 0;
  ActorInstance* owner = nullptr;
  SweepHitList hits{};
  for (int i = 0; i < 2000 && failures < 5; ++i) {
    if (i % 40 == 0) owner = RenewList(rng, owner);
    ASSERT_NE(owner, nullptr);
    const Location at = RandomPlacement(rng);
    ASSERT_EQ(MoveActor(world_, owner, &at), 0);
    if (!(Depth(at) < -0.02)) continue;
    // Mostly toward the panel or the wall segment.
    D3 aim = rng.Chance(0.5) ? D3{10, rng.Uniform(5, 15), rng.Uniform(1, 9)}
                             : D3{rng.Uniform(3, 9), 15, 5};
    if (rng.Chance(0.2)) aim = exact::ToD3(rng.Point(20));
    D3 u = aim - D3{at.x, at.y, at.z};
    if (exact::Norm(u) < 1e-3) continue;
    u = exact::Unit(u);
    const float direction[3] = {static_cast<float>(u.x), static_cast<float>(u.y),
                                static_cast<float>(u.z)};
    const float length = static_cast<float>(rng.Uniform(0.2, 12));
    Location from = at;
    Location to = at;
    to.x += direction[0] * length;
    to.y += direction[1] * length;
    to.z += direction[2] * length;
    ASSERT_GE(SweepVolume(world_, &from, owner->collisionVolume, 1.0f, &to, direction, length,
                          &hits, kSweepWithFloors),
              0);
    float end = length;
    for (int32_t h = 0; h < hits.count; ++h) {
      const SweepHit& hit = hits.hits[h];
      if (hit.source == kHitSourceObstacle && hit.contact == kHitTouch && hit.crossable == 0 &&
          hit.distance < end) {
        end = hit.distance;
      }
    }
    if (end < length) ++blocked;
    Location stop = at;
    stop.x += direction[0] * end;
    stop.y += direction[1] * end;
    stop.z += direction[2] * end;
    const double depth = Depth(stop);
    if (depth > kDepthTolerance) {
      ++failures;
      ADD_FAILURE() << "case " << i << ": from (" << at.x << " " << at.y << " " << at.z << " | "
                    << at.heading << " " << at.pitch << " " << at.roll << ") along (" << u.x << " "
                    << u.y << " " << u.z << ") for " << length << ": a member ends " << depth
                    << " deep";
    }
  }
  EXPECT_GT(blocked, 300);
}

}  // namespace
}  // namespace vxe::testing
