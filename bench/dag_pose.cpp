// Posing a hierarchical sprite: one tree walk per painted or ray-tested figure
// per frame, with a track update and an interpolation per node. A 20-node
// figure (a spine of 4 with 4 limbs of 4) under advancing world time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/dag.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/track.h"

namespace {

using namespace vxe;

TrackInstance* SwingTrack(World* world, int n) {
  constexpr int kFrames = 8;
  auto* frames = static_cast<TrackFrame*>(_vxeMalloc(kFrames * int32_t(sizeof(TrackFrame))));
  for (int i = 0; i < kFrames; ++i) {
    const float half = 0.2f * std::sin(float(i + n));
    frames[i].rotation = {std::cos(half), 0.0f, std::sin(half), 0.0f};
    frames[i].position[1] = 1.0f;
    frames[i].scale = 1.0f;
  }
  const std::string tag = "swing" + std::to_string(n);
  TrackDefinition* definition = DefineTrack(world, tag.c_str(), kFrames, frames);
  return CreateTrack(world, definition);
}

void BM_PoseTwentyNodeFigure(benchmark::State& state) {
  vxeInit();
  World* world = CreateWorld(nullptr, 0, nullptr);
  constexpr int kNodes = 20;
  auto* dags = static_cast<Dag*>(_vxeMalloc(kNodes * int32_t(sizeof(Dag))));
  std::vector<std::vector<Dag*>> children(kNodes);
  for (int i = 0; i < 4; ++i) {  // spine 0-3, limb k hangs from spine node k
    if (i + 1 < 4) children[i].push_back(&dags[i + 1]);
    children[i].push_back(&dags[4 + 4 * i]);
  }
  for (int i = 4; i < kNodes; ++i) {
    if ((i - 4) % 4 != 3) children[i].push_back(&dags[i + 1]);
  }
  for (int i = 0; i < kNodes; ++i) {
    InitHierarchicalSpriteDag(&dags[i], nullptr, nullptr, SwingTrack(world, i),
                              int32_t(children[i].size()), children[i].data());
  }
  HierarchicalSpriteDefinition* figure =
      DefineHierarchicalSprite(world, "figure", kNodes, dags, nullptr, nullptr, 1.0f);
  HierarchicalSpriteInstance* instance = GetHierarchicalSpriteDefaultInstance(figure);
  uint32_t now = 1000;
  for (auto _ : state) {
    now += 16;
    benchmark::DoNotOptimize(_vxeHierarchicalSpriteUpdateDags(instance, now));
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
  DestroyWorld(world);
  vxeShutdown();
}
BENCHMARK(BM_PoseTwentyNodeFigure);

}  // namespace
