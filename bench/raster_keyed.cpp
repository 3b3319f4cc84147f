// Colour-keyed span routines against their opaque twins on the same spans:
// a 640 x 480 frame of spans over a texture without key texels, drawn by the
// opaque routine and by the keyed one in every iteration, each timed on its
// own. The counter keyed/opaque is the ratio of the median frame times from
// this one run; the items are the pixels both wrote. The arguments are the
// texture's side and the span's length: a keyed span pays for its run and
// its extra arguments once per span and for the key test once per pixel.
// (Keyed spans are a small share of the town frame, which judges them.)
#include <algorithm>
#include <bit>
#include <cstdint>
#include <ctime>
#include <vector>

#include "bench/bench_support.h"
#include "engine/raster/affine/affine_span.h"
#include "engine/raster/perspective/perspective_span.h"

namespace {

using namespace vxe;
using namespace vxe::bench;

constexpr uint8_t kKey = 253;

struct SpanBench : FrameBench {
  explicit SpanBench(int32_t textureSize) {
    context->colourKey = kKey;
    SetTexture(textureSize, std::countr_zero(static_cast<uint32_t>(textureSize)), [](int32_t i) {
      const auto t = static_cast<uint8_t>(i * 13 + i / 7);
      return t == kKey ? static_cast<uint8_t>(1) : t;
    });
    size = textureSize;
  }
  int32_t size;
};

// Per-row interpolants of a plane receding toward the top of the frame.
struct Row {
  float uOverZ, vOverZ, oneOverZ, uStep, vStep, zStep;  // perspective, per 16 pixels
  float u, v;                                           // affine, texels x 2^20
  int32_t du, dv;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (int32_t y = 0; y < kHeight; ++y) {
    const float z = 1.0f + 3.0f * static_cast<float>(kHeight - y) / kHeight;
    const float fix = 1048576.0f;
    Row r{};
    r.oneOverZ = 1.0f / z;
    r.uOverZ = 3.0f * fix / z;
    r.vOverZ = static_cast<float>(y) * 0.5f * fix / z;
    r.uStep = 16.0f * 0.7f * fix / z;
    r.vStep = 16.0f * 0.2f * fix / z;
    r.zStep = -0.001f;
    r.u = 0.25f * fix;
    r.v = static_cast<float>(y) * 0.75f * fix;
    r.du = static_cast<int32_t>(0.7f * fix);
    r.dv = static_cast<int32_t>(0.2f * fix);
    rows.push_back(r);
  }
  return rows;
}

// Draws the frame's spans of `span` pixels: draw(pixel, end, row index, x in
// pixels, row).
template <typename Draw>
void Frame(SpanBench& bench, const std::vector<Row>& rows, int32_t span, Draw&& draw) {
  bench.StartFrame();
  for (int32_t y = 0; y < kHeight; ++y) {
    uint8_t* line = bench.frame.data() + static_cast<size_t>(y) * kWidth;
    for (int32_t x = 0; x < kWidth; x += span) draw(line + x, line + x + span, y, x, rows[y]);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Processor time of this program: time it spends descheduled on a loaded
// machine is not the spans' cost.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

template <typename Opaque, typename Keyed>
void Compare(benchmark::State& state, SpanBench& bench, Opaque&& opaque, Keyed&& keyed) {
  const std::vector<Row> rows = Rows();
  std::vector<double> opaqueSeconds, keyedSeconds;
  int64_t pixels = 0;
  uint32_t keyedDrawn = 0;
  auto time = [&](auto& draw) {
    const double t0 = CpuSeconds();
    Frame(bench, rows, static_cast<int32_t>(state.range(1)), draw);
    benchmark::ClobberMemory();
    return CpuSeconds() - t0;
  };
  bool keyedFirst = false;
  for (auto _ : state) {
    // Each frame is timed alone; the order alternates so that neither
    // kind always finds the caches as the other left them.
    if (keyedFirst) {
      keyedSeconds.push_back(time(keyed));
      keyedDrawn = bench.context->drawnPixels;
      opaqueSeconds.push_back(time(opaque));
    } else {
      opaqueSeconds.push_back(time(opaque));
      keyedSeconds.push_back(time(keyed));
      keyedDrawn = bench.context->drawnPixels;
    }
    keyedFirst = !keyedFirst;
    pixels += static_cast<int64_t>(kWidth) * kHeight + keyedDrawn;
  }
  if (keyedDrawn != static_cast<uint32_t>(kWidth * kHeight)) {
    state.SkipWithError("the keyed spans did not write every pixel");
  }
  // Medians of the frame times: a frame that the scheduler or another
  // program's burst slowed does not move them.
  const double opaqueFrame = Median(opaqueSeconds), keyedFrame = Median(keyedSeconds);
  const double framePixels = static_cast<double>(kWidth) * kHeight;
  state.SetItemsProcessed(pixels);
  state.counters["keyed/opaque"] = opaqueFrame > 0 ? keyedFrame / opaqueFrame : 0;
  state.counters["opaque ns/px"] = 1e9 * opaqueFrame / framePixels;
  state.counters["keyed ns/px"] = 1e9 * keyedFrame / framePixels;
}

// The keyed routines' span-buffer side for one row: each span records a
// fresh run, the cursor moving on as a rasterizer's does along the row.
struct Cursor {
  Cursor(SpanBench& bench, int32_t y)
      : row(&bench.context->rows[y]),
        count(&bench.context->rowCounts[y]),
        at(row->intervals + *count) {}
  SpanRowHead* row;
  uint32_t* count;
  CoveredInterval* at;
  int32_t ended = 0;
};

// One comparison: kPerspective picks the family's arguments, kLightFog adds
// the fog table with light and fog varying across the frame.
template <auto kOpaque, auto kKeyed, bool kPerspective, bool kLightFog>
void BM_KeyedSpan(benchmark::State& state) {
  SpanBench bench(static_cast<int32_t>(state.range(0)));
  const uint8_t* texels = bench.texels.data();
  const uint8_t* table = bench.table.data();
  const int32_t s = bench.size, um = s - 1, vm = (s - 1) << 20,
                vs = 20 - std::countr_zero(static_cast<uint32_t>(s));
  // Calls `span` with the family's first arguments, then `rest`.
  auto call = [&](auto span, uint8_t* p, uint8_t* e, const Row& r, auto... rest) {
    if constexpr (kPerspective) {
      span(p, e, p, texels, um, vm, vs, r.uOverZ, r.vOverZ, r.oneOverZ, r.uStep, r.vStep, r.zStep,
           rest...);
    } else {
      span(p, e, texels, um, vm, vs, r.u, r.v, r.du, r.dv, rest...);
    }
  };
  auto opaque = [&](uint8_t* p, uint8_t* e, int32_t y, int32_t x, const Row& r) {
    if constexpr (kLightFog) {
      call(kOpaque, p, e, r, table, x << 10, 0x8000, y << 11, 0x100);
    } else {
      call(kOpaque, p, e, r);
    }
  };
  Cursor c(bench, 0);
  auto keyed = [&](uint8_t* p, uint8_t* e, int32_t y, int32_t x, const Row& r) {
    if (x == 0) c = Cursor(bench, y);
    if constexpr (kLightFog) {
      call(kKeyed, p, e, r, bench.context, c.row, c.count, &c.at, &c.ended, x << 20, 0, table,
           x << 10, 0x8000, y << 11, 0x100);
    } else {
      call(kKeyed, p, e, r, bench.context, c.row, c.count, &c.at, &c.ended, x << 20, 0);
    }
  };
  Compare(state, bench, opaque, keyed);
}

// Span lengths timed for each pair: the goal is stated for 32 pixels.
const std::vector<int64_t> kSpanLengths = {16, 32, 64, 128};

BENCHMARK(BM_KeyedSpan<_vxeSpanTexture5Copy_64x64, _vxeSpanTransTexture5Copy_64x64, true, false>)
    ->Name("KeyedSpan/PerspectiveCopy64x64")
    ->ArgsProduct({{64}, kSpanLengths});
BENCHMARK(BM_KeyedSpan<_vxeSpanTexture5Copy_Any, _vxeSpanTransTexture5Copy_Any, true, false>)
    ->Name("KeyedSpan/PerspectiveCopyAny")
    ->ArgsProduct({{32}, kSpanLengths});
BENCHMARK(BM_KeyedSpan<_vxeSpanTexture5LightFog_Any, _vxeSpanTransTexture5LightFog_Any, true, true>)
    ->Name("KeyedSpan/PerspectiveLightFogAny")
    ->ArgsProduct({{32}, kSpanLengths});
BENCHMARK(BM_KeyedSpan<_vxeSpanTexture4Copy_64x64, _vxeSpanTransTexture4Copy_64x64, false, false>)
    ->Name("KeyedSpan/AffineCopy64x64")
    ->ArgsProduct({{64}, kSpanLengths});
BENCHMARK(BM_KeyedSpan<_vxeSpanTexture4Copy_Any, _vxeSpanTransTexture4Copy_Any, false, false>)
    ->Name("KeyedSpan/AffineCopyAny")
    ->ArgsProduct({{32}, kSpanLengths});
BENCHMARK(
    BM_KeyedSpan<_vxeSpanTexture4LightFog_Any, _vxeSpanTransTexture4LightFog_Any, false, true>)
    ->Name("KeyedSpan/AffineLightFogAny")
    ->ArgsProduct({{32}, kSpanLengths});

}  // namespace
