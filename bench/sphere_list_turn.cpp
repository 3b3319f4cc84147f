// The turn of a sphere-list volume between two placements, as
// SweepVolumeBetweenLocations runs it: a one-member list (radius 1 at the
// owner's centre) in a room of 20 x 20 x 10. The cut turn goes down toward
// the wall y = 0 and is shortened (tested twice: the touch, then the cut
// placement); the free turn meets nothing and is tested once.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/collision/collision.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/actor.h"
#include "engine/scene/sphere_list.h"
// The box-room world builder of the tests, compiled in (the benchmarks link
// the engine only).
#include "tests/support/test_world.cpp"

namespace {

using namespace vxe;

struct TurnRoom {
  TurnRoom() {
    vxeInit();
    testing::TestWorldBuilder builder;
    builder.AddRoom({0, 0, 0}, {20, 20, 10});
    world = builder.Build();
    const Vector3 centre{0, 0, 0};
    const float radius = 1.0f;
    SphereListDefinition* definition =
        DefineSphereList(world, nullptr, 1.0f, 1, &centre, &radius, 1.0f);
    SphereListInstance* list = CreateSphereList(world, definition);
    auto* actions = static_cast<ActorAction*>(_vxeMalloc(sizeof(ActorAction)));
    actions[0].lodEntryCount = 1;
    actions[0].lodEntries = static_cast<ActorLODEntry*>(_vxeMalloc(sizeof(ActorLODEntry)));
    actions[0].lodEntries[0] = {0, 1e30f, 0};
    void* sprites[1] = {nullptr};
    const Location at{15, 1.3f, 6, 32, 0, 0, -1};
    ActorDefinition* owner = DefineActor(world, "turner", 1, actions, nullptr, 0, &at, list,
                                         nullptr, 1, 1, 0, sprites, 0);
    ActorInstance* actor = CreateActor(world, owner, nullptr, &at, list, nullptr, 1, 1, 0);
    volume = actor != nullptr ? actor->collisionVolume : nullptr;
  }
  ~TurnRoom() {
    DestroyWorld(world);
    vxeShutdown();
  }
  World* world = nullptr;
  void* volume = nullptr;  // the owner's list
};

// One turn per iteration from (15, 1.3, 6) heading 32 to `target`; stops
// with an error when the result or the written y is not the expected one.
void RunTurn(benchmark::State& state, const Location& target, int32_t result, float y) {
  TurnRoom room;
  Location to = target;
  for (auto _ : state) {
    Location from{15, 1.3f, 6, 32, 0, 0, -1};
    to = target;
    benchmark::DoNotOptimize(SweepVolumeBetweenLocations(room.world, room.volume, &from, &to, 1) ==
                             result);
  }
  Location from{15, 1.3f, 6, 32, 0, 0, -1};
  to = target;
  if (SweepVolumeBetweenLocations(room.world, room.volume, &from, &to, 1) != result ||
      !(std::fabs(to.y - y) < 1e-4f)) {
    state.SkipWithError("the turn did not end where expected");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SphereListTurnCut(benchmark::State& state) {
  // The member's path meets y = 0 at y 1.0, three fifths of the way: cut
  // just short of that.
  RunTurn(state, Location{15, 0.8f, 6, -32, 0, 0, -1}, 0, 1.00029f);
}
BENCHMARK(BM_SphereListTurnCut);

void BM_SphereListTurnFree(benchmark::State& state) {
  RunTurn(state, Location{15, 1.8f, 6, -32, 0, 0, -1}, 1, 1.8f);
}
BENCHMARK(BM_SphereListTurnFree);

}  // namespace
