/*
 * Exercises the bitmap-info API on the fixture's world and archive. It covers defining bitmaps
 * from archive members or disk files, tag lookup through the world dictionary, and use counts that
 * block deletion. It also covers reloading after the archive's opener has closed it, the list's
 * capacity and slot reuse, and conversion to 16 bits through a palette. Each test defines bitmaps
 * with vxeDefineBMInfo and then checks them through the getters or through the BMInfo that
 * BMInfoOf returns.
 */
#include "engine/scene/bitmap_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "tests/scene/bitmap_fixture.h"

namespace vxe {
namespace {

using testing::BitmapWorldTest;
using testing::Bytes;
using testing::ScratchFile;

// Does nothing; it only lets the refusal test register "taken" as an entry of another kind.
int32_t NoCallback(const int32_t*, World*, void*) { return 0; }

TEST_F(BitmapWorldTest, DefinesBitmapsFromFilesAndArchives) {
  // Member b2.bmp is (2 + 2) x 2 with every pixel 3, hence width 4, height 2 and eight bytes of 3
  // below.
  BMInfoHandle fromArchive = Bitmap(2);
  ASSERT_NE(fromArchive, nullptr);
  BMInfo* bm = BMInfoOf(fromArchive);
  // A live handle gives 0; a freed slot or null gives kErrGeneral, as the deletion test shows.
  EXPECT_EQ(vxeIsBMInfo(fromArchive), 0);
  EXPECT_EQ(fromArchive, &world_->itemLists[kBMInfo].slots[bm->header.listIndex])
      << "a handle is the address of the bitmap's slot";
  EXPECT_EQ(vxeGetBMInfoWidth(fromArchive), 4);
  EXPECT_EQ(vxeGetBMInfoHeight(fromArchive), 2);
  EXPECT_EQ(Bytes(vxeGetBMInfoPixels(fromArchive), vxeGetBMInfoPixels(fromArchive) + 8),
            Bytes(8, 3));
  // A fresh definition has no users yet.
  EXPECT_EQ(vxeGetBMInfoUseCount(fromArchive), 0);
  EXPECT_EQ(vxeIsBMInfoInDictionary(fromArchive), 1);
  EXPECT_EQ(FindEntryInDictionary(world_, "bm2"), bm);
  // The length is that of "bm2" without its terminator, so a 32-byte buffer is ample.
  EXPECT_EQ(vxeGetBMInfoTagLength(fromArchive), 3);
  char tag[32];
  EXPECT_EQ(vxeGetBMInfoTag(fromArchive, tag), 0);
  EXPECT_STREQ(tag, "bm2");

  ScratchFile file(testing::BuildBmp(testing::NumberedBitmap(5)), ".bmp");
  // With a null archive the name is a path on disk, and the bitmap keeps no archive.
  BMInfoHandle fromFile = vxeDefineBMInfo(world_, "plain", file.path(), nullptr);
  ASSERT_NE(fromFile, nullptr);
  // NumberedBitmap(5) is 7 x 2.
  EXPECT_EQ(vxeGetBMInfoWidth(fromFile), 7);
  EXPECT_EQ(BMInfoOf(fromFile)->archive, nullptr);
  EXPECT_EQ(GetBMInfoCount(world_), 2);

  // A null tag still defines and counts a bitmap, but it enters no dictionary entry and reads back
  // an empty tag.
  BMInfoHandle untagged = vxeDefineBMInfo(world_, nullptr, "b0.bmp", archive_);
  ASSERT_NE(untagged, nullptr);
  EXPECT_EQ(vxeGetBMInfoTagLength(untagged), 0);
  EXPECT_EQ(vxeGetBMInfoTag(untagged, tag), 0);
  EXPECT_STREQ(tag, "");
  EXPECT_EQ(vxeIsBMInfoInDictionary(untagged), 0);
}

TEST_F(BitmapWorldTest, SameTagTwiceGivesTheSameBitmapWithoutReading) {
  // The optional lets the file be deleted mid-test while its path string survives.
  std::optional<ScratchFile> file;
  file.emplace(testing::BuildBmp(testing::NumberedBitmap(1)), ".bmp");
  const std::string path = file->path();
  BMInfoHandle first = vxeDefineBMInfo(world_, "twice", path.c_str(), nullptr);
  ASSERT_NE(first, nullptr);
  file.reset();  // a second read would now fail
  // The tag is found before any file is read, so the deleted file does not matter here; under a
  // new tag the read fails.
  EXPECT_EQ(vxeDefineBMInfo(world_, "twice", path.c_str(), nullptr), first);
  EXPECT_EQ(vxeDefineBMInfo(world_, "other", path.c_str(), nullptr), nullptr);
  EXPECT_EQ(GetBMInfoCount(world_), 1);
}

// Each failure must leave neither a list entry nor a dictionary entry behind.
TEST_F(BitmapWorldTest, RefusesTagsOfOtherKindsAndBadFilesLeavingNothing) {
  ASSERT_NE(DefineCallback(world_, "taken", NoCallback), nullptr);
  // The tag is already held by a callback, so it cannot name a bitmap.
  EXPECT_EQ(vxeDefineBMInfo(world_, "taken", "b0.bmp", archive_), nullptr);
  const struct {
    const char* file;
    ResourceArchive* archive;
  } bad[] = {
      {"missing.bmp", archive_},
      {"junk.bmp", archive_},
      {"/nonexistent/none.bmp", nullptr},
      {nullptr, archive_},
  };
  // Cases in order: an absent member, a member that is not a bitmap, an absent disk path, and a
  // null name.
  for (const auto& c : bad) {
    EXPECT_EQ(vxeDefineBMInfo(world_, "bad", c.file, c.archive), nullptr)
        << (c.file ? c.file : "(null)");
  }
  EXPECT_EQ(GetBMInfoCount(world_), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "bad"), nullptr);
  EXPECT_EQ(vxeDefineBMInfo(nullptr, "bad", "b0.bmp", archive_), nullptr);
}

// The use count, not the caller, decides when a delete may go ahead.
TEST_F(BitmapWorldTest, DeleteWaitsForTheLastUser) {
  BMInfoHandle h = Bitmap(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(_vxeIncrementBMInfoUse(h), 0);
  EXPECT_EQ(vxeGetBMInfoUseCount(h), 1);
  EXPECT_EQ(vxeDeleteBMInfo(world_, h), kErrBMInfoInUse);
  EXPECT_EQ(vxeIsBMInfo(h), 0) << "left intact";
  EXPECT_EQ(FindEntryInDictionary(world_, "bm0"), BMInfoOf(h));
  EXPECT_EQ(_vxeDecrementBMInfoUse(h), 0);
  EXPECT_EQ(vxeDeleteBMInfo(world_, h), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "bm0"), nullptr);
  EXPECT_EQ(GetBMInfoCount(world_), 0);
  EXPECT_EQ(vxeIsBMInfo(h), kErrGeneral) << "the slot is free";
  EXPECT_EQ(vxeIsBMInfo(nullptr), kErrGeneral);
  // Deleting an already freed handle is refused.
  EXPECT_EQ(vxeDeleteBMInfo(world_, h), kErrGeneral);
}

// The fixture closed nothing yet; here the opener closes the archive at once,
// as the client does, and a later reload must still read it.
TEST_F(BitmapWorldTest, ReloadReadsAnArchiveItsOpenerHasClosed) {
  // late.bmp is NumberedBitmap(6): 8 x 2, every pixel 7.
  ScratchFile f(
      testing::BuildArchive({{"late.bmp", testing::BuildBmp(testing::NumberedBitmap(6))}}), ".vxe");
  ResourceArchive* archive = OpenArchive(f.path(), 1);
  ASSERT_NE(archive, nullptr);
  BMInfoHandle h = vxeDefineBMInfo(world_, "late", "late.bmp", archive);
  ASSERT_NE(h, nullptr);
  // From here only the bitmap's own hold keeps the archive readable.
  CloseArchive(archive);
  BMInfo* bm = BMInfoOf(h);
  // Clearing a pixel makes the 7 below prove that a fresh read took place.
  bm->pixels[0] = 0;
  EXPECT_EQ(_vxeLoadBMInfoPixels(world_, bm), 0);
  EXPECT_EQ(bm->pixels[0], 7) << "read again from the archive";
  EXPECT_EQ(bm->width, 8);
  // Deleting the bitmap lets go of the archive (the leak checker sees the rest).
  EXPECT_EQ(vxeDeleteBMInfo(world_, h), 0);
}

// Tags must differ, since a repeated tag would return the first handle and fill nothing.
TEST_F(BitmapWorldTest, TheBitmapListHoldsEightHundred) {
  std::vector<BMInfoHandle> handles;
  for (int i = 0; i < kBMInfoListCapacity; ++i) {
    std::string tag = "t" + std::to_string(i);
    handles.push_back(vxeDefineBMInfo(world_, tag.c_str(), "b0.bmp", archive_));
    ASSERT_NE(handles.back(), nullptr) << i;
  }
  EXPECT_EQ(vxeDefineBMInfo(world_, "one too many", "b0.bmp", archive_), nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "one too many"), nullptr);
  EXPECT_EQ(GetBMInfoCount(world_), kBMInfoListCapacity);
  // Slot 17 is picked arbitrarily from inside the full list.
  ASSERT_EQ(vxeDeleteBMInfo(world_, handles[17]), 0);
  // Handles are slot addresses, so the next definition into the freed slot returns the very same
  // pointer.
  EXPECT_EQ(vxeDefineBMInfo(world_, "one too many", "b1.bmp", archive_), handles[17])
      << "the freed slot is reused";
  EXPECT_EQ(vxeIsBMInfo(handles[0]), 0) << "handles stay valid";
}

// Each channel keeps its top five bits, with red highest: index 1 is (255>>3)<<10 | (128>>3)<<5 |
// (7>>3) = 31<<10 | 16<<5 | 0 = 0x7E00.
TEST_F(BitmapWorldTest, ConvertsToSixteenBitsThroughThePalette) {
  uint8_t palette[256][3] = {};
  palette[1][0] = 255;  // index 1: (255, 128, 7)
  palette[1][1] = 128;
  palette[1][2] = 7;
  palette[2][0] = 8;  // index 2: (8, 16, 255)
  palette[2][1] = 16;
  palette[2][2] = 255;
  BMInfoHandle h = Bitmap(0);  // 2 x 2 of index 1
  ASSERT_NE(h, nullptr);
  BMInfo* bm = BMInfoOf(h);
  // The last of the four pixels becomes index 2, giving 1<<10 | 2<<5 | 31.
  bm->pixels[3] = 2;
  ASSERT_EQ(_vxeConvertBMInfoTo16Bit(bm, palette), 0);
  // After conversion, bm->pixels is read as one 16-bit value per pixel.
  const auto* deep = reinterpret_cast<const uint16_t*>(bm->pixels);
  EXPECT_EQ(deep[0], 0x7E00);
  EXPECT_EQ(deep[2], 0x7E00);
  EXPECT_EQ(deep[3], (1 << 10) | (2 << 5) | 31);
}

}  // namespace
}  // namespace vxe
