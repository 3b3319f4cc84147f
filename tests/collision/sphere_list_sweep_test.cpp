// Sphere-list volumes swept, tested at rest and turned between placements,
// in one room of 20 x 20 x 10.
#include "engine/collision/sphere_list_sweep.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/collision/actor_volume_fixture.h"

namespace vxe::testing {
namespace {

class SphereListSweepTest : public ActorVolumeTest {
 protected:
  void SetUp() override {
    TestWorldBuilder builder;
    room_ = builder.AddRoom({0, 0, 0}, {20, 20, 10});
    Use(builder.Build());
  }

  // An owner whose list has members of radius r0 and r1 at (+2, 0, 0) and
  // (-2, 0, 0), bounding radius 3.5.
  ActorInstance* ListOwner(float x, float y, float z, float r0 = 1.0f, float r1 = 1.0f,
                           float heading = 0.0f) {
    SphereListInstance* list = SphereList({{2, 0, 0}, {-2, 0, 0}}, {r0, r1}, 3.5f);
    return Actor(nullptr, list, x, y, z, 1.0f, 3.5f, heading);
  }
  SphereListInstance* ListOf(ActorInstance* actor) {
    return static_cast<SphereListInstance*>(actor->collisionVolume);
  }

  int32_t SweepList(ActorInstance* owner, Vector3 u, float length) {
    from_ = owner->location;
    Location to = from_;
    to.x += u.x * length;
    to.y += u.y * length;
    to.z += u.z * length;
    const float direction[3] = {u.x, u.y, u.z};
    return SweepVolume(world_, &from_, owner->collisionVolume, 1.0f, &to, direction, length, &hits_,
                       1);
  }

  // The wall hit of a face of the room, or null.
  const SweepHit* WallHit(int32_t face) {
    const Obstacle* obstacle = &Info(room_)->obstacles[face];
    for (int32_t i = 0; i < hits_.count; ++i) {
      if (hits_.hits[i].part == obstacle && hits_.hits[i].contact == kHitTouch)
        return &hits_.hits[i];
    }
    return nullptr;
  }

  int32_t room_ = 0;
};

TEST_F(SphereListSweepTest, NearestMemberDecidesTheWallHit) {
  struct Case {
    Vector3 direction;
    int32_t face;
    float distance;
    int32_t member;
  } cases[] = {
      {{1, 0, 0}, kFaceMaxX, 19 - 7, 0},  // the leading member (+2) meets x = 20
      {{-1, 0, 0}, kFaceMinX, 2, 1},      // the other one (-2) meets x = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    ActorInstance* owner = ListOwner(5, 10, 5);
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(SweepList(owner, c.direction, 20), 1);
    const SweepHit* wall = WallHit(c.face);
    ASSERT_NE(wall, nullptr);
    EXPECT_NEAR(wall->distance, c.distance, 1e-4f);
    EXPECT_EQ(wall->member, c.member);
    // The owner is met by its own list: two hits at the start.
    std::vector<const SweepHit*> own = HitsOn(hits_, owner);
    ASSERT_EQ(own.size(), 2u);
    for (const SweepHit* h : own) {
      EXPECT_EQ(h->distance, 0.0f);
      EXPECT_EQ(h->member, 0);
      EXPECT_EQ(h->elementKind, kObstacle3DVertex);
    }
    DeleteActor(world_, owner);
  }
}

TEST_F(SphereListSweepTest, WallWithinTheBoundingSphereButNoMemberIsNotHit) {
  // The bounding sphere (3.5) reaches y = 20 from y = 17, the members (1) do not.
  ActorInstance* owner = ListOwner(10, 17, 5);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(SweepList(owner, {0.6f, 0.8f, 0}, 1), 1);
  EXPECT_EQ(WallHit(kFaceMaxY), nullptr);
  // Turned a quarter, the members lie along y and the near one does touch.
  ActorInstance* turned = ListOwner(10, 16.5f, 5, 1, 1, 128);
  ASSERT_NE(turned, nullptr);
  ASSERT_EQ(SweepList(turned, {0, 1, 0}, 1), 1);
  const SweepHit* wall = WallHit(kFaceMaxY);
  ASSERT_NE(wall, nullptr);
  EXPECT_NEAR(wall->distance, 0.5f, 1e-3f);
}

TEST_F(SphereListSweepTest, MemberBeyondAThinPanelThatTheBoundingSphereLeavesIsStopped) {
  // A small panel at x = 9.5 lies between the owner's centre (x = 10, 0.5
  // from the panel) and its member 1 (x = 8, radius 1). Moving +x, the
  // bounding sphere leaves the panel while member 1 walks into it.
  const int32_t first =
      AddVertices(room_, {{9.5f, 9, 4}, {9.5f, 11, 4}, {9.5f, 11, 6}, {9.5f, 9, 6}});
  AddObstacle(room_, kObstacleEdgePolygon, NewEdgePolygon(&R(room_)->vertices[first], 4));
  const Obstacle* panel = &Info(room_)->obstacles[Info(room_)->obstacleCount - 1];
  ActorInstance* owner = ListOwner(10, 10, 5);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(SweepList(owner, {1, 0, 0}, 3), 1);
  const SweepHit* hit = nullptr;
  for (int32_t i = 0; i < hits_.count; ++i) {
    if (hits_.hits[i].part == panel && hits_.hits[i].contact == kHitTouch) hit = &hits_.hits[i];
  }
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->member, 1);
  EXPECT_NEAR(hit->distance, 0.5f, 1e-3f);
  EXPECT_EQ(hit->crossable, 0);
}

TEST_F(SphereListSweepTest, MembersOfTwoListsTouchAtTheSumOfTheirRadii) {
  // A moving member of radius 2 against the other's member of radius 1.
  ActorInstance* owner = ListOwner(5, 10, 5, 2.0f, 1.0f);
  SphereListInstance* other = SphereList({{0, 0, 0}}, {1.0f}, 1.0f);
  ActorInstance* target = Actor(nullptr, other, 15, 10, 5, 1.0f, 1.0f);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(SweepList(owner, {1, 0, 0}, 10), 1);
  std::vector<const SweepHit*> on = HitsOn(hits_, target);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0]->part, nullptr);
  EXPECT_EQ(on[0]->member, 0);
  EXPECT_EQ(on[0]->elementKind, kObstacle3DVertex);
  // Member 0 starts at x = 7 and stops with its centre at 12.
  EXPECT_NEAR(on[0]->distance, 5.0f, 1e-3f);

  // Against a plain sphere actor (radius 1.5) the same member stops at 11.5.
  ActorInstance* ball = Actor(nullptr, CreateSphereVolume(1.5f), 15, 14, 5, 1.0f, 1.5f);
  ASSERT_NE(ball, nullptr);
  const Location beside{5, 14, 5, 0, 0, 0, 0};
  ASSERT_EQ(MoveActor(world_, owner, &beside), 0);
  ASSERT_EQ(SweepList(owner, {1, 0, 0}, 10), 1);
  on = HitsOn(hits_, ball);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_NEAR(on[0]->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(on[0]->point.x, 15.0f, 1e-5f);
  EXPECT_TRUE(HitsOn(hits_, target).empty());
}

TEST_F(SphereListSweepTest, Resting_ListReportsWhatAnyMemberOverlaps) {
  // Member 1 (x = 0.5) overlaps the wall x = 0; nothing reaches the others.
  ActorInstance* owner = ListOwner(2.5f, 10, 5);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(SweepList(owner, {1, 0, 0}, 0.0f), 1);
  const SweepHit* wall = WallHit(kFaceMinX);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->distance, 0.0f);
  EXPECT_EQ(wall->member, 1);
  for (int32_t face : {kFaceMaxX, kFaceMinY, kFaceMaxY, kFaceFloor, kFaceCeiling}) {
    EXPECT_EQ(WallHit(face), nullptr) << face;
  }
  EXPECT_EQ(HitsOn(hits_, owner).size(), 1u);
}

// An actor at (10, 10, 5) whose own volume is the marker and whose sprite
// carries a cube of half size 1 (faces x = 9 and 11): a cube mesh with a
// polyhedron or a sphere of radius 1, or the unit cube on the child node of a
// hierarchical sprite. A list owner four units to either side meets it with
// its leading member.
struct SpriteTarget {
  const char* name;
  int32_t kind;  // 0 mesh with a cube, 1 mesh with a sphere, 2 a node's cube
};
constexpr SpriteTarget kSpriteTargets[] = {
    {"cube mesh", 0}, {"sphere on a mesh", 1}, {"cube on a node", 2}};

class SphereListSpriteTest : public SphereListSweepTest {
 protected:
  // The target, and the part its hits name.
  ActorInstance* Target(int32_t kind, void** part) {
    if (kind == 2) {
      HierarchicalSpriteInstance* figure =
          TwoNodeSprite(CubeSprite(1.0f, CubeVolume(1.0f)), {0, 0, 0}, 1.0f);
      if (figure == nullptr) return nullptr;
      *part = &figure->dags[1];
      return Actor(figure, nullptr, 10, 10, 5);
    }
    void* volume = kind == 0 ? static_cast<void*>(CubeVolume(1.0f)) : CreateSphereVolume(1.0f);
    Sprite3DInstance* mesh = CubeSprite(1.0f, volume);
    *part = mesh;
    return Actor(mesh, nullptr, 10, 10, 5);
  }
};

TEST_F(SphereListSpriteTest, LeadingMemberMeetsTheVolumeOfTheSpriteOrNode) {
  struct Move {
    float x;  // the owner's start
    Vector3 direction;
    int32_t member;  // the leading member: 0 at +2, 1 at -2
  } moves[] = {{4, {1, 0, 0}, 0}, {16, {-1, 0, 0}, 1}};
  for (const SpriteTarget& target : kSpriteTargets) {
    void* part = nullptr;
    ActorInstance* actor = Target(target.kind, &part);
    ASSERT_NE(actor, nullptr);
    for (const Move& m : moves) {
      SCOPED_TRACE(std::string(target.name) +
                   (m.member == 0 ? " from the left" : " from the right"));
      ActorInstance* owner = ListOwner(m.x, 10, 5);
      ASSERT_NE(owner, nullptr);
      // The leading member's surface starts 2 from the volume's.
      ASSERT_EQ(SweepList(owner, m.direction, 6), 1);
      std::vector<const SweepHit*> on = HitsOn(hits_, actor);
      ASSERT_EQ(on.size(), 1u);
      EXPECT_EQ(on[0]->source, kHitSourceActor);
      EXPECT_EQ(on[0]->part, part);
      EXPECT_EQ(on[0]->member, m.member);
      EXPECT_NEAR(on[0]->distance, 2.0f, 1e-3f);
      if (target.kind == 1) {
        EXPECT_EQ(on[0]->elementKind, kObstacle3DVertex);
        EXPECT_NEAR(on[0]->point.x, 10.0f, 1e-5f);
      } else {
        EXPECT_EQ(on[0]->elementKind, kObstacleEdgePolygon);
        const auto* face = static_cast<const EdgePolygon*>(on[0]->element);
        EXPECT_FLOAT_EQ(face->normal.x, -m.direction.x);
      }
      // Stopping short of it meets nothing.
      ASSERT_EQ(SweepList(owner, m.direction, 1.5f), 1);
      EXPECT_TRUE(HitsOn(hits_, actor).empty());
      DeleteActor(world_, owner);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SphereListSpriteTest, RestingMemberOverlappingTheVolumeIsReported) {
  struct Rest {
    float x;
    int32_t member;  // -1: no member reaches the volume
  } rests[] = {{6.5f, 0}, {13.5f, 1}, {5.5f, -1}};
  for (const SpriteTarget& target : kSpriteTargets) {
    void* part = nullptr;
    ActorInstance* actor = Target(target.kind, &part);
    ASSERT_NE(actor, nullptr);
    for (const Rest& r : rests) {
      SCOPED_TRACE(std::string(target.name) + " at " + std::to_string(r.x));
      ActorInstance* owner = ListOwner(r.x, 10, 5);
      ASSERT_NE(owner, nullptr);
      ASSERT_EQ(SweepList(owner, {1, 0, 0}, 0.0f), 1);
      std::vector<const SweepHit*> on = HitsOn(hits_, actor);
      if (r.member < 0) {
        EXPECT_TRUE(on.empty());
      } else {
        ASSERT_EQ(on.size(), 1u);
        EXPECT_EQ(on[0]->part, part);
        EXPECT_EQ(on[0]->member, r.member);
        EXPECT_EQ(on[0]->distance, 0.0f);
        EXPECT_EQ(on[0]->elementKind, target.kind == 1 ? kObstacle3DVertex : kObstacleEdgePolygon);
      }
      DeleteActor(world_, owner);
    }
    TearDown();
    SetUp();
  }
}

// The turn from heading 0 to a quarter turn while the position moves 4
// along +x: member 0 swings from (+2, 0) to (0, +2) about the owner, and its
// chord runs from its place under from to its place under to.
class SphereListTurnTest : public SphereListSweepTest {
 protected:
  int32_t Turn(ActorInstance* owner, Location* to) {
    from_ = owner->location;
    return SweepVolumeBetweenLocations(world_, owner->collisionVolume, &from_, to, 1);
  }

  // The centre of the member at (c, 0, 0) under a placement with pitch and
  // roll 0 (the heading counts in whole 512ths of a turn).
  static std::array<double, 2> MemberAt(const Location& at, double c) {
    const double h = std::trunc(at.heading) * 2 * M_PI / 512;
    return {at.x + c * std::cos(h), at.y + c * std::sin(h)};
  }

  // A cut turn moves position and angles by one share of the way.
  static void ExpectProportionalCut(const Location& from, const Location& asked, const Location& to,
                                    double most) {
    const double share = (to.x - from.x) / (asked.x - from.x);
    EXPECT_GT(share, 0.0);
    EXPECT_LT(share, most);
    EXPECT_NEAR(to.heading, from.heading + (asked.heading - from.heading) * share, 1e-3);
    EXPECT_NEAR(to.y, from.y + (asked.y - from.y) * share, 1e-3);
  }
};

TEST_F(SphereListTurnTest, BlockedTurnIsCutBackInPositionAndAnglesAndLeavesMembersOutside) {
  struct Case {
    float y;  // the owner's y; the wall is y = 20
    int32_t result;
    const char* outcome;
  } cases[] = {
      // Member 0's chord from (12, 17.5) to (14, 19.5) touches three quarters
      // along; under the cut angles the member bulges off its chord, so the
      // kept share is smaller still.
      {17.5f, 0, "cut"},
      {15.0f, 1, "free"},  // out of reach: to untouched
      {19.5f, 0, "from"},  // already touching: to becomes from
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ActorInstance* owner = ListOwner(10, c.y, 5);
    ASSERT_NE(owner, nullptr);
    Location to{14, c.y, 5, 128, 0, 0, 7};
    const Location asked = to;
    ASSERT_EQ(Turn(owner, &to), c.result);
    const std::string outcome = c.outcome;
    if (outcome == "free") {
      EXPECT_EQ(std::memcmp(&to, &asked, sizeof to), 0);
    } else if (outcome == "from") {
      EXPECT_EQ(std::memcmp(&to, &from_, sizeof to), 0);
      EXPECT_EQ(to.regionIndex, room_);
    } else {
      ExpectProportionalCut(from_, asked, to, 0.75);
      EXPECT_GT((to.x - 10) / 4, 0.5);  // not cut back further than needed
      for (double member : {2.0, -2.0}) EXPECT_LE(MemberAt(to, member)[1], 19.0 + 1e-3);
    }
    DeleteActor(world_, owner);
  }
}

TEST_F(SphereListTurnTest, ACutTurnGoesTheShortWayHoweverTheTargetAngleIsWritten) {
  // From heading 32 while moving (4, 1.5) or (4, 2): a member's chord meets
  // the wall y = 20 on the way, so every row is cut. Rows of one group name
  // the same turn and must be cut to the same placement: -32 written a turn
  // either way; a half turn written four ways (up, by the one rule); a
  // heading of 0 written beyond the float's fraction (1e9, a multiple of 512)
  // or beyond the int32 range, where the tables read entry 0. The cut
  // heading is from's less whole turns plus the share of the turn: from 511
  // (or 1023) up a half turn it passes 512, and every cut stays below 767.75.
  struct Case {
    float written;
    float turn;  // the turn the cut takes a share of
    float y;     // the target's y
    int group;
    float from = 32.0f;  // the owner's heading
  } cases[] = {
      {-32.0f, -64.0f, 19.0f, 0},      {480.0f, -64.0f, 19.0f, 0},
      {-544.0f, -64.0f, 19.0f, 0},     {288.0f, 256.0f, 19.0f, 1},
      {-736.0f, 256.0f, 19.0f, 1},     {-224.0f, 256.0f, 19.0f, 1},
      {800.0f, 256.0f, 19.0f, 1},      {0.0f, -32.0f, 19.5f, 2},
      {512.0f, -32.0f, 19.5f, 2},      {1e9f, -32.0f, 19.5f, 2},
      {-1e9f, -32.0f, 19.5f, 2},       {2.5e9f, -32.0f, 19.5f, 2},
      {767.0f, 256.0f, 19.0f, 3, 511}, {-257.0f, 256.0f, 19.0f, 3, 1023},
  };
  Location first[4] = {};
  bool seen[4] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.written);
    ActorInstance* owner = ListOwner(10, 17.5f, 5, 1.0f, 1.0f, c.from);
    ASSERT_NE(owner, nullptr);
    Location to{14, c.y, 5, c.written, 0, 0, 7};
    ASSERT_EQ(Turn(owner, &to), 0);
    const double share = (to.x - from_.x) / 4;
    EXPECT_GT(share, 0.0);
    EXPECT_LT(share, 1.0);
    // On the asked turn, from from's heading less whole turns.
    EXPECT_NEAR(to.heading, std::fmod(c.from, 512.0) + c.turn * share, 1e-3);
    EXPECT_LT(std::fabs(to.heading), 767.75f);
    for (double member : {2.0, -2.0}) EXPECT_LE(MemberAt(to, member)[1], 19.0 + 1e-3);
    if (!seen[c.group]) first[c.group] = to;
    seen[c.group] = true;
    EXPECT_EQ(std::memcmp(&to, &first[c.group], sizeof to), 0);
    DeleteActor(world_, owner);
  }
}

TEST_F(SphereListTurnTest, ANaNOrInfiniteCoordinateOrAngleIsRefusedAndNothingMoves) {
  ActorInstance* owner = ListOwner(10, 17.5f, 5);
  ASSERT_NE(owner, nullptr);
  const Location ownerBefore = owner->location;
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
  const struct {
    const char* name;
    float Location::*field;
  } fields[] = {{"x", &Location::x},         {"y", &Location::y},
                {"z", &Location::z},         {"heading", &Location::heading},
                {"pitch", &Location::pitch}, {"roll", &Location::roll}};
  for (const bool inFrom : {true, false}) {
    for (const auto& field : fields) {
      for (float value : bad) {
        SCOPED_TRACE(::testing::Message()
                     << (inFrom ? "from " : "to ") << field.name << " " << value);
        // A turn that a wall cuts when every field is a number.
        Location from{10, 17.5f, 5, 0, 0, 0, -5};
        Location to{14, 19, 5, 128, 0, 0, 7};
        Location& changed = inFrom ? from : to;
        changed.*field.field = value;
        const Location fromBefore = from, toBefore = to;
        EXPECT_EQ(SweepVolumeBetweenLocations(world_, owner->collisionVolume, &from, &to, 1), -1);
        EXPECT_EQ(std::memcmp(&to, &toBefore, sizeof to), 0);
        EXPECT_EQ(std::memcmp(&from, &fromBefore, sizeof from), 0);
        EXPECT_EQ(std::memcmp(&owner->location, &ownerBefore, sizeof ownerBefore), 0);
      }
    }
  }
  DeleteActor(world_, owner);
}

TEST_F(SphereListTurnTest, OnlyOtherActorsAreMetAndShortChordsAreNotTested) {
  ActorInstance* owner = ListOwner(10, 10, 5);
  ASSERT_NE(owner, nullptr);
  // A sphere actor in member 0's way: its chord from (12, 10) to (10, 12)
  // passes (11, 11); a sphere of 0.5 at (11.5, 11.5) is touched.
  ActorInstance* ball = Actor(nullptr, CreateSphereVolume(0.5f), 11.5f, 11.5f, 5, 1.0f, 0.5f);
  ASSERT_NE(ball, nullptr);
  Location to{10, 10, 5, 128, 0, 0, 0};
  EXPECT_EQ(Turn(owner, &to), 0);
  EXPECT_LT(to.x, 10.001f);
  EXPECT_LT(to.heading, 128.0f);
  for (double member : {2.0, -2.0}) {
    const std::array<double, 2> m = MemberAt(to, member);
    EXPECT_GE(std::hypot(m[0] - 11.5, m[1] - 11.5), 1.5 - 1e-3);
  }
  // The owner's own list never blocks it.
  ASSERT_EQ(DeleteActor(world_, ball), 0);
  Location same{12, 10, 5, 0, 0, 0, 0};
  EXPECT_EQ(Turn(owner, &same), 1);
  EXPECT_EQ(same.x, 12.0f);
}

TEST_F(SphereListTurnTest, FreeTurnCarriesTheMoveOfThePositionIntoTheChords) {
  // A thin wall at y = 14.5 that member 0 only meets because the position
  // moves: turned about from's position alone it would end at (10, 12).
  ActorInstance* owner = ListOwner(10, 10, 5);
  ASSERT_NE(owner, nullptr);
  Plane* wall = NewPlane(0, 1, 0, -14.5f);
  AddObstacle(room_, kObstaclePlane, wall);
  Location to{10, 12, 5, 128, 0, 0, 0};
  EXPECT_EQ(Turn(owner, &to), 0);
  for (double member : {2.0, -2.0}) EXPECT_LE(MemberAt(to, member)[1], 13.5 + 1e-3);
}

TEST_F(SphereListTurnTest, TurnIsCutByTheVolumeOfAnotherActorsSpriteOrNode) {
  // Member 0's chord runs from (12, 10) to (14, 12). A cube of half size 0.5
  // at (12, 12) puts its corner (12.5, 11.5) within the member's radius of
  // that chord, whether the cube is a mesh's polyhedron or the volume of a
  // node that doubles a cube of half size 0.25. At (14.5, 14.5) it is out of
  // reach.
  struct Case {
    const char* name;
    bool node;
    float at;  // the cube's centre on the diagonal
    int32_t result;
  } cases[] = {
      {"mesh", false, 12, 0},
      {"node", true, 12, 0},
      {"mesh out of reach", false, 14.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* sprite = c.node ? static_cast<void*>(TwoNodeSprite(CubeSprite(0.25f, CubeVolume(0.25f)),
                                                             {0, 0, 0}, 2.0f))
                          : CubeSprite(0.5f, CubeVolume(0.5f));
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(Actor(sprite, nullptr, c.at, c.at, 5), nullptr);
    ActorInstance* owner = ListOwner(10, 10, 5);
    ASSERT_NE(owner, nullptr);
    Location to{14, 10, 5, 128, 0, 0, 0};
    const Location asked = to;
    EXPECT_EQ(Turn(owner, &to), c.result);
    if (c.result == 1) {
      EXPECT_EQ(to.x, 14.0f);
    } else {
      ExpectProportionalCut(from_, asked, to, 1.0);
      for (double member : {2.0, -2.0}) {
        const std::array<double, 2> m = MemberAt(to, member);
        const double dx = std::fmax(std::fabs(m[0] - c.at) - 0.5, 0.0);
        const double dy = std::fmax(std::fabs(m[1] - c.at) - 0.5, 0.0);
        EXPECT_GE(std::hypot(dx, dy), 1.0 - 1e-3);
      }
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace vxe::testing
