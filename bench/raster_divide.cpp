// Speed of the exact-divide rasterizers over a screen of textured polygons:
// a 640 x 480 frame tiled with triangles (two per 32 x 32 cell) on a wall
// receding to the right, a 64 x 64 texture, a fresh span buffer each frame,
// so every pixel is written once (the colour-keyed run keys a quarter of the
// texels).
#include <cstdint>

#include "bench/bench_support.h"
#include "engine/raster/divide/divide_raster.h"

namespace {

using namespace vxe;
using namespace vxe::bench;

// The wall x = z - 2: depth 2 at the left edge of the screen's centre line,
// growing to the right. The wall's point under screen position (sx, sy).
ClipVertex At(int32_t sx, int32_t sy) {
  return ShadedCorner(sx, sy, 2.0f / (1.0f - ScreenX(sx) * 0.5f));
}

struct DivideBench : FrameBench {
  DivideBench() {
    context->colourKey = 253;
    LensScaledView();
    SetTexture(64, 6, [](int32_t k) { return static_cast<uint8_t>(k % 4 == 3 ? 253 : k * 13); });
    info.remapRow = table.data() + 7 * kShadeColumns;
    const float origin[3] = {0, 0, 2}, uAxis[3] = {0.02f, 0, 0.02f}, vAxis[3] = {0, -0.02f, 0};
    SetPlane(origin, uAxis, vAxis);
  }
};

template <int32_t (*kRaster)(RenderContext*, const ClipVertex*, int32_t, RenderInfo*)>
void BM_Divide(benchmark::State& state) {
  DivideBench bench;
  const auto triangles = TileTriangles(At);
  for (auto _ : state) {
    bench.StartFrame();
    for (const auto& t : triangles) kRaster(bench.context, t.data(), 3, &bench.info);
    benchmark::DoNotOptimize(bench.frame.data());
  }
  ReportPixels(state, bench);
}

BENCHMARK(BM_Divide<_vxeRasterTexture1Copy>)->Name("ExactDivide/Copy");
BENCHMARK(BM_Divide<_vxeRasterTexture1Remap>)->Name("ExactDivide/Remap");
BENCHMARK(BM_Divide<_vxeRasterTexture1Light>)->Name("ExactDivide/Light");
BENCHMARK(BM_Divide<_vxeRasterTexture1LightFog>)->Name("ExactDivide/LightFog");
BENCHMARK(BM_Divide<_vxeRasterTransTexture1Copy>)->Name("ExactDivide/KeyedCopy");
BENCHMARK(BM_Divide<_vxeRasterTransTexture1LightFog>)->Name("ExactDivide/KeyedLightFog");

}  // namespace
