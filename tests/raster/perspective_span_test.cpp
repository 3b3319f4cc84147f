// The perspective span routines, opaque and colour-keyed: the rounding of
// the exact points, the 16-pixel blocks against a reference that evaluates
// each block's end points on its own, texture wrap, the four pixel
// operations with their per-block bands, sized routines against the
// any-size one, and the recording of written runs by the keyed routines.
#include "engine/raster/perspective/perspective_span.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/raster/perspective_fixture.h"

namespace vxe {
namespace {

using testing::PerspectiveTest;

TEST(PerspectiveRound, NearestEvenModulo32Bits) {
  const struct {
    double t;
    int32_t r;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-0.5, 0},
               {-2.7, -3},
               {1.4999, 1},
               {2147483647.0, 2147483647},
               {2147483648.0, INT32_MIN},
               {4294967297.0, 1}};
  for (const auto& c : cases) EXPECT_EQ(_vxePerspectiveRound(c.t), c.r) << c.t;
}

// Interpolants of one span; texel coordinates are 12.20, light and fog too.
struct Interp {
  float a, b, c;     // u/z x 2^20, v/z x 2^20, 1/z at A
  float da, db, dc;  // over 16 pixels
};

// Texture 16 x 16 with texel (col, row) = 16 row + col: a pixel tells where
// it sampled.
std::vector<uint8_t> IndexTexture() {
  std::vector<uint8_t> t(256);
  for (int32_t i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}

// The texel a pixel j pixels right of A samples: the exact points of its
// block's two grid points, stepped by their difference / 16.
struct Reference {
  Interp in;
  int32_t uMask, vMask, vShift;
  static int32_t Step(int32_t to, int32_t from) {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) >> 4;
  }
  void Exact(int32_t k, int32_t* u, int32_t* v) const {
    double a = in.a, b = in.b, c = in.c;
    for (int32_t i = 0; i < k; ++i) a += in.da, b += in.db, c += in.dc;
    const double z = 1.0 / c;
    *u = _vxePerspectiveRound(a * z);
    *v = _vxePerspectiveRound(b * z);
  }
  int32_t Offset(int32_t j) const {
    int32_t u0, v0, u1, v1;
    Exact(j / 16, &u0, &v0);
    Exact(j / 16 + 1, &u1, &v1);
    const uint32_t n = static_cast<uint32_t>(j % 16);
    const int32_t u =
        static_cast<int32_t>(static_cast<uint32_t>(u0) + n * static_cast<uint32_t>(Step(u1, u0)));
    const int32_t v =
        static_cast<int32_t>(static_cast<uint32_t>(v0) + n * static_cast<uint32_t>(Step(v1, v0)));
    return ((v & vMask) >> vShift) + ((u >> 20) & uMask);
  }
};

constexpr float kFix = 1048576.0f;

// A perspective run: 1/z falls along the row, u and v grow with it.
constexpr Interp kSlanted = {3.25f * kFix, 1.5f * kFix, 1.0f, 9.0f * kFix, 2.5f * kFix, -0.25f};

TEST(PerspectiveSpan, BlocksStepBetweenExactGridPoints) {
  const std::vector<uint8_t> texels = IndexTexture();
  const Reference ref{kSlanted, 15, 15 << 20, 16};
  struct Case {
    int32_t start, end;
  };
  // A single pixel at A; a run inside the first block; exactly two blocks;
  // a run entered part-way that spans several blocks.
  for (const Case& c : {Case{0, 1}, Case{5, 9}, Case{0, 32}, Case{3, 47}, Case{15, 16}}) {
    std::vector<uint8_t> row(64, '.');
    EXPECT_EQ(_vxeSpanTexture5Copy_Any(&row[c.start], &row[c.end], &row[0], texels.data(), 15,
                                       15 << 20, 16, kSlanted.a, kSlanted.b, kSlanted.c,
                                       kSlanted.da, kSlanted.db, kSlanted.dc),
              1);
    for (int32_t j = 0; j < 64; ++j) {
      if (j < c.start || j >= c.end) {
        EXPECT_EQ(row[j], '.') << c.start << "-" << c.end << " at " << j;
      } else {
        EXPECT_EQ(row[j], ref.Offset(j)) << c.start << "-" << c.end << " at " << j;
      }
    }
  }
}

TEST(PerspectiveSpan, StepIsTheDifferenceShiftedDownAndCoordinatesWrap) {
  const std::vector<uint8_t> texels = IndexTexture();
  struct Case {
    const char* what;
    float u0, v0, du16, dv16;       // texels at A and change over 16 pixels
    std::vector<int32_t> expected;  // offsets of pixels 0..3
  };
  const Case cases[] = {
      // ue - uc = -1 (12.20 units): du = -1, so u = 5 - n/2^20 stays in column 4 after A.
      {"minus one", 5.0f, 0.5f, -1.0f / kFix, 0.0f, {5, 4, 4, 4}},
      // ue - uc = 31 units: du = 1.
      {"thirty-one", 5.0f, 0.5f, 31.0f / kFix, 0.0f, {5, 5, 5, 5}},
      // u = -1.5 texels reads column w - 2; v = h + 0.25 reads row 0.
      {"wrap", -1.5f, 16.25f, 16.0f, 0.0f, {14, 15, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> row(8, '.');
    _vxeSpanTexture5Copy_Any(&row[0], &row[4], &row[0], texels.data(), 15, 15 << 20, 16,
                             c.u0 * kFix, c.v0 * kFix, 1.0f, c.du16 * kFix, c.dv16 * kFix, 0.0f);
    for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(row[j], c.expected[j]) << c.what << " " << j;
  }
}

// The four operations over three blocks with light and fog stepping one band
// per block; each value tells operation, band and texel apart.
TEST(PerspectiveSpan, PixelOperationsTakeTheirBandOncePerBlock) {
  const std::vector<uint8_t> texels = IndexTexture();
  std::vector<uint8_t> table(65536);
  for (int32_t i = 0; i < 65536; ++i) table[i] = static_cast<uint8_t>(i / 256 * 7 + i % 256);
  const uint8_t* shadeRow = table.data() + 256 * 3;
  // One texel per pixel along row 0: pixel j samples column j mod 16.
  const Interp in = {0.5f * kFix, 0.5f * kFix, 1.0f, 16.0f * kFix, 0.0f, 0.0f};
  const uint32_t light = 3u << 16 | 0x1234;  // band 3
  const int32_t lightStep = 1 << 16;         // +1/16 per block
  const uint32_t fog = 14u << 16;            // band 14, then 15, then past 1.0: band 0
  const int32_t fogStep = 1 << 16;
  struct Case {
    const char* what;
    std::function<void(uint8_t*)> run;
    std::function<uint8_t(int32_t block, int32_t t)> value;
  };
  const Case cases[] = {
      {"copy",
       [&](uint8_t* r) {
         _vxeSpanTexture5Copy_Any(r + 2, r + 40, r, texels.data(), 15, 15 << 20, 16, in.a, in.b,
                                  in.c, in.da, in.db, in.dc);
       },
       [](int32_t, int32_t t) { return static_cast<uint8_t>(t); }},
      {"remap",
       [&](uint8_t* r) {
         _vxeSpanTexture5Remap_Any(r + 2, r + 40, r, texels.data(), 15, 15 << 20, 16, in.a, in.b,
                                   in.c, in.da, in.db, in.dc, shadeRow);
       },
       [&](int32_t, int32_t t) { return shadeRow[t]; }},
      {"light",
       [&](uint8_t* r) {
         _vxeSpanTexture5Light_Any(r + 2, r + 40, r, texels.data(), 15, 15 << 20, 16, in.a, in.b,
                                   in.c, in.da, in.db, in.dc, table.data(), light, lightStep);
       },
       [&](int32_t k, int32_t t) { return table[(3 + k) * 256 + t]; }},
      {"light and fog",
       [&](uint8_t* r) {
         _vxeSpanTexture5LightFog_Any(r + 2, r + 40, r, texels.data(), 15, 15 << 20, 16, in.a, in.b,
                                      in.c, in.da, in.db, in.dc, table.data(), light, lightStep,
                                      fog, fogStep);
       },
       [&](int32_t k, int32_t t) { return table[((14 + k) % 16) * 4096 + (3 + k) * 256 + t]; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> row(48, 0xEE);
    c.run(row.data());
    EXPECT_EQ(row[1], 0xEE) << c.what;
    EXPECT_EQ(row[40], 0xEE) << c.what;
    for (int32_t j = 2; j < 40; ++j) EXPECT_EQ(row[j], c.value(j / 16, j % 16)) << c.what << j;
  }
}

// Sized routines address with constants: given wrong addressing arguments
// they still draw what the any-size routine draws with the right ones.
TEST(PerspectiveSpan, SizedRoutinesMatchTheAnySizeRoutine) {
  struct Size {
    int32_t w, h;
    Texture5LightFogSpan sized;
    Texture5CopySpan sizedCopy;
  };
  const Size sizes[] = {
      {64, 64, _vxeSpanTexture5LightFog_64x64, _vxeSpanTexture5Copy_64x64},
      {64, 128, _vxeSpanTexture5LightFog_64x128, _vxeSpanTexture5Copy_64x128},
      {128, 128, _vxeSpanTexture5LightFog_128x128, _vxeSpanTexture5Copy_128x128},
      {256, 256, _vxeSpanTexture5LightFog_256x256, _vxeSpanTexture5Copy_256x256},
  };
  std::vector<uint8_t> table(65536);
  for (int32_t i = 0; i < 65536; ++i) table[i] = static_cast<uint8_t>(i * 13 + i / 4096);
  for (const Size& s : sizes) {
    std::vector<uint8_t> texels(static_cast<size_t>(s.w) * s.h);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7 + i / 97);
    int32_t log2 = 0;
    while ((1 << log2) < s.w) ++log2;
    // Far outside the texture, so the masks matter.
    const Interp in = {-301.3f * kFix * 0.6f, 517.7f * kFix * 0.6f, 0.6f,
                       41.0f * kFix,          -23.0f * kFix,        0.05f};
    std::vector<uint8_t> any(80), sized(80), anyCopy(80), sizedCopy(80);
    _vxeSpanTexture5LightFog_Any(&any[3], &any[70], &any[0], texels.data(), s.w - 1,
                                 (s.h - 1) << 20, 20 - log2, in.a, in.b, in.c, in.da, in.db, in.dc,
                                 table.data(), 0x50000, 0x8000, 0x20000, 0x10000);
    s.sized(&sized[3], &sized[70], &sized[0], texels.data(), 1, 3 << 20, 5, in.a, in.b, in.c, in.da,
            in.db, in.dc, table.data(), 0x50000, 0x8000, 0x20000, 0x10000);
    _vxeSpanTexture5Copy_Any(&anyCopy[3], &anyCopy[70], &anyCopy[0], texels.data(), s.w - 1,
                             (s.h - 1) << 20, 20 - log2, in.a, in.b, in.c, in.da, in.db, in.dc);
    s.sizedCopy(&sizedCopy[3], &sizedCopy[70], &sizedCopy[0], texels.data(), 0, 0, 0, in.a, in.b,
                in.c, in.da, in.db, in.dc);
    EXPECT_EQ(sized, any) << s.w << "x" << s.h;
    EXPECT_EQ(sizedCopy, anyCopy) << s.w << "x" << s.h;
  }
}

// Colour-keyed routines against the row of a context's span buffer. The
// texture is one row of 16 letters and pixel j of a run from A samples
// letter j; 'K' is the key.
class PerspectiveKeyedSpan : public PerspectiveTest {
 protected:
  static constexpr uint8_t kKey = 'K';
  void SetUp() override {
    PerspectiveTest::SetUp();
    context_->colourKey = kKey;
  }
  struct Result {
    int32_t code;
    int32_t endFlag;
    std::string pixels;
  };
  // Runs [start, end) of a 16-pixel row whose A is pixel 0 and whose x of
  // pixel 0 is 100 pixels; the cursor starts at slot `slot` of row 0.
  Result Run(const std::string& letters, int32_t start, int32_t end, int32_t open, uint32_t slot) {
    texels_.assign(letters.begin(), letters.end());
    pixels_.assign(16, '.');
    cursor_ = context_->rows[0].intervals + slot;
    int32_t endFlag = -1;
    const int32_t code = _vxeSpanTransTexture5Copy_Any(
        &pixels_[start], &pixels_[end], &pixels_[0], texels_.data(), 15, 0, 16, 0.5f * kFix, 0.0f,
        1.0f, 16.0f * kFix, 0.0f, 0.0f, context_, &context_->rows[0], &context_->rowCounts[0],
        &cursor_, &endFlag, (100 + start) << 20, open);
    return {code, endFlag, std::string(pixels_.begin(), pixels_.end())};
  }
  int64_t CursorSlot() const { return cursor_ - context_->rows[0].intervals; }
  std::vector<uint8_t> texels_, pixels_;
  CoveredInterval* cursor_ = nullptr;
};

TEST_F(PerspectiveKeyedSpan, RecordsEachWrittenRunAndCountsItsPixels) {
  using Runs = std::vector<std::pair<int32_t, int32_t>>;
  struct Case {
    const char* what;
    std::string letters;
    int32_t start, end, open;
    std::string pixels;
    Runs intervals;
    int32_t endFlag;
    uint32_t drawn;
  };
  const Case cases[] = {
      {"no key", "abcdefghijklmnop", 0, 5, 0, "abcde...........", {{100, 105}}, 1, 5},
      {"all key", "KKKKKKKKKKKKKKKK", 0, 5, 0, "................", {}, 0, 0},
      {"alternating",
       "KaKbKKKKKKKKKKKK",
       0,
       4,
       0,
       ".a.b............",
       {{101, 102}, {103, 104}},
       1,
       2},
      // Keys among the pixels stepped over before start change nothing, and
      // x begins at start.
      {"keys before start", "KKKabKKKKKKKKKKK", 3, 5, 0, "...ab...........", {{103, 105}}, 1, 2},
      {"last texel key", "abKdddddddddddd", 0, 3, 0, "ab..............", {{100, 102}}, 0, 2},
  };
  for (const Case& c : cases) {
    context_->rowCounts[0] = 0;
    context_->drawnPixels = 7;
    std::string letters = c.letters;
    letters.resize(16, 'z');
    const Result r = Run(letters, c.start, c.end, c.open, 0);
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_EQ(r.pixels, c.pixels) << c.what;
    EXPECT_EQ(Intervals(0), c.intervals) << c.what;
    EXPECT_EQ(CursorSlot(), static_cast<int64_t>(c.intervals.size())) << c.what;
    EXPECT_EQ(r.endFlag, c.endFlag) << c.what;
    EXPECT_EQ(context_->drawnPixels, 7 + c.drawn) << c.what;
  }
}

TEST_F(PerspectiveKeyedSpan, ReopenedIntervalIsExtendedOrClosedWhereItWas) {
  using Runs = std::vector<std::pair<int32_t, int32_t>>;
  struct Case {
    const char* what;
    std::string letters;
    Runs intervals;
    int32_t endFlag;
  };
  // Interval [90, 103) reopened (the caller took it out of the count); the
  // span covers pixels 3..6, whose x is 103..107.
  const Case cases[] = {
      {"written first", "abcdefghijklmnop", {{90, 107}}, 1},
      {"key first", "abcKefghijklmnop", {{90, 103}, {104, 107}}, 1},
      {"key first and last", "abcKeKKhijklmnop", {{90, 103}, {104, 105}}, 0},
  };
  for (const Case& c : cases) {
    context_->rowCounts[0] = 0;
    context_->rows[0].intervals[0] = {90 << 20, 103 << 20};
    const Result r = Run(c.letters, 3, 7, 1, 0);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Intervals(0), c.intervals) << c.what;
    EXPECT_EQ(r.endFlag, c.endFlag) << c.what;
  }
}

TEST_F(PerspectiveKeyedSpan, ValuesEqualToTheKeyAreWrittenOnlyTheTexelIsTested) {
  std::vector<uint8_t> shadeRow(256);
  for (int32_t i = 0; i < 256; ++i) shadeRow[i] = static_cast<uint8_t>(i);
  shadeRow['a'] = kKey;
  texels_ = {'a', 'K', 'b', 'c'};
  pixels_.assign(4, '.');
  cursor_ = context_->rows[0].intervals;
  int32_t endFlag = -1;
  ASSERT_EQ(_vxeSpanTransTexture5Remap_Any(&pixels_[0], &pixels_[4], &pixels_[0], texels_.data(), 3,
                                           0, 18, 0.5f * kFix, 0.0f, 1.0f, 16.0f * kFix, 0.0f, 0.0f,
                                           context_, &context_->rows[0], &context_->rowCounts[0],
                                           &cursor_, &endFlag, 0, 0, shadeRow.data()),
            1);
  EXPECT_EQ(std::string(pixels_.begin(), pixels_.end()), "K.bc");
  EXPECT_EQ(Intervals(0), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 4}}));
}

TEST_F(PerspectiveKeyedSpan, AFullRowGrowsAndRecordingGoesOnInTheNewArray) {
  const uint32_t capacity = context_->rows[0].capacity;
  context_->rowCounts[0] = capacity - 1;
  const Result r = Run("aKbcKKKKKKKKKKKK", 0, 4, 0, capacity - 1);
  ASSERT_EQ(r.code, 1);
  EXPECT_EQ(context_->rows[0].capacity, capacity + 16);
  EXPECT_EQ(context_->rowCounts[0], capacity + 1);
  EXPECT_EQ(CursorSlot(), capacity + 1);
  const CoveredInterval* in = context_->rows[0].intervals;
  EXPECT_EQ(in[capacity - 1].x0, 100 << 20);
  EXPECT_EQ(in[capacity - 1].x1, 101 << 20);
  EXPECT_EQ(in[capacity].x0, 102 << 20);
  EXPECT_EQ(in[capacity].x1, 104 << 20);
}

TEST_F(PerspectiveKeyedSpan, FailedGrowthStopsAtOnce) {
  // A row head that claims a capacity too large to grow: the close that
  // fills it fails, like an allocation failure would.
  std::vector<CoveredInterval> slots(4);
  SpanRowHead head{0x10000000u, slots.data()};
  uint32_t count = 0x10000000u - 1;
  texels_ = {'a', 'K', 'b', 'c'};
  pixels_.assign(4, '.');
  cursor_ = slots.data();
  int32_t endFlag = -1;
  context_->drawnPixels = 10;
  const int32_t code = _vxeSpanTransTexture5Copy_Any(
      &pixels_[0], &pixels_[4], &pixels_[0], texels_.data(), 3, 0, 18, 0.5f * kFix, 0.0f, 1.0f,
      16.0f * kFix, 0.0f, 0.0f, context_, &head, &count, &cursor_, &endFlag, 0, 0);
  EXPECT_EQ(code, kErrSpanRowGrowth);
  EXPECT_EQ(std::string(pixels_.begin(), pixels_.end()), "a...");
  EXPECT_EQ(context_->drawnPixels, 11u);
  EXPECT_EQ(endFlag, -1);
  EXPECT_EQ(slots[0].x1, 1 << 20);
}

}  // namespace
}  // namespace vxe
