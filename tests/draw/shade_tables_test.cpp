/*
 * Tests the builders of 16-row by 256-colour palette tables against reference versions written in
 * this file. A shade table row i maps colour c to the palette entry nearest c scaled by i/15, and
 * row 15 is the identity. A blend table row moves each colour toward a target colour, by even
 * steps or by a checked curve. A fog table stacks 16 blocks of 4096 bytes, where block f maps the
 * shade table through blend row f. The full flag chooses a palette search over 0..255 or only over
 * 10..245.
 */
#include "engine/draw/shade_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/scene/camera.h"

namespace vxe {
namespace {

using Table = std::vector<uint8_t>;

// Entry i is (i, i, i), so every search finds an exact match and expected values are plain
// arithmetic.
std::vector<PaletteEntry> GreyRamp() {
  std::vector<PaletteEntry> p(256);
  for (int i = 0; i < 256; ++i) p[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  return p;
}

// A scattered palette with repeated colours and pure black at 3 (outside the
// not-full search range) and at 100.
std::vector<PaletteEntry> Scattered() {
  // A linear congruential generator with a fixed seed gives the same palette on every run.
  std::vector<PaletteEntry> p(256);
  uint32_t x = 12345;
  for (auto& e : p) {
    x = x * 1103515245u + 12345u;
    e = {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), 0};
  }
  // Black at 3 lies outside the 10..245 range and black at 100 lies inside it; entry 57 copies
  // entry 200 to test which of two equal matches wins.
  p[3] = p[100] = {0, 0, 0, 0};
  p[57] = p[200];
  return p;
}

// Reference search, written from the rule: least squared distance over the
// search range, first one wins.
int Nearest(const std::vector<PaletteEntry>& p, bool full, int r, int g, int b) {
  // The strict less-than keeps the first index among equal distances.
  int best = -1;
  long bestD = std::numeric_limits<long>::max();
  for (int i = full ? 0 : 10; i <= (full ? 255 : 245); ++i) {
    long d = long(p[i].red - r) * (p[i].red - r) + long(p[i].green - g) * (p[i].green - g) +
             long(p[i].blue - b) * (p[i].blue - b);
    if (d < bestD) bestD = d, best = i;
  }
  return best;
}

// Step(i) is floor(i × 65536 / 15), the 16.16 fraction for row i; for example Step(8) = 524288 /
// 15 = 34952.
long Step(int i) { return (long(i) * 65536) / 15; }
// Integer division truncates toward zero, so negatives are handled apart to get a floor: −1 maps
// to −1, not 0.
long FloorShift(long v) { return v >= 0 ? v / 65536 : -((-v + 65535) / 65536); }

// Row 0 is the nearest black and rows 1..14 search the scaled colour. Row 15 is copied without a
// search, so it may hold indexes outside 10..245.
Table ReferenceShade(const std::vector<PaletteEntry>& p, bool full) {
  Table t(4096);
  for (int c = 0; c < 256; ++c) {
    t[c] = uint8_t(Nearest(p, full, 0, 0, 0));
    for (int i = 1; i < 15; ++i) {
      t[i * 256 + c] =
          uint8_t(Nearest(p, full, int(p[c].red * Step(i) / 65536),
                          int(p[c].green * Step(i) / 65536), int(p[c].blue * Step(i) / 65536)));
    }
    t[15 * 256 + c] = uint8_t(c);
  }
  return t;
}

// Row 0 is the identity, row 15 is the nearest entry to the target and row i moves
// factors[i]/65536 of the way from the colour to the target, rounding each channel toward minus
// infinity.
Table ReferenceBlend(const std::vector<PaletteEntry>& p, bool full, int R, int G, int B,
                     const long* factors) {
  Table t(4096);
  for (int c = 0; c < 256; ++c) {
    t[c] = uint8_t(c);
    for (int i = 1; i < 15; ++i) {
      const long f = factors[i];
      t[i * 256 + c] = uint8_t(Nearest(p, full, int(p[c].red + FloorShift((R - p[c].red) * f)),
                                       int(p[c].green + FloorShift((G - p[c].green) * f)),
                                       int(p[c].blue + FloorShift((B - p[c].blue) * f))));
    }
    t[15 * 256 + c] = uint8_t(Nearest(p, full, R, G, B));
  }
  return t;
}

TEST(ShadeTable, GreyRampRowsScaleEachEntry) {
  auto p = GreyRamp();
  // The 0xAB fill would show any byte the builder failed to write.
  Table t(4096, 0xAB);
  ASSERT_EQ(_vxeBuildShadeTable(t.data(), 16, 256, p.data(), 1), 1);
  EXPECT_EQ(t[8 * 256 + 255], 135);  // floor(255 x floor(8 x 65536 / 15) / 65536)
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 256; ++c) {
      ASSERT_EQ(t[i * 256 + c], i == 15 ? c : c * Step(i) / 65536) << i << " " << c;
    }
  }
}

TEST(ShadeTable, MatchesTheSearchRuleForBothLayouts) {
  auto p = Scattered();
  for (int full : {1, 0}) {
    Table t(4096);
    ASSERT_EQ(_vxeBuildShadeTable(t.data(), 16, 256, p.data(), full), 1);
    EXPECT_EQ(t, ReferenceShade(p, full != 0)) << "full " << full;
    // Every colour of row 0 maps to the first black within range: 3 for the full search, 100
    // otherwise.
    for (int c = 0; c < 256; ++c) EXPECT_EQ(t[c], full ? 3 : 100);  // first pure black in range
    if (full) continue;
    // Apart from the identity row 15, every byte lies in the not-full search range.
    for (int i = 0; i < 15 * 256; ++i) {
      ASSERT_TRUE(t[i] >= 10 && t[i] <= 245) << "byte " << i;
    }
    for (int c = 0; c < 256; ++c) EXPECT_EQ(t[15 * 256 + c], c);
  }
}

TEST(ShadeTables, WrongSizesWriteNothing) {
  auto p = GreyRamp();
  // Only 16 rows by 256 columns are accepted; both builders return −1 for any other size and leave
  // the buffer at its fill.
  const struct { int rows, columns; } sizes[] = {{15, 256}, {16, 255}, {17, 256}, {0, 0}};
  for (auto s : sizes) {
    Table t(4096, 0xAB);
    EXPECT_EQ(_vxeBuildShadeTable(t.data(), s.rows, s.columns, p.data(), 1), -1);
    EXPECT_EQ(_vxeBuildBlendTable(t.data(), s.rows, s.columns, p.data(), 1, 2, 3, nullptr, 1), -1);
    EXPECT_EQ(t, Table(4096, 0xAB));
  }
}

TEST(BlendTable, EvenStepsRoundTowardMinusInfinity) {
  auto p = GreyRamp();
  Table t(4096);
  // A null curve means even steps; the target here is black.
  ASSERT_EQ(_vxeBuildBlendTable(t.data(), 16, 256, p.data(), 0, 0, 0, nullptr, 1), 1);
  // 200 + floor(-200 x 4369 / 65536) = 200 - 14 (truncation would give 187).
  EXPECT_EQ(t[1 * 256 + 200], 186);

  auto s = Scattered();
  long even[16];
  for (int i = 0; i < 16; ++i) even[i] = Step(i);
  for (int full : {1, 0}) {
    ASSERT_EQ(_vxeBuildBlendTable(t.data(), 16, 256, s.data(), 40, 200, 90, nullptr, full), 1);
    EXPECT_EQ(t, ReferenceBlend(s, full != 0, 40, 200, 90, even)) << "full " << full;
  }
}

// A curve value times 65536, truncated, gives the factor for its row. curve[1] = 0.5 takes black
// halfway to white.
TEST(BlendTable, CurveGivesTheStepsAndIsChecked) {
  auto p = GreyRamp();
  float curve[16];
  for (int i = 0; i < 16; ++i) curve[i] = i / 15.0f;
  curve[1] = 0.5f;
  curve[14] = 0.001f;
  curve[0] = -0.0f;  // negative zero counts as zero
  Table t(4096);
  ASSERT_EQ(_vxeBuildBlendTable(t.data(), 16, 256, p.data(), 255, 255, 255, curve, 1), 1);
  long factors[16];
  for (int i = 0; i < 16; ++i) factors[i] = long(double(curve[i]) * 65536.0);
  EXPECT_EQ(t, ReferenceBlend(p, true, 255, 255, 255, factors));
  EXPECT_EQ(t[1 * 256 + 0], 127);  // half way from black to white

  struct Bad {
    int index;
    float value;
    int32_t result;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // curve[0] must be exactly 0 and curve[15] exactly 1, else −3; inner values must lie within
  // 0..1, else −2. NaN fails both checks, and a refused curve writes nothing.
  const Bad bad[] = {{0, 0.01f, -3}, {15, 0.999f, -3}, {0, nan, -3}, {15, nan, -3},
                     {7, 1.5f, -2},  {7, -0.1f, -2},   {7, nan, -2}, {15, 1.0001f, -3}};
  for (const Bad& b : bad) {
    float c[16];
    for (int i = 0; i < 16; ++i) c[i] = i / 15.0f;
    c[0] = 0.0f;
    c[15] = 1.0f;
    c[b.index] = b.value;
    Table u(4096, 0xAB);
    EXPECT_EQ(_vxeBuildBlendTable(u.data(), 16, 256, p.data(), 9, 9, 9, c, 1), b.result)
        << b.index << " " << b.value;
    EXPECT_EQ(u, Table(4096, 0xAB));
  }
}

// The caller copies the shade table into block 0 and the compose call leaves it as it is. Block f,
// entry i becomes blend[f·256 + shade[i]]. Block 15 is uniform because blend row 15 maps every
// colour to the nearest entry to the target.
TEST(FogTable, LevelsBlendTheShadeTable) {
  auto p = Scattered();
  Table shade(4096), blend(4096);
  ASSERT_EQ(_vxeBuildShadeTable(shade.data(), 16, 256, p.data(), 0), 1);
  ASSERT_EQ(_vxeBuildBlendTable(blend.data(), 16, 256, p.data(), 250, 10, 10, nullptr, 0), 1);
  Table fog(65536, 0);
  std::memcpy(fog.data(), shade.data(), 4096);
  _vxeComposeFogTable(fog.data(), blend.data());
  EXPECT_TRUE(std::equal(shade.begin(), shade.end(), fog.begin()));
  const int fogIndex = Nearest(p, false, 250, 10, 10);
  for (int f = 1; f < 16; ++f) {
    for (int i = 0; i < 4096; ++i) {
      ASSERT_EQ(fog[f * 4096 + i], blend[f * 256 + shade[i]]) << f << " " << i;
      if (f == 15) {
        ASSERT_EQ(fog[f * 4096 + i], fogIndex);
      }
    }
  }
}

TEST(ShadeTableDump, DrawsTwoByThreeBlocksInsideTheScreen) {
  Table t(4096);
  // Each byte differs by its row and its low nibble, so a probe can tell which table byte landed
  // on a pixel.
  for (int i = 0; i < 4096; ++i) t[i] = uint8_t((i >> 8) * 16 + (i & 15));  // row, colour mix
  Camera camera{};
  std::vector<uint8_t> screen(320 * 200, 0xEE);
  camera.screenBase = screen.data();
  camera.screenWidth = 320;
  camera.screenHeight = 200;
  ASSERT_EQ(_vxeDumpShadeTable(t.data(), nullptr, &camera), 1);
  auto at = [&](int x, int y) { return screen[y * 320 + x]; };
  struct Probe {
    int row, colour;
  };
  for (Probe pr : {Probe{0, 0}, Probe{2, 5}, Probe{15, 127}, Probe{3, 128}, Probe{15, 255}}) {
    // Colours 0..127 are drawn from y 16 and colours 128..255 from y 128; row r adds 3r lines, and
    // each colour is 2 pixels wide starting at x 32.
    const int top = (pr.colour < 128 ? 16 : 128) + 3 * pr.row;
    const int left = 32 + 2 * (pr.colour & 127);
    for (int dy = 0; dy < 3; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        EXPECT_EQ(at(left + dx, top + dy), t[pr.row * 256 + pr.colour])
            << pr.row << " " << pr.colour;
      }
    }
  }
  // These pixels sit just outside the two halves: left at x 31, above at y 15, right at x 288 (32
  // + 256), between the halves at y 64 (16 + 48) and below at y 176 (128 + 48).
  EXPECT_EQ(at(31, 16), 0xEE);
  EXPECT_EQ(at(32, 15), 0xEE);
  EXPECT_EQ(at(288, 16), 0xEE);
  EXPECT_EQ(at(32, 64), 0xEE);
  EXPECT_EQ(at(32, 176), 0xEE);

  // A screen smaller than the picture gets only what fits.
  std::vector<uint8_t> small(40 * 20 + 64, 0xEE);
  camera.screenBase = small.data();
  camera.screenWidth = 40;
  camera.screenHeight = 20;
  ASSERT_EQ(_vxeDumpShadeTable(t.data(), nullptr, &camera), 1);
  // Colour 3 of row 0 covers x 38..39 from y 16, and x 39 is the last column that fits.
  EXPECT_EQ(small[16 * 40 + 39], t[3]);  // colour 3, row 0, right column
  for (size_t i = 40 * 20; i < small.size(); ++i) ASSERT_EQ(small[i], 0xEE);
}

TEST(NearestPaletteIndex, FirstOfEqualDistancesAndTheSearchRange) {
  auto p = Scattered();
  // Entry 57 equals entry 200 and comes first, so it wins the tie; black gives 3 for the full
  // search and 100 for the not-full one.
  EXPECT_EQ(_vxeNearestPaletteIndex(p.data(), 1, p[200].red, p[200].green, p[200].blue), 57);
  EXPECT_EQ(_vxeNearestPaletteIndex(p.data(), 1, 0, 0, 0), 3);
  EXPECT_EQ(_vxeNearestPaletteIndex(p.data(), 0, 0, 0, 0), 100);
  for (int probe = 0; probe < 64; ++probe) {
    // Probes spread over the colour cube and compare the result with the reference search.
    const int r = probe * 4, g = 255 - probe * 3, b = (probe * 37) & 255;
    EXPECT_EQ(_vxeNearestPaletteIndex(p.data(), 0, r, g, b), Nearest(p, false, r, g, b));
  }
}

}  // namespace
}  // namespace vxe
