// Moving actors as the client does every frame: each move re-finds the
// actor's region and refreshes the regions its bounding sphere reaches.
// Actors walk to and fro along a line that crosses the portal between two
// rooms, so their membership spreads, shrinks and changes rooms.
#include "engine/scene/actor_move.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/actor.h"
#include "engine/scene/region.h"
// The box-room world builder of the tests, compiled in (the benchmarks link
// the engine only).
#include "tests/support/test_world.cpp"

namespace {

using namespace vxe;

struct Crowd {
  explicit Crowd(int count) {
    vxeInit();
    world = testing::BuildTwoRoomWorld();
    // The portal cuts both rooms, so membership spreads through it.
    for (int region = 0; region < 2; ++region) {
      auto* info = static_cast<CollisionInfo*>(GetRegion(world, region)->collision);
      const int face = region == 0 ? testing::kFaceMaxX : testing::kFaceMinX;
      Obstacle portal = info->obstacles[face];
      info->obstacles[face] = info->obstacles[0];
      info->obstacles[0] = portal;
      info->obstacles[0].flags |= kObstacleGeometryCutting;
      info->cuttingObstacleCount = 1;
    }
    auto* actions = static_cast<ActorAction*>(_vxeMalloc(sizeof(ActorAction)));
    actions[0].lodEntryCount = 1;
    actions[0].lodEntries = static_cast<ActorLODEntry*>(_vxeMalloc(sizeof(ActorLODEntry)));
    actions[0].lodEntries[0] = {0, 1e30f, 0};
    void* sprites[1] = {nullptr};
    ActorDefinition* definition = DefineActor(world, "walker", 1, actions, nullptr, 0, nullptr,
                                              nullptr, nullptr, 1, 1, 0, sprites, 0);
    for (int i = 0; i < count; ++i) {
      const Location at{5.0f, 1.0f + 8.0f * i / count, 2.5f, 0, 0, 0, -1};
      actors.push_back(
          CreateActor(world, definition, nullptr, &at, nullptr, nullptr, 1.0f, 1.5f, 0));
    }
  }
  ~Crowd() {
    DestroyWorld(world);
    vxeShutdown();
  }
  World* world = nullptr;
  std::vector<ActorInstance*> actors;
};

void BM_MoveActorsAcrossAPortal(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)));
  int frame = 0;
  for (auto _ : state) {
    // x runs 5 .. 15 and back in steps of 0.5: in room 0, at the portal, in room 1.
    const int step = frame++ % 40;
    const float x = 5.0f + 0.5f * static_cast<float>(step < 20 ? step : 40 - step);
    for (ActorInstance* actor : crowd.actors) {
      Location to = actor->location;
      to.x = x;
      benchmark::DoNotOptimize(MoveActor(crowd.world, actor, &to));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoveActorsAcrossAPortal)->Arg(1)->Arg(16)->Arg(64);

}  // namespace
