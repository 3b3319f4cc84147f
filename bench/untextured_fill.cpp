// Speed of the flat and Gouraud fills over a screen-sized set of polygons: a
// 640 x 480 frame tiled with triangles (two per 32 x 32 cell), drawn into a
// fresh span buffer each frame, so every pixel is written once.
#include "engine/draw/untextured_fill.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#include "bench/bench_support.h"

namespace {

using namespace vxe;
using namespace vxe::bench;

// Corners at depth 1, with light and fog varying across the screen.
ClipVertex At(int32_t sx, int32_t sy) { return ShadedCorner(sx, sy); }

template <int32_t (*kFill)(RenderContext*, const ClipVertex*, int32_t, uint8_t)>
void BM_Fill(benchmark::State& state) {
  FrameBench bench;
  const auto triangles = TileTriangles(At);
  for (auto _ : state) {
    bench.StartFrame();
    for (const auto& t : triangles) kFill(bench.context, t.data(), 3, 40);
    benchmark::DoNotOptimize(bench.frame.data());
  }
  ReportPixels(state, bench);
}

// Flat fill of a frame of 32 x 32 quads, whose rows are 32-pixel spans,
// through the span buffer, against one memset per span of the same spans in
// the same run (lengths unknown to the compiler, as a rasterizer's are);
// each timed on its own. The counter memset/fill is the ratio
// of their times (the goal is at least 0.25).
void BM_FlatFillAgainstMemset(benchmark::State& state) {
  FrameBench bench;
  const auto quads = TileQuads(At);
  double fillSeconds = 0, memsetSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bench.StartFrame();
    for (const auto& q : quads) _vxeRasterSolidFill(bench.context, q.data(), 4, 40);
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    // A run's length is known only at run time, as in a rasterizer.
    size_t run = kCell;
    benchmark::DoNotOptimize(run);
    for (int32_t y = 0; y < kHeight; ++y) {
      uint8_t* row = bench.frame.data() + static_cast<size_t>(y) * kWidth;
      for (int32_t x = 0; x < kWidth; x += kCell) {
        std::memset(row + x, 41, run);
        benchmark::ClobberMemory();
      }
    }
    const auto t2 = std::chrono::steady_clock::now();
    fillSeconds += std::chrono::duration<double>(t1 - t0).count();
    memsetSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  if (bench.context->drawnPixels != static_cast<uint32_t>(kWidth * kHeight)) {
    state.SkipWithError("the fill did not cover the frame");
  }
  state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(kWidth) * kHeight);
  state.counters["memset/fill"] = fillSeconds > 0 ? memsetSeconds / fillSeconds : 0;
  state.counters["fill ns/span"] =
      1e9 * fillSeconds / (static_cast<double>(state.iterations()) * kHeight * (kWidth / kCell));
}
BENCHMARK(BM_FlatFillAgainstMemset)->Name("UntexturedFill/FlatAgainstMemset");

BENCHMARK(BM_Fill<_vxeRasterSolidFill>)->Name("UntexturedFill/Flat");
BENCHMARK(BM_Fill<_vxeRasterSolidFillLight>)->Name("UntexturedFill/GouraudLight");
BENCHMARK(BM_Fill<_vxeRasterSolidFillLightFog>)->Name("UntexturedFill/GouraudLightFog");
BENCHMARK(BM_Fill<_vxeRasterWireframe>)->Name("UntexturedFill/Wireframe");

}  // namespace
