/*
 * Tests 2D sprite definitions built from a table of pitches, each holding headings, each holding a
 * list of bitmap frames. Table() makes a fresh two-by-two table whose frame lists point into
 * frames_, so a test can spoil the caller's lists and check that the definition copied them.
 * Define() wraps Define2DSprite with fixed size, timing and render values. The tests follow bitmap
 * use counts as they are taken and given back, index checks on the getters, instance timing, and
 * the refusal of malformed tables, which are left as the caller gave them.
 */
#include "engine/scene/sprite2d.h"

#include <gtest/gtest.h>

#include "engine/core/dictionary.h"
#include "engine/core/world.h"
#include "tests/scene/sprite_fixture.h"

namespace vxe {
namespace {

using testing::EngineArray;

class Sprite2DTest : public testing::SpriteWorldTest {
 protected:
  void SetUp() override {
    SpriteWorldTest::SetUp();
    for (int i = 0; i < 3; ++i) bitmaps_[i] = Bitmap(i);
  }

  // Two pitches (caps 64 and 128) of two headings (caps 100 and 300); heading h
  // of pitch p shows the bitmaps (p + h + f) % 3 for frames f = 0, 1.
  Sprite2DPitch* Table() {
    auto* pitches = EngineArray<Sprite2DPitch>(2);
    for (int p = 0; p < 2; ++p) {
      pitches[p].pitchCap = 64.0f * (p + 1);
      pitches[p].headingCount = 2;
      pitches[p].headings = EngineArray<Sprite2DHeading>(2);
      for (int h = 0; h < 2; ++h) {
        pitches[p].headings[h].headingCap = 100.0f + 200.0f * h;
        // Each call rewrites frames_, so a slot spoiled in one case is restored by the next
        // Table().
        for (int f = 0; f < 2; ++f) frames_[p][h][f] = bitmaps_[(p + h + f) % 3];
        pitches[p].headings[h].frames = frames_[p][h];
      }
    }
    return pitches;
  }

  // Frees the heading arrays before the pitch array that points at them; used here only on tables
  // that a refused definition left with the caller.
  static void FreeTable(Sprite2DPitch* pitches, int count) {
    for (int p = 0; p < count; ++p) _vxeFree(pitches[p].headings);
    _vxeFree(pitches);
  }

  Sprite2DDefinition* Define(const char* tag, Sprite2DPitch* pitches, int32_t pitchCount = 2) {
    RenderInfo info{};
    info.renderMethod = 5;
    info.texture = bitmaps_[0];
    return Define2DSprite(world_, tag, 2, pitchCount, pitches, 1.5f, 2.5f, &info, 1, 100, 0,
                          nullptr, nullptr, 3.0f);
  }

  BMInfoHandle bitmaps_[3] = {};
  BMInfoHandle frames_[2][2][2] = {};  // the caller's frame lists
};

TEST_F(Sprite2DTest, DefinitionCopiesFramesAndHoldsOneUsePerFrame) {
  Sprite2DPitch* table = Table();
  Sprite2DDefinition* sprite = Define("walker", table);
  ASSERT_NE(sprite, nullptr);
  // Eight frames over three bitmaps: (p + h + f) % 3 takes 0 twice, 1 three
  // times and 2 three times.
  EXPECT_EQ(vxeGetBMInfoUseCount(bitmaps_[0]), 2);
  EXPECT_EQ(vxeGetBMInfoUseCount(bitmaps_[1]), 3);
  EXPECT_EQ(vxeGetBMInfoUseCount(bitmaps_[2]), 3);
  // The definition keeps its own frame arrays rather than pointers into frames_.
  EXPECT_NE(sprite->pitches[1].headings[1].frames, frames_[1][1]);
  frames_[1][1][0] = nullptr;  // the caller's list is the caller's
  BMInfoHandle frames[2];
  ASSERT_EQ(Get2DSpriteFrames(sprite, 1, 1, frames), 0);
  // Frame 0 of pitch 1, heading 1 is bitmap (1 + 1 + 0) % 3 = 2, and it is still read after the
  // caller's slot was cleared.
  EXPECT_EQ(frames[0], bitmaps_[2]);
  EXPECT_EQ(Get2DSpriteFrames(sprite, 1, 2, frames), kErrGeneral);
  EXPECT_EQ(Get2DSpriteFrames(sprite, 2, 0, frames), kErrGeneral);
  // Heading 1 has the cap 100 + 200 x 1 = 300; an index past the two headings answers 0.
  EXPECT_EQ(Get2DSpriteHeading(sprite, 0, 1), 300.0f);
  EXPECT_EQ(Get2DSpriteHeading(sprite, 0, 2), 0.0f);
  EXPECT_EQ(Get2DSpritePitch(sprite, 1), 128.0f);
  EXPECT_EQ(Get2DSpritePitch(sprite, -1), 0.0f);
  EXPECT_EQ(Get2DSpriteHeadingCount(sprite, 5), 0);
  EXPECT_EQ(Get2DSpriteWidth(sprite), 1.5f);
  EXPECT_EQ(Get2DSpriteHeight(sprite), 2.5f);
  // The drawn bitmap is the painter's business: the instance starts without.
  EXPECT_EQ(Get2DSpriteDefaultInstance(sprite)->renderInfo.texture, nullptr);
  EXPECT_EQ(Get2DSpriteDefaultInstance(sprite)->renderInfo.type, kRenderInfo);

  EXPECT_EQ(Delete2DSpriteDefinition(world_, sprite), 0);
  // Deleting the definition gives back one use per frame, so all three counts return to 0.
  for (BMInfoHandle bitmap : bitmaps_) EXPECT_EQ(vxeGetBMInfoUseCount(bitmap), 0);
}

TEST_F(Sprite2DTest, CreatedInstancesStartOneFrameTimeFromNow) {
  Sprite2DDefinition* sprite = Define("walker", Table());
  ASSERT_NE(sprite, nullptr);
  SetWorldTime(world_, 5000);
  Sprite2DInstance* a = Create2DSprite(world_, sprite, nullptr);
  ASSERT_NE(a, nullptr);
  // The new instance is on frame 1, and its next change is one frame time, 100, after the world
  // time of 5000.
  EXPECT_EQ(Get2DSpriteCurrentFrame(a), 1);
  EXPECT_EQ(a->nextChangeTime, 5100u);
  EXPECT_EQ(Set2DSpriteCurrentFrame(a, 2), kErrGeneral);
  EXPECT_EQ(Set2DSpriteCurrentFrame(a, -1), kErrGeneral);
  EXPECT_EQ(Set2DSpriteCurrentFrame(a, 0), 0);
  Set2DSpriteFrameTime(a, 40);
  SetWorldTime(world_, 6000);
  // The duplicate copies frame 0 and the frame time of 40 but counts from the world time at
  // duplication: 6000 + 40.
  Sprite2DInstance* b = Duplicate2DSprite(world_, a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Get2DSpriteCurrentFrame(b), 0);
  EXPECT_EQ(b->nextChangeTime, 6040u);
  EXPECT_EQ(Delete2DSpriteDefinition(world_, sprite), kErrDefinitionHasInstances);
  EXPECT_EQ(Delete2DSprite(world_, Get2DSpriteDefaultInstance(sprite)), kErrInstanceInUse);
}

TEST_F(Sprite2DTest, MalformedTablesAreRefusedAndLeftAsGiven) {
  struct Case {
    const char* name;
    void (*spoil)(Sprite2DPitch*, BMInfoHandle (&)[2][2][2]);
    int32_t pitchCount;
  };
  static void* notABitmap = nullptr;  // a slot that holds no bitmap
  const Case cases[] = {
      {"no pitches", [](Sprite2DPitch*, BMInfoHandle(&)[2][2][2]) {}, 0},
      {"a pitch without headings",
       [](Sprite2DPitch* t, BMInfoHandle(&)[2][2][2]) { t[1].headingCount = 0; }, 2},
      {"a heading without frames",
       [](Sprite2DPitch* t, BMInfoHandle(&)[2][2][2]) { t[0].headings[1].frames = nullptr; }, 2},
      {"a frame that is no bitmap",
       [](Sprite2DPitch*, BMInfoHandle(&f)[2][2][2]) { f[1][0][1] = &notABitmap; }, 2},
  };
  for (const Case& c : cases) {
    Sprite2DPitch* table = Table();
    c.spoil(table, frames_);
    EXPECT_EQ(Define("bad", table, c.pitchCount), nullptr) << c.name;
    // Pitch 0's first frame list still points at frames_, so the refusal swapped nothing into the
    // caller's table.
    EXPECT_EQ(table[0].headings[0].frames, frames_[0][0]) << c.name;
    // After a refusal the table is still the caller's to free.
    FreeTable(table, 2);
  }
  // Any uses taken on good frames before the refusal were given back, leaving every count at 0.
  for (BMInfoHandle bitmap : bitmaps_) EXPECT_EQ(vxeGetBMInfoUseCount(bitmap), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "bad"), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kSprite2DDefinition), 0);
}

}  // namespace
}  // namespace vxe
