/*
 * Builds palettes from BMP colour tables, read from a file or from an archive, and checks their
 * entry layout. In the full layout entries 1..254 come from the bitmap; otherwise only 10..245 do,
 * and the other entries are copied from a system palette that SetUp fills with recognisable
 * colours. Later tests cover duplicate and delete, failure at each allocation step, range checks
 * on entry access, rotation, brighten, darken and remap, the nearest-colour search, realizing into
 * a platform logical palette, taking over and restoring the system palette, and pen arrays built
 * from shade and blend tables. Objects made with world_ stay listed in it, and TearDown frees them
 * by destroying the world.
 */
#include "engine/draw/palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/draw/shade_tables.h"
#include "engine/scene/archive.h"
#include "platform/system_palette.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/archive_writer.h"
#include "tests/support/bmp_writer.h"

namespace vxe {
namespace {

using testing::BmpImage;
using testing::Bytes;
using testing::ScratchFile;

// Builds a 2 by 1 image whose pixel row is (2 * bits + 7) / 8 bytes: 2 bytes for 8 bits, 1 byte
// for 4 bits, 6 bytes for 24 bits. A 12-byte header gives a table with 3-byte entries.
BmpImage Image(int bits, uint32_t headerSize = 40) {
  BmpImage image;
  image.headerSize = headerSize;
  image.width = 2;
  image.height = 1;
  image.bitCount = bits;
  image.rows.assign(static_cast<size_t>((2 * bits + 7) / 8), 0);
  return image;
}

// System entries that stand out: (i, 7, 255 - i), flags 0x40.
void DistinctSystemPalette() {
  // Green 7 marks an entry that came from the system palette, and red i shows which system slot it
  // came from.
  platform::PaletteColor system[256];
  for (int i = 0; i < 256; ++i) system[i] = {uint8_t(i), 7, uint8_t(255 - i), 0x40};
  platform::SetSystemPaletteEntries(system);
}

// Compares all four fields, flags included, so the tests can tell bitmap entries (flags 4) from
// system entries (0x40 or 0) and from the fixed ends (flags 0).
bool Same(const PaletteEntry& e, int r, int g, int b, int flags) {
  return e.red == r && e.green == g && e.blue == b && e.flags == flags;
}

class PaletteTest : public ::testing::Test {
 protected:
  // The system palette is reset and refilled before the world is created, so each test starts from
  // the same system colours.
  void SetUp() override {
    platform::ResetSystemPalette();
    DistinctSystemPalette();
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    DestroyWorld(world_);  // frees what a test left listed
    platform::ResetSystemPalette();
  }

  // The palette is read while the scratch file exists. With no world it stays loose, with
  // listIndex -1.
  Palette* FromFile(const BmpImage& image, int32_t full, World* world = nullptr) {
    ScratchFile file(testing::BuildBmp(image), ".bmp");
    return vxeCreatePalette(world, nullptr, file.path(), full);
  }

  World* world_ = nullptr;
};

TEST_F(PaletteTest, FullLayoutTakesEntriesOneTo254) {
  ScratchFile archiveFile(testing::BuildArchive({{"palette.bmp", testing::BuildBmp(Image(8))}}),
                          ".vxe");
  ResourceArchive* archive = OpenArchive(archiveFile.path(), 2);
  ASSERT_NE(archive, nullptr);
  Palette* p = vxeCreatePalette(world_, archive, "palette.bmp", 1);
  // The archive is closed right after creation, and the palette's entries are still checked
  // afterwards.
  CloseArchive(archive);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->header.type, kPalette);
  EXPECT_EQ(p->header.listIndex, 0);
  EXPECT_EQ(GetItemListCount(world_, kPalette), 1);
  EXPECT_EQ(p->version, 0x300);
  EXPECT_EQ(p->entryCount, 256);
  EXPECT_EQ(p->changed, 1);
  EXPECT_EQ(p->gdiPalette, nullptr);
  // Entries 0 and 255 are black and white with flags 0. Each entry taken from the bitmap has flags
  // 4.
  EXPECT_TRUE(Same(p->entries[0], 0, 0, 0, 0));
  EXPECT_TRUE(Same(p->entries[255], 255, 255, 255, 0));
  for (int i = 1; i <= 254; ++i) {
    ASSERT_TRUE(
        Same(p->entries[i], testing::TableRed(i), testing::TableGreen(i), testing::TableBlue(i), 4))
        << i;
  }
}

TEST_F(PaletteTest, SmallTablesAndNotFullLayoutKeepSystemColours) {
  // 16 colours, full: 1..15 from the bitmap, 16..254 from the system.
  Palette* p = FromFile(Image(4), 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->entryCount, 16);
  EXPECT_EQ(p->header.listIndex, -1);
  for (int i = 1; i < 16; ++i) {
    EXPECT_TRUE(
        Same(p->entries[i], testing::TableRed(i), testing::TableGreen(i), testing::TableBlue(i), 4))
        << i;
  }
  for (int i = 16; i <= 254; ++i) ASSERT_TRUE(Same(p->entries[i], i, 7, 255 - i, 0x40)) << i;
  EXPECT_TRUE(Same(p->entries[255], 255, 255, 255, 0));
  vxeDeletePalette(nullptr, p);

  // 256 colours, not full, 12-byte header (3-byte table entries).
  p = FromFile(Image(8, 12), 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Same(p->entries[0], 0, 0, 0, 0));
  for (int i = 1; i <= 254; ++i) {
    if (i >= 10 && i <= 245) {
      ASSERT_TRUE(Same(p->entries[i], testing::TableRed(i), testing::TableGreen(i),
                       testing::TableBlue(i), 4))
          << i;
    } else {
      ASSERT_TRUE(Same(p->entries[i], i, 7, 255 - i, 0)) << i;  // system colour, flags cleared
    }
  }
  EXPECT_TRUE(Same(p->entries[255], 255, 255, 255, 0));
  vxeDeletePalette(nullptr, p);

  // Two colours used by an 8-bit bitmap: only entry 1 is copied.
  BmpImage two = Image(8);
  // With colorsUsed set to 2, entryCount becomes 2 and only entry 1 is copied; entry 2 stays
  // system colour (2, 7, 253).
  two.colorsUsed = 2;
  p = FromFile(two, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->entryCount, 2);
  EXPECT_TRUE(
      Same(p->entries[1], testing::TableRed(1), testing::TableGreen(1), testing::TableBlue(1), 4));
  EXPECT_TRUE(Same(p->entries[2], 2, 7, 253, 0x40));
  vxeDeletePalette(nullptr, p);
}

TEST_F(PaletteTest, UnreadableOrColourlessBitmapsMakeNoPalette) {
  // A 24-bit bitmap has no colour table. A missing path, a null path and a truncated file also
  // give null, and nothing is added to the world's list.
  EXPECT_EQ(FromFile(Image(24), 1, world_), nullptr);  // no colour table
  EXPECT_EQ(vxeCreatePalette(world_, nullptr, "/nonexistent/palette.bmp", 1), nullptr);
  EXPECT_EQ(vxeCreatePalette(world_, nullptr, nullptr, 1), nullptr);
  Bytes truncated = testing::BuildBmp(Image(8));
  truncated.resize(100);  // header claims more than there is
  ScratchFile file(truncated, ".bmp");
  EXPECT_EQ(vxeCreatePalette(world_, nullptr, file.path(), 1), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kPalette), 0);
}

TEST_F(PaletteTest, DuplicateAndDelete) {
  Palette* p = FromFile(Image(8), 0, world_);
  ASSERT_NE(p, nullptr);
  // The palette is tagged and realized first, so that the copy can be shown to drop the tag, the
  // flags and the logical palette.
  ASSERT_EQ(SetObjectTag(world_, p, "WORLDPAL"), 0);
  ASSERT_EQ(vxeRealizePalette(nullptr, p), 0);
  Palette* copy = vxeDuplicatePalette(world_, p);
  ASSERT_NE(copy, nullptr);
  // The copy is listed after p, which holds index 0.
  EXPECT_EQ(copy->header.listIndex, 1);
  EXPECT_EQ(copy->header.tag, nullptr);
  EXPECT_EQ(copy->header.flags, 0u);
  EXPECT_EQ(copy->changed, 1);
  EXPECT_EQ(copy->gdiPalette, nullptr);
  EXPECT_EQ(copy->full, 0);
  EXPECT_EQ(copy->entryCount, 256);
  EXPECT_EQ(std::memcmp(copy->entries, p->entries, sizeof p->entries), 0);

  // Deleting p releases its one logical palette and removes its tag from the dictionary; only the
  // copy stays listed.
  EXPECT_EQ(platform::LiveLogicalPaletteCount(), 1);
  EXPECT_EQ(vxeDeletePalette(world_, p), 0);
  EXPECT_EQ(platform::LiveLogicalPaletteCount(), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "WORLDPAL"), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kPalette), 1);
  Palette* loose = vxeDuplicatePalette(nullptr, copy);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->header.listIndex, -1);
  EXPECT_EQ(vxeDeletePalette(nullptr, loose), 0);
  // A null palette is refused even when a world is given.
  EXPECT_EQ(vxeDeletePalette(world_, nullptr), kErrGeneral);
  // The world frees `copy`.
}

TEST_F(PaletteTest, MakersFailCleanlyAtEveryAllocation) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP() << "allocation faults not linked";
  Palette* source = FromFile(Image(8), 0);
  ASSERT_NE(source, nullptr);
  ScratchFile file(testing::BuildBmp(Image(8)), ".bmp");
  float curve[16];
  for (int i = 0; i < 16; ++i) curve[i] = i / 15.0f;
  struct Maker {
    const char* name;
    int32_t kind;
    void* (*make)(World*, const Palette*, const char*, const float*);
  };
  const Maker makers[] = {
      {"palette from a file", kPalette,
       [](World* w, const Palette*, const char* path, const float*) -> void* {
         return vxeCreatePalette(w, nullptr, path, 0);
       }},
      {"duplicate palette", kPalette,
       [](World* w, const Palette* p, const char*, const float*) -> void* {
         return vxeDuplicatePalette(w, p);
       }},
      {"pen array", kPenArray,
       [](World* w, const Palette* p, const char*, const float*) -> void* {
         return vxeCreatePenArray(w, p);
       }},
      {"fog pen array", kPenArray,
       [](World* w, const Palette* p, const char*, const float* c) -> void* {
         return vxeCreateFogPenArray(w, p, 1, 2, 3, c);
       }},
  };
  for (const Maker& m : makers) {
    // Allocation number step fails, and step rises until the maker succeeds. Each failure must
    // leave the world's list count as it was. The limit of 64 ends the loop if a maker never
    // succeeds.
    for (int32_t step = 0;; ++step) {
      ASSERT_LT(step, 64) << m.name << ": never succeeded";
      const int32_t listed = GetItemListCount(world_, m.kind);
      testing::FailAllocationsAfter(step);
      void* made = m.make(world_, source, file.path(), curve);
      testing::ResetAllocationFaults();
      if (made != nullptr) {
        // Success at step 0 would mean the maker allocated nothing, so it must first succeed at a
        // later step.
        EXPECT_GT(step, 0) << m.name;
        break;
      }
      EXPECT_EQ(GetItemListCount(world_, m.kind), listed) << m.name << " step " << step;
    }
  }
  EXPECT_EQ(vxeDeletePalette(nullptr, source), 0);
  // The world frees what was made.
}

TEST_F(PaletteTest, EntryAccessKeepsToItsRanges) {
  Palette* full = FromFile(Image(8), 1);
  Palette* part = FromFile(Image(8), 0);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(part, nullptr);
  uint8_t r, g, b;
  // Entry 255 is white, so 255 + 255 + 255 = 765. Index 256 is refused, and so is index -1.
  EXPECT_EQ(vxeGetPaletteEntry(full, 255, &r, &g, &b), 0);
  EXPECT_EQ(r + g + b, 765);
  EXPECT_EQ(vxeGetPaletteEntry(full, 256, &r, &g, &b), kErrGeneral);
  EXPECT_EQ(vxeGetPaletteEntry(full, -1, &r, &g, &b), kErrGeneral);
  PaletteEntry out[8];
  // Entries 250 to 255 fill the table exactly, so out[5] is white. A count of 7 would reach entry
  // 256 and is refused, as are a negative first entry and a negative count.
  EXPECT_EQ(vxeGetPaletteEntries(full, 250, 6, out), 0);
  EXPECT_TRUE(Same(out[5], 255, 255, 255, 0));
  EXPECT_EQ(vxeGetPaletteEntries(full, 250, 7, out), kErrGeneral);
  EXPECT_EQ(vxeGetPaletteEntries(full, -2, 4, out), kErrGeneral);
  EXPECT_EQ(vxeGetPaletteEntries(full, 4, -2, out), kErrGeneral);

  struct Case {
    Palette* palette;
    int index;
    int32_t result;
  };
  // Entries can be set at 1..254 in the full layout and at 10..245 otherwise. A set keeps the
  // entry's flags and marks the palette changed; a refused set leaves both the entry and changed
  // as they were.
  for (Case c : {Case{full, 0, kErrGeneral}, Case{full, 1, 0}, Case{full, 254, 0},
                 Case{full, 255, kErrGeneral}, Case{part, 9, kErrGeneral}, Case{part, 10, 0},
                 Case{part, 245, 0}, Case{part, 246, kErrGeneral}}) {
    c.palette->changed = 0;
    const PaletteEntry before = c.palette->entries[c.index];
    EXPECT_EQ(vxeSetPaletteEntry(c.palette, c.index, 1, 2, 3), c.result) << c.index;
    if (c.result == 0) {
      EXPECT_TRUE(Same(c.palette->entries[c.index], 1, 2, 3, before.flags)) << c.index;
      EXPECT_EQ(c.palette->changed, 1);
    } else {
      // Each entry is compared as 4 bytes, and a whole table as 1024 = 256 x 4 bytes.
      EXPECT_EQ(std::memcmp(&c.palette->entries[c.index], &before, 4), 0) << c.index;
      EXPECT_EQ(c.palette->changed, 0);
    }
  }
  vxeDeletePalette(nullptr, full);
  vxeDeletePalette(nullptr, part);
}

TEST_F(PaletteTest, RotationMovesWholeEntriesInsideThePicture) {
  Palette* part = FromFile(Image(8), 0);
  Palette* full = FromFile(Image(8), 1);
  ASSERT_NE(part, nullptr);
  ASSERT_NE(full, nullptr);
  struct Case {
    Palette* palette;
    int first, count;
    int32_t result;
  };
  // For part, 10 + 236 - 1 = 245 is the last entry allowed, so a count of 237 fails. For full, 1 +
  // 254 - 1 = 254 is the last. A count of 0 or below is refused. 0x7FFFFFF0 + 0x20 goes past the
  // int32 range and is refused too.
  for (Case c :
       {Case{part, 10, 236, 0}, Case{part, 10, 237, kErrGeneral}, Case{part, 9, 2, kErrGeneral},
        Case{part, 20, 0, kErrGeneral}, Case{part, 20, -3, kErrGeneral}, Case{full, 1, 254, 0},
        Case{full, 0, 3, kErrGeneral}, Case{full, 1, 255, kErrGeneral},
        Case{full, 0x7FFFFFF0, 0x20, kErrGeneral}}) {
    std::vector<PaletteEntry> before(c.palette->entries, c.palette->entries + 256);
    // Rotating up moves the last entry to first place and shifts the others up by one. Rotating
    // down right after restores the table, which the 1024-byte compare checks.
    const int32_t upResult = vxeRotatePalette(c.palette, c.first, c.count, 1);
    EXPECT_EQ(upResult, c.result) << c.first << "+" << c.count;
    if (upResult == 0) {
      const int last = c.first + c.count - 1;
      EXPECT_EQ(std::memcmp(&c.palette->entries[c.first], &before[last], 4), 0);
      EXPECT_EQ(std::memcmp(&c.palette->entries[c.first + 1], &before[c.first], 4), 0);
      EXPECT_EQ(vxeRotatePalette(c.palette, c.first, c.count, 0), 0);
    }
    EXPECT_EQ(std::memcmp(c.palette->entries, before.data(), 1024), 0);
  }
  // Down moves the first entry to the end of the run.
  const PaletteEntry first = part->entries[100];
  // A down rotation of 100..104 moves entry 100 to 104.
  ASSERT_EQ(vxeRotatePalette(part, 100, 5, 0), 0);
  EXPECT_EQ(std::memcmp(&part->entries[104], &first, 4), 0);
  vxeDeletePalette(nullptr, part);
  vxeDeletePalette(nullptr, full);
}

TEST_F(PaletteTest, RemapBrightenAndDarkenChangeOnlyThePicture) {
  Palette* part = FromFile(Image(8), 0);
  ASSERT_NE(part, nullptr);
  // Entry 50 is set to (100, 127, 128) with flags 4, so each channel shows its own effect.
  part->entries[50] = {100, 127, 128, 4};
  std::vector<PaletteEntry> before(part->entries, part->entries + 256);
  auto outside = [&] {
    for (int i : {0, 9, 246, 255}) {
      EXPECT_EQ(std::memcmp(&part->entries[i], &before[i], 4), 0) << i;
    }
  };
  ASSERT_EQ(vxeBrightenPalette(part), 0);
  // Brighten doubles each channel and clamps at 255: 100 becomes 200, 127 becomes 254, and 128
  // becomes 256, clamped to 255.
  EXPECT_TRUE(Same(part->entries[50], 200, 254, 255, 4));
  outside();
  ASSERT_EQ(vxeDarkenPalette(part), 0);
  // Darken halves each channel and drops the fraction: 255 becomes 127, and 254 becomes 127.
  EXPECT_TRUE(Same(part->entries[50], 100, 127, 127, 4));
  outside();
  uint8_t invert[256];
  for (int i = 0; i < 256; ++i) invert[i] = uint8_t(255 - i);
  // Only a red table is given: red becomes 255 - 100 = 155, and green and blue stay as they were.
  // Flags stay 4, and entries outside 10..245 are not touched.
  ASSERT_EQ(vxeRemapPalette(part, invert, nullptr, nullptr), 0);
  EXPECT_TRUE(Same(part->entries[50], 155, 127, 127, 4));
  EXPECT_EQ(part->changed, 1);
  outside();
  EXPECT_EQ(vxeBrightenPalette(nullptr), kErrGeneral);
  vxeDeletePalette(nullptr, part);
}

TEST_F(PaletteTest, NearestColourSearchesTheLayoutsRange) {
  Palette* p = FromFile(Image(8), 1);
  ASSERT_NE(p, nullptr);
  p->entries[30] = {9, 9, 9, 4};
  p->entries[40] = {9, 9, 9, 4};
  // Entries 30 and 40 match exactly, and the lower index wins. In the full layout, black and white
  // are found at the fixed entries 0 and 255.
  EXPECT_EQ(vxeFindNearestColor(p, 9, 9, 9), 30);
  EXPECT_EQ(vxeFindNearestColor(p, 0, 0, 0), 0);
  EXPECT_EQ(vxeFindNearestColor(p, 255, 255, 255), 255);
  // Once full is cleared, the search keeps to 10..245: black now finds (9, 9, 9) at 30, and white
  // gets whatever _vxeNearestPaletteIndex picks.
  p->full = 0;
  EXPECT_EQ(vxeFindNearestColor(p, 0, 0, 0), 30);
  EXPECT_EQ(vxeFindNearestColor(p, 255, 255, 255),
            _vxeNearestPaletteIndex(p->entries, 0, 255, 255, 255));
  vxeDeletePalette(nullptr, p);
}

TEST_F(PaletteTest, RealizingRecreatesTheScreenPaletteOnlyAfterChanges) {
  Palette* p = FromFile(Image(8), 1);
  ASSERT_NE(p, nullptr);
  platform::PaletteColor system[256];

  // The first realize creates the logical palette and clears changed. Under static use only
  // 10..245 reach the system palette, so entries 9 and 246 keep green 7.
  ASSERT_EQ(vxeRealizePalette(nullptr, p), 0);
  EXPECT_EQ(p->changed, 0);
  platform::LogicalPalette* first = p->gdiPalette;
  ASSERT_NE(first, nullptr);
  platform::GetSystemPaletteEntries(system);
  EXPECT_EQ(system[10].red, testing::TableRed(10));  // static use: 10..245 mapped
  EXPECT_EQ(system[9].green, 7);
  EXPECT_EQ(system[246].green, 7);

  // Nothing has changed since the last realize, so the same logical palette is kept.
  ASSERT_EQ(vxeRealizePalette(nullptr, p), 0);
  EXPECT_EQ(p->gdiPalette, first);

  // After a change, a failed creation returns an error, leaves changed at 1 and releases the old
  // logical palette. The next realize then creates a new one and applies entry 100.
  ASSERT_EQ(vxeSetPaletteEntry(p, 100, 1, 2, 3), 0);
  platform::FailLogicalPaletteCreations(1);
  EXPECT_EQ(vxeRealizePalette(nullptr, p), kErrGeneral);
  EXPECT_EQ(p->changed, 1);
  EXPECT_EQ(p->gdiPalette, nullptr);
  EXPECT_EQ(platform::LiveLogicalPaletteCount(), 0);
  ASSERT_EQ(vxeRealizePalette(nullptr, p), 0);
  EXPECT_EQ(platform::LiveLogicalPaletteCount(), 1);
  platform::GetSystemPaletteEntries(system);
  EXPECT_EQ(system[100].red, 1);
  EXPECT_EQ(system[100].blue, 3);
  EXPECT_EQ(vxeRealizePalette(nullptr, nullptr), kErrGeneral);
  vxeDeletePalette(nullptr, p);
  EXPECT_EQ(platform::LiveLogicalPaletteCount(), 0);
}

// One sequence: the take-over state is process-wide and the saved colours
// survive a restore.
TEST_F(PaletteTest, SystemPaletteTakeOverAndRestore) {
  // A sample of elements whose colours must come back exactly after each restore.
  const int elements[] = {platform::kColorWindow, platform::kColorWindowText,
                          platform::kColorBtnFace, platform::kColorHighlight};
  auto colors = [&] {
    std::vector<uint32_t> c;
    for (int e : elements) c.push_back(platform::GetSystemColor(e));
    return c;
  };
  const std::vector<uint32_t> original = colors();

  // A restore with nothing taken over changes nothing.
  EXPECT_EQ(vxeRestoreSystemPalette(), 0);  // nothing taken: nothing happens
  EXPECT_EQ(colors(), original);

  // At 16 bits per pixel the take-over leaves the palette use static and the system colours
  // unchanged.
  platform::SetScreenBitsPerPixel(16);
  EXPECT_EQ(vxeTakeSystemPalette(), 0);
  EXPECT_EQ(platform::GetSystemPaletteUse(), platform::SystemPaletteUse::kStatic);
  EXPECT_EQ(colors(), original);
  EXPECT_EQ(vxeRestoreSystemPalette(), 0);
  EXPECT_EQ(colors(), original);

  // At 8 bits the take-over switches to no-static use and sets each listed element to black or
  // white.
  platform::SetScreenBitsPerPixel(8);
  ASSERT_EQ(vxeTakeSystemPalette(), 0);
  EXPECT_EQ(platform::GetSystemPaletteUse(), platform::SystemPaletteUse::kNoStatic);
  const struct {
    int element;
    uint32_t color;
  } taken[] = {{platform::kColorActiveBorder, 0},
               {platform::kColorActiveCaption, 0xFFFFFF},
               {platform::kColorAppWorkspace, 0xFFFFFF},
               {platform::kColorBackground, 0xFFFFFF},
               {platform::kColorBtnFace, 0xFFFFFF},
               {platform::kColorBtnShadow, 0},
               {platform::kColorBtnText, 0},
               {platform::kColorCaptionText, 0},
               {platform::kColorGrayText, 0},
               {platform::kColorHighlight, 0},
               {platform::kColorHighlightText, 0xFFFFFF},
               {platform::kColorInactiveBorder, 0xFFFFFF},
               {platform::kColorInactiveCaption, 0xFFFFFF},
               {platform::kColorMenu, 0xFFFFFF},
               {platform::kColorMenuText, 0},
               {platform::kColorScrollBar, 0xFFFFFF},
               {platform::kColorWindow, 0xFFFFFF},
               {platform::kColorWindowFrame, 0},
               {platform::kColorWindowText, 0}};
  for (auto t : taken) EXPECT_EQ(platform::GetSystemColor(t.element), t.color) << t.element;

  // Taken over, a realized palette reaches every entry but 0 and 255.
  Palette* p = FromFile(Image(8), 1);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(vxeRealizePalette(nullptr, p), 0);
  platform::PaletteColor system[256];
  platform::GetSystemPaletteEntries(system);
  EXPECT_EQ(system[1].green, testing::TableGreen(1));
  EXPECT_EQ(system[254].green, testing::TableGreen(254));
  EXPECT_EQ(system[0].green, 7);  // entries 0 and 255 stay the system's
  EXPECT_EQ(system[255].green, 7);
  vxeDeletePalette(nullptr, p);

  // A second take-over while taken changes nothing that restore cannot undo.
  EXPECT_EQ(vxeTakeSystemPalette(), 0);
  ASSERT_EQ(vxeRestoreSystemPalette(), 0);
  EXPECT_EQ(platform::GetSystemPaletteUse(), platform::SystemPaletteUse::kStatic);
  EXPECT_EQ(colors(), original);

  // The colours are saved once: a later change is not saved again.
  const int window = platform::kColorWindow;
  // The window colour is changed after the restore. Take-over and restore then give back
  // original[0], not this colour, because the colours are saved only once.
  const uint32_t odd = platform::Rgb(1, 2, 3);
  platform::SetSystemColors(1, &window, &odd);
  ASSERT_EQ(vxeTakeSystemPalette(), 0);
  ASSERT_EQ(vxeRestoreSystemPalette(), 0);
  EXPECT_EQ(platform::GetSystemColor(window), original[0]);
}

TEST_F(PaletteTest, PenArraysHoldTheTablesOfTheirPalette) {
  Palette* p = FromFile(Image(8), 0, world_);
  ASSERT_NE(p, nullptr);
  // Both tables hold 16 levels of 256 bytes, which is 4096 bytes.
  std::vector<uint8_t> shade(4096), blend(4096);
  ASSERT_EQ(_vxeBuildShadeTable(shade.data(), 16, 256, p->entries, 0), 1);

  PenArray* plain = vxeCreatePenArray(world_, p);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->header.type, kPenArray);
  EXPECT_EQ(plain->header.listIndex, 0);
  EXPECT_EQ(plain->fogged, 0);
  // A pen array's first 4096 bytes equal the shade table built from its palette with the same
  // arguments.
  EXPECT_TRUE(std::equal(shade.begin(), shade.end(), plain->table));
  uint8_t index = 77;
  // A plain pen array has no fog colour: the call fails and leaves the output index as it was.
  EXPECT_EQ(vxeGetFogColorIndex(plain, &index), kErrGeneral);
  EXPECT_EQ(index, 77);

  float curve[16];
  for (int i = 0; i < 16; ++i) curve[i] = (i * i) / 225.0f;
  curve[15] = 1.0f;
  ASSERT_EQ(_vxeBuildBlendTable(blend.data(), 16, 256, p->entries, 30, 40, 200, curve, 0), 1);
  PenArray* fog = vxeCreateFogPenArray(world_, p, 30, 40, 200, curve);
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->header.listIndex, 1);
  EXPECT_EQ(fog->fogged, 1);
  EXPECT_EQ(fog->fogRed, 30);
  EXPECT_EQ(fog->fogGreen, 40);
  EXPECT_EQ(fog->fogBlue, 200);
  // A fog pen array keeps the shade table as level 0. For each fog level f from 1 to 15, byte i is
  // blend[f * 256 + shade[i]].
  EXPECT_TRUE(std::equal(shade.begin(), shade.end(), fog->table));
  for (int f = 1; f < 16; ++f) {
    for (int i = 0; i < 4096; ++i) {
      ASSERT_EQ(fog->table[f * 4096 + i], blend[f * 256 + shade[i]]) << f << " " << i;
    }
  }
  ASSERT_EQ(vxeGetFogColorIndex(fog, &index), 0);
  EXPECT_EQ(index, _vxeNearestPaletteIndex(p->entries, 0, 30, 40, 200));
  // 61440 = 15 x 4096 is byte 0 of the last fog level, and it equals the palette index nearest to
  // the fog colour.
  EXPECT_EQ(index, fog->table[61440]);

  // Changing curve[0] from 0 to 0.01 makes the fog pen array fail. A null palette fails too, and
  // the list still holds two pen arrays.
  curve[0] = 0.01f;
  EXPECT_EQ(vxeCreateFogPenArray(world_, p, 30, 40, 200, curve), nullptr);
  EXPECT_EQ(vxeCreatePenArray(world_, nullptr), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kPenArray), 2);

  ASSERT_EQ(SetObjectTag(world_, fog, "FOGPENS"), 0);
  // Deleting the fog pen array also removes its tag and its list entry.
  EXPECT_EQ(vxeDeletePenArray(world_, fog), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "FOGPENS"), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kPenArray), 1);
  PenArray* loose = vxeCreatePenArray(nullptr, p);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->header.listIndex, -1);
  EXPECT_EQ(vxeDeletePenArray(nullptr, loose), 0);
  // The world frees `plain` and the palette.
}

}  // namespace
}  // namespace vxe
