// The draw-entry pattern that every family's entries share, driven through a
// family that records what it is asked to draw: the flat light rule at its
// edges (the threshold, lights below 0, infinities and NaNs all stay inside
// the table), the fog band, the table check before a family is called, and
// how a family's result becomes the entry's.
#include "engine/draw/draw_entry_pattern.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "engine/core/types.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe {
namespace {

using drawentry::DrawChoice;
using drawentry::PixelOp;

struct Record {
  int32_t calls = 0;
  DrawChoice choice{};
  int32_t count = 0;
  const uint8_t* tableDuringCall = nullptr;
};
Record g_record;
int32_t g_result = 1;

template <uint32_t kMethod>
struct RecordingFamily {
  static constexpr bool kTexelCoordinates = false;
  static int32_t Draw(RenderContext* context, ClipVertex*, int32_t count, RenderInfo*,
                      const DrawChoice& choice) {
    ++g_record.calls;
    g_record.choice = choice;
    g_record.count = count;
    g_record.tableDuringCall = context->table;
    return g_result;
  }
};

// Flat methods by light source (only the method's bits matter here).
constexpr uint32_t kConstant = 11;
constexpr uint32_t kAmbient = 19;
constexpr uint32_t kScaledAmbient = 23;
constexpr uint32_t kZeroIntensity = 3;
constexpr uint32_t kFull = 7;
constexpr uint32_t kConstantGouraud1 = 75;

template <uint32_t kMethod, bool kFog = false>
int32_t DrawSprite(RenderContext* context, RenderInfo* info) {
  return drawentry::DrawEntry<kMethod, kFog, false, RecordingFamily<kMethod>>(context, nullptr, 3,
                                                                              info);
}

class DrawEntryPattern : public testing::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    context_->clipMask = 0;
    g_record = {};
    g_result = 1;
  }
  void PutTriangle(float depth = 1.0f) {
    context_->clipVertices[0] = AtScreen(1, 1, depth);
    context_->clipVertices[1] = AtScreen(6, 6, depth);
    context_->clipVertices[2] = AtScreen(1, 6, depth);
  }
  // The Remap row as a band of the first fog level, -1 for Copy.
  int32_t ChosenBand() const {
    if (g_record.choice.op == PixelOp::kCopy) return -1;
    EXPECT_EQ(g_record.choice.op, PixelOp::kRemap);
    return static_cast<int32_t>(g_record.choice.remapRow - table_.data()) / kShadeColumns;
  }

  RenderInfo info_{};
};

TEST_F(DrawEntryPattern, FlatLightTakesCopyOrABandInsideTheTable) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float negativeNaN = std::bit_cast<float>(0xFFC00000u);
  struct Case {
    const char* what;
    uint32_t method;
    float light;
    int32_t band;  // -1: Copy
  };
  const Case cases[] = {
      {"at 15/16", kConstant, 0.9375f, -1},
      {"just below 15/16", kConstant, 0.93749994f, 14},
      {"above 1", kConstant, 2.0f, -1},
      {"below 0", kConstant, -0.5f, 0},
      {"minus zero", kConstant, -0.0f, 0},
      {"plus infinity", kConstant, kInf, -1},
      {"minus infinity", kConstant, -kInf, 0},
      // CONSTANT and AMBIENT compare their bit patterns as signed integers,
      // SCALEDAMBIENT its product as a number.
      {"NaN constant", kConstant, kNaN, -1},
      {"negative NaN constant", kConstant, negativeNaN, 0},
      {"NaN ambient", kAmbient, kNaN, -1},
      {"ambient 0.25", kAmbient, 0.25f, 4},
      {"NaN scaled ambient", kScaledAmbient, kNaN, 0},
      {"scaled ambient 0.5", kScaledAmbient, 0.5f, 8},
      {"zero intensity", kZeroIntensity, 1.0f, 0},
      {"full light", kFull, -1.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_record = {};
    info_.brightness = c.light;
    context_->ambient = c.light;
    info_.scaledAmbient = 1.0f;
    PutTriangle();
    int32_t result = 0;
    switch (c.method) {
      case kConstant: result = DrawSprite<kConstant>(context_, &info_); break;
      case kAmbient: result = DrawSprite<kAmbient>(context_, &info_); break;
      case kScaledAmbient: result = DrawSprite<kScaledAmbient>(context_, &info_); break;
      case kZeroIntensity: result = DrawSprite<kZeroIntensity>(context_, &info_); break;
      default: result = DrawSprite<kFull>(context_, &info_); break;
    }
    EXPECT_EQ(result, 3);
    ASSERT_EQ(g_record.calls, 1);
    EXPECT_EQ(ChosenBand(), c.band);
  }
}

TEST_F(DrawEntryPattern, FoggedFlatPolygonTakesTheRowOfItsFogBand) {
  // Fog distance 16: the polygon's fog level is depth / 16 x 0.99999.
  context_->fogDistance = 16.0f;
  context_->fogScale = kMaxLightLevel / 16.0f;
  struct Case {
    float depth;
    int32_t band;  // 16 x fog band + light band; -1 for Copy
  };
  const Case cases[] = {
      {0.9f, -1}, {1.0001f, 16 + 15}, {8.5f, 8 * 16 + 15}, {1000.0f, 15 * 16 + 15}};
  for (const Case& c : cases) {
    g_record = {};
    PutTriangle(c.depth);
    EXPECT_EQ((DrawSprite<kFull, true>(context_, &info_)), 3) << c.depth;
    EXPECT_EQ(ChosenBand(), c.band) << c.depth;
  }
}

TEST_F(DrawEntryPattern, FamilyIsCalledOnlyWithATableAndItsResultBecomesTheEntrysResult) {
  // Clipped away: nothing is asked of the family.
  context_->clipMask = 1u << 4;  // near plane at 0.25
  PutTriangle(0.125f);
  EXPECT_EQ(DrawSprite<kConstant>(context_, &info_), 0);
  EXPECT_EQ(g_record.calls, 0);
  context_->clipMask = 0;

  // A negative code comes back; any other result counts as drawn.
  info_.brightness = 0.5f;
  g_result = -8256;
  PutTriangle();
  EXPECT_EQ(DrawSprite<kConstant>(context_, &info_), -8256);
  g_result = 0;
  PutTriangle();
  EXPECT_EQ(DrawSprite<kConstant>(context_, &info_), 3);
  EXPECT_EQ(g_record.calls, 2);

  // Without a table, Copy still draws; Remap and a Gouraud draw are refused
  // before the family sees them.
  context_->table = nullptr;
  g_record = {};
  info_.brightness = 1.0f;
  PutTriangle();
  EXPECT_EQ(DrawSprite<kConstant>(context_, &info_), 3);
  EXPECT_EQ(g_record.choice.op, PixelOp::kCopy);
  info_.brightness = 0.5f;
  PutTriangle();
  EXPECT_EQ(DrawSprite<kConstant>(context_, &info_), kErrNoPenArrayTable);
  PutTriangle();
  context_->faceNormal[2] = 1.0f;
  EXPECT_EQ(DrawSprite<kConstantGouraud1>(context_, &info_), kErrNoPenArrayTable);
  EXPECT_EQ(g_record.calls, 1);
  context_->table = table_.data();
}

}  // namespace
}  // namespace vxe
