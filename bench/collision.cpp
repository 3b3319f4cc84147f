// Swept-sphere queries through a two-room world: a move through the portal
// into the next room, the client's sweep-stop-slide step against a wall, and
// the overlap test of a resting sphere. Each frame of the client runs one
// sweep (and a slide) per moving player.
#include "engine/collision/collision.h"

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
// The box-room world builder of the tests, compiled in (the benchmarks link
// the engine only).
#include "tests/support/test_world.cpp"

namespace {

using namespace vxe;

struct TwoRooms {
  TwoRooms() {
    vxeInit();
    world = testing::BuildTwoRoomWorld();
    hits = _vxeNew<SweepHitList>();
    sphere = CreateSphereVolume(1.0f);
  }
  ~TwoRooms() {
    _vxeFree(sphere);
    _vxeFree(hits);
    DestroyWorld(world);
    vxeShutdown();
  }
  World* world;
  SweepHitList* hits;
  SphereVolume* sphere;
};

void BM_SweepThroughPortal(benchmark::State& state) {
  TwoRooms w;
  const float u[3] = {1, 0, 0};
  const Location to{17, 5, 2, 0, 0, 0, -1};
  for (auto _ : state) {
    Location from{5, 5, 2, 0, 0, 0, -1};
    benchmark::DoNotOptimize(SweepVolume(w.world, &from, w.sphere, 1.0f, &to, u, 12, w.hits, 1));
  }
  state.counters["hits"] = w.hits->count;
}
BENCHMARK(BM_SweepThroughPortal);

void BM_SweepAndSlideAlongWall(benchmark::State& state) {
  TwoRooms w;
  for (auto _ : state) {
    float u[3] = {-0.6f, 0.8f, 0};
    float length = 4;
    Location from{3, 3, 5, 0, 0, 0, -1};
    Location to{3 + u[0] * length, 3 + u[1] * length, 5, 0, 0, 0, -1};
    SweepVolume(w.world, &from, w.sphere, 1.0f, &to, u, length, w.hits, 1);
    const SweepHit* wall = nullptr;
    for (int32_t i = 0; i < w.hits->count; ++i) {
      const SweepHit& h = w.hits->hits[i];
      if (h.contact == kHitTouch && h.crossable == 0 && (!wall || h.distance < wall->distance)) {
        wall = &h;
      }
    }
    if (wall == nullptr) continue;
    const float moved = wall->distance - 0.15f;
    Location stopped{3 + u[0] * moved, 3 + u[1] * moved, 5, 0, 0, 0, -1};
    length -= moved;
    if (GetCollisionResponse(w.world, wall, &stopped.x, u, &length) < 0) continue;
    Location slideTo{stopped.x + u[0] * length, stopped.y + u[1] * length, 5, 0, 0, 0, -1};
    benchmark::DoNotOptimize(
        SweepVolume(w.world, &stopped, w.sphere, 1.0f, &slideTo, u, length, w.hits, 1));
  }
}
BENCHMARK(BM_SweepAndSlideAlongWall);

void BM_RestingOverlap(benchmark::State& state) {
  TwoRooms w;
  const float u[3] = {1, 0, 0};
  for (auto _ : state) {
    Location from{9.5f, 5, 0.5f, 0, 0, 0, -1};
    benchmark::DoNotOptimize(
        SweepVolume(w.world, &from, w.sphere, 1.0f, &from, u, 0.0f, w.hits, 1));
  }
}
BENCHMARK(BM_RestingOverlap);

}  // namespace
