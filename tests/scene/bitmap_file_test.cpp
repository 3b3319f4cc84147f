/*
 * Tests the 8-bit BMP readers: the header read-outs over a DIB, texture loading from disk and from
 * archives, DIB loading, the piecewise reader, bit-only loading and the shared-memory loaders.
 * Images come from the test BMP writer, which one case checks against a hand-written file. Texture
 * pixels are compared packed, bottom row first, against the writer's rows. A table of malformed
 * files checks each reader's error code, and allocation faults are injected step by step to check
 * that failures leave nothing allocated.
 */
#include "engine/scene/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/archive.h"
#include "engine/scene/bitmap_info.h"
#include "platform/shared_memory.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/archive_writer.h"
#include "tests/support/bmp_writer.h"

namespace vxe {
namespace {

using testing::BmpImage;
using testing::Bytes;
using testing::ScratchFile;

// Written by hand from the BMP layout: 3 x 2 pixels, 8 bits, a 40-byte
// header with colours used 2; rows padded to 4 bytes with 0xEE.
const Bytes kLiteralBmp = {
    'B', 'M', 70, 0,    0, 0,   0, 0, 0,    0,    62, 0, 0,    0,  // file header
    40,  0,   0,  0,    3, 0,   0, 0, 2,    0,    0,  0, 1,    0,
    8,   0,  // size, width, height, planes, bits
    0,   0,   0,  0,    8, 0,   0, 0, 0x13, 0x0B, 0,  0, 0x13, 0x0B,
    0,   0,                            // compression .. ppm
    2,   0,   0,  0,    0, 0,   0, 0,  // colours used, important
    0,   255, 0,  0,    1, 254, 0, 0,  // colour table
    1,   0,   1,  0xEE,                // bottom row
    0,   1,   1,  0xEE};               // top row

// Texture pixels are packed: width × height bytes with no row padding.
Bytes Pixels(const BMInfo& bm) {
  return Bytes(bm.pixels, bm.pixels + static_cast<size_t>(bm.width) * bm.height);
}

Bytes Rows8(const BmpImage& image) { return image.rows; }

// Each pixel is x·7 + row·13 + 1 truncated to a byte, so neighbouring pixels and rows differ.
BmpImage Pattern(int32_t width, int32_t height) {
  return testing::Bmp8(width, height,
                       [](int x, int row) { return static_cast<uint8_t>(x * 7 + row * 13 + 1); });
}

struct LoadedBitmap {
  BMInfo bm{};
  ~LoadedBitmap() { _vxeFree(bm.pixels); }
};

TEST(BitmapFile, ReadsHandWrittenFileAndWriterMatchesIt) {
  ScratchFile f(kLiteralBmp, ".bmp");
  LoadedBitmap t;
  ASSERT_EQ(LoadBitmapTexture(f.path(), &t.bm, nullptr), 0);
  EXPECT_EQ(t.bm.width, 3);
  EXPECT_EQ(t.bm.height, 2);
  // The file stores the bottom row 1,0,1 first and then the top row 0,1,1; the loader keeps that
  // order and drops each row's one padding byte.
  EXPECT_EQ(Pixels(t.bm), (Bytes{1, 0, 1, 0, 1, 1})) << "rows copied at their stride";

  BmpImage image = testing::Bmp8(3, 2, [](int x, int row) {
    static const uint8_t px[2][3] = {{1, 0, 1}, {0, 1, 1}};
    return px[row][x];
  });
  image.colorsUsed = 2;
  EXPECT_EQ(testing::BuildBmp(image), kLiteralBmp);
}

TEST(BitmapFile, HeaderReadOutsFollowTheHeaderKind) {
  struct Case {
    const char* name;
    uint32_t headerSize;
    int32_t bits;
    uint32_t colorsUsed;
    int32_t colorCount;
    int64_t tableSize;
    int64_t bitsOffset;  // from the info header
  };
  // The table size is colours × entry size: a 12-byte header uses 3-byte entries (256 × 3 = 768),
  // while the others use 4 (16 × 4 = 64). When colours-used is 0, the count follows the bits: 4
  // bits give 16 and 1 bit gives 2. The bits start at header size plus table, and 24 bits have no
  // table.
  const Case cases[] = {
      {"12-byte header, 8 bits", 12, 8, 0, 256, 768, 12 + 768},
      {"12-byte header, 1 bit", 12, 1, 0, 2, 6, 12 + 6},
      {"40-byte header, colours used 16", 40, 8, 16, 16, 64, 40 + 64},
      {"40-byte header, 4 bits, colours used 0", 40, 4, 0, 16, 64, 40 + 64},
      {"40-byte header, 1 bit", 40, 1, 0, 2, 8, 40 + 8},
      {"40-byte header, 24 bits", 40, 24, 0, 0, 0, 40},
      {"16-byte header has no colours-used field", 16, 8, 0, 256, 1024, 16 + 1024},
      {"108-byte header, 8 bits", 108, 8, 0, 256, 1024, 108 + 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpImage image;
    image.headerSize = c.headerSize;
    image.width = 5;
    image.height = 3;
    image.bitCount = c.bits;
    image.colorsUsed = c.colorsUsed;
    // Rows are (5·bits + 7) / 8 bytes each, times 3 rows: 1 bit gives 1 byte per row and 24 bits
    // give 15.
    image.rows.assign((5 * c.bits + 7) / 8 * 3, 0x5A);
    Bytes file = testing::BuildBmp(image);
    // Offset 14 skips the file header; every read-out works on the info header onward.
    const uint8_t* dib = file.data() + 14;
    EXPECT_EQ(_vxeDibInfoSize(dib), c.headerSize);
    EXPECT_EQ(_vxeDibWidth(dib), 5);
    EXPECT_EQ(_vxeDibHeight(dib), 3);
    EXPECT_EQ(_vxeDibColorCount(dib), c.colorCount);
    EXPECT_EQ(_vxeDibColorTableSize(dib), c.tableSize);
    EXPECT_EQ(_vxeDibBits(dib) - dib, c.bitsOffset);

    ScratchFile f(file, ".bmp");
    void* loaded = LoadDibFile(f.path());
    ASSERT_NE(loaded, nullptr);
    // `LoadDibFile` returns the file minus its 14-byte header, byte for byte.
    EXPECT_EQ(std::memcmp(loaded, dib, file.size() - 14), 0);
    _vxeFree(loaded);
  }
}

TEST(BitmapFile, LoadsTexturesFromFilesAndArchives) {
  BmpImage odd = Pattern(3, 5);  // rows padded by one byte
  BmpImage wide = Pattern(64, 2);
  BmpImage core = Pattern(6, 4);
  core.headerSize = 12;
  ScratchFile oddFile(testing::BuildBmp(odd), ".bmp");
  Bytes archiveBytes = testing::BuildArchive(
      {{"Wide.BMP", testing::BuildBmp(wide)}, {"core.bmp", testing::BuildBmp(core)}});
  ScratchFile archiveFile(archiveBytes, ".vxe");
  ResourceArchive* archive = OpenArchive(archiveFile.path(), 4);
  ASSERT_NE(archive, nullptr);

  struct Case {
    const char* file;
    ResourceArchive* archive;
    const BmpImage* image;
    int32_t log2Width;
    float invWidth;
  };
  // Archive names match regardless of case. For width 64, log2Width is 6 and invWidth is 1/64 =
  // 0.015625; for width 3, log2 of 1.58 rounds to 2.
  const Case cases[] = {
      {oddFile.path(), nullptr, &odd, 2, 1.0f / 3},
      {"wide.bmp", archive, &wide, 6, 0.015625f},
      {"CORE.BMP", archive, &core, 3, 1.0f / 6},  // log2 6 = 2.58 rounds to 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LoadedBitmap t;
    ASSERT_EQ(LoadBitmapTexture(c.file, &t.bm, c.archive), 0);
    EXPECT_EQ(t.bm.width, c.image->width);
    EXPECT_EQ(t.bm.height, c.image->height);
    EXPECT_EQ(t.bm.log2Width, c.log2Width);
    EXPECT_EQ(t.bm.invWidth, c.invWidth);
    EXPECT_EQ(Pixels(t.bm), Rows8(*c.image));
  }
  LoadedBitmap t;
  // A missing member gives `kErrBitmapCannotOpen` and leaves pixels null.
  EXPECT_EQ(LoadBitmapTexture("other.bmp", &t.bm, archive), kErrBitmapCannotOpen);
  EXPECT_EQ(t.bm.pixels, nullptr);

  void* dib = LoadDibFromArchive(archive, "WIDE.bmp");
  ASSERT_NE(dib, nullptr);
  Bytes wideBytes = testing::BuildBmp(wide);
  EXPECT_EQ(std::memcmp(dib, wideBytes.data() + 14, wideBytes.size() - 14), 0);
  _vxeFree(dib);
  EXPECT_EQ(LoadDibFromArchive(archive, "none.bmp"), nullptr);
  EXPECT_EQ(LoadDibFromArchive(nullptr, "wide.bmp"), nullptr);
  // Every member was closed again: all four handles are free.
  ArchiveEntry* e[4];
  // Four entries open at once only if every load above closed the entries it used.
  for (auto& x : e) EXPECT_NE(x = OpenArchiveEntry(archive, "core.bmp"), nullptr);
  for (auto& x : e) CloseArchiveEntry(x);
  CloseArchive(archive);
}

TEST(BitmapFile, LoadsFailCleanlyAtEveryAllocation) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP() << "allocation faults not linked";
  BmpImage image = Pattern(3, 5);
  ScratchFile file(testing::BuildBmp(image), ".bmp");
  // The allocation that fails moves one step later each pass until the load succeeds. Every
  // earlier pass must fail with `kErrCopyOutOfMemory` and leave pixels null; the limit of 16 stops
  // a loader that never succeeds.
  for (int32_t step = 0;; ++step) {
    ASSERT_LT(step, 16) << "the texture never loaded";
    LoadedBitmap t;
    testing::FailAllocationsAfter(step);
    const int32_t result = LoadBitmapTexture(file.path(), &t.bm, nullptr);
    testing::ResetAllocationFaults();
    if (result == 0) {
      EXPECT_EQ(Pixels(t.bm), Rows8(image));
      break;
    }
    EXPECT_EQ(result, kErrCopyOutOfMemory) << step;
    EXPECT_EQ(t.bm.pixels, nullptr) << step;
  }
  for (int32_t step = 0;; ++step) {
    ASSERT_LT(step, 16) << "the DIB never loaded";
    testing::FailAllocationsAfter(step);
    void* dib = LoadDibFile(file.path());
    testing::ResetAllocationFaults();
    if (dib != nullptr) {
      _vxeFree(dib);
      break;
    }
  }
}

TEST(BitmapFile, ReadsLargeFilesInPiecesOf32K) {
  std::vector<int32_t> pieces;
  struct Recorder {
    std::vector<int32_t>* pieces;
    int32_t failAt;
  };
  // The reader records each requested length, zero-fills the buffer, and reports failure on the
  // piece whose number equals `failAt`; -1 never fails.
  auto read = [](void* source, void* buffer, int32_t length) {
    auto* r = static_cast<Recorder*>(source);
    r->pieces->push_back(length);
    std::memset(buffer, 0, length);
    return static_cast<int32_t>(r->pieces->size()) != r->failAt;
  };
  // 69,986 bytes split into 32,768 + 32,768 + 4,450.
  std::vector<uint8_t> buffer(70000 - 14);
  Recorder all{&pieces, -1};
  EXPECT_TRUE(_vxeReadDibPieces(read, &all, buffer.data(), 70000 - 14));
  EXPECT_EQ(pieces, (std::vector<int32_t>{32768, 32768, 4450}));
  pieces.clear();
  // Failure on the second piece stops the reading there, so two lengths are recorded.
  Recorder failing{&pieces, 2};
  EXPECT_FALSE(_vxeReadDibPieces(read, &failing, buffer.data(), 70000 - 14));
  EXPECT_EQ(pieces.size(), 2u) << "stops at the first short piece";

  // A file over 64 KB comes through the pieces intact, from disk and archive.
  BmpImage big = Pattern(260, 256);
  Bytes bytes = testing::BuildBmp(big);
  ASSERT_GT(bytes.size(), 2u * 32768);
  ScratchFile f(bytes, ".bmp");
  ScratchFile a(testing::BuildArchive({{"big.bmp", bytes}}), ".vxe");
  ResourceArchive* archive = OpenArchive(a.path(), 1);
  for (ResourceArchive* source : {static_cast<ResourceArchive*>(nullptr), archive}) {
    LoadedBitmap t;
    ASSERT_EQ(LoadBitmapTexture(source ? "big.bmp" : f.path(), &t.bm, source), 0);
    EXPECT_EQ(Pixels(t.bm), big.rows);
  }
  CloseArchive(archive);
}

// One malformed file against every reader. Codes: LoadBitmapTexture, the
// shared-memory reader; whether LoadDibFile accepts it.
TEST(BitmapFile, RefusesMalformedFilesWithTheirCodes) {
  const Bytes good = testing::BuildBmp(Pattern(4, 2));  // bits at 14 + 40 + 1024
  // The patch helpers copy the good file and write a little-endian value at a BMP field offset: 2
  // is the file size, 14 the info size, 18 the width, 22 the height, 28 the bits per pixel and 46
  // colours-used.
  auto patched32 = [&](size_t at, uint32_t value) {
    Bytes b = good;
    testing::PutInt32(b, at, static_cast<int32_t>(value));
    return b;
  };
  auto patched16 = [&](size_t at, uint16_t value) {
    Bytes b = good;
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
    return b;
  };
  BmpImage fourBit;
  fourBit.width = 4;
  fourBit.height = 2;
  fourBit.bitCount = 4;
  fourBit.rows.assign(4, 0x12);
  // One byte short, so the file-size field claims one byte more than the file has.
  Bytes shortData = good;
  shortData.resize(good.size() - 1);

  struct Case {
    const char* name;
    std::optional<Bytes> bytes;  // none: the file does not exist
    int32_t textureCode;
    int32_t sharedCode;
    bool dibFileLoads;
  };
  // A height of 3 asks for three 4-byte rows where two exist, and a negative height gives top-down
  // rows; both are refused. A 4-bit file is refused as a texture, yet `LoadDibFile` still loads
  // it.
  const Case cases[] = {
      {"no file", std::nullopt, kErrBitmapCannotOpen, -1, false},
      {"short file header", Bytes(good.begin(), good.begin() + 10), kErrBitmapShortRead, -2, false},
      {"not BM", patched16(0, 'B' | 'A' << 8), kErrBitmapNotBmp, -3, false},
      {"file size past the data", shortData, kErrBitmapShortRead, -5, false},
      {"file size 4 GB", patched32(2, 0xFFFFFFFF), kErrBitmapShortRead, -5, false},
      {"file size below the file header", patched32(2, 10), kErrBitmapBadInfoHeader, -6, false},
      {"info header size 0", patched32(14, 0), kErrBitmapBadInfoHeader, -6, false},
      {"info header size 13", patched32(14, 13), kErrBitmapBadInfoHeader, -6, false},
      {"info header past the data", patched32(14, 5000), kErrBitmapBadInfoHeader, -6, false},
      {"width 0", patched32(18, 0), kErrBitmapBadInfoHeader, -6, false},
      {"huge width", patched32(18, 0x7FFFFFFF), kErrBitmapBadInfoHeader, -6, false},
      {"height 0", patched32(22, 0), kErrBitmapBadInfoHeader, -6, false},
      {"top-down rows", patched32(22, static_cast<uint32_t>(-2)), kErrBitmapBadInfoHeader, -6,
       false},
      {"rows past the data", patched32(22, 3), kErrBitmapBadInfoHeader, -6, false},
      {"16 bits per pixel", patched16(28, 16), kErrBitmapBadInfoHeader, -6, false},
      {"colour table past the data", patched32(46, 0x40000000), kErrBitmapBadInfoHeader, -6, false},
      {"4 bits per pixel", testing::BuildBmp(fourBit), kErrBitmapBadInfoHeader, -6, true},
      {"sound 8-bit file", good, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ScratchFile> file;
    if (c.bytes) file.emplace(*c.bytes, ".bmp");
    // With no bytes, the path points at a file that does not exist.
    const char* path = file ? file->path() : "/nonexistent/none.bmp";

    LoadedBitmap t;
    EXPECT_EQ(LoadBitmapTexture(path, &t.bm, nullptr), c.textureCode);
    // A failed texture load leaves the bitmap empty: no pixels and width 0.
    if (c.textureCode != 0) {
      EXPECT_EQ(t.bm.pixels, nullptr) << "nothing left in the bitmap";
      EXPECT_EQ(t.bm.width, 0);
    }

    BMInfo shared{};
    // Each case gets its own shared-memory name, so no case attaches to an earlier one's mapping.
    std::string tag = testing::UniqueName("bad");
    shared.header.tag = tag.data();
    EXPECT_EQ(LoadDibToSharedMemory(path, &shared), c.sharedCode);

    void* dib = LoadDibFile(path);
    EXPECT_EQ(dib != nullptr, c.dibFileLoads);
    _vxeFree(dib);

    // The same bytes read from an archive must give the same texture code and the same DIB
    // acceptance.
    if (c.bytes) {
      ScratchFile a(testing::BuildArchive({{"x.bmp", *c.bytes}}), ".vxe");
      ResourceArchive* archive = OpenArchive(a.path(), 1);
      ASSERT_NE(archive, nullptr);
      LoadedBitmap fromArchive;
      EXPECT_EQ(LoadBitmapTexture("x.bmp", &fromArchive.bm, archive), c.textureCode);
      void* adib = LoadDibFromArchive(archive, "x.bmp");
      EXPECT_EQ(adib != nullptr, c.dibFileLoads);
      _vxeFree(adib);
      CloseArchive(archive);
    }
  }
}

TEST(BitmapFile, LoadDibBitsFillsOnlyABufferLargeEnough) {
  // Three pixels pad to 4 bytes per row, so the bits are the last 8 bytes of the file.
  BmpImage image = Pattern(3, 2);  // 2 rows of 4 bytes
  image.colorsUsed = 16;
  BmpImage core = Pattern(3, 2);
  core.headerSize = 12;
  // Bits are found with both a 40-byte header holding a 16-colour table and a 12-byte header.
  for (const BmpImage* img : {&image, &core}) {
    Bytes bytes = testing::BuildBmp(*img);
    ScratchFile f(bytes, ".bmp");
    Bytes bits(bytes.end() - 8, bytes.end());
    uint8_t buffer[9];
    // The 0x77 in byte 8 shows that nothing is written past the 8 bits.
    std::memset(buffer, 0x77, sizeof buffer);
    EXPECT_EQ(LoadDibBits(f.path(), buffer, 8), buffer);
    EXPECT_EQ(Bytes(buffer, buffer + 8), bits);
    EXPECT_EQ(buffer[8], 0x77);
    EXPECT_EQ(LoadDibBits(f.path(), buffer, 7), nullptr) << "the bits do not fit";
  }
  Bytes bad = testing::BuildBmp(image);
  bad[0] = 'X';
  ScratchFile f(bad, ".bmp");
  uint8_t buffer[64];
  EXPECT_EQ(LoadDibBits(f.path(), buffer, sizeof buffer), nullptr);
  EXPECT_EQ(LoadDibBits("/nonexistent/none.bmp", buffer, sizeof buffer), nullptr);
}

TEST(BitmapFile, SharedMemoryPublishesOnceAndAttachesAfter) {
  BmpImage first = Pattern(3, 2);
  BmpImage second = testing::Bmp8(3, 2, [](int, int) { return uint8_t{9}; });
  ScratchFile firstFile(testing::BuildBmp(first), ".bmp");
  ScratchFile secondFile(testing::BuildBmp(second), ".bmp");
  std::string tag = testing::UniqueName("shared bitmap/1");

  BMInfo publisher{};
  publisher.header.tag = tag.data();
  // The first load under a tag creates the mapping and copies the file's bits into it.
  ASSERT_EQ(LoadDibToSharedMemory(firstFile.path(), &publisher), 0);
  EXPECT_EQ(publisher.width, 3);
  EXPECT_EQ(publisher.height, 2);
  EXPECT_EQ(publisher.log2Width, 2);
  // The file reader keeps each row's padding.
  const Bytes padded = {first.rows[0], first.rows[1], first.rows[2], 0xEE,
                        first.rows[3], first.rows[4], first.rows[5], 0xEE};
  EXPECT_EQ(Bytes(publisher.pixels, publisher.pixels + 8), padded);

  BMInfo attached{};
  attached.header.tag = tag.data();
  // The second file under the same tag attaches to the existing mapping; its own bits are never
  // read.
  ASSERT_EQ(LoadDibToSharedMemory(secondFile.path(), &attached), 0);
  EXPECT_EQ(Bytes(attached.pixels, attached.pixels + 8), padded) << "nothing copied";
  attached.pixels[0] = 0x42;
  EXPECT_EQ(publisher.pixels[0], 0x42) << "one copy shared";

  void* view = nullptr;
  int64_t size = 0;
  ASSERT_EQ(_vxeOpenSharedMemoryReadOnly(&view, tag.c_str(), &size), 0);
  EXPECT_EQ(static_cast<uint8_t*>(view)[0], 0x42);
  // The mapping holds the whole file minus its 14-byte header.
  EXPECT_EQ(size, static_cast<int64_t>(testing::BuildBmp(first).size()) - 14);

  // The archive reader packs the rows.
  ScratchFile a(testing::BuildArchive({{"p.bmp", testing::BuildBmp(first)}}), ".vxe");
  ResourceArchive* archive = OpenArchive(a.path(), 1);
  std::string packedTag = testing::UniqueName("packed");
  BMInfo packed{};
  packed.header.tag = packedTag.data();
  // The archive loader looks the member up regardless of case, and for 3 × 2 pixels it writes 6
  // packed bytes.
  ASSERT_EQ(LoadBitmapToSharedMemory(archive, "P.BMP", &packed), 0);
  EXPECT_EQ(Bytes(packed.pixels, packed.pixels + 6), first.rows);
  BMInfo missing{};
  missing.header.tag = packedTag.data();
  EXPECT_EQ(LoadBitmapToSharedMemory(archive, "q.bmp", &missing), -1);
  CloseArchive(archive);

  // A mapping of that name too small for the pixels is not used.
  std::string smallTag = testing::UniqueName("small");
  int32_t mapping = -1;
  void* smallView = nullptr;
  // Creates a 4-byte mapping and closes only its handle; the mapping is still found by name
  // afterwards.
  ASSERT_EQ(_vxeCreateSharedMemory(&mapping, &smallView, 4, smallTag.c_str()), 0);
  platform::CloseSharedMemoryHandle(mapping);
  BMInfo tooSmall{};
  tooSmall.header.tag = smallTag.data();
  EXPECT_EQ(LoadDibToSharedMemory(firstFile.path(), &tooSmall), -7);
  EXPECT_EQ(tooSmall.pixels, nullptr);

  BMInfo untagged{};
  // With no tag there is no name to map, and the result is the same -7.
  EXPECT_EQ(LoadDibToSharedMemory(firstFile.path(), &untagged), -7);
}

TEST(BitmapFile, SharedMemoryCallsReportMissingNames) {
  std::string name = testing::UniqueName("absent");
  void* view = nullptr;
  int32_t mapping = -1;
  EXPECT_EQ(_vxeOpenSharedMemory(&mapping, &view, name.c_str()), -1);
  EXPECT_EQ(_vxeOpenSharedMemoryReadOnly(&view, name.c_str()), -1);
  // Empty and null names are refused before anything is created.
  EXPECT_EQ(_vxeCreateSharedMemory(&mapping, &view, 16, ""), -1);
  EXPECT_EQ(_vxeCreateSharedMemory(&mapping, &view, 16, nullptr), -1);
  ASSERT_EQ(_vxeCreateSharedMemory(&mapping, &view, 16, name.c_str()), 0);
  platform::CloseSharedMemoryHandle(mapping);
  void* again = nullptr;
  EXPECT_EQ(_vxeCreateSharedMemory(&mapping, &again, 16, name.c_str()), -1)
      << "an existing name is opened, not created";
  // The system name is "/vxe." followed by the percent-encoded tag: "/" becomes %2F, space %20 and
  // "%" %25.
  EXPECT_EQ(platform::SharedMemorySystemName("a/b c%"), "/vxe.a%2Fb%20c%25");
}

}  // namespace
}  // namespace vxe
