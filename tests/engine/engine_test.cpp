#include "engine/engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/math_tables.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "platform/diagnostics.h"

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
// engine); after the start a world comes, and the kinds stay known after the
// stop.
TEST(EngineStartDeathTest, AWorldBeforeTheStartIsRefusedAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = !_vxeObjectKindsRegistered();
        {
          platform::DiagnosticsCapture capture;
          ok = ok && CreateWorld(nullptr, 0, nullptr) == nullptr &&
               capture.Text() == "CreateWorld: the engine is not started (vxeInit)\n";
        }
        ok = ok && vxeInit() == 1 && vxeShutdown() == 0;
        World* world = CreateWorld(nullptr, 0, nullptr);
        ok = ok && world != nullptr && GetObjectKindOps(kBMInfo).deleteObject != nullptr;
        if (world != nullptr) DestroyWorld(world);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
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
