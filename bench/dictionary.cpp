// Speed of tag look-up and of entering objects, the road of every world load.
#include "engine/core/dictionary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace {

using namespace vxe;

// A world holding n tagged named callbacks, with their tags kept for look-up.
struct TaggedWorld {
  explicit TaggedWorld(int n) : world(CreateWorld(nullptr, 0, nullptr)) {
    for (int i = 0; i < n; ++i) {
      tags.push_back("object_" + std::to_string(i * 7919));
      DefineCallback(world, tags.back().c_str(), nullptr);
    }
  }
  ~TaggedWorld() { DestroyWorld(world); }
  const bench::EngineStarted engine;  // worlds are made after the start
  World* world;
  std::vector<std::string> tags;
};

void BM_FindEntryInDictionary(benchmark::State& state) {
  TaggedWorld w(static_cast<int>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindEntryInDictionary(w.world, w.tags[i].c_str()));
    i = (i + 1) % w.tags.size();
  }
}
BENCHMARK(BM_FindEntryInDictionary)->Arg(100)->Arg(10000);

void BM_FindMissingTag(benchmark::State& state) {
  TaggedWorld w(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(FindEntryInDictionary(w.world, "no_such_object"));
}
BENCHMARK(BM_FindMissingTag)->Arg(10000);

// Defining n objects from an empty world: entries, splits and list growth.
void BM_DefineTaggedObjects(benchmark::State& state) {
  std::vector<std::string> tags;
  for (int i = 0; i < state.range(0); ++i) tags.push_back("object_" + std::to_string(i));
  const bench::EngineStarted engine;
  for (auto _ : state) {
    World* world = CreateWorld(nullptr, 0, nullptr);
    for (const std::string& tag : tags) DefineCallback(world, tag.c_str(), nullptr);
    DestroyWorld(world);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DefineTaggedObjects)->Arg(1000);

}  // namespace
