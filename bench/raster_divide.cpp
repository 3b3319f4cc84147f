// Speed of the exact-divide rasterizers over a screen of textured polygons:
// a 640 x 480 frame tiled with triangles (two per 32 x 32 cell) on a wall
// receding to the right, a 64 x 64 texture, a fresh span buffer each frame,
// so every pixel is written once (the colour-keyed run keys a quarter of the
// texels).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/types.h"
#include "engine/raster/divide/divide_raster.h"
#include "engine/render/render_context.h"
#include "engine/render/shade_tables.h"
#include "engine/scene/bitmap_info.h"

namespace {

using namespace vxe;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kCell = 32;

struct DivideBench {
  DivideBench() {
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
    context->colourKey = 253;
    _vxeAllocRowIntervals(context, kHeight, kSpanIntervalsAtCreation);
    // World space is lens-scaled camera space.
    context->viewMatrix[8] = 1.0f;
    context->screenX[0] = kWidth / 2 * 65536.0f;
    context->screenY[1] = kHeight / 2 * 65536.0f;

    texels.resize(64 * 64);
    for (int32_t k = 0; k < 64 * 64; ++k)
      texels[k] = (k % 4 == 3) ? 253 : static_cast<uint8_t>(k * 13);
    bitmap.header.type = kBMInfo;
    bitmap.pixels = texels.data();
    bitmap.width = 64;
    bitmap.log2Width = 6;
    bitmap.height = 64;
    info.type = kRenderInfo;
    info.texture = &bitmap;
    info.remapRow = table.data() + 7 * kShadeColumns;
    // The wall x = z - 2: depth 2 at the left edge of the screen's centre
    // line, growing to the right.
    const float origin[3] = {0, 0, 2}, uAxis[3] = {0.02f, 0, 0.02f}, vAxis[3] = {0, -0.02f, 0};
    for (int32_t k = 0; k < 3; ++k) {
      info.uvOrigin[k] = origin[k];
      info.uAxis[k] = uAxis[k];
      info.vAxis[k] = vAxis[k];
    }
    for (int32_t y = 0; y < kHeight; y += kCell) {
      for (int32_t x = 0; x < kWidth; x += kCell) {
        const ClipVertex a = At(x, y), b = At(x + kCell, y), c = At(x + kCell, y + kCell),
                         d = At(x, y + kCell);
        triangles.push_back({a, b, c});
        triangles.push_back({a, c, d});
      }
    }
  }
  ~DivideBench() {
    DestroyRenderContext(nullptr, context, 0);
    vxeShutdown();
  }
  // The wall's point under screen position (sx, sy).
  static ClipVertex At(int32_t sx, int32_t sy) {
    ClipVertex v{};
    const float px = (static_cast<float>(sx) - kWidth / 2.0f) / (kWidth / 2.0f);
    const float py = (kHeight / 2.0f - static_cast<float>(sy)) / (kHeight / 2.0f);
    v.z = 2.0f / (1.0f - px * 0.5f);
    v.x = px * v.z;
    v.y = py * v.z;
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
  std::vector<uint8_t> texels;
  BMInfo bitmap{};
  RenderInfo info{};
  std::vector<Triangle> triangles;
};

template <int32_t (*kRaster)(RenderContext*, const ClipVertex*, int32_t, RenderInfo*)>
void BM_Divide(benchmark::State& state) {
  DivideBench bench;
  for (auto _ : state) {
    bench.StartFrame();
    for (const auto& t : bench.triangles) kRaster(bench.context, t.v, 3, &bench.info);
    benchmark::DoNotOptimize(bench.frame.data());
  }
  state.counters["pixels/frame"] = bench.context->drawnPixels;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
}

BENCHMARK(BM_Divide<_vxeRasterTexture1Copy>)->Name("ExactDivide/Copy");
BENCHMARK(BM_Divide<_vxeRasterTexture1Remap>)->Name("ExactDivide/Remap");
BENCHMARK(BM_Divide<_vxeRasterTexture1Light>)->Name("ExactDivide/Light");
BENCHMARK(BM_Divide<_vxeRasterTexture1LightFog>)->Name("ExactDivide/LightFog");
BENCHMARK(BM_Divide<_vxeRasterTransTexture1Copy>)->Name("ExactDivide/KeyedCopy");
BENCHMARK(BM_Divide<_vxeRasterTransTexture1LightFog>)->Name("ExactDivide/KeyedLightFog");

}  // namespace
