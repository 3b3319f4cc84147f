// Shared set-up of the camera, volume and region tests: a started engine, a
// world from the test-world builder, and bare listed objects (actors,
// actor definitions, lights, simple sprites) that carry just the fields these
// modules read. They are taken out of their lists and freed before the
// world is destroyed.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/actor.h"
#include "engine/scene/region_query.h"
#include "tests/support/test_world.h"

namespace vxe::testing {

class RegionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (world_ == nullptr) return;
    // Regions release their references while the stand-ins they hold exist.
    DeleteItemList(world_, kRegion);
    // Last made, first gone, so that list slots come back in order.
    for (auto it = fakes_.rbegin(); it != fakes_.rend(); ++it) {
      RemoveItemFromList(world_, *it);
      _vxeFree(*it);
    }
    fakes_.clear();
    DestroyWorld(world_);
    world_ = nullptr;
  }

  void Use(World* world) {
    ASSERT_NE(world, nullptr);
    world_ = world;
  }

  template <typename T>
  T* Listed(int32_t type) {
    T* object = _vxeNew<T>();
    reinterpret_cast<ObjectHeader*>(object)->type = type;
    EXPECT_EQ(AddItemToList(world_, object), 0);
    fakes_.push_back(object);
    return object;
  }

  ActorDefinition* MakeDefinition(ObjectCallback callback = nullptr) {
    ActorDefinition* definition = Listed<ActorDefinition>(kActorDefinition);
    definition->callback = callback;
    return definition;
  }

  ActorInstance* MakeActor(ActorDefinition* definition, float x, float y, float z,
                           float radius = 1.0f) {
    ActorInstance* actor = Listed<ActorInstance>(kActorInstance);
    actor->definition = definition;
    actor->location = Location{x, y, z, 0, 0, 0, -1};
    actor->location.regionIndex = FindRegionIndex(world_, &actor->location.x);
    actor->size = 1.0f;
    actor->boundingRadius = radius;
    return actor;
  }

  // Enters an actor in a region's actor list, as region membership does.
  static void PutActor(Region* region, int32_t actorIndex) {
    auto* dynamic = static_cast<RegionDynamicInfo*>(region->dynamic);
    ASSERT_LT(dynamic->actorCount, dynamic->actorCapacity);
    dynamic->actors[dynamic->actorCount++].actorIndex = actorIndex;
  }

  LightInstance* MakeLight() {
    return reinterpret_cast<LightInstance*>(Listed<ObjectHeader>(kLightInstance));
  }
  ObjectHeader* MakeSimpleSprite() { return Listed<ObjectHeader>(kSimpleSpriteInstance); }

  // Takes a bare object out of its list early (a deleted object).
  void Unlist(void* object) { RemoveItemFromList(world_, object); }

  World* world_ = nullptr;
  std::vector<void*> fakes_;
};

}  // namespace vxe::testing
