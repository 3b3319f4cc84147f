// The affine span routines called directly: texel addressing with wrap,
// the rounding of u and v, light and fog bands per 16-pixel block, the sized
// routines against the Any routine, and the colour-keyed routines' runs,
// counts and growth, all against a per-pixel reference.
#include "engine/raster/affine/affine_span.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/memory.h"
#include "engine/draw/render_context.h"
#include "engine/draw/shade_tables.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe {
namespace {

enum class Op { kCopy, kRemap, kLight, kLightFog };

struct SpanArgs {
  int32_t width = 16, height = 16;
  float u = 0, v = 0;
  int32_t du = 1 << 20, dv = 0;
  int32_t light = 0, lightStep = 0, fog = 0, fogStep = 0;
  int32_t n = 1;
};

// What pixel k of a run shows, straight from the definition: texel column
// floor(u_k) mod width, row floor(v_k) mod height, with u_k = round(u) +
// k du in 32-bit arithmetic, and the bands of light and fog after
// floor(k / 16) steps.
uint8_t Reference(Op op, const std::vector<uint8_t>& texels, const std::vector<uint8_t>& table,
                  const SpanArgs& a, int32_t k) {
  const auto u0 = static_cast<int64_t>(std::nearbyint(static_cast<double>(a.u)));
  const auto v0 = static_cast<int64_t>(std::nearbyint(static_cast<double>(a.v)));
  const auto uk = static_cast<int32_t>(static_cast<uint32_t>(u0 + int64_t{k} * a.du));
  const auto vk = static_cast<int32_t>(static_cast<uint32_t>(v0 + int64_t{k} * a.dv));
  const int64_t column = ((static_cast<int64_t>(uk) >> 20) % a.width + a.width) % a.width;
  const int64_t row = ((static_cast<int64_t>(vk) >> 20) % a.height + a.height) % a.height;
  const uint8_t t = texels[row * a.width + column];
  const uint32_t blocks = static_cast<uint32_t>(k / 16);
  const uint32_t light =
      static_cast<uint32_t>(a.light) + blocks * static_cast<uint32_t>(a.lightStep);
  const uint32_t fog = static_cast<uint32_t>(a.fog) + blocks * static_cast<uint32_t>(a.fogStep);
  const uint32_t lightBand = (light >> 16) & 15;
  const uint32_t fogBand = (fog >> 16) & 15;
  switch (op) {
    case Op::kCopy: return t;
    case Op::kRemap: return table[t];
    case Op::kLight: return table[lightBand * 256 + t];
    case Op::kLightFog: return table[fogBand * 4096 + lightBand * 256 + t];
  }
  return 0;
}

int32_t Log2(int32_t x) { return std::countr_zero(static_cast<uint32_t>(x)); }

// Runs the opaque routine of `op` and size class `sizeClass` (masks from
// the texture for Any, nonsense for the sized ones, which must ignore them).
std::vector<uint8_t> RunOpaque(Op op, int32_t sizeClass, const std::vector<uint8_t>& texels,
                               const std::vector<uint8_t>& table, const SpanArgs& a) {
  std::vector<uint8_t> out(static_cast<size_t>(a.n) + 2, '#');
  uint8_t* d = out.data() + 1;
  uint8_t* e = d + a.n;
  int32_t um = a.width - 1, vm = (a.height - 1) << 20, vs = 20 - Log2(a.width);
  if (sizeClass != 0) um = vm = vs = 7;
  int32_t r = 0;
  switch (op) {
    case Op::kCopy:
      r = kAffineSpansCopy[sizeClass](d, e, texels.data(), um, vm, vs, a.u, a.v, a.du, a.dv);
      break;
    case Op::kRemap:
      r = kAffineSpansRemap[sizeClass](d, e, texels.data(), um, vm, vs, a.u, a.v, a.du, a.dv,
                                       table.data());
      break;
    case Op::kLight:
      r = kAffineSpansLight[sizeClass](d, e, texels.data(), um, vm, vs, a.u, a.v, a.du, a.dv,
                                       table.data(), a.light, a.lightStep);
      break;
    case Op::kLightFog:
      r = kAffineSpansLightFog[sizeClass](d, e, texels.data(), um, vm, vs, a.u, a.v, a.du, a.dv,
                                          table.data(), a.light, a.lightStep, a.fog, a.fogStep);
      break;
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(out.front(), '#');
  EXPECT_EQ(out.back(), '#');
  return std::vector<uint8_t>(d, e);
}

std::vector<uint8_t> Texels(int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> texels(static_cast<size_t>(width) * height);
  std::mt19937 random(seed);
  for (uint8_t& t : texels) t = static_cast<uint8_t>(random());
  return texels;
}

std::vector<uint8_t> FogTable() {
  std::vector<uint8_t> table(kFogTableSize);
  std::mt19937 random(7);
  for (uint8_t& t : table) t = static_cast<uint8_t>(random());
  return table;
}

TEST(AffineSpanRounding, NearestTiesToEvenModulo2To32) {
  const struct {
    float in;
    int32_t out;
  } cases[] = {
      {2.5f, 2},
      {3.5f, 4},
      {-2.5f, -2},
      {-0.5f, 0},
      {1.5f * 1048576.0f, 1572864},     // 1.5 texels keeps its fraction
      {4294967296.0f + 1024.0f, 1024},  // wraps modulo 2^32
      {-4294967296.0f - 1024.0f, -1024},
      {std::ldexp(1.0f, 60), 0},  // beyond the trick's range
      {std::ldexp(1.0f, 40) + std::ldexp(1.0f, 17), 1 << 17},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(_vxeAffineRoundTexel(c.in), c.out) << c.in;
}

TEST(AffineSpanRounding, SizeClassOfExactSizesOnly) {
  const struct {
    int32_t w, h, index;
    AffineSpanCopy copy;
  } cases[] = {
      {16, 16, 1, _vxeSpanTexture4Copy_16x16},     {16, 32, 2, _vxeSpanTexture4Copy_16x32},
      {32, 32, 3, _vxeSpanTexture4Copy_32x32},     {32, 64, 4, _vxeSpanTexture4Copy_32x64},
      {64, 64, 5, _vxeSpanTexture4Copy_64x64},     {64, 128, 6, _vxeSpanTexture4Copy_64x128},
      {128, 128, 7, _vxeSpanTexture4Copy_128x128}, {256, 256, 8, _vxeSpanTexture4Copy_256x256},
      {16, 64, 0, _vxeSpanTexture4Copy_Any},       {256, 128, 0, _vxeSpanTexture4Copy_Any},
      {8, 8, 0, _vxeSpanTexture4Copy_Any},         {32, 16, 0, _vxeSpanTexture4Copy_Any},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_vxeAffineSizeClass(c.w, c.h), c.index) << c.w << "x" << c.h;
    EXPECT_EQ(kAffineSpansCopy[_vxeAffineSizeClass(c.w, c.h)], c.copy) << c.w << "x" << c.h;
  }
}

// Every operation and size class against the reference, over runs of many
// lengths with coordinates that leave the texture on both sides.
TEST(AffineSpanOpaque, EveryRoutineMatchesThePerPixelDefinition) {
  const int32_t sizes[][2] = {{0, 0},   {16, 16},  {16, 32},   {32, 32},  {32, 64},
                              {64, 64}, {64, 128}, {128, 128}, {256, 256}};
  const std::vector<uint8_t> table = FogTable();
  std::mt19937 random(1);
  for (int32_t cls = 0; cls < kAffineSizeClassCount; ++cls) {
    for (Op op : {Op::kCopy, Op::kRemap, Op::kLight, Op::kLightFog}) {
      for (int32_t n : {1, 5, 15, 16, 17, 20, 33, 70}) {
        SpanArgs a;
        a.width = cls == 0 ? 8 : sizes[cls][0];
        a.height = cls == 0 ? 4 : sizes[cls][1];
        const std::vector<uint8_t> texels = Texels(a.width, a.height, random());
        a.u = static_cast<float>(static_cast<int32_t>(random() % 0x4000000) - 0x2000000) + 0.5f;
        a.v = static_cast<float>(static_cast<int32_t>(random() % 0x4000000) - 0x2000000);
        a.du = static_cast<int32_t>(random() % 0x300000) - 0x180000;
        a.dv = static_cast<int32_t>(random() % 0x300000) - 0x180000;
        a.light = static_cast<int32_t>(random() % 0x100000);
        a.lightStep = static_cast<int32_t>(random() % 0x40000) - 0x20000;
        a.fog = static_cast<int32_t>(random() % 0x100000);
        a.fogStep = static_cast<int32_t>(random() % 0x40000) - 0x20000;
        a.n = n;
        const std::vector<uint8_t> got = RunOpaque(op, cls, texels, table, a);
        for (int32_t k = 0; k < n; ++k) {
          ASSERT_EQ(got[k], Reference(op, texels, table, a, k))
              << "class " << cls << " op " << static_cast<int>(op) << " n " << n << " k " << k;
        }
        // The Any routine serves the sized ones' textures alike.
        if (cls != 0) {
          EXPECT_EQ(RunOpaque(op, 0, texels, table, a), got);
        }
      }
    }
  }
}

TEST(AffineSpanOpaque, WrapAddressesColumnFifteenAndRowZero) {
  std::vector<uint8_t> texels(16 * 16);
  for (int32_t k = 0; k < 256; ++k) texels[k] = static_cast<uint8_t>(k);
  SpanArgs a;
  a.u = -1.0f * 1048576.0f;  // column -1
  a.v = 16.0f * 1048576.0f;  // row 16
  a.n = 2;
  for (int32_t cls : {0, 1}) {
    const std::vector<uint8_t> got = RunOpaque(Op::kCopy, cls, texels, {}, a);
    EXPECT_EQ(got[0], 15) << cls;  // row 0, column 15
    EXPECT_EQ(got[1], 0) << cls;   // then column 0
  }
}

// Bands: a ShadeTable whose row r adds r to the texel (row 15 adds 15 here,
// so the rows tell apart), a FogTable adding 16 x level too.
TEST(AffineSpanOpaque, LightBandsChangeOnlyAtBlockBoundaries) {
  std::vector<uint8_t> texels(16 * 16, 0);
  std::vector<uint8_t> table(kFogTableSize);
  for (int32_t i = 0; i < kFogTableSize; ++i) {
    table[i] = static_cast<uint8_t>((i & 255) + ((i >> 8) & 15) + 16 * (i >> 12));
  }
  const struct {
    int32_t n, light, step;
    std::vector<uint8_t> expected;
  } cases[] = {
      // 5 pixels: all in the remainder, with the initial light.
      {5, 0x30000, 0x10000, std::vector<uint8_t>(5, 3)},
      // 16 pixels: one block, the stepped light never used.
      {16, 0x30000, 0x10000, std::vector<uint8_t>(16, 3)},
      // 20 pixels: 16 at band 3, then 4 at band 4.
      {20, 0x30000, 0x10000, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4}},
      // 1.0 reads band 0; 0.99999 band 15.
      {3, 0x100000, 0, std::vector<uint8_t>(3, 0)},
      {3, 0xFFFFF, 0, std::vector<uint8_t>(3, 15)},
  };
  for (const auto& c : cases) {
    SpanArgs a;
    a.n = c.n;
    a.light = c.light;
    a.lightStep = c.step;
    EXPECT_EQ(RunOpaque(Op::kLight, 1, texels, table, a), c.expected) << c.n;
    // Fog band 2 on top: level 2 of the FogTable; fog steps with light.
    a.fog = 0x20000;
    a.fogStep = c.step;
    std::vector<uint8_t> fogged = RunOpaque(Op::kLightFog, 0, texels, table, a);
    for (int32_t k = 0; k < c.n; ++k) {
      const int32_t blocks = k / 16;
      EXPECT_EQ(fogged[k], c.expected[k] + 16 * (2 + blocks * (c.step >> 16))) << k;
    }
  }
}

TEST(AffineSpanOpaque, IdentityRowAndFogLevelZeroLeaveTexels) {
  // A real shade table built like the pen array's: row 15 is the identity
  // and fog level 0 is that shade table.
  std::vector<uint8_t> texels(16 * 16);
  for (int32_t k = 0; k < 256; ++k) texels[k] = static_cast<uint8_t>(k);
  std::vector<uint8_t> table(kFogTableSize, 0);
  for (int32_t c = 0; c < 256; ++c) table[15 * 256 + c] = static_cast<uint8_t>(c);
  SpanArgs a;
  a.n = 16;
  a.light = 0x0F0000;
  a.fog = 0x08000;  // band 0
  const std::vector<uint8_t> light = RunOpaque(Op::kLight, 1, texels, table, a);
  const std::vector<uint8_t> fog = RunOpaque(Op::kLightFog, 1, texels, table, a);
  for (int32_t k = 0; k < 16; ++k) {
    EXPECT_EQ(light[k], k);
    EXPECT_EQ(fog[k], k);
  }
}

// ---- Colour-keyed routines ----

constexpr uint8_t kKey = 'K';

class AffineKeyedSpan : public testing::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    context_->colourKey = kKey;
    head_.capacity = 64;
    slots_.assign(64, {-1, -1});
    head_.intervals = slots_.data();
  }

  struct Result {
    int32_t status;
    std::string pixels;
    int32_t ended;
  };

  // Runs the Copy (or Light) routine over a 32 x 1 texture given as text,
  // pixel k reading texel k, the span starting at column x (in pixels).
  Result Run(const std::string& texture, int32_t x, int32_t continueRun, int32_t sizeClass = 0,
             Op op = Op::kCopy, const uint8_t* table = nullptr, int32_t light = 0,
             int32_t lightStep = 0) {
    std::vector<uint8_t> texels(32, kKey);
    for (size_t k = 0; k < texture.size(); ++k) texels[k] = static_cast<uint8_t>(texture[k]);
    if (sizeClass != 0) texels.resize(16 * 16, kKey);
    std::string out(texture.size(), '.');
    auto* d = reinterpret_cast<uint8_t*>(out.data());
    uint8_t* e = d + out.size();
    const int32_t um = sizeClass != 0 ? 3 : 31, vm = 0, vs = 15;
    int32_t ended = -7;
    int32_t status;
    if (op == Op::kCopy) {
      status = kAffineKeyedSpansCopy[sizeClass](d, e, texels.data(), um, vm, vs, 0.5f, 0.0f,
                                                1 << 20, 0, context_, &head_, &count_, &current_,
                                                &ended, x << 20, continueRun);
    } else {
      status = kAffineKeyedSpansLight[sizeClass](
          d, e, texels.data(), um, vm, vs, 0.5f, 0.0f, 1 << 20, 0, context_, &head_, &count_,
          &current_, &ended, x << 20, continueRun, table, light, lightStep);
    }
    return {status, out, ended};
  }

  // Intervals in use, in pixels.
  std::vector<std::pair<int32_t, int32_t>> Intervals() const {
    std::vector<std::pair<int32_t, int32_t>> list;
    for (uint32_t k = 0; k < count_; ++k)
      list.emplace_back(head_.intervals[k].x0 >> 20, head_.intervals[k].x1 >> 20);
    return list;
  }

  SpanRowHead head_{};
  std::vector<CoveredInterval> slots_;
  uint32_t count_ = 0;
  CoveredInterval* current_ = nullptr;
};

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(AffineKeyedSpan, RunsOfWrittenPixelsBecomeIntervals) {
  const struct {
    const char* texture;
    int32_t continueRun;
    const char* pixels;
    Pairs intervals;  // from slot 0, the open interval starting at 1 when continued
    int32_t ended;
    uint32_t drawn;
  } cases[] = {
      {"KKKK", 0, "....", {}, 0, 0},
      {"KKKK", 1, "....", {{1, 10}}, 0, 0},
      {"abcd", 0, "abcd", {{10, 14}}, 1, 4},
      {"abcd", 1, "abcd", {{1, 14}}, 1, 4},
      {"KbcK", 0, ".bc.", {{11, 13}}, 0, 2},
      {"aKbKc", 0, "a.b.c", {{10, 11}, {12, 13}, {14, 15}}, 1, 3},
      {"aKbK", 1, "a.b.", {{1, 11}, {12, 13}}, 0, 2},
  };
  for (const auto& c : cases) {
    count_ = 0;
    current_ = slots_.data();
    slots_[0] = {1 << 20, -1};  // an open interval when continued
    context_->drawnPixels = 100;
    const Result r = Run(c.texture, 10, c.continueRun);
    EXPECT_EQ(r.status, 1) << c.texture;
    EXPECT_EQ(r.pixels, c.pixels) << c.texture;
    EXPECT_EQ(Intervals(), c.intervals) << c.texture << " " << c.continueRun;
    EXPECT_EQ(current_, slots_.data() + c.intervals.size()) << c.texture;
    EXPECT_EQ(r.ended, c.ended) << c.texture;
    EXPECT_EQ(context_->drawnPixels, 100 + c.drawn) << c.texture;
  }
}

// Block-unrolled and remainder pixels give what pixel-by-pixel work gives,
// for every span length around the block size, sized and Any alike; Light
// bands step after 16 pixels, also for a 17th pixel in the remainder.
TEST_F(AffineKeyedSpan, LengthsAroundTheBlockSizeMatchPixelByPixelWork) {
  std::vector<uint8_t> table(kShadeTableSize);
  for (int32_t i = 0; i < kShadeTableSize; ++i)
    table[i] = static_cast<uint8_t>((i & 255) + (i >> 8));
  const std::string pattern = "abKKcdeKfghijKKKklmnopKqrstuvwxy";
  for (int32_t sizeClass : {0, 1}) {
    for (int32_t n : {1, 15, 16, 17, 32}) {
      // 16 x 16 texels: the pattern's first 16 only, wrapping.
      std::string texture = pattern.substr(0, static_cast<size_t>(n));
      if (sizeClass != 0) {
        for (int32_t k = 16; k < n; ++k) texture[k] = pattern[k - 16];
      }
      count_ = 0;
      current_ = slots_.data();
      const Result r = Run(texture, 0, 0, sizeClass, Op::kLight, table.data(), 0x20000, 0x10000);
      ASSERT_EQ(r.status, 1);
      Pairs expected;
      std::string pixels(static_cast<size_t>(n), '.');
      int32_t open = -1;
      for (int32_t k = 0; k < n; ++k) {
        const char t = sizeClass != 0 ? pattern[k % 16] : pattern[k];
        if (t == static_cast<char>(kKey)) {
          if (open >= 0) expected.emplace_back(open, k);
          open = -1;
        } else {
          pixels[k] = static_cast<char>(t + 2 + k / 16);
          if (open < 0) open = k;
        }
      }
      if (open >= 0) expected.emplace_back(open, n);
      EXPECT_EQ(r.pixels, pixels) << n << " class " << sizeClass;
      EXPECT_EQ(Intervals(), expected) << n << " class " << sizeClass;
      EXPECT_EQ(r.ended, open >= 0 ? 1 : 0) << n;
    }
  }
}

TEST_F(AffineKeyedSpan, AFullRowGrowsBySixteenAndTheRunsGoOn) {
  // Capacity 4 with 2 intervals in use: the third run's closing fills the
  // row, which then grows; the fourth and fifth go into the new slots.
  // The row's array comes from the engine allocator: growth frees it.
  head_.capacity = 4;
  head_.intervals = static_cast<CoveredInterval*>(_vxeMalloc(4 * sizeof(CoveredInterval)));
  head_.intervals[0] = {0, 1 << 20};
  head_.intervals[1] = {2 << 20, 3 << 20};
  count_ = 2;
  current_ = head_.intervals + 2;
  const Result r = Run("aKbKcKdKe", 10, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(head_.capacity, 20u);
  EXPECT_EQ(Intervals(), (Pairs{{0, 1}, {2, 3}, {10, 11}, {12, 13}, {14, 15}, {16, 17}, {18, 19}}));
  EXPECT_EQ(current_, head_.intervals + 7);
  EXPECT_GE(context_->scratchCapacity, 20u);
  _vxeFree(head_.intervals);
  head_.intervals = nullptr;
}

TEST_F(AffineKeyedSpan, AFailedGrowthStopsWithPixelsCountedAndTheFlagUntouched) {
  // A row whose next capacity cannot be allocated (beyond the allocator's
  // size range); one slot short of it, so the first run closed must grow.
  head_.capacity = 0x10000000u;
  count_ = head_.capacity - 1;
  current_ = slots_.data();
  context_->drawnPixels = 0;
  const Result r = Run("abKcd", 0, 0);
  EXPECT_EQ(r.status, kErrSpanRowGrowth);
  EXPECT_EQ(r.pixels, "ab...");  // stopped at the key texel that closed the run
  EXPECT_EQ(r.ended, -7);
  EXPECT_EQ(context_->drawnPixels, 2u);
  EXPECT_EQ(count_, head_.capacity);  // the closed run stays counted
  EXPECT_EQ(slots_[0].x0, 0);
  EXPECT_EQ(slots_[0].x1, 2 << 20);
}

}  // namespace
}  // namespace vxe
