// Speed of the reciprocal-table and constant-depth texture rasterizers over a
// screen of textured polygons: a 640 x 480 frame covered by a grid of quads
// on one plane in perspective, drawn into a fresh span buffer each frame,
// for each pixel operation. The constant-depth method is measured on three
// planes, one per mode (rows, steep lines, shallow lines), set-up included.
#include <cstdint>

#include "bench/bench_support.h"
#include "engine/raster/reciprocal/const_depth.h"
#include "engine/raster/reciprocal/reciprocal_raster.h"

namespace {

using namespace vxe;
using namespace vxe::bench;

constexpr int32_t kGrid = 12;  // quads per side

struct Plane {
  float origin[3], u[3], v[3];
  float extent;  // texels per side of the whole grid
};
// A wall leaning back (reciprocal table), a floor (rows), a wall turned
// away (steep) and a leaning wall seen with a roll (shallow).
constexpr Plane kLeaning = {
    {-1.4f, 1.1f, 1.2f}, {0.011f, 0.0f, 0.002f}, {0.0f, -0.009f, 0.004f}, 256};
constexpr Plane kFloor = {{-6.0f, -1.0f, 1.0f}, {0.05f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.02f}, 256};
constexpr Plane kSteep = {{-1.1f, 1.1f, 1.0f}, {0.008f, 0.0f, 0.006f}, {0.0f, -0.009f, 0.0f}, 256};
constexpr Plane kShallow = {
    {-1.6f, -1.3f, 1.2f}, {0.013f, 0.0008f, 0.0f}, {0.0f, 0.011f, 0.002f}, 256};

struct TextureBench : FrameBench {
  explicit TextureBench(const Plane& plane) {
    SetTexture(64, 6, [](int32_t i) { return static_cast<uint8_t>(i * 13 + (i >> 6)); });
    LensScaledView();
    info.remapRow = table.data() + 7 * kShadeColumns;
    SetPlane(plane.origin, plane.u, plane.v);
    const float step = plane.extent / kGrid;
    auto at = [&](float a, float b) {
      ClipVertex c{};
      c.x = plane.origin[0] + a * plane.u[0] + b * plane.v[0];
      c.y = plane.origin[1] + a * plane.u[1] + b * plane.v[1];
      c.z = plane.origin[2] + a * plane.u[2] + b * plane.v[2];
      c.light = 0.2f + 0.7f * a / plane.extent;
      c.fog = 0.8f * b / plane.extent;
      return c;
    };
    for (int32_t j = 0; j < kGrid; ++j)
      for (int32_t i = 0; i < kGrid; ++i) {
        const float a = i * step, b = j * step;
        quads.push_back({at(a, b), at(a + step, b), at(a + step, b + step), at(a, b + step)});
      }
  }
  std::vector<Polygon<4>> quads;
};

// The quads wind one way or the other on the screen depending on the plane;
// each is offered in both orders, and the wrong one draws nothing.
template <typename Draw>
void DrawQuads(TextureBench& bench, Draw&& draw) {
  for (auto& q : bench.quads) {
    draw(q.data());
    ClipVertex reversed[4] = {q[3], q[2], q[1], q[0]};
    draw(reversed);
  }
}

using Texture2Raster = int32_t (*)(RenderContext*, const ClipVertex*, int32_t, RenderInfo*);

template <Texture2Raster kRaster>
void BM_Texture2(benchmark::State& state) {
  TextureBench bench(kLeaning);
  for (auto _ : state) {
    bench.StartFrame();
    DrawQuads(bench, [&](ClipVertex* v) { kRaster(bench.context, v, 4, &bench.info); });
    benchmark::DoNotOptimize(bench.frame.data());
  }
  ReportPixels(state, bench);
}

template <int kPlane, int kOp>
void BM_Texture3(benchmark::State& state) {
  const Plane* planes[3] = {&kSteep, &kShallow, &kFloor};
  TextureBench bench(*planes[kPlane]);
  int64_t modeMismatches = 0;
  for (auto _ : state) {
    bench.StartFrame();
    DrawQuads(bench, [&](ClipVertex* v) {
      const int32_t r = kOp == 3 ? _vxeSetupConstZLightFog(bench.context, v, 4, &bench.info)
                                 : _vxeSetupConstZ(bench.context, v, 4, &bench.info);
      if (r < 0) return;
      const int32_t mode = bench.context->constZMode;
      modeMismatches += mode != kPlane + 1;
      kConstZRasterizers[mode - 1][kOp](bench.context, bench.context->screenVertices, 4,
                                        &bench.info);
    });
    benchmark::DoNotOptimize(bench.frame.data());
  }
  ReportPixels(state, bench);
  state.counters["other mode"] = static_cast<double>(modeMismatches);
}

BENCHMARK(BM_Texture2<_vxeRasterTexture2Copy>)->Name("Texture2/Copy");
BENCHMARK(BM_Texture2<_vxeRasterTexture2Remap>)->Name("Texture2/Remap");
BENCHMARK(BM_Texture2<_vxeRasterTexture2Light>)->Name("Texture2/Light");
BENCHMARK(BM_Texture2<_vxeRasterTexture2LightFog>)->Name("Texture2/LightFog");
BENCHMARK(BM_Texture2<_vxeRasterTransTexture2Copy>)->Name("TransTexture2/Copy");
BENCHMARK(BM_Texture2<_vxeRasterTransTexture2LightFog>)->Name("TransTexture2/LightFog");
BENCHMARK(BM_Texture3<0, 0>)->Name("Texture3Steep/Copy");
BENCHMARK(BM_Texture3<0, 1>)->Name("Texture3Steep/Remap");
BENCHMARK(BM_Texture3<0, 2>)->Name("Texture3Steep/Light");
BENCHMARK(BM_Texture3<0, 3>)->Name("Texture3Steep/LightFog");
BENCHMARK(BM_Texture3<1, 0>)->Name("Texture3Shallow/Copy");
BENCHMARK(BM_Texture3<1, 1>)->Name("Texture3Shallow/Remap");
BENCHMARK(BM_Texture3<1, 2>)->Name("Texture3Shallow/Light");
BENCHMARK(BM_Texture3<1, 3>)->Name("Texture3Shallow/LightFog");
BENCHMARK(BM_Texture3<2, 0>)->Name("Texture3Horizontal/Copy");
BENCHMARK(BM_Texture3<2, 1>)->Name("Texture3Horizontal/Remap");
BENCHMARK(BM_Texture3<2, 2>)->Name("Texture3Horizontal/Light");
BENCHMARK(BM_Texture3<2, 3>)->Name("Texture3Horizontal/LightFog");

}  // namespace
