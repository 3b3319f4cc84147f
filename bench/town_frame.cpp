// One frame of the bundled town ("veltmoor.wld" from the built
// "veltmoor.vxe", with its real textures and palette) at 640 x 480 through
// the software renderer, from the square at eye height, looking along four
// headings: the frame the client draws every pass of its main loop. The
// items are the pixels drawn; the counters tell how much of the world each
// view reaches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_support.h"

namespace {

using namespace vxe;

void BM_TownFrame(benchmark::State& state) {
  const bench::EngineStarted engine;
  bench::Town town(VXE_ASSET_DIR, bench::kWidth, bench::kHeight);
  if (!town.ok) {
    state.SkipWithError("the bundled town could not be loaded (build the assets first)");
    return;
  }
  const Location view{0.0f, 0.0f, 5.0f, static_cast<float>(state.range(0)), 0.0f, 0.0f, 0};
  town.Face(view);
  int64_t pixels = 0;
  for (auto _ : state) {
    if (town.Draw() < 0) {
      state.SkipWithError("RenderWorld failed");
      break;
    }
    pixels += town.context->drawnPixels;
  }
  state.SetItemsProcessed(pixels);
  state.counters["pixels/frame"] = town.context->drawnPixels;
  state.counters["regions"] = GetRegionsDrawn(town.context);
  state.counters["polygons"] = GetPolygonsDrawn(town.context);
}
// Headings in 512ths of a turn.
BENCHMARK(BM_TownFrame)->Name("TownFrame/640x480/heading")->Arg(0)->Arg(128)->Arg(256)->Arg(384);

}  // namespace
