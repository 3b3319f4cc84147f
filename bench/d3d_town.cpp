// One frame of the bundled town through the software rasterizers and
// through the Direct3D back end on SDL's renderer (SDL's offscreen video
// driver and software renderer, as in the tests), from the same camera. The
// third benchmark draws both in turn and reports their ratio from one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// The town scene of the tests, compiled in.
#include "tests/d3d/png_file.cpp"
#include "tests/d3d/town_scene.cpp"

namespace {

using vxe::testing::TownScene;

constexpr float kHeading = 0.0f;  // down the square into the north street

TownScene* Scene() {
  static TownScene* scene = [] {
    auto* s = new TownScene;
    std::string error;
    if (!s->Open(VXE_ASSET_DIR, &error)) {
      std::fprintf(stderr, "town: %s\n", error.c_str());
      delete s;
      return static_cast<TownScene*>(nullptr);
    }
    s->Face(kHeading);
    return s;
  }();
  return scene;
}

constexpr int64_t kPixels = int64_t{TownScene::kWidth} * TownScene::kHeight;

// Frames through one path; items are the pixels of the frames drawn.
void RenderFrames(benchmark::State& state, int32_t (TownScene::*render)(std::vector<uint8_t>*)) {
  TownScene* scene = Scene();
  if (scene == nullptr) return state.SkipWithError("the town did not load");
  std::vector<uint8_t> frame;
  for (auto _ : state) benchmark::DoNotOptimize((scene->*render)(&frame));
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_TownFrameSoftware(benchmark::State& state) {
  RenderFrames(state, &TownScene::RenderSoftware);
}
void BM_TownFrameDirect3D(benchmark::State& state) {
  RenderFrames(state, &TownScene::RenderDirect3D);
}

// Each iteration draws the frame both ways; the counters are the mean time
// of each path and the Direct3D path's time over the software path's.
void BM_TownFrameBothPaths(benchmark::State& state) {
  TownScene* scene = Scene();
  if (scene == nullptr) return state.SkipWithError("the town did not load");
  std::vector<uint8_t> frame;
  using Clock = std::chrono::steady_clock;
  double software = 0.0, direct3D = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(scene->RenderSoftware(&frame));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(scene->RenderDirect3D(&frame));
    const auto t2 = Clock::now();
    software += std::chrono::duration<double, std::milli>(t1 - t0).count();
    direct3D += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * 2 * kPixels);
  state.counters["software_ms"] = software / n;
  state.counters["direct3d_ms"] = direct3D / n;
  state.counters["direct3d_over_software"] = software > 0.0 ? direct3D / software : 0.0;
}

BENCHMARK(BM_TownFrameSoftware)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownFrameDirect3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownFrameBothPaths)->Unit(benchmark::kMillisecond);

}  // namespace
