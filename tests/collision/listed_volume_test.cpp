// Actors whose collision volume is a polyhedron or a sphere list: swept and
// resting spheres meet their faces and members in the volume's own frame,
// and the response slides on the contact normal carried back to the world.
#include <cmath>
#include <functional>
#include <random>

#include "engine/collision/response.h"
#include "engine/collision/volume_frame.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/membership.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"
#include "tests/collision/actor_volume_fixture.h"

namespace vxe::testing {
namespace {

constexpr float kNear = 1e-3f;

// A ball: one member of radius 1 at the centre; the definition's bounding
// radius is `bound`.
SphereListInstance* Ball(World* world, float scale, float bound = 1) {
  const Vector3 centre{0, 0, 0};
  const float radius = 1;
  SphereListDefinition* definition =
      DefineSphereList(world, nullptr, bound, 1, &centre, &radius, scale);
  EXPECT_NE(definition, nullptr);
  return definition != nullptr ? CreateSphereList(world, definition) : nullptr;
}

// First contact of a sphere of radius r moving from (2, 5, 5) along +x for 4
// with a ball of radius R at c, or -1 for none.
double Contact(Vector3 c, double r, double R) {
  const double dy = c.y - 5.0, dz = c.z - 5.0, reach = r + R;
  const double side2 = dy * dy + dz * dz;
  if (side2 >= reach * reach) return -1.0;
  const double t = (c.x - 2.0) - std::sqrt(reach * reach - side2);
  return t >= 0 && t <= 4 ? t : -1.0;
}

class ListedVolumeTest : public CollisionTest {
 protected:
  void SetUp() override { Use(BuildTwoRoomWorld()); }

  // A box of half extents (hx, hy, hz) about the origin, faces facing out.
  PolyhedronInstance* Box(float hx, float hy, float hz) {
    Vector3 v[8];
    for (int32_t i = 0; i < 8; ++i) {
      v[i] = Vector3{(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz};
    }
    const int32_t quads[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    Edge edges[6][4];
    EdgePolygon faces[6];
    for (int32_t f = 0; f < 6; ++f) {
      int32_t q[4] = {quads[f][0], quads[f][1], quads[f][2], quads[f][3]};
      for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t k = 0; k < 4; ++k) FillEdge(&edges[f][k], &v[q[k]], &v[q[(k + 1) % 4]]);
        faces[f] = EdgePolygon{kEdgePolygon, 4, edges[f], {}, 0, 0};
        vxeEdgePolygonPlane(&faces[f]);
        const Vector3& c = v[q[0]];
        const Vector3& d = v[q[2]];
        const float outward = faces[f].normal.x * (c.x + d.x) + faces[f].normal.y * (c.y + d.y) +
                              faces[f].normal.z * (c.z + d.z);
        if (outward > 0) break;
        std::swap(q[1], q[3]);
      }
    }
    const float radius = std::sqrt(hx * hx + hy * hy + hz * hz);
    PolyhedronDefinition* definition =
        DefinePolyhedron(world_, nullptr, radius, 6, faces, 8, v, 1.0f);
    EXPECT_NE(definition, nullptr);
    return CreatePolyhedron(world_, definition);
  }

  // Two members: (0, 0, 0) radius 1 and (0, 0, 2) radius 0.5.
  SphereListInstance* Pair(ActorInstance* owner) {
    const Vector3 centres[2] = {{0, 0, 0}, {0, 0, 2}};
    const float radii[2] = {1, 0.5f};
    SphereListDefinition* definition =
        DefineSphereList(world_, nullptr, 2.5f, 2, centres, radii, 1.0f);
    SphereListInstance* list = CreateSphereList(world_, definition);
    list->owner = owner;
    return list;
  }

  // An actor in room 0 whose collision volume is `volume`.
  ActorInstance* Holding(void* volume, float x, float y, float z, float size = 1) {
    ActorInstance* actor = MakeActor(x, y, z, 0, size);
    actor->collisionVolume = volume;
    PutActor(0, actor);
    return actor;
  }

  int32_t Sweep(Vector3 start, Vector3 direction, float length, float radius) {
    from_ = At(start.x, start.y, start.z);
    const Location to = At(start.x + direction.x * length, start.y + direction.y * length,
                           start.z + direction.z * length);
    const float u[3] = {direction.x, direction.y, direction.z};
    return _vxeSweepSphere(world_, &from_, radius, &to, u, length, &hits_, kSweepWithFloors);
  }

  Location from_{};
  SweepHitList hits_{};
};

TEST_F(ListedVolumeTest, SweepsBuildAFrameOnlyForAVolumeWithinReach) {
  // Fourteen boxes in the room, none of them near the move.
  for (int32_t i = 0; i < 14; ++i) Holding(Box(0.5f, 0.5f, 0.5f), 1 + (i % 4), 8.5f, 1 + i / 4);
  const uint64_t before = _vxeVolumeFramesBuilt();
  ASSERT_EQ(Sweep({2, 2, 5}, {1, 0, 0}, 6, 1), 1);
  EXPECT_EQ(_vxeVolumeFramesBuilt(), before);

  // A sphere volume that is hit needs no frame either.
  ActorInstance* ball = MakeActor(6, 2, 5, 0.5f);
  PutActor(0, ball);
  ASSERT_EQ(Sweep({2, 2, 5}, {1, 0, 0}, 6, 1), 1);
  EXPECT_FALSE(HitsOn(hits_, ball).empty());
  EXPECT_EQ(_vxeVolumeFramesBuilt(), before);

  // A box within reach is tested in its frame.
  ActorInstance* box = Holding(Box(0.5f, 0.5f, 0.5f), 5, 4, 5);
  ASSERT_EQ(Sweep({2, 4, 5}, {1, 0, 0}, 6, 1), 1);
  EXPECT_FALSE(HitsOn(hits_, box).empty());
  EXPECT_EQ(_vxeVolumeFramesBuilt(), before + 1);
}

// The actor pass drops an actor whose own volume lies outside the move's
// box widened by size x instance scale x bounding radius before anything
// else: volumes just inside that reach on each side are still met, at the
// distance exact geometry gives, and one just outside is not. Whatever
// changes between sweeps (place, size, scale) counts at once.
TEST_F(ListedVolumeTest, VolumesJustWithinReachOnEverySideAreMet) {
  auto ball = [&](float scale) { return Ball(world_, scale); };
  const struct {
    const char* name;
    bool box;  // else the ball
    float size, scale;
    Vector3 at;
    double boxDistance;  // a box's expected contact
  } cases[] = {
      {"ball beyond the end, reached by size x scale", false, 2, 1.5f, {9.3f, 5, 5}, 0},
      {"ball beyond the end, out of reach", false, 2, 1.5f, {9.6f, 5, 5}, 0},
      {"ball beside the move, reached by scale", false, 1, 3, {4, 8.3f, 5}, 0},
      {"ball below the move, reached by size", false, 3, 1, {4, 5, 1.7f}, 0},
      {"ball beside the move, out of reach", false, 3, 1, {4, 1.4f, 5}, 0},
      {"box beyond the end, reached by size", true, 2, 1, {8.3f, 5, 5}, 3.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorInstance* actor = Holding(nullptr, c.at.x, c.at.y, c.at.z, c.size);
    if (c.box) {
      PolyhedronInstance* box = Box(1, 1, 1);
      ASSERT_EQ(SetPolyhedronScaleFactor(box, c.scale), 0);
      actor->collisionVolume = box;
    } else {
      actor->collisionVolume = ball(c.scale);
    }
    ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 4, 0.5f), 1);
    const double expected = c.box ? c.boxDistance : Contact(c.at, 0.5, c.size * c.scale);
    const std::vector<const SweepHit*> on = HitsOn(hits_, actor);
    if (expected < 0) {
      EXPECT_TRUE(on.empty());
    } else {
      ASSERT_EQ(on.size(), 1u);
      EXPECT_NEAR(on[0]->distance, expected, kNear);
    }
    Dynamic(0)->actorCount = 0;
  }

  // One ball moved and rescaled between sweeps.
  ActorInstance* actor = Holding(nullptr, 9.3f, 5, 5, 2);
  SphereListInstance* list = ball(1.5f);
  actor->collisionVolume = list;
  const struct {
    const char* name;
    Vector3 at;
    float scale;
    double distance;  // -1: not met
  } steps[] = {
      {"within reach", {9.3f, 5, 5}, 1.5f, 3.8},
      {"moved away", {4, 1.4f, 5}, 1.5f, -1},
      {"moved back beside the move", {4, 8.3f, 5}, 1.5f, Contact({4, 8.3f, 5}, 0.5, 3)},
      {"shrunk out of reach", {4, 8.3f, 5}, 1, -1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    actor->location.x = step.at.x;
    actor->location.y = step.at.y;
    actor->location.z = step.at.z;
    ASSERT_EQ(SetSphereListScaleFactor(list, step.scale), 0);
    ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 4, 0.5f), 1);
    const std::vector<const SweepHit*> on = HitsOn(hits_, actor);
    if (step.distance < 0) {
      EXPECT_TRUE(on.empty());
    } else {
      ASSERT_EQ(on.size(), 1u);
      EXPECT_NEAR(on[0]->distance, step.distance, kNear);
    }
  }

  // A second ball beside the move, first seen out of reach, then changed
  // through every input of the reach, each written straight into its record.
  // A reach kept from an earlier sweep would miss the growing steps
  // (ListedActorsTest changes them through the setters).
  const Vector3 beside{4, 8.3f, 5};
  ActorInstance* grown = Holding(nullptr, beside.x, beside.y, beside.z, 2);
  SphereListInstance* volume = ball(1);
  grown->collisionVolume = volume;
  const double reached = Contact(beside, 0.5, 3);
  const struct {
    const char* name;
    bool newVolume;  // a new ball of `scale` replaces the volume
    float size, scale, boundingRadius;
    double distance;  // -1: not met
  } changes[] = {
      {"out of reach", false, 2, 1, 1, -1},
      {"grown by its size", false, 3, 1, 1, reached},
      {"shrunk by its size", false, 2, 1, 1, -1},
      {"grown by its scale", false, 2, 1.5f, 1, reached},
      {"shrunk by its scale", false, 2, 1, 1, -1},
      {"bounding radius short of its member", false, 3, 1, 0.5f, -1},
      {"bounding radius grown back", false, 3, 1, 1, reached},
      {"given a smaller volume", true, 2, 1, 1, -1},
      {"given a larger volume", true, 2, 1.5f, 1, reached},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    if (change.newVolume) {
      grown->collisionVolume = volume = ball(change.scale);
    } else {
      volume->scaleFactor = change.scale;
    }
    grown->size = change.size;
    volume->definition->boundingRadius = change.boundingRadius;
    ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 4, 0.5f), 1);
    const std::vector<const SweepHit*> on = HitsOn(hits_, grown);
    if (change.distance < 0) {
      EXPECT_TRUE(on.empty());
    } else {
      ASSERT_EQ(on.size(), 1u);
      EXPECT_NEAR(on[0]->distance, change.distance, kNear);
    }
  }
}

TEST_F(ListedVolumeTest, SweptSphereMeetsTheFacesOfATurnedScaledBox) {
  const struct {
    const char* name;
    float heading;
    float size;
    float distance;  // along +x from x = 2 with radius 0.5
  } cases[] = {
      {"unit box", 0, 1, 3.5f},            // face at x = 6
      {"size 2", 0, 2, 2.5f},              // face at x = 5
      {"turned a quarter", 128, 1, 1.5f},  // the long side (3) now along x
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorInstance* actor = Holding(Box(1, 3, 1), 7, 5, 5, c.size);
    actor->location.heading = c.heading;
    ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 8, 0.5f), 1);
    const std::vector<const SweepHit*> on = HitsOn(hits_, actor);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0]->elementKind, kObstacleEdgePolygon);
    EXPECT_EQ(on[0]->enclosing, nullptr);
    EXPECT_NEAR(on[0]->distance, c.distance, kNear);
    Dynamic(0)->actorCount = 0;
  }
}

TEST_F(ListedVolumeTest, InsideOrOutOfReachMeetsNothing) {
  Holding(Box(1, 1, 1), 7, 5, 5);
  // Starting inside: every face is behind the start.
  ASSERT_EQ(Sweep({7, 5, 5}, {1, 0, 0}, 2, 0.5f), 1);
  EXPECT_EQ(hits_.count, 0);
  // Passing beside its bounding sphere.
  ASSERT_EQ(Sweep({2, 8, 5}, {1, 0, 0}, 6, 0.5f), 1);
  EXPECT_EQ(hits_.count, 0);
}

TEST_F(ListedVolumeTest, EdgeAndCornerHitsKeepTheirFace) {
  ActorInstance* actor = Holding(Box(1, 1, 1), 7, 5, 5);
  // Grazing the box's top edge x = 6, z = 6 with the sphere's underside.
  ASSERT_EQ(Sweep({2, 5, 6.3f}, {1, 0, 0}, 8, 0.5f), 1);
  const std::vector<const SweepHit*> on = HitsOn(hits_, actor);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0]->elementKind, kObstacle3DEdge);
  ASSERT_NE(on[0]->enclosing, nullptr);
  EXPECT_EQ(ObjectTypeOf(on[0]->enclosing), kEdgePolygon);
  EXPECT_NEAR(on[0]->distance, 4 - std::sqrt(0.25f - 0.09f), kNear);

  // The slide turns the move over the edge: the normal points from the edge
  // to the centre.
  float stopped[3] = {2 + on[0]->distance, 5, 6.3f};
  float direction[3] = {1, 0, 0};
  float length = 2;
  ASSERT_EQ(_vxeComputeCollisionResponse(on[0], stopped, direction, &length), 1);
  EXPECT_GT(direction[2], 0.0f);
  EXPECT_LT(length, 2.0f);
}

TEST_F(ListedVolumeTest, SphereListMembersAndTheirNormal) {
  ActorInstance* actor = Holding(nullptr, 7, 5, 5);
  actor->collisionVolume = Pair(actor);
  // At z = 7 only the upper member (radius 0.5) lies in the way.
  ASSERT_EQ(Sweep({2, 5, 7}, {1, 0, 0}, 8, 0.5f), 1);
  const std::vector<const SweepHit*> on = HitsOn(hits_, actor);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0]->elementKind, kObstacle3DVertex);
  EXPECT_NEAR(on[0]->distance, 4, kNear);
  EXPECT_EQ(on[0]->point.z, 2.0f);  // the member's centre in the list's frame

  const float stopped[3] = {6, 5, 7};
  float direction[3] = {0.6f, 0.8f, 0};
  float length = 10;
  ASSERT_EQ(GetCollisionResponse(world_, on[0], stopped, direction, &length), 1);
  EXPECT_NEAR(direction[1], 1, kNear);
  EXPECT_NEAR(length, 8, kNear);
}

TEST_F(ListedVolumeTest, RestingSphereOverlapsFacesAndMembers) {
  ActorInstance* box = Holding(Box(1, 1, 1), 7, 5, 2);
  ActorInstance* pair = Holding(nullptr, 3, 5, 2);
  pair->collisionVolume = Pair(pair);
  const struct {
    const char* name;
    Vector3 at;
    float radius;
    const ActorInstance* hit;  // null: nothing
    int32_t kind;
  } cases[] = {
      {"against a box face", {5.5f, 5, 2}, 0.6f, box, kObstacleEdgePolygon},
      {"clear of the box", {4.6f, 5, 2}, 0.3f, nullptr, 0},
      {"against the upper member", {3, 5, 5}, 1.1f, pair, kObstacle3DVertex},
      {"between the members' reach", {4.7f, 5, 4.7f}, 0.2f, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Sweep(c.at, {1, 0, 0}, 0, c.radius), 1);
    std::vector<const SweepHit*> actorHits;
    for (int32_t i = 0; i < hits_.count; ++i) {
      if (hits_.hits[i].source == kHitSourceActor) actorHits.push_back(&hits_.hits[i]);
    }
    if (c.hit == nullptr) {
      EXPECT_TRUE(actorHits.empty());
      continue;
    }
    ASSERT_EQ(actorHits.size(), 1u);
    EXPECT_EQ(actorHits[0]->object, c.hit);
    EXPECT_EQ(actorHits[0]->elementKind, c.kind);
    EXPECT_EQ(actorHits[0]->distance, 0.0f);
  }
}

// Actors listed through membership, far balls standing on both sides of the
// move. Each input of an actor's reach, changed through the engine's own
// functions, counts on the very next sweep: an actor that now just reaches
// the move is met where exact geometry says, and one that still does not is
// not.
class ListedActorsTest : public ActorVolumeTest {
 protected:
  void SetUp() override { Use(BuildTwoRoomWorld()); }

  // Balls of world radius 0.5 along the walls beside the move, four or more
  // from its line, until `count` entries are listed in the first room.
  std::vector<ActorInstance*> Bystanders(int32_t count) {
    std::vector<ActorInstance*> placed;
    for (int32_t n = 0; Dynamic(0)->actorCount < count; ++n) {
      const float x = 1 + static_cast<float>(n % 9);
      const float y = n % 2 == 0 ? 1.0f : 9.5f;
      placed.push_back(Actor(nullptr, Ball(world_, 1), x, y, 5, 0.5f, 1));
      EXPECT_NE(placed.back(), nullptr);
    }
    return placed;
  }

  void Remove(const std::vector<ActorInstance*>& actors) {
    for (ActorInstance* actor : actors) EXPECT_EQ(DeleteActor(world_, actor), 0);
  }
};

TEST_F(ListedActorsTest, EveryInputOfTheReachCountsOnTheNextSweep) {
  // Beside the move: a ball of world radius 2 misses it (3.3 from its line,
  // 2.5 short), one of 3 touches it.
  const Vector3 beside{4, 8.3f, 5};
  using Change = std::function<void(ActorInstance*)>;
  const struct {
    const char* name;
    float size, scale, bound;  // the actor's, its volume's, its definition's
    Change change;
    Vector3 at;        // where the actor stands after the change
    float ballRadius;  // the world radius of its member after the change
  } cases[] = {
      {"size, the volume following", 2, 1, 1,
       [](ActorInstance* a) { EXPECT_EQ(SetActorSize(a, 3, 1), 0); }, beside, 3},
      {"size, the volume keeping its world size", 2, 1, 1,
       [](ActorInstance* a) { EXPECT_EQ(SetActorSize(a, 3, 0), 0); }, beside, 2},
      {"the volume's scale", 2, 1, 1,
       [](ActorInstance* a) {
         auto* list = static_cast<SphereListInstance*>(GetActorCollisionVolume(a));
         EXPECT_EQ(SetSphereListScaleFactor(list, 1.5f), 0);
       },
       beside, 3},
      {"bounding radius with rescale", 2, 1, 1,
       [](ActorInstance* a) { EXPECT_EQ(SetActorBoundingRadius(a, 3, 1), 0); }, beside, 3},
      {"bounding radius without rescale", 2, 1, 1,
       [](ActorInstance* a) { EXPECT_EQ(SetActorBoundingRadius(a, 3, 0), 0); }, beside, 2},
      {"a bounding sphere setting the size", 2, 1, 1,
       [this](ActorInstance* a) {
         SphereVolume* sphere = CreateSphereVolume(3);
         EXPECT_EQ(SetActorBoundingVolume(world_, a, sphere), 0);
         DeleteVolume(world_, sphere);
       },
       beside, 3},
      {"a larger volume", 2, 1, 1,
       [this](ActorInstance* a) {
         SphereListInstance* larger = Ball(world_, 1.5f);
         EXPECT_EQ(SetActorCollisionVolume(world_, a, larger), 0);
         DeleteVolume(world_, larger);
       },
       beside, 3},
      // The member reaches the move from the start; only the definition's
      // bounding radius kept it out.
      {"the definition's bounding radius", 3, 1, 0.5f,
       [](ActorInstance* a) {
         auto* list = static_cast<SphereListInstance*>(GetActorCollisionVolume(a));
         EXPECT_EQ(SetSphereListBoundingRadius(list->definition, 1), 0);
       },
       beside, 3},
      {"moved nearer",
       2,
       1,
       1,
       [this](ActorInstance* a) {
         const Location nearer{4, 7.3f, 5, 0, 0, 0, 0};
         EXPECT_EQ(MoveActor(world_, a, &nearer), 0);
       },
       {4, 7.3f, 5},
       2},
      {"moved nearer from the next room",
       2,
       1,
       1,
       [this](ActorInstance* a) {
         const Location across{15, 5, 2.5f, 0, 0, 0, 0};
         EXPECT_EQ(MoveActor(world_, a, &across), 0);
         EXPECT_EQ(a->location.regionIndex, 1);
         const Location nearer{4, 7.3f, 5, 0, 0, 0, 0};
         EXPECT_EQ(MoveActor(world_, a, &nearer), 0);
       },
       {4, 7.3f, 5},
       2},
      {"moved nearer, kept to its own region",
       2,
       1,
       1,
       [this](ActorInstance* a) {
         a->header.flags |= kActorSingleRegion;
         const Location nearer{4, 7.3f, 5, 0, 0, 0, 0};
         EXPECT_EQ(MoveActor(world_, a, &nearer), 0);
       },
       {4, 7.3f, 5},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ActorInstance*> bystanders = Bystanders(2);
    ActorInstance* actor =
        Actor(nullptr, Ball(world_, c.scale, c.bound), beside.x, beside.y, beside.z, c.size, 2);
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 4, 0.5f), 1);
    ASSERT_TRUE(HitsOn(hits_, actor).empty());

    c.change(actor);
    ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 4, 0.5f), 1);
    const double expected = Contact(c.at, 0.5, c.ballRadius);
    const std::vector<const SweepHit*> on = HitsOn(hits_, actor);
    if (expected < 0) {
      EXPECT_TRUE(on.empty());
    } else {
      ASSERT_EQ(on.size(), 1u);
      EXPECT_NEAR(on[0]->distance, expected, kNear);
    }
    for (const ActorInstance* bystander : bystanders) {
      EXPECT_TRUE(HitsOn(hits_, bystander).empty());
    }
    ASSERT_EQ(DeleteActor(world_, actor), 0);
    Remove(bystanders);
  }
}

// Every other change of a region's list that brings an actor within reach
// counts on the next sweep too, the list first seen with none in reach.
TEST_F(ListedActorsTest, EveryChangeOfTheListCountsOnTheNextSweep) {
  const Vector3 nearer{4, 7.3f, 5};
  const double reached = Contact(nearer, 0.5, 2);
  // Each returns the actor it brings within reach: a ball of world radius 2
  // at `nearer`.
  using Change = std::function<ActorInstance*(std::vector<ActorInstance*>&)>;
  const auto ball = [this, nearer] {
    return Actor(nullptr, Ball(world_, 1), nearer.x, nearer.y, nearer.z, 2, 2);
  };
  const struct {
    const char* name;
    int32_t listed;  // entries listed before the change
    Change change;
  } cases[] = {
      {"an actor created", 3, [&](std::vector<ActorInstance*>&) { return ball(); }},
      {"an actor created into a full list", Dynamic(0)->actorCapacity,
       [&](std::vector<ActorInstance*>&) { return ball(); }},
      {"one deleted, one created", 3,
       [&](std::vector<ActorInstance*>& bystanders) {
         EXPECT_EQ(DeleteActor(world_, bystanders.back()), 0);
         bystanders.pop_back();
         return ball();
       }},
      {"an entry written over by hand", 3,
       [&](std::vector<ActorInstance*>&) {
         // A bare actor with a sphere of radius 2, over the first entry: the
         // list keeps its length.
         ActorInstance* actor = MakeActor(nearer.x, nearer.y, nearer.z, 2);
         RegionDynamicInfo* dynamic = Dynamic(0);
         _vxeFree(dynamic->actors[0].nearObstacles);
         dynamic->actors[0] = RegionActorEntry{actor->header.listIndex, 0, 0, nullptr};
         return actor;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ActorInstance*> bystanders = Bystanders(c.listed);
    ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 4, 0.5f), 1);
    ASSERT_EQ(hits_.count, 0);
    ActorInstance* actor = c.change(bystanders);
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 4, 0.5f), 1);
    const std::vector<const SweepHit*> on = HitsOn(hits_, actor);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_NEAR(on[0]->distance, reached, kNear);
    EXPECT_EQ(hits_.count, 1);
    Remove(bystanders);
    if (actor->definition != nullptr) {
      ASSERT_EQ(DeleteActor(world_, actor), 0);
    } else {
      ASSERT_EQ(_vxeRemoveActorFromRegion(world_, GetRegion(world_, 0), actor), 1);
    }
  }
}

// Many balls listed in the room at once: every ball the move meets by exact
// geometry is met at its distance, whatever its place in the list, and no
// other.
TEST_F(ListedActorsTest, CrowdedRoomMeetsWhatExactGeometryDoes) {
  std::mt19937 random(1405);
  std::uniform_real_distribution<float> across(1.0f, 9.0f), side(-4.0f, 4.0f), size(0.3f, 3.0f);
  std::uniform_int_distribution<int32_t> crowd(5, 11);
  constexpr double kMargin = 1e-3;  // no ball this near reaching or not
  int32_t met = 0;
  for (int32_t trial = 0; trial < 120; ++trial) {
    SCOPED_TRACE(trial);
    struct Placed {
      ActorInstance* actor;
      Vector3 at;
      float radius;
    };
    std::vector<Placed> balls;
    for (int32_t n = crowd(random); static_cast<int32_t>(balls.size()) < n;) {
      const Vector3 at{across(random), 5 + side(random), 5 + side(random)};
      const float radius = size(random);
      const double reach = 0.5 + radius;
      const double dy = at.y - 5.0, dz = at.z - 5.0, dx = at.x - 2.0;
      const double aside = std::sqrt(dy * dy + dz * dz);
      if (std::sqrt(dx * dx + aside * aside) < reach + kMargin) continue;  // over the start
      if (std::abs(aside - reach) < kMargin) continue;
      const double t = Contact(at, 0.5, radius);
      if (t >= 0 && t > 4 - kMargin) continue;
      if (t < 0 && aside < reach &&
          std::abs(dx - std::sqrt(reach * reach - aside * aside) - 4) < kMargin) {
        continue;
      }
      ActorInstance* actor = Actor(nullptr, Ball(world_, 1), at.x, at.y, at.z, radius, 2);
      ASSERT_NE(actor, nullptr);
      balls.push_back({actor, at, radius});
    }
    auto sweepAndCheck = [&] {
      ASSERT_EQ(Sweep({2, 5, 5}, {1, 0, 0}, 4, 0.5f), 1);
      for (size_t k = 0; k < balls.size(); ++k) {
        SCOPED_TRACE(k);
        const double expected = Contact(balls[k].at, 0.5, balls[k].radius);
        const std::vector<const SweepHit*> on = HitsOn(hits_, balls[k].actor);
        if (expected < 0) {
          EXPECT_TRUE(on.empty());
        } else {
          ++met;
          ASSERT_EQ(on.size(), 1u);
          EXPECT_NEAR(on[0]->distance, expected, kNear);
        }
      }
    };
    sweepAndCheck();
    // Grown through its setter to reach the move: met on the next sweep.
    Placed& grown = balls[static_cast<size_t>(trial) % balls.size()];
    const double dy = grown.at.y - 5.0, dz = grown.at.z - 5.0;
    const float reaching = static_cast<float>(std::sqrt(dy * dy + dz * dz)) - 0.25f;
    const double reached = Contact(grown.at, 0.5, reaching);
    if (reaching > grown.radius && reached > kMargin && reached < 4 - kMargin) {
      grown.radius = reaching;
      ASSERT_EQ(SetActorSize(grown.actor, reaching, 1), 0);
      sweepAndCheck();
    }
    for (const Placed& ball : balls) ASSERT_EQ(DeleteActor(world_, ball.actor), 0);
  }
  EXPECT_GT(met, 100);  // far balls are passed over, not all of them
}

}  // namespace
}  // namespace vxe::testing
