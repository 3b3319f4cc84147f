#include "engine/engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/math_tables.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/archive.h"
#include "engine/worldfile/world_loader.h"
#include "platform/diagnostics.h"
#include "tests/support/alloc_fault.h"

namespace vxe {
namespace {

TEST(EngineStart, InitBuildsEveryTableQuietlyAndShutdownReleasesThem) {
  platform::DiagnosticsCapture capture;
  ASSERT_EQ(vxeInit(), 1);  // 1, not 0, is success
  ASSERT_NE(g_mathTables, nullptr);
  // The last builder ran (and the divide it uses never saturated).
  EXPECT_EQ(g_mathTables->reciprocalTable[4095], static_cast<int32_t>((int64_t{1} << 40) / 4095));
  EXPECT_EQ(capture.Text(), "");

  // A second start rebuilds; the first block must not leak (LeakSanitizer).
  ASSERT_EQ(vxeInit(), 1);
  EXPECT_EQ(g_mathTables->sinFloat[128], 1.0f);

  EXPECT_EQ(vxeShutdown(), 0);
  EXPECT_EQ(g_mathTables, nullptr);
  EXPECT_EQ(vxeShutdown(), 0);  // stopping a stopped engine does nothing
  EXPECT_EQ(g_mathTables, nullptr);
}

// Worlds are made between the start and the stop: before the start nothing
// knows how to delete the objects of a world, so none is made. The check runs
// in a fresh process (whatever ran before in this one may have started the
// engine).
TEST(EngineStartDeathTest, AWorldBeforeTheStartIsRefusedAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = !_vxeEngineStarted();
        {
          platform::DiagnosticsCapture capture;
          ok = ok && CreateWorld(nullptr, 0, nullptr) == nullptr &&
               capture.Text() == "CreateWorld: the engine is not started (vxeInit)\n";
        }
        ok = ok && vxeInit() == 1;
        World* world = CreateWorld(nullptr, 0, nullptr);
        ok = ok && world != nullptr && GetObjectKindOps(kBMInfo).deleteObject != nullptr;
        if (world != nullptr) DestroyWorld(world);
        vxeShutdown();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The stop frees the math tables, which a world's loading reads (every
// polygon's plane): a stopped engine refuses worlds as one not yet started
// does, and a start after the stop makes them again. A world made before
// the stop goes as any other.
TEST(EngineStart, AStoppedEngineMakesNoWorldsUntilItStartsAgain) {
  ASSERT_EQ(vxeInit(), 1);
  World* before = CreateWorld(nullptr, 0, nullptr);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(vxeShutdown(), 0);
  EXPECT_FALSE(_vxeEngineStarted());
  {
    platform::DiagnosticsCapture capture;
    World* stopped = CreateWorld(nullptr, 0, nullptr);
    EXPECT_EQ(stopped, nullptr);
    EXPECT_EQ(capture.Text(), "CreateWorld: the engine is not started (vxeInit)\n");
    if (stopped != nullptr) DestroyWorld(stopped);
  }
  EXPECT_EQ(DestroyWorld(before), 0);

  ASSERT_EQ(vxeInit(), 1);
  EXPECT_TRUE(_vxeEngineStarted());
  World* town = CreateWorld(nullptr, 0, nullptr);
  ASSERT_NE(town, nullptr);
  ResourceArchive* archive = OpenArchive(VXE_ASSET_DIR "/veltmoor.vxe", 20);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(LoadWorld("veltmoor.wld", town, archive), 0);
  EXPECT_GT(GetRegionCount(town), 1);
  CloseArchive(archive);
  DestroyWorld(town);
  vxeShutdown();
}

// A start that fails (no memory for the math tables) leaves the engine
// stopped, even after a start that succeeded: it makes no worlds.
TEST(EngineStart, AFailedStartMakesNoWorlds) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP() << "allocation wrapper not linked";
  for (const bool startedBefore : {false, true}) {
    SCOPED_TRACE(startedBefore ? "after a start" : "stopped before");
    if (startedBefore) {
      ASSERT_EQ(vxeInit(), 1);
    }
    {
      testing::AllocationFaults faults(0);
      EXPECT_EQ(vxeInit(), kErrMathTablesNoMemory);
    }
    EXPECT_FALSE(_vxeEngineStarted());
    platform::DiagnosticsCapture capture;
    EXPECT_EQ(CreateWorld(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(capture.Text(), "CreateWorld: the engine is not started (vxeInit)\n");
    vxeShutdown();
  }
}

TEST(EngineStart, TangentTreeRefusesIndexesOutsideTheTable) {
  ASSERT_EQ(vxeInit(), 1);
  EXPECT_EQ(_vxeBuildTangentTree(120, 140), kErrTangentTreeRange);
  EXPECT_EQ(_vxeBuildTangentTree(5, 4), 1);  // an empty range succeeds
  vxeShutdown();
}

TEST(EngineSharedBitmap, ForwardsToTheArchiveLoader) {
  EXPECT_EQ(vxeLoadSharedBitmap(nullptr, "palette.bmp", nullptr), -1);  // no archive: cannot open
}

TEST(EngineVersion, NumbersAndTexts) {
  EXPECT_EQ(vxeGetVersionNumber(), 0x15600);
  EXPECT_EQ(vxeGetRevision(), 5);

  struct Case {
    const char* name;
    int32_t (*query)(char*);
    std::string text;  // with its terminator
  };
  const Case cases[] = {
      {"version", vxeGetVersionString, std::string("1.56", 5)},
      {"release date", vxeGetReleaseDate, std::string("Aug 08 1996", 12)},
      {"build date", vxeGetBuildDate, std::string("Aug  8 1996", 12)},  // day padded with a blank
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(c.query(buffer), 1) << c.name;
    EXPECT_EQ(std::string(buffer, c.text.size()), c.text) << c.name;
    EXPECT_EQ(buffer[c.text.size()], '#') << c.name << ": wrote past its terminator";
    EXPECT_EQ(c.query(nullptr), kErrGeneral) << c.name;
  }
}

}  // namespace
}  // namespace vxe
