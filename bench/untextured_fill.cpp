// Speed of the flat and Gouraud fills over a screen-sized set of polygons: a
// 640 x 480 frame tiled with triangles (two per 32 x 32 cell), drawn into a
// fresh span buffer each frame, so every pixel is written once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_context.h"
#include "engine/render/shade_tables.h"
#include "engine/render/untextured_fill.h"

namespace {

using namespace vxe;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kCell = 32;

struct FillBench {
  FillBench() {
    vxeInit();
    context = CreateRenderContext(0, nullptr);
    frame.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    table.assign(kFogTableSize, 0);
    for (int32_t i = 0; i < kFogTableSize; ++i) table[i] = static_cast<uint8_t>(i * 7);
    context->table = table.data();
    context->frameBase = frame.data();
    context->pitch = kWidth;
    context->halfWidth = kWidth << 19;
    context->halfHeight = kHeight << 19;
    _vxeAllocRowIntervals(context, kHeight, kSpanIntervalsAtCreation);
    // Camera-space corners at depth 1 for every cell's two triangles, with
    // light and fog varying across the screen.
    for (int32_t y = 0; y < kHeight; y += kCell) {
      for (int32_t x = 0; x < kWidth; x += kCell) {
        const ClipVertex a = At(x, y), b = At(x + kCell, y), c = At(x + kCell, y + kCell),
                         d = At(x, y + kCell);
        triangles.push_back({a, b, c});
        triangles.push_back({a, c, d});
      }
    }
  }
  ~FillBench() {
    DestroyRenderContext(nullptr, context, 0);
    vxeShutdown();
  }
  static ClipVertex At(int32_t sx, int32_t sy) {
    ClipVertex v{};
    v.x = (static_cast<float>(sx) - kWidth / 2.0f) / (kWidth / 2.0f);
    v.y = (kHeight / 2.0f - static_cast<float>(sy)) / (kHeight / 2.0f);
    v.z = 1.0f;
    v.light = 0.9f * static_cast<float>(sx) / kWidth;
    v.fog = 0.9f * static_cast<float>(sy) / kHeight;
    return v;
  }
  void StartFrame() {
    for (int32_t r = 0; r < kHeight; ++r) context->rowCounts[r] = 0;
    context->drawnPixels = 0;
  }
  struct Triangle {
    ClipVertex v[3];
  };
  RenderContext* context;
  std::vector<uint8_t> frame;
  std::vector<uint8_t> table;
  std::vector<Triangle> triangles;
};

template <int32_t (*kFill)(RenderContext*, const ClipVertex*, int32_t, uint8_t)>
void BM_Fill(benchmark::State& state) {
  FillBench bench;
  for (auto _ : state) {
    bench.StartFrame();
    for (const auto& t : bench.triangles) kFill(bench.context, t.v, 3, 40);
    benchmark::DoNotOptimize(bench.frame.data());
  }
  state.counters["pixels/frame"] = bench.context->drawnPixels;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
}

BENCHMARK(BM_Fill<_vxeRasterSolidFill>)->Name("UntexturedFill/Flat");
BENCHMARK(BM_Fill<_vxeRasterSolidFillLight>)->Name("UntexturedFill/GouraudLight");
BENCHMARK(BM_Fill<_vxeRasterSolidFillLightFog>)->Name("UntexturedFill/GouraudLightFog");
BENCHMARK(BM_Fill<_vxeRasterWireframe>)->Name("UntexturedFill/Wireframe");

}  // namespace
