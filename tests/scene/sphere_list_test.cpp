/*
 * Tests sphere lists through a fixture that builds a fresh world holding one two-sphere definition
 * tagged "pair" and one instance of it, and destroys the world after each test. The tests cover
 * placing a sphere in world space through an owner actor, and refusing bad indexes and missing
 * owners while leaving outputs untouched. They also cover the definition's copied data, its
 * instance count and the order in which deletions are allowed.
 */
#include "engine/scene/sphere_list.h"

#include <gtest/gtest.h>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

class SphereListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
    const Vector3 centres[2] = {{1, 0, 0}, {0, 2, 0}};
    const float radii[2] = {1.0f, 0.5f};
    // Sphere 0 sits at (1, 0, 0) with radius 1 and sphere 1 at (0, 2, 0) with radius 0.5; the
    // tests read these numbers back.
    definition_ = DefineSphereList(world_, "pair", 3.0f, 2, centres, radii, 0.5f);
    ASSERT_NE(definition_, nullptr);
    instance_ = CreateSphereList(world_, definition_);
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override { DestroyWorld(world_); }

  World* world_ = nullptr;
  SphereListDefinition* definition_ = nullptr;
  SphereListInstance* instance_ = nullptr;
};

TEST_F(SphereListTest, WorldPlacementFollowsTheOwnerActor) {
  ActorInstance actor{};
  actor.header.type = kActorInstance;
  actor.size = 2.0f;
  actor.location = {10, 0, 0, 0, 0, 0, 0};
  instance_->owner = &actor;
  float centre[3];
  float radius = 0;
  // Centre 0 at (1, 0, 0) is moved by the owner's x of 10 to 11, and neither the centre nor the
  // radius is scaled by the size of 2; the centre call reports success as 1, the radius call as 0.
  EXPECT_EQ(GetSphereListWorldCenter(instance_, 0, centre), 1);
  EXPECT_FLOAT_EQ(centre[0], 11.0f);
  EXPECT_NEAR(centre[1], 0.0f, 1e-6);
  EXPECT_NEAR(centre[2], 0.0f, 1e-6);
  EXPECT_EQ(GetSphereListWorldRadius(instance_, 0, &radius), 0);
  EXPECT_FLOAT_EQ(radius, 1.0f);

  // A quarter turn of heading carries the x axis onto y (matrix rows of the
  // float tables); the owner's matrices are recomputed from its placement.
  actor.location.heading = 128.0f;
  // At 512 heading units per turn, 128 carries the stored (1, 0, 0) onto (0, 1, 0), so the world
  // centre becomes (10, 1, 0).
  EXPECT_EQ(GetSphereListWorldCenter(instance_, 0, centre), 1);
  EXPECT_NEAR(centre[0], 10.0f, 1e-5);
  EXPECT_NEAR(centre[1], 1.0f, 1e-5);
  EXPECT_NEAR(actor.rotation[1], 1.0f, 1e-6);
  EXPECT_NEAR(actor.inverseRotation[3], 0.5f, 1e-6);  // transposed and divided by the size
  // The actor lives on the stack, so the instance is unhooked from it before it goes out of scope.
  instance_->owner = nullptr;
}

TEST_F(SphereListTest, RefusesMissingOwnersAndIndexesOutOfRange) {
  float centre[3] = {7, 7, 7};
  float radius = 7;
  struct Case {
    const char* name;
    int32_t i;
    bool owned;
  };
  ActorInstance actor{};
  actor.size = 1.0f;
  for (const Case c : {Case{"no owner", 0, false}, Case{"index = count", 2, true},
                       Case{"negative index", -1, true}}) {
    instance_->owner = c.owned ? &actor : nullptr;
    EXPECT_EQ(GetSphereListWorldCenter(instance_, c.i, centre), kErrGeneral) << c.name;
    EXPECT_EQ(GetSphereListWorldRadius(instance_, c.i, &radius), kErrGeneral) << c.name;
  }
  instance_->owner = nullptr;
  EXPECT_EQ(GetSphereListSphereCenter(instance_, 2, centre), kErrGeneral);
  EXPECT_EQ(GetSphereListSphereRadius(instance_, -1, &radius), kErrGeneral);
  // The failed calls wrote nothing, so the 7s set before the loop are still there.
  EXPECT_EQ(centre[0], 7.0f);
  EXPECT_EQ(radius, 7.0f);
  // Stored values need no owner.
  EXPECT_EQ(GetSphereListSphereCenter(instance_, 1, centre), 0);
  EXPECT_EQ(centre[1], 2.0f);
  EXPECT_EQ(GetSphereListSphereRadius(instance_, 1, &radius), 0);
  EXPECT_EQ(radius, 0.5f);
}

TEST_F(SphereListTest, DefinitionCopiesItsSpheresAndCountsInstances) {
  float centres[6];
  float radii[2];
  EXPECT_EQ(GetSphereListSphereCount(definition_), 2u);
  EXPECT_EQ(GetSphereListCenters(definition_, centres), 0);
  EXPECT_EQ(centres[0], 1.0f);
  EXPECT_EQ(centres[4], 2.0f);
  EXPECT_EQ(GetSphereListRadii(definition_, radii), 0);
  EXPECT_EQ(radii[1], 0.5f);
  // The volume radius of 1.5 is the 3.0 given at definition times the 0.5 scale factor.
  EXPECT_EQ(GetSphereListScaleFactor(instance_), 0.5f);
  EXPECT_EQ(GetVolumeRadius(instance_), 1.5f);
  // The count covers the definition's default instance plus instance_.
  EXPECT_EQ(definition_->header.count, 2);

  SphereListInstance* copy = DuplicateSphereList(world_, instance_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->owner, nullptr);
  EXPECT_EQ(definition_->header.count, 3);
  // The definition is refused while its duplicate and instance_ still exist.
  EXPECT_EQ(DeleteSphereListDefinition(world_, definition_), kErrGeneral);
  EXPECT_EQ(DeleteSphereList(world_, copy), 0);
  EXPECT_EQ(DeleteSphereList(world_, instance_), 0);
  EXPECT_EQ(DeleteSphereList(world_, definition_->defaultInstance), kErrInstanceInUse);
  // Once only the default instance is left, deleting the definition removes it as well, emptying
  // both item lists and the dictionary entry.
  EXPECT_EQ(DeleteSphereListDefinition(world_, definition_), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "pair"), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kSphereListInstance), 0);
  EXPECT_EQ(GetItemListCount(world_, kSphereListDefinition), 0);
}

}  // namespace
}  // namespace vxe
