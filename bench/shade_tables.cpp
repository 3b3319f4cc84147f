// Cost of the table builds that run once per pen array at world load: the
// exhaustive palette searches of the shade and blend tables and the fog-table
// composition.
#include "engine/draw/shade_tables.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace vxe;

std::vector<PaletteEntry> ScatteredPalette() {
  std::vector<PaletteEntry> p(kPaletteSize);
  uint32_t x = 2024;
  for (auto& e : p) {
    x = x * 1103515245u + 12345u;
    e = {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), 4};
  }
  return p;
}

void BM_BuildShadeTable(benchmark::State& state) {
  const auto palette = ScatteredPalette();
  std::vector<uint8_t> table(kShadeTableSize);
  for (auto _ : state) {
    _vxeBuildShadeTable(table.data(), kShadeRows, kShadeColumns, palette.data(),
                        static_cast<int32_t>(state.range(0)));
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_BuildShadeTable)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_BuildFogTable(benchmark::State& state) {
  const auto palette = ScatteredPalette();
  std::vector<uint8_t> fog(kFogTableSize), blend(kShadeTableSize);
  for (auto _ : state) {
    _vxeBuildShadeTable(fog.data(), kShadeRows, kShadeColumns, palette.data(), 1);
    _vxeBuildBlendTable(blend.data(), kShadeRows, kShadeColumns, palette.data(), 128, 128, 160,
                        nullptr, 1);
    _vxeComposeFogTable(fog.data(), blend.data());
    benchmark::DoNotOptimize(fog.data());
  }
}
BENCHMARK(BM_BuildFogTable)->Unit(benchmark::kMicrosecond);

}  // namespace
