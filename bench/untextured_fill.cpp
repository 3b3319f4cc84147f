// Speed of the flat and Gouraud fills over a screen-sized set of polygons: a
// 640 x 480 frame tiled with triangles (two per 32 x 32 cell), drawn into a
// fresh span buffer each frame, so every pixel is written once.
#include "engine/render/untextured_fill.h"

#include <cstdint>

#include "bench/bench_support.h"

namespace {

using namespace vxe;
using namespace vxe::bench;

// Corners at depth 1, with light and fog varying across the screen.
ClipVertex At(int32_t sx, int32_t sy) {
  ClipVertex v{};
  v.x = ScreenX(sx);
  v.y = ScreenY(sy);
  v.z = 1.0f;
  v.light = 0.9f * static_cast<float>(sx) / kWidth;
  v.fog = 0.9f * static_cast<float>(sy) / kHeight;
  return v;
}

template <int32_t (*kFill)(RenderContext*, const ClipVertex*, int32_t, uint8_t)>
void BM_Fill(benchmark::State& state) {
  FrameBench bench;
  const auto triangles = TileTriangles(At);
  for (auto _ : state) {
    bench.StartFrame();
    for (const auto& t : triangles) kFill(bench.context, t.data(), 3, 40);
    benchmark::DoNotOptimize(bench.frame.data());
  }
  ReportPixels(state, bench, true);
}

BENCHMARK(BM_Fill<_vxeRasterSolidFill>)->Name("UntexturedFill/Flat");
BENCHMARK(BM_Fill<_vxeRasterSolidFillLight>)->Name("UntexturedFill/GouraudLight");
BENCHMARK(BM_Fill<_vxeRasterSolidFillLightFog>)->Name("UntexturedFill/GouraudLightFog");
BENCHMARK(BM_Fill<_vxeRasterWireframe>)->Name("UntexturedFill/Wireframe");

}  // namespace
