// Speed of the affine texture rasterizers over a screen of textured
// polygons: a 640 x 480 frame tiled with 32 x 32 squares (two triangles
// each) of a 64 x 64 texture, drawn into a fresh span buffer each frame so
// that every pixel is written once, for each pixel operation and for the
// colour-keyed Copy rasterizer (one texel in eight a key texel).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/types.h"
#include "engine/raster/affine/affine_raster.h"
#include "engine/render/render_context.h"
#include "engine/render/shade_tables.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"

namespace {

using namespace vxe;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kCell = 32;
constexpr int32_t kTexture = 64;

struct AffineBench {
  AffineBench() {
    vxeInit();
    context = CreateRenderContext(0, nullptr);
    frame.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    table.assign(kFogTableSize, 0);
    for (int32_t i = 0; i < kFogTableSize; ++i) table[i] = static_cast<uint8_t>(i * 7);
    texels.assign(kTexture * kTexture, 0);
    for (int32_t i = 0; i < kTexture * kTexture; ++i)
      texels[i] = static_cast<uint8_t>(i % 8 == 7 ? context->colourKey : i * 13 + 1);
    bitmap.header.type = kBMInfo;
    bitmap.pixels = texels.data();
    bitmap.width = kTexture;
    bitmap.log2Width = 6;
    bitmap.height = kTexture;
    info.type = kRenderInfo;
    info.texture = &bitmap;
    info.remapRow = table.data() + 5 * 256;
    context->table = table.data();
    context->frameBase = frame.data();
    context->pitch = kWidth;
    context->halfWidth = kWidth << 19;
    context->halfHeight = kHeight << 19;
    _vxeAllocRowIntervals(context, kHeight, kSpanIntervalsAtCreation);
    for (int32_t y = 0; y < kHeight; y += kCell) {
      for (int32_t x = 0; x < kWidth; x += kCell) {
        const ClipVertex a = At(x, y), b = At(x + kCell, y), c = At(x + kCell, y + kCell),
                         d = At(x, y + kCell);
        triangles.push_back({a, b, c});
        triangles.push_back({a, c, d});
      }
    }
  }
  ~AffineBench() {
    DestroyRenderContext(nullptr, context, 0);
    vxeShutdown();
  }
  // Corner at screen (sx, sy), depth 1; texture scaled 1.5 texels a pixel
  // and rotated a little so both u and v step along a row.
  static ClipVertex At(int32_t sx, int32_t sy) {
    ClipVertex v{};
    v.x = (static_cast<float>(sx) - kWidth / 2.0f) / (kWidth / 2.0f);
    v.y = (kHeight / 2.0f - static_cast<float>(sy)) / (kHeight / 2.0f);
    v.z = 1.0f;
    v.u = 1.5f * static_cast<float>(sx) + 0.25f * static_cast<float>(sy);
    v.v = 1.5f * static_cast<float>(sy) - 0.25f * static_cast<float>(sx);
    v.light = 0.9f * static_cast<float>(sx) / kWidth;
    v.fog = 0.9f * static_cast<float>(sy) / kHeight;
    return v;
  }
  void StartFrame() {
    for (int32_t r = 0; r < kHeight; ++r) context->rowCounts[r] = 0;
    context->drawnPixels = 0;
  }

  RenderContext* context = nullptr;
  std::vector<uint8_t> frame, table, texels;
  BMInfo bitmap{};
  RenderInfo info{};
  std::vector<std::vector<ClipVertex>> triangles;
};

void Run(benchmark::State& state, AffineRasterizer raster) {
  static AffineBench bench;
  for (auto _ : state) {
    bench.StartFrame();
    for (std::vector<ClipVertex>& t : bench.triangles) raster(bench.context, t.data(), 3, &bench.info);
    benchmark::DoNotOptimize(bench.frame.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_AffineCopy(benchmark::State& s) { Run(s, _vxeRasterTexture4Copy); }
void BM_AffineRemap(benchmark::State& s) { Run(s, _vxeRasterTexture4Remap); }
void BM_AffineLight(benchmark::State& s) { Run(s, _vxeRasterTexture4Light); }
void BM_AffineLightFog(benchmark::State& s) { Run(s, _vxeRasterTexture4LightFog); }
void BM_AffineKeyedCopy(benchmark::State& s) { Run(s, _vxeRasterTransTexture4Copy); }
void BM_AffineKeyedLightFog(benchmark::State& s) { Run(s, _vxeRasterTransTexture4LightFog); }
BENCHMARK(BM_AffineCopy);
BENCHMARK(BM_AffineRemap);
BENCHMARK(BM_AffineLight);
BENCHMARK(BM_AffineLightFog);
BENCHMARK(BM_AffineKeyedCopy);
BENCHMARK(BM_AffineKeyedLightFog);

}  // namespace
