// Seeded random sphere lists turned and swept in a room with a thin panel
// and a free-standing wall segment, checked against exact geometry: a turn
// reported free has every member chord clear, a cut or refused turn leaves
// every member outside and is cut or refused only where a member would
// really meet a wall, and a swept list stopped at its nearest blocking hit
// has no member inside.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/collision/sphere_list_sweep.h"
#include "tests/collision/actor_volume_fixture.h"
#include "tests/collision/exact_geometry.h"

namespace vxe::testing {
namespace {

using exact::D3;
using exact::Random;

constexpr double kDepthTolerance = 2e-3;

constexpr float Location::*kFields[] = {&Location::x,       &Location::y,     &Location::z,
                                        &Location::heading, &Location::pitch, &Location::roll};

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

  // The deepest that any member's chord from one placement to another
  // reaches into a wall.
  double ChordsDepth(const Location& a, const Location& b) const {
    double worst = -INFINITY;
    for (size_t m = 0; m < centres_.size(); ++m) {
      worst = std::fmax(worst, ChordDepth(MemberAt(a, m), MemberAt(b, m), radii_[m]));
    }
    return worst;
  }

  // The first fraction of their chords at which a member touches a wall (1
  // when none does).
  double FirstTouch(const Location& a, const Location& b) const {
    double first = 1;
    for (size_t m = 0; m < centres_.size(); ++m) {
      const D3 p = MemberAt(a, m), q = MemberAt(b, m);
      const double length = exact::Norm(q - p);
      if (length == 0) continue;
      for (const auto& solid : solids_) {
        const exact::Contact c =
            exact::FirstContact(solid, p, (q - p) * (1 / length), length, radii_[m]);
        if (c.hit) first = std::fmin(first, c.t / length);
      }
    }
    return first;
  }

  static bool IsAngle(float Location::*f) {
    return f == &Location::heading || f == &Location::pitch || f == &Location::roll;
  }

  // The change of field f from a to b: for an angle, the turn the short way
  // round (512 steps to a turn), however b is written.
  static double Change(const Location& a, const Location& b, float Location::*f) {
    const double d = static_cast<double>(b.*f) - a.*f;
    return IsAngle(f) ? std::remainder(d, 512.0) : d;
  }

  // The placement `keep` of the way from a to b, position and angles.
  static Location Between(const Location& a, const Location& b, double keep) {
    Location at = b;
    for (float Location::*f : kFields) {
      at.*f = static_cast<float>(a.*f + Change(a, b, f) * keep);
    }
    return at;
  }

  // How much of the way from a to b the placement c lies, read on the field
  // that changes most.
  static double Kept(const Location& a, const Location& b, const Location& c) {
    double best = 0, kept = 1;
    for (float Location::*f : kFields) {
      const double d = Change(a, b, f);
      if (std::fabs(d) > best) {
        best = std::fabs(d);
        kept = Change(a, c, f) / d;
      }
    }
    return kept;
  }

  // The name of the first angle of c that does not lie `kept` of the way
  // from a to b on the short arc between them; null when all three do.
  static const char* OffTheArc(const Location& a, const Location& b, const Location& c,
                               double kept) {
    const struct {
      float Location::*field;
      const char* name;
    } angles[] = {
        {&Location::heading, "heading"}, {&Location::pitch, "pitch"}, {&Location::roll, "roll"}};
    for (const auto& angle : angles) {
      const double asked = Change(a, b, angle.field), made = Change(a, c, angle.field);
      if (std::fabs(made - asked * kept) > 1e-3 + 1e-4 * std::fabs(asked)) return angle.name;
    }
    return nullptr;
  }

  // The same target with every angle written a whole turn away, across
  // 0/512: into 0..512 when it lies outside, else out of it.
  static void WriteAcrossZero(Random& rng, Location* to) {
    for (float Location::*f : {&Location::heading, &Location::pitch, &Location::roll}) {
      float& a = to->*f;
      if (a < 0) {
        a += 512;
      } else if (a >= 512) {
        a -= 512;
      } else {
        a += rng.Chance(0.5) ? 512 : -512;
      }
    }
  }

  // Slides the placement along a random direction until some member is
  // within 0.01 of a wall; false when that leaves the room.
  bool NearAWall(Random& rng, Location* at) const {
    const D3 d = exact::Unit(exact::ToD3(rng.Point(1)));
    const double clearance = rng.Uniform(0, 0.01);
    auto slid = [&](double t) {
      Location l = *at;
      l.x = static_cast<float>(at->x + d.x * t);
      l.y = static_cast<float>(at->y + d.y * t);
      l.z = static_cast<float>(at->z + d.z * t);
      return l;
    };
    double clear = 0, met = 0;
    while (Depth(slid(met)) < -clearance) {
      met += 0.25;
      if (met > 30) return false;
    }
    for (int k = 0; k < 60; ++k) {
      const double mid = 0.5 * (clear + met);
      (Depth(slid(mid)) < -clearance ? clear : met) = mid;
    }
    *at = slid(clear);
    return at->x > 0 && at->x < 20 && at->y > 0 && at->y < 20 && at->z > 0 && at->z < 10;
  }

  // A turn of up to 40 or 160 steps of heading (half the time also pitch
  // and roll), mostly with a move of up to 3 across and 1 up or down.
  static Location RandomTurn(Random& rng, const Location& from) {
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
    return to;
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
    Location to = RandomTurn(rng, from);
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

// Each member's path is the chord from its place under from to its place
// under to. A turn is cut or refused only where a chord of the whole turn
// really reaches a wall; the move made then crosses no wall and leaves no
// member in one; it is refused only where not even 1/64 of it is free, and
// cut no shorter than the first touch unless the placement there is not
// free, and a cut turn lies on the asked turn: every angle the same share
// of the way along the short arc as the position. Half the turns start
// within 0.01 of a wall, where refusals happen; half the targets have their
// angles written across 0/512, which names the same turn.
TEST_F(SphereListPropertyTest, TurnsAreCutOrRefusedOnlyWhereAMemberWouldMeetAWall) {
  Random rng(2512);
  int failures = 0, free = 0, cut = 0;
  ActorInstance* owner = nullptr;
  auto fail = [&](const std::string& what) {
    ++failures;
    ADD_FAILURE() << what;
  };
  for (int i = 0; i < 1600 && failures < 5; ++i) {
    if (i % 40 == 0) owner = RenewList(rng, owner);
    ASSERT_NE(owner, nullptr);
    Location from = RandomPlacement(rng);
    if (!(Depth(from) < -0.02)) continue;
    if (rng.Chance(0.5) && !NearAWall(rng, &from)) continue;
    if (!(Depth(from) < 0)) continue;
    const Location start = from;
    Location asked = RandomTurn(rng, from);
    if (rng.Chance(0.5)) WriteAcrossZero(rng, &asked);
    Location to = asked;
    const int32_t result =
        SweepVolumeBetweenLocations(world_, owner->collisionVolume, &from, &to, kSweepWithFloors);
    ASSERT_GE(result, 0);
    if (result == 1) {
      ++free;  // the test above checks these chords
      continue;
    }
    char text[200];
    std::snprintf(text, sizeof text, "case %d: (%g %g %g | %g %g %g) to (%g %g %g | %g %g %g)", i,
                  start.x, start.y, start.z, start.heading, start.pitch, start.roll, asked.x,
                  asked.y, asked.z, asked.heading, asked.pitch, asked.roll);
    const bool isRefused = Kept(start, asked, to) == 0;
    if (!isRefused) ++cut;
    if (ChordsDepth(start, asked) < -kDepthTolerance) {
      fail(std::string(text) + ": every chord of the turn is clear, yet it is cut or refused");
      continue;
    }
    const double crossed = ChordsDepth(start, to), ends = Depth(to);
    if (crossed > kDepthTolerance || ends > kDepthTolerance) {
      fail(std::string(text) + ": the move made reaches " +
           std::to_string(std::fmax(crossed, ends)) + " into a wall");
    }
    if (isRefused) {
      if (ChordsDepth(start, Between(start, asked, 1.0 / 64)) < -kDepthTolerance) {
        fail(std::string(text) + ": refused, though 1/64 of the turn is free");
      }
      continue;
    }
    const double kept = Kept(start, asked, to);
    if (const char* angle = OffTheArc(start, asked, to, kept)) {
      fail(std::string(text) + ": cut at " + std::to_string(kept) + ", its " + angle +
           " is off the short arc to the target");
      continue;
    }
    // Cut short of the first touch: some placement in between must be
    // blocked, or the one just short of the touch.
    const double first = FirstTouch(start, asked);
    if (kept + 1.0 / 64 < first) {
      bool blocked = ChordsDepth(start, Between(start, asked, first * (1 - 1.0 / 1024))) >= 0;
      for (double g = kept + 1.0 / 64; g < first && !blocked; g += 1.0 / 64) {
        blocked = ChordsDepth(start, Between(start, asked, g)) >= 0;
      }
      if (!blocked) {
        fail(std::string(text) + ": cut at " + std::to_string(kept) +
             ", though every placement up to the first touch at " + std::to_string(first) +
             " is free");
      }
    }
  }
  EXPECT_GT(free, 100);
  EXPECT_GT(cut, 200);
}

}  // namespace
}  // namespace vxe::testing
