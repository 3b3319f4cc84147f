#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/archive.h"
#include "engine/scene/light.h"
#include "engine/scene/region_query.h"
#include "engine/worldfile/fragment.h"
#include "engine/worldfile/world_loader.h"
#include "platform/message_box.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/archive_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/fragment_writer.h"
#include "tests/support/wave_writer.h"

namespace vxe::testing {
namespace {

// A light definition "lamp" of one level 0.5 and an untagged instance of it,
// written out by hand: header, the scrambled name block "\0lamp\0", then
// fragments 27 and 28.
const Bytes kLampFile = {
    0x02, 0x3D, 0x51, 0x5A, 0x00, 0x54, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3A, 0xFD,
    0x3F, 0xA9, 0x57, 0xB8, 0x10, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
    0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x08, 0x00,
    0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
};

class FragmentReader : public ::testing::Test {
 protected:
  void SetUp() override { world_ = CreateWorld(nullptr, 0, nullptr); }
  void TearDown() override {
    DestroyWorld(world_);
    if (archive_ != nullptr) CloseArchive(archive_);
  }
  int32_t LoadFile(const Bytes& bytes) {
    ScratchFile file(bytes, ".frg");
    return LoadFragmentWorld(file.path(), world_, nullptr);
  }
  int32_t LoadMember(const Bytes& bytes) {
    OpenArchiveWith(bytes);
    return LoadFragmentWorld("w.frg", world_, archive_);
  }
  // An archive of the file as "w.frg" beside a bitmap and a wave.
  void OpenArchiveWith(const Bytes& bytes) {
    if (archive_ != nullptr) CloseArchive(archive_);
    // The bitmap and the wave that the fuzz harness packs beside the file,
    // for seeds with 2D sprites and sounds.
    const Bytes bitmap =
        BuildBmp(Bmp8(4, 4, [](int x, int y) { return static_cast<uint8_t>(4 * y + x); }));
    WaveSpec wave;
    wave.rate = 11025;
    wave.data = RampBytes(32, 128);
    archiveFile_ = std::make_unique<ScratchFile>(
        BuildArchive({{"w.frg", bytes}, {"a.bmp", bitmap}, {"s.wav", BuildWave(wave)}}), ".vxe");
    archive_ = OpenArchive(archiveFile_->path(), 20);
  }
  void NewWorld(int32_t soundChannels = 0) {
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, soundChannels, nullptr);
  }

  World* world_ = nullptr;
  ResourceArchive* archive_ = nullptr;
  std::unique_ptr<ScratchFile> archiveFile_;
};

// Light definitions of `levels` levels each, tagged "light<i>".
FragmentWriter ManyLights(int count, int levels) {
  FragmentWriter writer;
  for (int i = 0; i < count; ++i) {
    FragmentBody body;
    body.I32(writer.Name("light" + std::to_string(i))).U32(0).U32(static_cast<uint32_t>(levels));
    for (int k = 0; k < levels; ++k) body.F32(static_cast<float>(k) / levels);
    writer.Add(kFragLightDef, body);
  }
  return writer;
}

TEST_F(FragmentReader, LiteralFileFromDiskAndFromAnArchive) {
  for (bool fromArchive : {false, true}) {
    NewWorld();
    ASSERT_EQ(fromArchive ? LoadMember(kLampFile) : LoadFile(kLampFile), 0) << fromArchive;
    auto* lamp = static_cast<LightDefinition*>(FindEntryInDictionary(world_, "lamp"));
    ASSERT_EQ(ObjectTypeOf(lamp), kLightDefinition);
    EXPECT_EQ(lamp->levelCount, 1u);
    EXPECT_EQ(lamp->levels.inlineLevel, 0.5f);
    EXPECT_EQ(GetLightCount(world_), 2);  // the default instance and fragment 2
  }
}

TEST_F(FragmentReader, WriterMatchesTheLiteralFile) {
  FragmentWriter writer;
  writer.Add(kFragLightDef, FragmentBody().I32(writer.Name("lamp")).U32(0).U32(1).F32(0.5f));
  writer.Add(kFragLight, FragmentBody().I32(0).I32(1));
  EXPECT_EQ(writer.Bytes(), kLampFile);
}

TEST_F(FragmentReader, FilesLargerThanTheRingArriveWhole) {
  // Some 190 KB: the ring wraps many times, and bodies exceed the header's
  // largest body size, so the body buffer grows.
  FragmentWriter writer = ManyLights(120, 400);
  writer.largestBody = 16;
  const Bytes bytes = writer.Bytes();
  ASSERT_GT(bytes.size(), 5u * kFragmentRingSize);
  for (bool fromArchive : {false, true}) {
    NewWorld();
    ASSERT_EQ(fromArchive ? LoadMember(bytes) : LoadFile(bytes), 0);
    EXPECT_EQ(GetLightDefinitionCount(world_), 120);
    auto* last = static_cast<LightDefinition*>(FindEntryInDictionary(world_, "light119"));
    ASSERT_EQ(ObjectTypeOf(last), kLightDefinition);
    EXPECT_EQ(last->levels.array[399], 399.0f / 400);
  }
}

TEST_F(FragmentReader, RefusedFiles) {
  Bytes otherVersion = kLampFile;
  otherVersion[4] = 0x01;
  Bytes badMagic = kLampFile;
  badMagic[3] = 'X';
  Bytes truncated(kLampFile.begin(), kLampFile.end() - 3);
  Bytes noNames(kLampFile.begin(), kLampFile.begin() + 30);  // name block cut short
  Bytes unknownType = kLampFile;
  unknownType[62] = 37;  // the second fragment's type
  Bytes moreFragments = kLampFile;
  moreFragments[8] = 3;  // a third fragment that never comes
  Bytes laterReference = kLampFile;
  laterReference[70] = 2;  // the instance names itself
  Bytes badName = kLampFile;
  badName[42] = 0xF0;  // tag offset far beyond the name block
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t result;
  };
  const Case cases[] = {
      {"empty", {}, kErrGeneral},
      {"shorter than a header", Bytes(kLampFile.begin(), kLampFile.begin() + 27), kErrGeneral},
      {"another magic", badMagic, kErrNotFragmentFile},
      {"another version", otherVersion, kErrFragmentVersion},
      {"truncated body", truncated, kErrGeneral},
      {"truncated name block", noNames, kErrGeneral},
      {"unknown type", unknownType, kErrGeneral},
      {"missing fragment", moreFragments, kErrGeneral},
      {"forward reference", laterReference, kErrGeneral},
      {"name outside the block", badName, kErrGeneral},
  };
  for (const Case& c : cases) {
    NewWorld();
    EXPECT_EQ(LoadFile(c.bytes), c.result) << c.what;
  }
  EXPECT_EQ(LoadFragmentWorld("/nonexistent/dir/w.frg", world_, nullptr), kErrGeneral);
}

TEST_F(FragmentReader, ObjectsBeforeABadFragmentStay) {
  Bytes bytes = kLampFile;
  bytes[70] = 0xFE;  // the instance names "amp" (offset 2 of the name block): no object
  bytes[71] = bytes[72] = bytes[73] = 0xFF;
  ASSERT_EQ(LoadFile(bytes), kErrGeneral);
  EXPECT_EQ(ObjectTypeOf(FindEntryInDictionary(world_, "lamp")), kLightDefinition);
  EXPECT_EQ(GetLightCount(world_), 1);
}

TEST_F(FragmentReader, RegionsGoOnlyIntoAWorldWithoutRegions) {
  FragmentWriter writer;
  writer.regionCount = 2;
  writer.fragmentCount = 2;  // promised, never given
  const Bytes bytes = writer.Bytes();
  // A world with a region already: refused before anything is read.
  ASSERT_EQ(LoadFile(kLampFile), 0);
  Region* held = _vxeCreateRegionBlock(world_, 1);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(AddItemToList(world_, held), 0);
  EXPECT_EQ(LoadFile(bytes), kErrGeneral);
  EXPECT_EQ(GetRegionCount(world_), 1);
  // An empty world: the unused block goes again.
  NewWorld();
  EXPECT_EQ(LoadFile(bytes), kErrGeneral);
  EXPECT_EQ(GetRegionCount(world_), 0);
}

TEST_F(FragmentReader, LoadWorldOffersEveryFileToTheFragmentReaderFirst) {
  ScratchFile fragment(kLampFile, ".frg");
  ASSERT_EQ(LoadWorld(fragment.path(), world_, nullptr), 0);
  EXPECT_EQ(ObjectTypeOf(FindEntryInDictionary(world_, "lamp")), kLightDefinition);
  // A plain world file of 28 bytes or more is not a fragment file: parsed.
  NewWorld();
  ScratchFile text(TextBytes("LIGHTDEFINITION TAG \"ascii\" NUMFRAMES 1 LIGHTLEVELS 0.5 "
                             "ENDLIGHTDEFINITION\n"),
                   ".wld");
  ASSERT_EQ(LoadWorld(text.path(), world_, nullptr), 0);
  EXPECT_EQ(ObjectTypeOf(FindEntryInDictionary(world_, "ascii")), kLightDefinition);
  EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
}

// The fuzzer's seeds are whole, valid files, so that fuzzing starts deep in
// every handler (their first byte picks disk or archive); "bad_" seeds are
// inputs the fuzzer once found, kept to be refused.
struct Seed {
  std::string name;
  bool inArchive;
  Bytes file;
};

std::vector<Seed> GoodSeeds() {
  const auto corpus = std::filesystem::path(VXE_FUZZ_CORPUS) / "fuzz_fragment";
  std::vector<Seed> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("bad_", 0) == 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) continue;
    seeds.push_back({name, (bytes[0] & 1) != 0, Bytes(bytes.begin() + 1, bytes.end())});
  }
  return seeds;
}

TEST_F(FragmentReader, FuzzSeedsLoadCleanly) {
  const std::vector<Seed> seeds = GoodSeeds();
  for (const Seed& seed : seeds) {
    NewWorld(4);  // as the fuzz harness makes its worlds
    DefineCallback(world_, "SPRITECALLBACK", [](const int32_t*, World*, void*) { return 0; });
    EXPECT_EQ(seed.inArchive ? LoadMember(seed.file) : LoadFile(seed.file), 0) << seed.name;
  }
  EXPECT_GE(seeds.size(), 10u);
}

// Every allocation of a load fails in turn: the load then stops with the
// general error or carries on without what it could not make, and leaves
// nothing behind (the sanitizer sees leaks and double frees) once the world
// goes. The walk ends at the first step the load no longer reaches.
TEST_F(FragmentReader, EveryFailedAllocationOfASeedIsHandled) {
  if (!AllocationFaultsAvailable()) GTEST_SKIP() << "allocation faults not linked in";
  constexpr int32_t kMostSteps = 4000;
  for (const Seed& seed : GoodSeeds()) {
    SCOPED_TRACE(seed.name);
    ScratchFile file(seed.file, ".frg");
    if (seed.inArchive) OpenArchiveWith(seed.file);
    int32_t failed = 0;
    int32_t step = 0;
    for (; step < kMostSteps; ++step) {
      NewWorld(4);
      DefineCallback(world_, "SPRITECALLBACK", [](const int32_t*, World*, void*) { return 0; });
      FailAllocationsAfter(step);
      const int32_t result = seed.inArchive ? LoadFragmentWorld("w.frg", world_, archive_)
                                            : LoadFragmentWorld(file.path(), world_, nullptr);
      const bool reached = AllocationsAttempted() > step;
      ResetAllocationFaults();
      if (!reached) {
        EXPECT_EQ(result, 0);
        break;
      }
      EXPECT_TRUE(result == 0 || result == kErrGeneral) << "allocation " << step;
      if (result != 0) ++failed;
    }
    EXPECT_LT(step, kMostSteps);
    EXPECT_GT(failed, 0);
  }
}

}  // namespace
}  // namespace vxe::testing
