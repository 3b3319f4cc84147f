// Speed of the affine texture rasterizers over a screen of textured
// polygons: a 640 x 480 frame tiled with 32 x 32 squares (two triangles
// each) of a 64 x 64 texture, drawn into a fresh span buffer each frame so
// that every pixel is written once, for each pixel operation and for the
// colour-keyed Copy rasterizer (one texel in eight a key texel).
#include <cstdint>

#include "bench/bench_support.h"
#include "engine/raster/affine/affine_raster.h"

namespace {

using namespace vxe;
using namespace vxe::bench;

// Corner at screen (sx, sy), depth 1; texture scaled 1.5 texels a pixel and
// rotated a little so both u and v step along a row.
ClipVertex At(int32_t sx, int32_t sy) {
  ClipVertex v = ShadedCorner(sx, sy);
  v.u = 1.5f * static_cast<float>(sx) + 0.25f * static_cast<float>(sy);
  v.v = 1.5f * static_cast<float>(sy) - 0.25f * static_cast<float>(sx);
  return v;
}

struct AffineBench : FrameBench {
  AffineBench() {
    const uint8_t key = static_cast<uint8_t>(context->colourKey);
    SetTexture(64, 6,
               [&](int32_t i) { return static_cast<uint8_t>(i % 8 == 7 ? key : i * 13 + 1); });
    info.remapRow = table.data() + 5 * kShadeColumns;
    triangles = TileTriangles(At);
  }
  std::vector<Polygon<3>> triangles;
};

void Run(benchmark::State& state, AffineRasterizer raster) {
  static AffineBench bench;
  for (auto _ : state) {
    bench.StartFrame();
    for (Polygon<3>& t : bench.triangles) raster(bench.context, t.data(), 3, &bench.info);
    benchmark::DoNotOptimize(bench.frame.data());
  }
  ReportPixels(state, bench);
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
