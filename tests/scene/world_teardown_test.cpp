// Destroying a world whose scene objects hold references on each other must
// free every object once: run under the leak checker, a kind deleted before
// the kinds that reference it shows up as a leak or a use after free.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/light.h"
#include "engine/scene/region_query.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/test_world.h"

namespace vxe {
namespace {

// Creation frees what it made when any allocation fails: the item lists,
// the dictionary and the sound manager alike.
TEST(WorldTeardown, CreationFailsCleanlyAtEveryAllocation) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP() << "allocation faults not linked";
  for (int32_t step = 0;; ++step) {
    ASSERT_LT(step, 256) << "the world was never made";
    testing::FailAllocationsAfter(step);
    World* world = CreateWorld(nullptr, 4, nullptr);
    testing::ResetAllocationFaults();
    if (world != nullptr) {
      EXPECT_NE(world->dictionary, nullptr);
      EXPECT_NE(world->soundManager, nullptr);
      DestroyWorld(world);
      break;
    }
  }
}

TEST(WorldTeardown, RegionsReleaseTheirAmbientLightsBeforeLightsAreDeleted) {
  World* world = testing::BuildTwoRoomWorld();
  ASSERT_NE(world, nullptr);
  const float levels[] = {0.25f, 0.75f};
  LightDefinition* definition = DefineLight(world, "ambient", 2, levels, 0, 100, 0);
  ASSERT_NE(definition, nullptr);
  LightInstance* light = CreateLight(world, definition);
  ASSERT_NE(light, nullptr);
  ASSERT_EQ(SetRegionAmbientLight(GetRegion(world, 0), light), 0);
  ASSERT_EQ(SetRegionAmbientLight(GetRegion(world, 1), light), 0);
  EXPECT_EQ(GetLightUseCount(light), 2);

  DestroyWorld(world);  // the light must not be refused as still in use and leak
}

}  // namespace
}  // namespace vxe
