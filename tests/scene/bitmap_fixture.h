// A world with an open archive of small 8-bit bitmaps, for the bitmap-info
// and sprite tests. The archive is closed as soon as it is set up, the way the
// client closes its world archive after loading: bitmaps must keep it alive.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/scene/archive.h"
#include "engine/scene/bitmap_info.h"
#include "tests/support/archive_writer.h"
#include "tests/support/bmp_writer.h"

namespace vxe::testing {

// Member "bN.bmp" is an (N + 2) x 2 bitmap whose every pixel is N + 1.
inline BmpImage NumberedBitmap(int n) {
  return Bmp8(n + 2, 2, [n](int, int) { return static_cast<uint8_t>(n + 1); });
}

class BitmapWorldTest : public ::testing::Test {
 protected:
  static constexpr int kBitmaps = 4;

  void SetUp() override {
    std::vector<ArchiveMember> members;
    for (int n = 0; n < kBitmaps; ++n) {
      members.push_back({"b" + std::to_string(n) + ".bmp", BuildBmp(NumberedBitmap(n))});
    }
    members.push_back({"junk.bmp", TextBytes("not a bitmap")});
    archiveFile_ = std::make_unique<ScratchFile>(BuildArchive(members), ".vxe");
    archive_ = OpenArchive(archiveFile_->path(), 4);
    ASSERT_NE(archive_, nullptr);
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
  }

  void TearDown() override {
    CloseArchive(archive_);
    DestroyWorld(world_);
  }

  // Bitmap N of the archive, tagged "bmN".
  BMInfoHandle Bitmap(int n) {
    std::string name = "b" + std::to_string(n) + ".bmp";
    std::string tag = "bm" + std::to_string(n);
    return vxeDefineBMInfo(world_, tag.c_str(), name.c_str(), archive_);
  }

  std::unique_ptr<ScratchFile> archiveFile_;
  ResourceArchive* archive_ = nullptr;
  World* world_ = nullptr;
};

}  // namespace vxe::testing
