/*
 * Tests the frame-advance rule on its own and then simple sprites in a bitmap world. A definition
 * holds a list of bitmap frames and a default instance, and each instance keeps a current frame
 * and a next change time taken from the world time. Deletion is refused while anything still
 * refers to the object being deleted. Bitmap use counts rise once per definition and fall when it
 * is deleted. Setting a tag must keep the dictionary matched to the tag each object holds.
 */
#include "engine/scene/simple_sprite.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/frame_advance.h"
#include "tests/scene/bitmap_fixture.h"

namespace vxe {
namespace {

using testing::BitmapWorldTest;

TEST(FrameAdvance, FollowsTheRule) {
  struct Case {
    const char* name;
    int32_t n, f, T;
    uint32_t t;
    int32_t skip;
    uint32_t now;
    int32_t wantF;
    uint32_t wantT;
  };
  // A change happens only when now is later than t. Without skipping, the frame advances once and
  // t becomes now + T. With skipping, t steps by T one frame at a time until it is no longer
  // before now: 1350 gives 1100, 1200, 1300 and 1400, so four frames. Far behind, as at 3000, it
  // jumps by division to (now - t) / T + 1 frames: 2000 / 100 + 1 = 21, with t = 1000 + 21 * 100.
  const Case cases[] = {
      {"one frame never changes", 1, 0, 100, 0, 0, 99999, 0, 0},
      {"one frame with skipping", 1, 0, 100, 0, 1, 99999, 0, 0},
      {"not yet due", 8, 3, 100, 1000, 0, 999, 3, 1000},
      {"due time itself is not later", 8, 3, 100, 1000, 1, 1000, 3, 1000},
      {"skip: within one frame", 50, 0, 100, 1000, 1, 1050, 1, 1100},
      {"skip: three in the loop plus one", 50, 0, 100, 1000, 1, 1350, 4, 1400},
      {"skip: exactly one frame late", 50, 0, 100, 1000, 1, 1100, 1, 1100},
      {"skip: far behind jumps by division", 50, 0, 100, 1000, 1, 3000, 21, 3100},
      {"skip: jump wraps around", 8, 6, 100, 1000, 1, 3000, (6 + 21) % 8, 3100},
      {"skip: just within the loop", 50, 0, 100, 1000, 1, 2600, 16, 2600},
      {"no skip: a long pause is one frame", 8, 2, 100, 1000, 0, 500000, 3, 500100},
      {"no skip: wraps to frame 0", 4, 3, 100, 1000, 0, 1001, 0, 1101},
      {"wrapped world time waits for t", 8, 2, 100, 0xFFFFFF00u, 0, 0x10, 2, 0xFFFFFF00u},
      {"next change wraps past zero", 8, 2, 0x200, 0xFFFFFF00u, 0, 0xFFFFFF01u, 3, 0x101},
      // Mended: frame time 0 counts as 1 ms and never divides by zero.
      {"skip with frame time 0", 50, 0, 0, 1000, 1, 1005, 5, 1005},
      {"skip with frame time 0, far behind", 7, 0, 0, 1000, 1, 2000, 1001 % 7, 2001},
      {"no skip with frame time 0", 4, 0, 0, 1000, 0, 1001, 1, 1002},
      // Mended: a frame outside the list is brought into it first.
      {"frame beyond the count", 4, 10, 100, 0, 0, 1, 3, 101},
      {"negative frame", 4, -1, 100, 0, 0, 1, 0, 101},
  };
  // Later means an unsigned comparison, so a world time that wrapped to 0x10 is not later than
  // 0xFFFFFF00, while adding T may itself wrap: 0xFFFFFF01 + 0x200 = 0x101. A frame outside the
  // list is first reduced modulo n to a non-negative value, so 10 becomes 2 and -1 becomes 3, each
  // then advanced by one.
  for (const Case& c : cases) {
    int32_t f = c.f;
    uint32_t t = c.t;
    bool changed = _vxeAdvanceFrame(c.n, &f, c.T, &t, c.skip, c.now);
    EXPECT_EQ(f, c.wantF) << c.name;
    EXPECT_EQ(t, c.wantT) << c.name;
    // The result must be true exactly when the frame or the next change time moved.
    EXPECT_EQ(changed, c.wantT != c.t || c.wantF != c.f) << c.name;
  }
}

class SimpleSpriteTest : public BitmapWorldTest {
 protected:
  void SetUp() override {
    BitmapWorldTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      bitmaps_[i] = Bitmap(i);
      ASSERT_NE(bitmaps_[i], nullptr);
    }
  }
  BMInfoHandle bitmaps_[3] = {};
};

TEST_F(SimpleSpriteTest, DefinitionsInstancesAndTheirCounts) {
  // Three frames with first frame 1 and frame time 100; the default instance reads back frame 1
  // and its bitmap.
  SimpleSpriteDefinition* def = DefineSimpleSprite(world_, "anim", 3, bitmaps_, 1, 100, 1);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(IsSimpleSpriteDefinition(def), 1);
  EXPECT_EQ(IsSimpleSpriteDefinitionInDictionary(def), 1);
  // The definition counts its instances, the default one included, so it starts at 1.
  EXPECT_EQ(GetSimpleSpriteDefinitionCount(def), 1);
  EXPECT_EQ(GetSimpleSpriteFrameCount(def), 3);
  BMInfoHandle copied[3] = {};
  EXPECT_EQ(GetSimpleSpriteBitmaps(def, copied), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copied[i], bitmaps_[i]);
    EXPECT_EQ(vxeGetBMInfoUseCount(bitmaps_[i]), 1) << "one use per definition";
  }
  SimpleSpriteInstance* base = GetSimpleSpriteDefaultInstance(def);
  ASSERT_EQ(IsSimpleSpriteInstance(base), 1);
  // The default instance starts with a reference count of 1, while an instance from
  // CreateSimpleSprite starts at 0.
  EXPECT_EQ(GetSimpleSpriteRefCount(base), 1);
  EXPECT_EQ(GetSimpleSpriteCurrentFrame(base), 1);
  EXPECT_EQ(GetSimpleSpriteCurrentBitmap(base), bitmaps_[1]);
  EXPECT_EQ(base->nextChangeTime, 0u);
  EXPECT_EQ(GetSimpleSpriteTagLength(base), 0);

  // Defining again under a tag that this definition holds returns it unchanged and takes no
  // further bitmap uses.
  EXPECT_EQ(DefineSimpleSprite(world_, "anim", 1, bitmaps_, 0, 5, 0), def) << "same tag";
  EXPECT_EQ(vxeGetBMInfoUseCount(bitmaps_[0]), 1);

  SetWorldTime(world_, 500);
  SimpleSpriteInstance* a = CreateSimpleSprite(world_, def);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetSimpleSpriteRefCount(a), 0);
  // 600 is the world time 500 plus the frame time 100.
  EXPECT_EQ(a->nextChangeTime, 600u);
  EXPECT_EQ(GetSimpleSpriteDefinition(a), def);
  EXPECT_EQ(IsSimpleSpriteInDictionary(a), 0);
  EXPECT_EQ(SetSimpleSpriteCurrentFrame(a, 2), 0);
  EXPECT_EQ(GetSimpleSpriteCurrentBitmap(a), bitmaps_[2]);
  EXPECT_EQ(SetSimpleSpriteFrameTime(a, 40), 0);
  EXPECT_EQ(SetSimpleSpriteOption(a, 0), 0);
  SetWorldTime(world_, 700);
  // The duplicate copies the frame, frame time and option, but takes its next change from the
  // current world time: 700 + 40 = 740.
  SimpleSpriteInstance* b = DuplicateSimpleSprite(world_, a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetSimpleSpriteCurrentFrame(b), 2);
  EXPECT_EQ(GetSimpleSpriteFrameTime(b), 40);
  EXPECT_EQ(GetSimpleSpriteOption(b), 0);
  EXPECT_EQ(b->nextChangeTime, 740u);
  // The default instance, a and b.
  EXPECT_EQ(GetSimpleSpriteDefinitionCount(def), 3);
  EXPECT_EQ(GetSimpleSpriteCount(world_), 3);

  EXPECT_EQ(DeleteSimpleSpriteDefinition(world_, def), kErrDefinitionHasInstances);
  EXPECT_EQ(DeleteSimpleSprite(world_, base), kErrInstanceInUse) << "the default instance";
  EXPECT_EQ(IncrementSimpleSpriteRefCount(a), 0);
  EXPECT_EQ(DeleteSimpleSprite(world_, a), kErrInstanceInUse) << "referenced";
  EXPECT_EQ(DecrementSimpleSpriteRefCount(a), 0);
  EXPECT_EQ(DeleteSimpleSprite(world_, a), 0);
  EXPECT_EQ(DeleteSimpleSprite(world_, b), 0);
  EXPECT_EQ(GetSimpleSpriteDefinitionCount(def), 1);

  // With a and b gone, only the default instance remains, and its reference count decides: raised
  // to 2 the definition is refused, back at 1 it is deleted.
  IncrementSimpleSpriteRefCount(base);
  EXPECT_EQ(DeleteSimpleSpriteDefinition(world_, def), kErrDefinitionHasInstances)
      << "the default instance is referenced";
  DecrementSimpleSpriteRefCount(base);
  EXPECT_EQ(DeleteSimpleSpriteDefinition(world_, def), 0);
  // Deleting the definition removes its tag from the dictionary and returns every bitmap use.
  EXPECT_EQ(FindEntryInDictionary(world_, "anim"), nullptr);
  for (BMInfoHandle h : bitmaps_) EXPECT_EQ(vxeGetBMInfoUseCount(h), 0);
  EXPECT_EQ(vxeDeleteBMInfo(world_, bitmaps_[0]), 0) << "no longer in use";
}

TEST_F(SimpleSpriteTest, AdvancingSetsTheCurrentBitmap) {
  SimpleSpriteDefinition* def = DefineSimpleSprite(world_, "anim", 3, bitmaps_, 0, 100, 0);
  ASSERT_NE(def, nullptr);
  SimpleSpriteInstance* s = CreateSimpleSprite(world_, def);  // due at 100
  // The time equal to the due time is not later, so frame 0 stays.
  _vxeAdvanceSimpleSprite(s, 100);
  EXPECT_EQ(GetSimpleSpriteCurrentBitmap(s), bitmaps_[0]);
  _vxeAdvanceSimpleSprite(s, 101);
  EXPECT_EQ(GetSimpleSpriteCurrentFrame(s), 1);
  EXPECT_EQ(GetSimpleSpriteCurrentBitmap(s), bitmaps_[1]);
  SetSimpleSpriteOption(s, 1);
  // The advance at 101 set the next change to 201. At 451, three frames step t through 301, 401
  // and 501, and frame 1 + 3 wraps to 1.
  _vxeAdvanceSimpleSprite(s, 201 + 250);  // 250 late: two in the loop plus one
  EXPECT_EQ(GetSimpleSpriteCurrentFrame(s), (1 + 3) % 3);
  EXPECT_EQ(GetSimpleSpriteCurrentBitmap(s), bitmaps_[1]);
  EXPECT_EQ(s->nextChangeTime, 451u + 100 - 50);

  // With three frames only 0 to 2 are accepted, and the refusals leave frame 1 in place.
  EXPECT_EQ(SetSimpleSpriteCurrentFrame(s, 3), kErrGeneral);
  EXPECT_EQ(SetSimpleSpriteCurrentFrame(s, -1), kErrGeneral);
  EXPECT_EQ(GetSimpleSpriteCurrentFrame(s), 1);
}

TEST_F(SimpleSpriteTest, TextureBitmapIsTheBitmapOrTheSpritesCurrentOne) {
  SimpleSpriteDefinition* def = DefineSimpleSprite(world_, "anim", 3, bitmaps_, 2, 100, 0);
  ASSERT_NE(def, nullptr);
  SimpleSpriteInstance* sprite = def->defaultInstance;
  // Copies of the default instance with a changed currentBitmap; they are never listed.
  SimpleSpriteInstance spriteWithout = *sprite;
  spriteWithout.currentBitmap = nullptr;
  // A handle whose slot holds a record of another kind.
  int32_t notABitmap = kSimpleSpriteDefinition;
  void* slot = &notABitmap;
  SimpleSpriteInstance spriteOnOther = *sprite;
  spriteOnOther.currentBitmap = &slot;
  struct Case {
    const char* name;
    const void* texture;
    BMInfo* want;
  };
  // TextureBitmapOf takes a bitmap record or a simple sprite instance and yields a bitmap record;
  // anything else, or a sprite without a usable bitmap, gives nullptr.
  const Case cases[] = {
      {"a bitmap", BMInfoOf(bitmaps_[1]), BMInfoOf(bitmaps_[1])},
      {"a sprite's current bitmap", sprite, BMInfoOf(bitmaps_[2])},
      {"no texture", nullptr, nullptr},
      {"another kind", def, nullptr},
      {"a sprite without a bitmap", &spriteWithout, nullptr},
      {"a sprite on a record of another kind", &spriteOnOther, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(TextureBitmapOf(c.texture), c.want) << c.name;
}

TEST_F(SimpleSpriteTest, RefusedDefinitionsTakeNoUses) {
  // A 2D sprite definition under the tag: another kind, so no sprite.
  struct Other {
    ObjectHeader header;
  };
  // A bare header listed and entered under "flat", then removed and freed by hand once the check
  // is done.
  auto* other = _vxeNew<Other>();
  other->header.type = kSprite2DDefinition;
  other->header.tag = _vxeCopyString("flat");
  ASSERT_EQ(AddItemToList(world_, other), 0);
  ASSERT_EQ(AddEntryToDictionary(world_, other), 0);
  // The tag is held by an object of another kind, so no definition is made.
  EXPECT_EQ(DefineSimpleSprite(world_, "flat", 3, bitmaps_, 0, 100, 0), nullptr);
  RemoveEntryFromDictionary(world_, "flat");
  RemoveItemFromList(world_, other);
  _vxeFree(other->header.tag);
  _vxeFree(other);

  BMInfoHandle withNull[2] = {bitmaps_[0], nullptr};
  // A null frame, zero frames and a null array are each refused without entering the tag or taking
  // a bitmap use.
  EXPECT_EQ(DefineSimpleSprite(world_, "n", 2, withNull, 0, 100, 0), nullptr);
  EXPECT_EQ(DefineSimpleSprite(world_, "n", 0, bitmaps_, 0, 100, 0), nullptr);
  EXPECT_EQ(DefineSimpleSprite(world_, "n", 3, nullptr, 0, 100, 0), nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "n"), nullptr);
  EXPECT_EQ(GetWorldSimpleSpriteDefinitionCount(world_), 0);
  for (BMInfoHandle h : bitmaps_) EXPECT_EQ(vxeGetBMInfoUseCount(h), 0);

  // Mended: a first frame past the list is taken modulo the frame count.
  SimpleSpriteDefinition* def = DefineSimpleSprite(world_, "n", 3, bitmaps_, 7, 100, 0);
  ASSERT_NE(def, nullptr);
  // 7 mod 3 = 1, so the default instance shows frame 1 and its bitmap.
  EXPECT_EQ(GetSimpleSpriteCurrentFrame(GetSimpleSpriteDefaultInstance(def)), 1);
  EXPECT_EQ(GetSimpleSpriteCurrentBitmap(GetSimpleSpriteDefaultInstance(def)), bitmaps_[1]);

  // Each check accepts only its own kind and rejects null.
  EXPECT_EQ(IsSimpleSpriteDefinition(nullptr), 0);
  EXPECT_EQ(IsSimpleSpriteInstance(nullptr), 0);
  EXPECT_EQ(IsSimpleSpriteDefinition(GetSimpleSpriteDefaultInstance(def)), 0);
  EXPECT_EQ(IsSimpleSpriteInstance(def), 0);
}

TEST_F(SimpleSpriteTest, SettingTagsKeepsTheDictionaryConsistent) {
  SimpleSpriteDefinition* def = DefineSimpleSprite(world_, "anim", 3, bitmaps_, 0, 100, 0);
  ASSERT_NE(def, nullptr);
  char buffer[32];
  EXPECT_EQ(GetSimpleSpriteDefinitionTagLength(def), 4);
  EXPECT_EQ(GetSimpleSpriteDefinitionTag(def, buffer), 0);
  EXPECT_STREQ(buffer, "anim");

  SimpleSpriteInstance* s = CreateSimpleSprite(world_, def);
  EXPECT_EQ(SetSimpleSpriteTag(world_, s, "loose"), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "loose"), nullptr) << "never entered, stays out";
  EXPECT_EQ(GetSimpleSpriteTag(s, buffer), 0);
  EXPECT_STREQ(buffer, "loose");

  ASSERT_EQ(AddEntryToDictionary(world_, s), 0);
  EXPECT_EQ(SetSimpleSpriteTag(world_, s, "moved"), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "loose"), nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "moved"), s);
  EXPECT_EQ(IsSimpleSpriteInDictionary(s), 1);

  // "anim" belongs to def, so s keeps the tag text but leaves the dictionary, and its entry under
  // "moved" is removed.
  EXPECT_EQ(SetSimpleSpriteTag(world_, s, "anim"), 0);
  EXPECT_EQ(IsSimpleSpriteInDictionary(s), 0) << "the tag is taken";
  EXPECT_EQ(FindEntryInDictionary(world_, "anim"), def);
  EXPECT_EQ(FindEntryInDictionary(world_, "moved"), nullptr);

  // A null tag leaves a length of 0.
  EXPECT_EQ(SetSimpleSpriteTag(world_, s, nullptr), 0);
  EXPECT_EQ(GetSimpleSpriteTagLength(s), 0);
  // Left for world destruction: an instance, its definition and the bitmaps.
}

}  // namespace
}  // namespace vxe
