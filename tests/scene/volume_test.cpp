/*
 * Tests the generic volume calls DuplicateVolume, DeleteVolume and GetVolumeRadius on four kinds
 * of input: the two shared static objects, each concrete volume kind, a type tag that is not a
 * volume, and polyhedron and sphere-list instances whose operations are registered per kind. Every
 * test runs on the two-room world that the fixture installs and reaches it as world_. Setter tests
 * show that changing a volume that has an owner sets the owning actor's first oriented angle to
 * 1e30, while an ownerless copy leaves the actor alone. The last test swaps the registered
 * operations and then re-registers the shapes' own ones.
 */
#include "engine/scene/volume.h"

#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"
#include "tests/scene/region_fixture.h"

namespace vxe::testing {
namespace {

class VolumeTest : public RegionTest {
 protected:
  // Each test gets a fresh two-room world, handed to the RegionTest base through Use.
  void SetUp() override { Use(BuildTwoRoomWorld()); }
};

// A null input duplicates to _vxeNullObject rather than to null. Deleting either static returns 0,
// and neither has a radius.
TEST_F(VolumeTest, SharedStaticsCopyToThemselvesAndAreNeverFreed) {
  struct Case {
    void* in;
    void* copy;
  } cases[] = {
      {nullptr, &_vxeNullObject},
      {&_vxeNullObject, &_vxeNullObject},
      {&_vxeOwnVolumeMarker, &_vxeOwnVolumeMarker},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DuplicateVolume(world_, c.in), c.copy);
    EXPECT_EQ(DeleteVolume(world_, c.in), 0);
    EXPECT_EQ(GetVolumeRadius(c.in), 0.0f);
  }
  // The type tags are still intact after the deletes in the loop, so the statics kept their kind.
  EXPECT_EQ(_vxeNullObject.type, kNullObject);
  EXPECT_EQ(_vxeOwnVolumeMarker.type, kOwnVolumeMarker);
}

// The two offset kinds give the same radius as their plain forms, so the centre offset never adds
// to the radius.
TEST_F(VolumeTest, BoundingRadiusByKind) {
  const float centre[3] = {1, 2, 3};
  SphereVolume* sphere = CreateSphereVolume(2.5f);
  OffsetSphereVolume* offsetSphere = CreateOffsetSphereVolume(centre, 1.25f);
  BoundingVolume* bounding = CreateBoundingVolume(2.0f, 1.0f);
  OffsetBoundingVolume* offsetBounding = CreateOffsetBoundingVolume(centre, 2.0f, 1.0f);
  struct Case {
    void* volume;
    int32_t kind;
    float radius;
  } cases[] = {
      {sphere, kSphereVolume, 2.5f},
      {offsetSphere, kOffsetSphereVolume, 1.25f},
      {bounding, kBoundingVolume, 2.0f},  // extent / 2 + radius
      {offsetBounding, kOffsetBoundingVolume, 2.0f},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.volume, nullptr);
    EXPECT_EQ(ObjectTypeOf(c.volume), c.kind);
    // The kind is streamed so that a failure names the case.
    EXPECT_EQ(GetVolumeRadius(c.volume), c.radius) << c.kind;
    EXPECT_EQ(DeleteVolume(world_, c.volume), 0);
  }
}

// Only the owner is dropped by a copy. Radius, extent and the offset centre carry over.
TEST_F(VolumeTest, CopiesStartWithoutOwnerAndKeepTheRest) {
  ActorInstance* actor = MakeActor(MakeDefinition(), 5, 5, 5);
  SphereVolume* sphere = CreateSphereVolume(3.0f);
  sphere->owner = actor;
  BoundingVolume* bounding = CreateBoundingVolume(4.0f, 0.5f);
  bounding->owner = actor;
  const float centre[3] = {1, 2, 3};
  OffsetBoundingVolume* offset = CreateOffsetBoundingVolume(centre, 4.0f, 0.5f);

  auto* sphereCopy = static_cast<SphereVolume*>(DuplicateVolume(world_, sphere));
  auto* boundingCopy = static_cast<BoundingVolume*>(DuplicateVolume(world_, bounding));
  auto* offsetCopy = static_cast<OffsetBoundingVolume*>(DuplicateVolume(world_, offset));
  ASSERT_NE(sphereCopy, nullptr);
  ASSERT_NE(boundingCopy, nullptr);
  ASSERT_NE(offsetCopy, nullptr);
  // Only the sphere copy is checked to be a new object.
  EXPECT_NE(sphereCopy, sphere);
  EXPECT_EQ(sphereCopy->owner, nullptr);
  EXPECT_EQ(sphereCopy->radius, 3.0f);
  EXPECT_EQ(boundingCopy->owner, nullptr);
  EXPECT_EQ(boundingCopy->extent, 4.0f);
  float out[3];
  GetOffsetBoundingVolumeCenter(offsetCopy, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[2], 3.0f);
  EXPECT_EQ(GetOffsetBoundingVolumeExtent(offsetCopy), 4.0f);

  // All six objects, originals and copies alike, are deleted through the generic call, and each
  // delete returns 0.
  for (void* v : {static_cast<void*>(sphere), static_cast<void*>(bounding),
                  static_cast<void*>(offset), static_cast<void*>(sphereCopy),
                  static_cast<void*>(boundingCopy), static_cast<void*>(offsetCopy)}) {
    EXPECT_EQ(DeleteVolume(world_, v), 0);
  }
}

// Changing the bounding volume an actor uses invalidates the actor's
// matrices; a copy belongs to no actor and leaves it alone.
TEST_F(VolumeTest, SettersOfAnOwnedVolumeMarkTheActorStale) {
  ActorInstance* actor = MakeActor(MakeDefinition(), 5, 5, 5);
  SphereVolume* sphere = CreateSphereVolume(3.0f);
  BoundingVolume* bounding = CreateBoundingVolume(2.0f, 1.0f);

  // The copy is taken before the owners are set, so it belongs to no actor.
  SphereVolume* copy = DuplicateSphereVolume(sphere);
  sphere->owner = actor;
  bounding->owner = actor;
  // The setter succeeds on the ownerless copy, and the actor's angle stays at its initial 0.
  EXPECT_EQ(SetSphereVolumeRadius(copy, 9.0f), 0);
  EXPECT_EQ(actor->orientedAngles[0], 0.0f);

  using Setter = int32_t (*)(SphereVolume*, BoundingVolume*);
  const struct {
    const char* name;
    Setter set;
  } cases[] = {
      {"sphere radius",
       [](SphereVolume* s, BoundingVolume*) { return SetSphereVolumeRadius(s, 4.0f); }},
      {"bounding extent",
       [](SphereVolume*, BoundingVolume* b) { return SetBoundingVolumeExtent(b, 4.0f); }},
      {"bounding radius",
       [](SphereVolume*, BoundingVolume* b) { return SetBoundingVolumeRadius(b, 4.0f); }},
  };
  for (const auto& c : cases) {
    // The angle is reset to 7 before each setter, so each case proves that its own setter wrote
    // the 1e30 marker.
    actor->orientedAngles[0] = 7.0f;
    EXPECT_EQ(c.set(sphere, bounding), 0);
    EXPECT_EQ(actor->orientedAngles[0], 1e30f) << c.name;
  }
  // The actor's size is not taken again from the volume.
  EXPECT_EQ(actor->size, 1.0f);
  EXPECT_EQ(GetSphereVolumeRadius(sphere), 4.0f);
  EXPECT_EQ(GetBoundingVolumeExtent(bounding), 4.0f);
  EXPECT_EQ(GetBoundingVolumeRadius(bounding), 4.0f);

  DeleteSphereVolume(copy);
  DeleteSphereVolume(sphere);
  DeleteBoundingVolume(bounding);
  // Deleting a null sphere volume is accepted and returns 0.
  EXPECT_EQ(DeleteSphereVolume(nullptr), 0);
}

// An array whose first word is kPlane serves as an object with a non-volume tag. All three calls
// refuse it with null, kErrGeneral and 0.
TEST_F(VolumeTest, UnknownKindsAreRefused) {
  int32_t notAVolume[4] = {kPlane, 0, 0, 0};
  EXPECT_EQ(DuplicateVolume(world_, notAVolume), nullptr);
  EXPECT_EQ(DeleteVolume(world_, notAVolume), kErrGeneral);
  EXPECT_EQ(GetVolumeRadius(notAVolume), 0.0f);
}

// Polyhedron and sphere-list instances go through their own module's
// operations; without them nothing is copied or freed.
struct FakeListedInstance {
  // The leading type word is what the dispatch reads. The other two fields are read only by the
  // fake radius operation below.
  int32_t type;
  float scale;
  float definitionRadius;
};

// These count calls of the fake operations so the test can check that each operation ran once.
int g_duplicated = 0;
int g_deleted = 0;

TEST_F(VolumeTest, ListedInstancesUseTheirModulesOperations) {
  // Without its module's operations a listed kind is refused.
  _vxeRegisterListedVolumeOps(kPolyhedronInstance, ListedVolumeOps{});
  _vxeRegisterListedVolumeOps(kSphereListInstance, ListedVolumeOps{});
  FakeListedInstance polyhedron{kPolyhedronInstance, 2.0f, 1.5f};
  EXPECT_EQ(DuplicateVolume(world_, &polyhedron), nullptr);
  EXPECT_EQ(DeleteVolume(world_, &polyhedron), kErrGeneral);
  EXPECT_EQ(GetVolumeRadius(&polyhedron), 0.0f);

  ListedVolumeOps ops{};
  ops.duplicate = [](World*, void* instance) -> void* {
    ++g_duplicated;
    return instance;
  };
  ops.remove = [](World*, void*) -> int32_t {
    ++g_deleted;
    return 0;
  };
  // For the polyhedron this gives 1.5 × 2.0 = 3.0.
  ops.radius = [](const void* instance) {
    const auto* fake = static_cast<const FakeListedInstance*>(instance);
    return fake->definitionRadius * fake->scale;
  };
  _vxeRegisterListedVolumeOps(kPolyhedronInstance, ops);
  // The fake duplicate hands back the instance itself, which shows that the call went through the
  // registered operation.
  EXPECT_EQ(DuplicateVolume(world_, &polyhedron), &polyhedron);
  EXPECT_EQ(DeleteVolume(world_, &polyhedron), 0);
  EXPECT_EQ(GetVolumeRadius(&polyhedron), 3.0f);
  EXPECT_EQ(g_duplicated, 1);
  EXPECT_EQ(g_deleted, 1);
  // The sphere-list kind has its own slot.
  FakeListedInstance sphereList{kSphereListInstance, 1.0f, 1.0f};
  // This slot was cleared above and not filled, so the sphere-list kind is still refused.
  EXPECT_EQ(DuplicateVolume(world_, &sphereList), nullptr);
  // The shapes' own operations, as the engine's start registers them.
  _vxeRegisterPolyhedronKinds();
  _vxeRegisterSphereListKinds();
}

}  // namespace
}  // namespace vxe::testing
