// Speed of merging drawn runs into the span buffer's rows: the common cases
// (empty row, run right of everything drawn) and a walk through a row that
// already holds many intervals, as a frame of many small polygons gives.
#include "engine/draw/span_buffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/memory.h"
#include "engine/draw/render_context.h"

namespace {

using namespace vxe;

constexpr int32_t kWidth = 640;
constexpr int32_t kRows = 480;

struct SpanBench {
  SpanBench() {
    context = _vxeNew<RenderContext>();
    _vxeAllocRowIntervals(context, kRows, kSpanIntervalsAtCreation);
  }
  ~SpanBench() {
    _vxeFreeRowIntervals(context);
    _vxeFreeRowScratch(context);
    _vxeFree(context);
  }
  void StartFrame() {
    for (int32_t r = 0; r < kRows; ++r) context->rowCounts[r] = 0;
    context->drawnPixels = 0;
  }
  RenderContext* context;
};

struct NoDraw {
  void operator()(int32_t, int32_t) const {}
};

// Every row receives runs left to right, each ending where the next begins:
// the run right of everything drawn, no walk.
void BM_SpanInsertAppend(benchmark::State& state) {
  SpanBench b;
  const int32_t runWidth = static_cast<int32_t>(state.range(0));
  int64_t runs = 0;
  for (auto _ : state) {
    b.StartFrame();
    for (int32_t r = 0; r < kRows; ++r) {
      for (int32_t x = 0; x + runWidth <= kWidth; x += runWidth) {
        _vxeInsertOpaqueSpan(b.context, r, x << 20, (x + runWidth) << 20, &b.context->drawnPixels,
                             NoDraw{});
        ++runs;
      }
    }
  }
  state.SetItemsProcessed(runs);
}
BENCHMARK(BM_SpanInsertAppend)->Arg(8)->Arg(64);

// Random runs over one frame: front-to-back drawing of scattered polygons,
// with walks, gap fills, merges and insertions before the last interval.
void BM_SpanInsertRandom(benchmark::State& state) {
  SpanBench b;
  const int32_t perRow = static_cast<int32_t>(state.range(0));
  std::mt19937 random(7);
  std::vector<int32_t> starts(static_cast<size_t>(kRows) * perRow);
  std::vector<int32_t> widths(starts.size());
  for (size_t k = 0; k < starts.size(); ++k) {
    starts[k] = static_cast<int32_t>(random() % kWidth);
    widths[k] = 1 + static_cast<int32_t>(random() % 24);
  }
  int64_t runs = 0;
  for (auto _ : state) {
    b.StartFrame();
    size_t k = 0;
    for (int32_t r = 0; r < kRows; ++r) {
      for (int32_t j = 0; j < perRow; ++j, ++k) {
        int32_t g = starts[k];
        int32_t i = g + widths[k] > kWidth ? kWidth : g + widths[k];
        _vxeInsertOpaqueSpan(b.context, r, g << 20, i << 20, &b.context->drawnPixels, NoDraw{});
      }
    }
    runs += static_cast<int64_t>(k);
    benchmark::DoNotOptimize(b.context->drawnPixels);
  }
  state.SetItemsProcessed(runs);
}
BENCHMARK(BM_SpanInsertRandom)->Arg(16)->Arg(128);

// A row holding n separate intervals receives a run that fills every gap,
// the longest walk: every interval is visited and merged into one. All rows
// of the frame are set up in bulk, untimed, and then merged one after the
// other under one timing (manual time: no pause and resume per merge).
void BM_SpanMergeAcrossRow(benchmark::State& state) {
  SpanBench b;
  const int32_t n = static_cast<int32_t>(state.range(0));
  int64_t merges = 0;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRows; ++r) {
      CoveredInterval* list = b.context->rows[r].intervals;
      for (int32_t k = 0; k < n; ++k) list[k] = {(4 * k + 1) << 20, (4 * k + 3) << 20};
      b.context->rowCounts[r] = static_cast<uint32_t>(n);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int32_t r = 0; r < kRows; ++r) {
      _vxeInsertOpaqueSpan(b.context, r, 0, (4 * n) << 20, &b.context->drawnPixels, NoDraw{});
    }
    benchmark::DoNotOptimize(b.context->rowCounts[kRows - 1]);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    merges += kRows;
  }
  state.SetItemsProcessed(merges);
}
BENCHMARK(BM_SpanMergeAcrossRow)->Arg(16)->Arg(128)->UseManualTime();

}  // namespace
