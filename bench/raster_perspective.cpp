// Speed of the perspective texture rasterizers over a screen of textured
// polygons: a 640 x 480 frame tiled with quads (32 x 32 pixels) of a plane
// that recedes from the viewer, set up and drawn into a fresh span buffer
// each frame, so every pixel is written once, per pixel operation and for a
// sized (64 x 64) and an any-size (32 x 32) texture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/types.h"
#include "engine/raster/perspective/perspective_raster.h"
#include "engine/raster/perspective/perspective_setup.h"
#include "engine/render/render_context.h"
#include "engine/render/shade_tables.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"

namespace {

using namespace vxe;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kCell = 32;

using SetupFn = int32_t (*)(RenderContext*, ClipVertex*, int32_t, RenderInfo*);
using RasterFn = int32_t (*)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*);

struct PerspectiveBench {
  explicit PerspectiveBench(int32_t textureSize) {
    vxeInit();
    context = CreateRenderContext(0, nullptr);
    frame.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    table.assign(kFogTableSize, 0);
    for (int32_t i = 0; i < kFogTableSize; ++i) table[i] = static_cast<uint8_t>(i * 7);
    remap.assign(256, 0);
    for (int32_t i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(255 - i);
    texels.assign(static_cast<size_t>(textureSize) * textureSize, 0);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 13 + i / 7);
    bitmap.header.type = kBMInfo;
    bitmap.pixels = texels.data();
    bitmap.width = bitmap.height = textureSize;

    context->table = table.data();
    context->colourKey = 0;  // a few texels are keyed
    context->frameBase = frame.data();
    context->pitch = kWidth;
    context->halfWidth = kWidth << 19;
    context->halfHeight = kHeight << 19;
    context->viewMatrix[8] = 1.0f;
    context->screenX[0] = static_cast<float>(context->halfWidth) / 16.0f;
    context->screenY[1] = static_cast<float>(context->halfHeight) / 16.0f;
    _vxeAllocRowIntervals(context, kHeight, kSpanIntervalsAtCreation);

    info.type = kRenderInfo;
    info.texture = &bitmap;
    info.remapRow = remap.data();
    const float origin[3] = {-3.0f, -1.0f, 2.0f}, u[3] = {0.02f, 0.0f, 0.0f},
                v[3] = {0.0f, 0.0f, 0.02f};
    for (int k = 0; k < 3; ++k) info.uvOrigin[k] = origin[k], info.uAxis[k] = u[k], info.vAxis[k] = v[k];

    for (int32_t y = 0; y < kHeight; y += kCell)
      for (int32_t x = 0; x < kWidth; x += kCell)
        quads.push_back({At(x, y), At(x + kCell, y), At(x + kCell, y + kCell), At(x, y + kCell)});
  }
  ~PerspectiveBench() {
    DestroyRenderContext(nullptr, context, 0);
    vxeShutdown();
  }
  // Camera-space corner at a screen position; depth grows toward the top.
  static ClipVertex At(int32_t sx, int32_t sy) {
    ClipVertex v{};
    v.z = 1.0f + 3.0f * static_cast<float>(kHeight - sy) / kHeight;
    v.x = (static_cast<float>(sx) - kWidth / 2.0f) / (kWidth / 2.0f) * v.z;
    v.y = (kHeight / 2.0f - static_cast<float>(sy)) / (kHeight / 2.0f) * v.z;
    v.light = 0.9f * static_cast<float>(sx) / kWidth;
    v.fog = 0.9f * static_cast<float>(kHeight - sy) / kHeight;
    return v;
  }
  void StartFrame() {
    for (int32_t r = 0; r < kHeight; ++r) context->rowCounts[r] = 0;
    context->drawnPixels = 0;
  }
  struct Quad {
    ClipVertex v[4];
  };
  RenderContext* context;
  std::vector<uint8_t> frame, table, remap, texels;
  BMInfo bitmap{};
  RenderInfo info{};
  std::vector<Quad> quads;
};

template <SetupFn kSetup, RasterFn kRaster>
void BM_Perspective(benchmark::State& state) {
  PerspectiveBench bench(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    bench.StartFrame();
    for (auto& q : bench.quads) {
      kSetup(bench.context, q.v, 4, &bench.info);
      kRaster(bench.context, bench.context->screenVertices, 4, &bench.info);
    }
    benchmark::DoNotOptimize(bench.frame.data());
  }
  state.counters["pixels/frame"] = bench.context->drawnPixels;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench.context->drawnPixels));
}

BENCHMARK(BM_Perspective<_vxeSetupPerspective, _vxeRasterTexture5Copy>)->Arg(64)->Arg(32);
BENCHMARK(BM_Perspective<_vxeSetupPerspective, _vxeRasterTexture5Remap>)->Arg(64)->Arg(32);
BENCHMARK(BM_Perspective<_vxeSetupPerspectiveLight, _vxeRasterTexture5Light>)->Arg(64)->Arg(32);
BENCHMARK(BM_Perspective<_vxeSetupPerspectiveLightFog, _vxeRasterTexture5LightFog>)
    ->Arg(64)
    ->Arg(32);
BENCHMARK(BM_Perspective<_vxeSetupPerspective, _vxeRasterTransTexture5Copy>)->Arg(64)->Arg(32);

}  // namespace
