// Actors in a two-room world (room 0: (0,0,0)-(10,10,10), room 1:
// (10,0,0)-(20,10,5), joined through x = 10, the portal cutting in both), with
// particle-sprite looks, bitmaps for simple sprites, and a definition callback
// registered through the world's named callbacks that records every event.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/region_query.h"
#include "engine/scene/render_info.h"
#include "engine/scene/volume.h"
#include "tests/scene/sprite_fixture.h"
#include "tests/support/test_world.h"

namespace vxe::testing {

struct ActorEvent {
  int32_t event;
  void* object;
};

class ActorTest : public SpriteWorldTest {
 protected:
  void SetUp() override {
    SpriteWorldTest::SetUp();
    DestroyWorld(world_);
    world_ = BuildTwoRoomWorld();
    ASSERT_NE(world_, nullptr);
    // The portal leads across in both rooms and cuts their space.
    MakePortalCutting(0, kFaceMaxX);
    MakePortalCutting(1, kFaceMinX);
    events_.clear();
    refusedEvent_ = 0;
    recorder_ = DefineCallback(world_, "RECORDER", Record);
    ASSERT_NE(recorder_, nullptr);
  }

  // Everything a test leaves is deleted by DestroyWorld in the teardown.

  static int32_t Record(const int32_t* event, World*, void* object) {
    events_.push_back({*event, object});
    return *event == refusedEvent_ ? -1 : 0;
  }

  void MakePortalCutting(int32_t region, int32_t face) {
    auto* info = static_cast<CollisionInfo*>(GetRegion(world_, region)->collision);
    std::swap(info->obstacles[0], info->obstacles[face]);
    info->obstacles[0].flags |= kObstacleGeometryCutting;
    info->cuttingObstacleCount = 1;
  }

  RegionDynamicInfo* Dynamic(int32_t region) {
    return static_cast<RegionDynamicInfo*>(GetRegion(world_, region)->dynamic);
  }
  bool ListedIn(int32_t region, const ActorInstance* actor) {
    RegionDynamicInfo* dynamic = Dynamic(region);
    for (int32_t i = 0; i < dynamic->actorCount; ++i) {
      if (dynamic->actors[i].actorIndex == actor->header.listIndex) return true;
    }
    return false;
  }

  // An action table as the readers build it: one action per list of switch
  // distances (squared, the last 1e30 added), sprite slots numbered in order.
  static ActorAction* Actions(std::initializer_list<std::vector<float>> actions,
                              uint32_t* spriteCount = nullptr) {
    auto* table = EngineArray<ActorAction>(static_cast<int32_t>(actions.size()));
    int32_t slot = 0;
    int32_t a = 0;
    for (const std::vector<float>& switches : actions) {
      const int32_t count = static_cast<int32_t>(switches.size()) + 1;
      table[a].lodEntryCount = static_cast<uint32_t>(count);
      table[a].lodEntries = EngineArray<ActorLODEntry>(count);
      for (int32_t e = 0; e < count; ++e) {
        ActorLODEntry& entry = table[a].lodEntries[e];
        entry.switchDistanceSquared = e + 1 < count ? switches[e] : 1e30f;
        entry.switchBackDistanceSquared =
            e > 0 ? table[a].lodEntries[e - 1].switchDistanceSquared : 0;
        entry.spriteIndex = slot++;
      }
      ++a;
    }
    if (spriteCount != nullptr) *spriteCount = static_cast<uint32_t>(slot);
    return table;
  }
  static void FreeActions(ActorAction* table, uint32_t count) {
    for (uint32_t a = 0; a < count; ++a) _vxeFree(table[a].lodEntries);
    _vxeFree(table);
  }

  // A definition of one action with one LOD entry showing `sprite` (null:
  // empty), with the recording callback.
  ActorDefinition* Define(const char* tag, void* sprite = nullptr, int32_t singleRegion = 0,
                          void* collisionVolume = nullptr) {
    void* sprites[1] = {sprite};
    ActorAction* actions = Actions({{}});
    ActorDefinition* definition =
        DefineActor(world_, tag, 1, actions, recorder_->function, 7, nullptr, collisionVolume,
                    nullptr, 1.0f, 1.0f, 0, sprites, singleRegion);
    if (definition == nullptr || definition->actions != actions) FreeActions(actions, 1);
    return definition;
  }

  // A one-particle sprite instance of bounding radius `radius` and centre
  // offset (0, 0, offsetZ).
  ParticleSpriteInstance* Particle(const char* tag, float radius = 1.0f, float offsetZ = 0.0f,
                                   void* volume = nullptr) {
    const Vector3 position{0, 0, 0};
    RenderInfo info{};
    info.type = kRenderInfo;
    const float offset[3] = {0, 0, offsetZ};
    ParticleSpriteDefinition* definition =
        DefineParticleSprite(world_, tag, 1, &position, &info, nullptr, offset, 0, volume, radius);
    return definition != nullptr ? CreateParticleSprite(world_, definition, nullptr) : nullptr;
  }

  static Location At(float x, float y, float z, float heading = 0) {
    return Location{x, y, z, heading, 0, 0, -7};  // the region index is never read
  }

  ActorInstance* Create(ActorDefinition* definition, float x, float y, float z,
                        float boundingRadius = 1.0f, const char* tag = nullptr) {
    const Location at = At(x, y, z);
    return CreateActor(world_, definition, tag, &at, nullptr, nullptr, 1.0f, boundingRadius, 0);
  }

  static int32_t Count(const void* object) {
    return static_cast<const ObjectHeader*>(object)->count;
  }

  NamedCallback* recorder_ = nullptr;
  static inline std::vector<ActorEvent> events_;
  static inline int32_t refusedEvent_ = 0;
};

}  // namespace vxe::testing
