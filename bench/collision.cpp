// Swept-sphere queries through a two-room world: a move through the portal
// into the next room, the client's sweep-stop-slide step against a wall, and
// the overlap test of a resting sphere. Each frame of the client runs one
// sweep (and a slide) per moving player. Then sweeps across a room whose
// walls are tiled into 6, 96 and 1,536 polygons, bare and with 16 actors in
// it: boxes or spheres (the game's own kind) along its edges, where the move
// reaches none, or placed at random, where it reaches some.
#include "engine/collision/collision.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "engine/collision/volume_frame.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/actor.h"
#include "engine/scene/membership.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/region.h"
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

// Who stands in the tiled room besides the moving sphere.
enum class Crowd : int64_t {
  kNone,
  kBoxesAtEdges,    // polyhedra that no move reaches
  kSpheresAtEdges,  // sphere volumes in the same places
  kSpheresAtRandom,
  kBoxesAtRandom,
};

// A room of 10 x 10 x 10 whose six walls are each tiled into k x k square
// polygons (obstacles of type 14 in place of the room's planes), with 16
// actors or none.
class TiledRoom {
 public:
  TiledRoom(int32_t k, Crowd crowd) {
    vxeInit();
    testing::TestWorldBuilder builder;
    builder.AddRoom({0, 0, 0}, {10, 10, 10});
    world = builder.Build();
    hits = _vxeNew<SweepHitList>();
    sphere = CreateSphereVolume(1.0f);
    region = GetRegion(world, 0);
    Tile(k);
    if (crowd != Crowd::kNone) AddActors(crowd);
  }
  ~TiledRoom() {
    for (ActorInstance* actor : actors_) {
      _vxeRemoveActorFromAllRegions(world, actor);
      if (ObjectTypeOf(actor->collisionVolume) == kSphereVolume) _vxeFree(actor->collisionVolume);
      _vxeFree(actor->regionList);
      RemoveItemFromList(world, actor);
      _vxeFree(actor);
    }
    _vxeFree(sphere);
    _vxeFree(hits);
    DestroyWorld(world);
    vxeShutdown();
  }

  // Across the room's middle into the far wall, as a player walks.
  int32_t Sweep() {
    const float u[3] = {1, 0, 0};
    const Location to{12, 5, 5, 0, 0, 0, -1};
    Location from{2, 5, 5, 0, 0, 0, -1};
    return SweepVolume(world, &from, sphere, 1.0f, &to, u, 10, hits, 1);
  }

  World* world;
  SweepHitList* hits;
  SphereVolume* sphere;
  Region* region;

 private:
  void Tile(int32_t k) {
    auto* info = static_cast<CollisionInfo*>(region->collision);
    for (int32_t i = 0; i < info->obstacleCount; ++i) _vxeFree(info->obstacles[i].geometry);
    _vxeFree(info->obstacles);
    const int32_t count = 6 * k * k;
    vertices_.resize(static_cast<size_t>(count) * 4);
    info->obstacles =
        static_cast<Obstacle*>(_vxeMalloc(count * static_cast<int32_t>(sizeof(Obstacle))));
    info->obstacleCount = count;
    info->cuttingObstacleCount = 0;
    const float step = 10.0f / static_cast<float>(k);
    int32_t n = 0;
    for (int32_t face = 0; face < 6; ++face) {
      const int32_t axis = face / 2;  // the face's fixed coordinate
      const float at = (face % 2) ? 10.0f : 0.0f;
      for (int32_t i = 0; i < k; ++i) {
        for (int32_t j = 0; j < k; ++j, ++n) {
          Vector3* v = &vertices_[static_cast<size_t>(n) * 4];
          const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
          for (int32_t c = 0; c < 4; ++c) {
            float p[3];
            p[axis] = at;
            p[(axis + 1) % 3] = (static_cast<float>(i) + corner[c][0]) * step;
            p[(axis + 2) % 3] = (static_cast<float>(j) + corner[c][1]) * step;
            v[c] = Vector3{p[0], p[1], p[2]};
          }
          auto* polygon = _vxeNew<EdgePolygon>();
          polygon->kind = kEdgePolygon;
          polygon->edgeCount = 4;
          polygon->edges = static_cast<Edge*>(_vxeMalloc(4 * sizeof(Edge)));
          for (int32_t c = 0; c < 4; ++c) {
            Vector3* a = &v[c];
            Vector3* b = &v[(c + 1) % 4];
            polygon->edges[c] = Edge{kEdge, a, b, step};
          }
          vxeEdgePolygonPlane(polygon);
          Obstacle& o = info->obstacles[n];
          o.kind = kObstacle;
          o.type = kObstacleEdgePolygon;
          o.geometry = polygon;
          o.nextRegion = 0;
          o.flags = axis == 2 && at == 0.0f ? kObstacleFloor : 0;
        }
      }
    }
  }

  // Boxes of half size 0.5 (or spheres of their bounding radius 0.87) along
  // the room's four long edges parallel to the move, at least 3.9 from its
  // line, where a sphere of radius 1 reaches none; or anywhere in the room
  // (seeded, the same places every run).
  void AddActors(Crowd crowd) {
    Vector3 v[8];
    for (int32_t i = 0; i < 8; ++i) {
      v[i] = Vector3{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
    }
    const int32_t quads[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                 {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    Edge edges[6][4];
    EdgePolygon faces[6];
    for (int32_t f = 0; f < 6; ++f) {
      for (int32_t e = 0; e < 4; ++e) {
        edges[f][e] = Edge{kEdge, &v[quads[f][e]], &v[quads[f][(e + 1) % 4]], 1.0f};
      }
      faces[f] = EdgePolygon{kEdgePolygon, 4, edges[f], {}, 0, 0};
      vxeEdgePolygonPlane(&faces[f]);
    }
    PolyhedronDefinition* box = DefinePolyhedron(world, nullptr, 0.87f, 6, faces, 8, v, 1.0f);
    const bool spheres = crowd == Crowd::kSpheresAtEdges || crowd == Crowd::kSpheresAtRandom;
    const bool atRandom = crowd == Crowd::kSpheresAtRandom || crowd == Crowd::kBoxesAtRandom;
    std::mt19937 rng(2512);
    std::uniform_real_distribution<float> inside(1.0f, 9.0f);
    for (int32_t i = 0; i < 16; ++i) {
      auto* actor = _vxeNew<ActorInstance>();
      actor->header.type = kActorInstance;
      AddItemToList(world, actor);
      actors_.push_back(actor);
      const float corner[4][2] = {{1.2f, 1.2f}, {8.8f, 1.2f}, {1.2f, 8.8f}, {8.8f, 8.8f}};
      actor->location = Location{
          1.5f + 2.3f * static_cast<float>(i / 4), corner[i % 4][0], corner[i % 4][1], 0, 0, 0, 0};
      if (atRandom) {
        actor->location.x = inside(rng);
        actor->location.y = inside(rng);
        actor->location.z = inside(rng);
      }
      actor->size = 1.0f;
      actor->boundingRadius = 0.87f;
      actor->collisionVolume =
          spheres ? static_cast<void*>(CreateSphereVolume(0.87f)) : CreatePolyhedron(world, box);
      // Listed in the room as actors join regions in the game.
      _vxeRefreshActorRegions(world, actor, actor->location.regionIndex);
    }
  }

  std::vector<Vector3> vertices_;
  std::vector<ActorInstance*> actors_;
};

// Sweeps per second across the tiled room; the argument is k (6 k^2 walls).
void BM_SweepTiledRoom(benchmark::State& state) {
  TiledRoom room(static_cast<int32_t>(state.range(0)), Crowd::kNone);
  for (auto _ : state) benchmark::DoNotOptimize(room.Sweep());
  state.SetItemsProcessed(state.iterations());
  state.counters["walls"] = 6 * state.range(0) * state.range(0);
  state.counters["hits"] = room.hits->count;
}
BENCHMARK(BM_SweepTiledRoom)->Arg(1)->Arg(4)->Arg(16);

// The same room with 16 actors (the second argument: boxes or spheres along
// the edges, spheres or boxes at random), timed in turns with the bare room
// in the same run: "actor_cost" is the ratio of their times.
void BM_SweepTiledRoomWithActors(benchmark::State& state) {
  const int32_t k = static_cast<int32_t>(state.range(0));
  TiledRoom bare(k, Crowd::kNone);
  TiledRoom crowded(k, static_cast<Crowd>(state.range(1)));
  using Clock = std::chrono::steady_clock;
  Clock::duration bareTime{}, crowdedTime{};
  constexpr int32_t kBatch = 64;
  const uint64_t framesBefore = _vxeVolumeFramesBuilt();
  // Each room goes first in every other turn: the second batch of a turn
  // runs measurably faster (about 10% in the 6-wall room), whatever it holds.
  auto batch = [&](TiledRoom& room, Clock::duration& time) {
    const auto t0 = Clock::now();
    for (int32_t i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(room.Sweep());
    time += Clock::now() - t0;
  };
  bool bareFirst = true;
  for (auto _ : state) {
    if (bareFirst) {
      batch(bare, bareTime);
      batch(crowded, crowdedTime);
    } else {
      batch(crowded, crowdedTime);
      batch(bare, bareTime);
    }
    bareFirst = !bareFirst;
  }
  const double sweeps = static_cast<double>(state.iterations()) * kBatch;
  const double bareSeconds = std::chrono::duration<double>(bareTime).count();
  const double crowdedSeconds = std::chrono::duration<double>(crowdedTime).count();
  state.SetItemsProcessed(state.iterations() * 2 * kBatch);
  state.counters["walls"] = 6 * k * k;
  state.counters["listed_actors"] =
      static_cast<RegionDynamicInfo*>(crowded.region->dynamic)->actorCount;
  state.counters["bare_sweeps_per_s"] = bareSeconds > 0 ? sweeps / bareSeconds : 0.0;
  state.counters["actor_sweeps_per_s"] = crowdedSeconds > 0 ? sweeps / crowdedSeconds : 0.0;
  state.counters["actor_cost"] = bareSeconds > 0 ? crowdedSeconds / bareSeconds : 0.0;
  // Volume frames built per sweep: none with the actors along the edges,
  // which no move reaches, and none for spheres.
  state.counters["frames_per_sweep"] =
      static_cast<double>(_vxeVolumeFramesBuilt() - framesBefore) / (2 * sweeps);
  state.counters["crowded_hits"] = crowded.hits->count;
}
BENCHMARK(BM_SweepTiledRoomWithActors)
    ->ArgNames({"k", "crowd"})
    ->Args({1, static_cast<int64_t>(Crowd::kBoxesAtEdges)})
    ->Args({4, static_cast<int64_t>(Crowd::kBoxesAtEdges)})
    ->Args({16, static_cast<int64_t>(Crowd::kBoxesAtEdges)})
    ->Args({1, static_cast<int64_t>(Crowd::kSpheresAtEdges)})
    ->Args({1, static_cast<int64_t>(Crowd::kSpheresAtRandom)})
    ->Args({1, static_cast<int64_t>(Crowd::kBoxesAtRandom)});

}  // namespace
