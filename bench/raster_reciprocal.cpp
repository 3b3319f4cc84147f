// Speed of the reciprocal-table and constant-depth texture rasterizers over a
// screen of textured polygons: a 640 x 480 frame covered by a grid of quads
// on one plane in perspective, drawn into a fresh span buffer each frame,
// for each pixel operation. The constant-depth method is measured on three
// planes, one per mode (rows, steep lines, shallow lines), set-up included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/types.h"
#include "engine/raster/reciprocal/const_depth.h"
#include "engine/raster/reciprocal/reciprocal_raster.h"
#include "engine/render/line_records.h"
#include "engine/render/render_context.h"
#include "engine/render/shade_tables.h"
#include "engine/scene/bitmap_info.h"

namespace {

using namespace vxe;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kGrid = 12;  // quads per side

struct Plane {
  float origin[3], u[3], v[3];
  float extent;  // texels per side of the whole grid
};
// A wall leaning back (reciprocal table), a floor (rows), a wall turned
// away (steep) and a leaning wall seen with a roll (shallow).
constexpr Plane kLeaning = {{-1.4f, 1.1f, 1.2f}, {0.011f, 0.0f, 0.002f}, {0.0f, -0.009f, 0.004f}, 256};
constexpr Plane kFloor = {{-6.0f, -1.0f, 1.0f}, {0.05f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.02f}, 256};
constexpr Plane kSteep = {{-1.1f, 1.1f, 1.0f}, {0.008f, 0.0f, 0.006f}, {0.0f, -0.009f, 0.0f}, 256};
constexpr Plane kShallow = {{-1.6f, -1.3f, 1.2f}, {0.013f, 0.0008f, 0.0f}, {0.0f, 0.011f, 0.002f}, 256};

struct TextureBench {
  explicit TextureBench(const Plane& plane) {
    vxeInit();
    context = CreateRenderContext(0, nullptr);
    frame.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    table.assign(kFogTableSize, 0);
    for (int32_t i = 0; i < kFogTableSize; ++i) table[i] = static_cast<uint8_t>(i * 7);
    texels.assign(64 * 64, 0);
    for (int32_t i = 0; i < 64 * 64; ++i) texels[i] = static_cast<uint8_t>(i * 13 + (i >> 6));
    bitmap.header.type = kBMInfo;
    bitmap.pixels = texels.data();
    bitmap.width = bitmap.height = 64;
    bitmap.log2Width = 6;
    context->table = table.data();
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
    info.remapRow = table.data() + 7 * 256;
    for (int i = 0; i < 3; ++i) {
      info.uvOrigin[i] = plane.origin[i];
      info.uAxis[i] = plane.u[i];
      info.vAxis[i] = plane.v[i];
    }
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
        Quad q{{at(a, b), at(a + step, b), at(a + step, b + step), at(a, b + step)}};
        quads.push_back(q);
      }
  }
  ~TextureBench() {
    DestroyRenderContext(nullptr, context, 0);
    vxeShutdown();
  }
  void StartFrame() {
    for (int32_t r = 0; r < kHeight; ++r) context->rowCounts[r] = 0;
    context->drawnPixels = 0;
  }
  struct Quad {
    ClipVertex v[4];
  };
  RenderContext* context;
  std::vector<uint8_t> frame, table, texels;
  BMInfo bitmap{};
  RenderInfo info{};
  std::vector<Quad> quads;
};

// The quads wind one way or the other on the screen depending on the plane;
// each is offered in both orders, and the wrong one draws nothing.
template <typename Draw>
void DrawQuads(TextureBench& bench, Draw&& draw) {
  for (auto& q : bench.quads) {
    draw(q.v);
    ClipVertex reversed[4] = {q.v[3], q.v[2], q.v[1], q.v[0]};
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
  state.counters["pixels/frame"] = bench.context->drawnPixels;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench.context->drawnPixels));
}

using ConstZRaster = int32_t (*)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*);
const ConstZRaster kConstZ[3][4] = {
    {_vxeRasterTexture3SteepCopy, _vxeRasterTexture3SteepRemap, _vxeRasterTexture3SteepLight,
     _vxeRasterTexture3SteepLightFog},
    {_vxeRasterTexture3ShallowCopy, _vxeRasterTexture3ShallowRemap,
     _vxeRasterTexture3ShallowLight, _vxeRasterTexture3ShallowLightFog},
    {_vxeRasterTexture3HorizontalCopy, _vxeRasterTexture3HorizontalRemap,
     _vxeRasterTexture3HorizontalLight, _vxeRasterTexture3HorizontalLightFog},
};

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
      kConstZ[mode - 1][kOp](bench.context, bench.context->screenVertices, 4, &bench.info);
    });
    benchmark::DoNotOptimize(bench.frame.data());
  }
  state.counters["pixels/frame"] = bench.context->drawnPixels;
  state.counters["other mode"] = static_cast<double>(modeMismatches);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench.context->drawnPixels));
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
