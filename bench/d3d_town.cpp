// Frames of the bundled town through the software rasterizers and through
// the Direct3D back end on SDL's renderer (SDL's offscreen video driver and
// software renderer, as in the tests), from the same camera, at headings 0
// (down the square into the north street) and 64. Steady frames are timed
// after one frame drawn untimed; the first frame of a new display (textures
// made and uploaded) is timed on its own. BothPaths draws both in turn and
// reports their ratio from one run, with the renderer's geometry calls and
// triangles a frame; the 640x480 one reports frames a second.
//
// Instructions of one steady Direct3D frame, the same at any load: run
// bench_d3d_town --benchmark_filter='BM_TownFrameDirect3D/0$'
// --benchmark_min_time=0.01 (one timed frame, the last one drawn) under
// valgrind --tool=callgrind --zero-before='vxe::RenderWorld*', so that the
// counts start at that frame, and read the inclusive count of
// TownScene::RenderDirect3D (callgrind_annotate --inclusive=yes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d_device.h"

// The town scene of the tests, compiled in.
#include "tests/d3d/png_file.cpp"
#include "tests/d3d/town_scene.cpp"

namespace {

using vxe::testing::TownScene;

// The open scene and its size: one at a time, as SDL's video and the
// engine are shared.
TownScene* gScene = nullptr;
std::pair<int32_t, int32_t> gSize;

void CloseScene() {
  delete gScene;
  gScene = nullptr;
}

// The scene at a size, kept open; its first frame drawn (untimed).
TownScene* Scene(int32_t width, int32_t height) {
  if (gScene != nullptr && gSize == std::make_pair(width, height)) return gScene;
  CloseScene();
  auto* s = new TownScene;
  std::string error;
  TownScene::Options options;
  options.width = width;
  options.height = height;
  if (!s->Open(VXE_ASSET_DIR, &error, options)) {
    std::fprintf(stderr, "town: %s\n", error.c_str());
    delete s;
    return nullptr;
  }
  std::vector<uint8_t> frame;
  s->RenderDirect3D(&frame);
  gScene = s;
  gSize = {width, height};
  return gScene;
}

// Steady frames through one path at heading state.range(0); items are the
// pixels of the frames drawn.
template <int32_t (TownScene::*render)(std::vector<uint8_t>*)>
void BM_TownFrame(benchmark::State& state) {
  TownScene* scene = Scene(TownScene::kWidth, TownScene::kHeight);
  if (scene == nullptr) return state.SkipWithError("the town did not load");
  scene->Face(static_cast<float>(state.range(0)));
  std::vector<uint8_t> frame;
  (scene->*render)(&frame);
  for (auto _ : state) benchmark::DoNotOptimize((scene->*render)(&frame));
  state.SetItemsProcessed(state.iterations() * scene->width * scene->height);
}
void BM_TownFrameSoftware(benchmark::State& state) {
  BM_TownFrame<&TownScene::RenderSoftware>(state);
}
void BM_TownFrameDirect3D(benchmark::State& state) {
  BM_TownFrame<&TownScene::RenderDirect3D>(state);
}

// The first Direct3D frame of a newly opened town: every texture made and
// uploaded. Opening and closing are not timed.
void BM_TownFirstFrameDirect3D(benchmark::State& state) {
  CloseScene();
  std::vector<uint8_t> frame;
  for (auto _ : state) {
    state.PauseTiming();
    auto* scene = new TownScene;
    std::string error;
    if (!scene->Open(VXE_ASSET_DIR, &error)) {
      delete scene;
      state.ResumeTiming();
      return state.SkipWithError("the town did not load");
    }
    scene->Face(0.0f);
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene->RenderDirect3D(&frame));
    state.PauseTiming();
    delete scene;
    state.ResumeTiming();
  }
}

// Each iteration draws the frame both ways at heading range(0), size
// range(1) x range(2); the counters are the mean time of each path, the
// Direct3D path's time over the software path's, the Direct3D frames a
// second, and the renderer's geometry calls and triangles a frame.
void BM_TownFrameBothPaths(benchmark::State& state) {
  TownScene* scene =
      Scene(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
  if (scene == nullptr) return state.SkipWithError("the town did not load");
  scene->Face(static_cast<float>(state.range(0)));
  std::vector<uint8_t> frame;
  scene->RenderDirect3D(&frame);
  platform::Device3D* device = scene->display->backEnd->device;
  device->ResetCounts();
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
  state.SetItemsProcessed(state.iterations() * 2 * scene->width * scene->height);
  state.counters["software_ms"] = software / n;
  state.counters["direct3d_ms"] = direct3D / n;
  state.counters["direct3d_over_software"] = software > 0.0 ? direct3D / software : 0.0;
  state.counters["direct3d_fps"] = direct3D > 0.0 ? 1000.0 * n / direct3D : 0.0;
  state.counters["calls"] = device->counts().rendererCalls / n;
  state.counters["triangles"] = device->counts().rendererTriangles / n;
}

BENCHMARK(BM_TownFrameSoftware)->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownFrameDirect3D)->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownFirstFrameDirect3D)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TownFrameBothPaths)
    ->Args({0, TownScene::kWidth, TownScene::kHeight})
    ->Args({64, TownScene::kWidth, TownScene::kHeight})
    ->Args({0, 640, 480})
    ->Args({64, 640, 480})
    ->Unit(benchmark::kMillisecond);

}  // namespace
