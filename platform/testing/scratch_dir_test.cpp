#include "platform/testing/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform::test {
namespace {

namespace fs = std::filesystem;

TEST(ScratchDir, EachIsANewDirectoryBelowTheTestTemporaryFolder) {
  ScratchDir a("probe");
  ScratchDir b("probe");
  EXPECT_NE(a.path(), b.path());
  for (const ScratchDir* dir : {&a, &b}) {
    EXPECT_TRUE(fs::is_directory(dir->path())) << dir->path();
    EXPECT_TRUE(fs::is_empty(dir->path())) << dir->path();
    EXPECT_EQ(fs::path(dir->path()).filename().string().rfind("probe-", 0), 0u) << dir->path();
    if (const char* base = std::getenv("PALIMAR_TEST_TMP"); base && *base) {
      EXPECT_EQ(fs::path(dir->path()).parent_path(), fs::canonical(base)) << dir->path();
    }
  }
}

// What a test leaves behind goes too, read-only directories included.
TEST(ScratchDir, DestructionRemovesEverythingInside) {
  std::string path;
  {
    ScratchDir dir;
    path = dir.path();
    fs::create_directories(path + "/a/b");
    std::ofstream(path + "/a/b/file") << "x";
    std::ofstream(path + "/top") << "y";
    fs::permissions(path + "/a/b", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(path + "/a", fs::perms::owner_read | fs::perms::owner_exec);
  }
  EXPECT_FALSE(fs::exists(path)) << path;
}

}  // namespace
}  // namespace platform::test
