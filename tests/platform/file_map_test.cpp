// The current directory as the program sees it.
#include "platform/file_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Moves into a fresh directory for the test and back out at its end.
class CurrentDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char* was = ::getcwd(nullptr, 0);
    ASSERT_NE(was, nullptr);
    previous_ = was;
    std::free(was);
    char pattern[] = "/tmp/vxe_cwd_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_EQ(::chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(previous_.c_str()), 0);
    // Only the folder this test made: none when its set-up failed.
    if (root_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(root_, error);
    EXPECT_FALSE(error) << root_ << ": " << error.message();
  }

  std::string previous_;
  std::string root_;
};

TEST_F(CurrentDirectoryTest, LongPathsAndARemovedDirectory) {
  EXPECT_EQ(platform::CurrentDirectory(), root_);

  // A path far longer than a first guess at its size.
  std::string deep = root_;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "a_rather_long_directory_name_" + std::to_string(i);
    ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(name.c_str()), 0);
    deep += "/" + name;
  }
  ASSERT_GT(deep.size(), 1024u);
  EXPECT_EQ(platform::CurrentDirectory(), deep);

  // The directory the program stands in is removed under it.
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  ASSERT_EQ(::mkdir("gone", 0700), 0);
  ASSERT_EQ(::chdir("gone"), 0);
  ASSERT_EQ(::rmdir((root_ + "/gone").c_str()), 0);
  EXPECT_EQ(platform::CurrentDirectory(), ".");
}

}  // namespace
