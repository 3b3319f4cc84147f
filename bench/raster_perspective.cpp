// Speed of the perspective texture rasterizers over a screen of textured
// polygons: a 640 x 480 frame tiled with quads (32 x 32 pixels) of a plane
// that recedes from the viewer, set up and drawn into a fresh span buffer
// each frame, so every pixel is written once, per pixel operation and for a
// sized (64 x 64) and an any-size (32 x 32) texture.
#include <bit>
#include <cstdint>

#include "bench/bench_support.h"
#include "engine/raster/perspective/perspective_raster.h"
#include "engine/raster/perspective/perspective_setup.h"

namespace {

using namespace vxe;
using namespace vxe::bench;

using SetupFn = int32_t (*)(RenderContext*, ClipVertex*, int32_t, RenderInfo*);
using RasterFn = int32_t (*)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*);

// Camera-space corner at a screen position; depth grows toward the top.
ClipVertex At(int32_t sx, int32_t sy) {
  ClipVertex v{};
  v.z = 1.0f + 3.0f * static_cast<float>(kHeight - sy) / kHeight;
  v.x = ScreenX(sx) * v.z;
  v.y = ScreenY(sy) * v.z;
  v.light = 0.9f * static_cast<float>(sx) / kWidth;
  v.fog = 0.9f * static_cast<float>(kHeight - sy) / kHeight;
  return v;
}

struct PerspectiveBench : FrameBench {
  explicit PerspectiveBench(int32_t textureSize) {
    remap.assign(256, 0);
    for (int32_t i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(255 - i);
    SetTexture(textureSize, std::countr_zero(static_cast<uint32_t>(textureSize)),
               [](int32_t i) { return static_cast<uint8_t>(i * 13 + i / 7); });
    context->colourKey = 0;  // a few texels are keyed
    LensScaledView();
    info.remapRow = remap.data();
    const float origin[3] = {-3.0f, -1.0f, 2.0f}, u[3] = {0.02f, 0.0f, 0.0f},
                v[3] = {0.0f, 0.0f, 0.02f};
    SetPlane(origin, u, v);
  }
  std::vector<uint8_t> remap;
};

template <SetupFn kSetup, RasterFn kRaster>
void BM_Perspective(benchmark::State& state) {
  PerspectiveBench bench(static_cast<int32_t>(state.range(0)));
  auto quads = TileQuads(At);
  for (auto _ : state) {
    bench.StartFrame();
    for (auto& q : quads) {
      kSetup(bench.context, q.data(), 4, &bench.info);
      kRaster(bench.context, bench.context->screenVertices, 4, &bench.info);
    }
    benchmark::DoNotOptimize(bench.frame.data());
  }
  ReportPixels(state, bench);
}

BENCHMARK(BM_Perspective<_vxeSetupPerspective, _vxeRasterTexture5Copy>)->Arg(64)->Arg(32);
BENCHMARK(BM_Perspective<_vxeSetupPerspective, _vxeRasterTexture5Remap>)->Arg(64)->Arg(32);
BENCHMARK(BM_Perspective<_vxeSetupPerspectiveLight, _vxeRasterTexture5Light>)->Arg(64)->Arg(32);
BENCHMARK(BM_Perspective<_vxeSetupPerspectiveLightFog, _vxeRasterTexture5LightFog>)
    ->Arg(64)
    ->Arg(32);
BENCHMARK(BM_Perspective<_vxeSetupPerspective, _vxeRasterTransTexture5Copy>)->Arg(64)->Arg(32);

}  // namespace
