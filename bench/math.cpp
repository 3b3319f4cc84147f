// Speed of the per-vertex float math and the saturating divides.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/fixed.h"
#include "engine/core/float_math.h"
#include "engine/engine.h"

namespace {

using namespace vxe;

// Starts the engine once for every benchmark in this program.
struct EngineStart {
  EngineStart() { vxeInit(); }
  ~EngineStart() { vxeShutdown(); }
};
const EngineStart engineStart;

std::vector<float> Inputs(float lo, float hi) {
  std::vector<float> values(1024);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = lo + (hi - lo) * static_cast<float>(i * 7919 % 1024) / 1024.0f;
  }
  return values;
}

void BM_Sqrt(benchmark::State& state) {
  const auto inputs = Inputs(0.001f, 1e6f);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vxeSqrt(inputs[i++ & 1023]));
  }
}
BENCHMARK(BM_Sqrt);

void BM_InvSqrt(benchmark::State& state) {
  const auto inputs = Inputs(0.001f, 1e6f);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vxeInvSqrt(inputs[i++ & 1023]));
  }
}
BENCHMARK(BM_InvSqrt);

void BM_SinCos(benchmark::State& state) {
  const auto inputs = Inputs(-1024.0f, 1024.0f);
  size_t i = 0;
  for (auto _ : state) {
    const float angle = inputs[i++ & 1023];
    benchmark::DoNotOptimize(vxeSin(angle));
    benchmark::DoNotOptimize(vxeCos(angle));
  }
}
BENCHMARK(BM_SinCos);

void BM_F16SafeDiv(benchmark::State& state) {
  // Quotients that fit: the path the shade tables and set-up code take.
  size_t i = 0;
  for (auto _ : state) {
    const int32_t a = static_cast<int32_t>((i * 2654435761u) & 0x00FFFFFF);
    const int32_t b = static_cast<int32_t>(0x10000 + (i & 0xFFFF));
    benchmark::DoNotOptimize(F16SafeDiv(a, b));
    ++i;
  }
}
BENCHMARK(BM_F16SafeDiv);

void BM_F1220Div(benchmark::State& state) {
  // Edge slopes: an x difference over a positive height.
  size_t i = 0;
  for (auto _ : state) {
    const int32_t dx = static_cast<int32_t>((i * 2654435761u) & 0x1FFFFFFF) - 0x10000000;
    const int32_t dy = static_cast<int32_t>(0x100000 + ((i * 40503u) & 0xFFFFFFF));
    benchmark::DoNotOptimize(F1220Div(dx, dy));
    ++i;
  }
}
BENCHMARK(BM_F1220Div);

}  // namespace
