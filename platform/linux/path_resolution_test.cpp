#include "platform/linux/path_resolution.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/linux/machine.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

class PathResolutionTest : public test::TestMachineTest {
 protected:
  void SetUp() override {
    TestMachine::WriteFile(machine_.Linux("C:\\Program Files\\Long Name File.txt"), "1");
    TestMachine::WriteFile(machine_.Linux("C:\\Program Files\\Long Name Other.txt"), "2");
    TestMachine::WriteFile(machine_.Linux("C:\\Docs\\ReadMe.TXT"), "3");
    TestMachine::WriteFile(machine_.ShareDir() + "/Apps/Tool.exe", "4");
    TestMachine::WriteFile(machine_.DriveDir('D') + "/SETUP.INI", "5");
  }
  std::string C(const std::string& rest) { return machine_.DriveDir('C') + rest; }
};

TEST_F(PathResolutionTest, ResolvesThroughDrivesSharesAndAliases) {
  ASSERT_EQ(DefaultEnv().SetCurrentDirectory("C:\\DOCS"), kErrorSuccess);
  struct Case {
    const char* windows;
    std::string linux;
  } cases[] = {
      {"C:\\docs\\readme.txt", C("/Docs/ReadMe.TXT")},
      {"c:\\DOCS\\README.TXT", C("/Docs/ReadMe.TXT")},
      {"C:\\PROGRA~1\\LONGNA~1.TXT", C("/Program Files/Long Name File.txt")},
      {"C:\\progra~1\\longna~2.txt", C("/Program Files/Long Name Other.txt")},
      {"C:\\Program Files\\LONGNA~2.TXT", C("/Program Files/Long Name Other.txt")},
      {"readme.txt", C("/Docs/ReadMe.TXT")},
      {"..\\program files", C("/Program Files")},
      {"C:readme.txt", C("/Docs/ReadMe.TXT")},
      {"D:setup.ini", machine_.DriveDir('D') + "/SETUP.INI"},
      {"\\\\testsrv\\share\\APPS\\TOOL.EXE", machine_.ShareDir() + "/Apps/Tool.exe"},
      {"//TESTSRV/Share/apps", machine_.ShareDir() + "/Apps"},
      // Missing names keep the spelling given, below an existing match too.
      {"C:\\Docs\\New File.Txt", C("/Docs/New File.Txt")},
      {"C:\\docs\\NewDir\\Sub\\X.txt", C("/Docs/NewDir/Sub/X.txt")},
      {"C:\\", C("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows);
    std::optional<std::string> linux = ResolveWindowsPath(c.windows);
    ASSERT_TRUE(linux.has_value());
    EXPECT_EQ(*linux, c.linux);
  }
}

TEST_F(PathResolutionTest, ExactSpellingWinsBetweenNamesDifferingInCase) {
  TestMachine::WriteFile(C("/twin.txt"), "lower");
  TestMachine::WriteFile(C("/TWIN.TXT"), "upper");
  EXPECT_EQ(ResolveWindowsPath("C:\\TWIN.TXT"), C("/TWIN.TXT"));
  EXPECT_EQ(ResolveWindowsPath("C:\\twin.txt"), C("/twin.txt"));
}

TEST_F(PathResolutionTest, ExistenceFlagsTellMissingFileFromMissingDirectory) {
  ResolvedPath resolved;
  ASSERT_EQ(ResolvePath(*GetMachineConfig(), "C:\\Docs\\nothing.txt", resolved), kErrorSuccess);
  EXPECT_TRUE(resolved.parentExists);
  EXPECT_FALSE(resolved.exists);
  ASSERT_EQ(ResolvePath(*GetMachineConfig(), "C:\\Nowhere\\nothing.txt", resolved), kErrorSuccess);
  EXPECT_FALSE(resolved.parentExists);
  // A file used as a directory is no directory.
  ASSERT_EQ(ResolvePath(*GetMachineConfig(), "C:\\Docs\\readme.txt\\x", resolved), kErrorSuccess);
  EXPECT_FALSE(resolved.parentExists);
}

// The device of the directory holding the last name comes with the
// resolution, for a name found in any spelling, through a link to a
// directory, at the root, and for the pattern of a search.
TEST_F(PathResolutionTest, ParentDeviceIsTheDirectorysOwn) {
  ASSERT_EQ(symlink(C("/Docs").c_str(), C("/DocLink").c_str()), 0);
  struct stat docs;
  ASSERT_EQ(stat(C("/Docs").c_str(), &docs), 0);
  for (const char* path : {"C:\\docs\\ReadMe.TXT", "C:\\DocLink\\x", "C:\\Docs", "C:\\DOCS\\*.*"}) {
    ResolvedPath resolved;
    ASSERT_EQ(ResolvePath(*GetMachineConfig(), path, resolved, true), kErrorSuccess) << path;
    EXPECT_TRUE(resolved.parentExists) << path;
    EXPECT_EQ(resolved.parentDevice, docs.st_dev) << path;
  }
}

TEST_F(PathResolutionTest, LinksInThePathAreFollowedForDirectories) {
  // A link to a directory leads on; a dangling link exists as a last name
  // but holds nothing; a link to a file is no directory.
  ASSERT_EQ(symlink(C("/Docs").c_str(), C("/DocLink").c_str()), 0);
  ASSERT_EQ(symlink(C("/Gone").c_str(), C("/Dangling").c_str()), 0);
  ASSERT_EQ(symlink(C("/Docs/ReadMe.TXT").c_str(), C("/FileLink").c_str()), 0);
  struct Case {
    const char* windows;
    bool parentExists;
    bool exists;
  } cases[] = {
      {"C:\\DocLink\\readme.txt", true, true},
      {"C:\\doclink\\readme.txt", true, true},
      {"C:\\Dangling", true, true},
      {"C:\\Dangling\\x", false, false},
      {"C:\\FileLink\\x", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows);
    ResolvedPath resolved;
    ASSERT_EQ(ResolvePath(*GetMachineConfig(), c.windows, resolved), kErrorSuccess);
    EXPECT_EQ(resolved.parentExists, c.parentExists);
    EXPECT_EQ(resolved.exists, c.exists);
  }
}

TEST_F(PathResolutionTest, UnknownRootsAndBadText) {
  struct Case {
    std::string windows;
    WinError error;
  } cases[] = {
      {"Q:\\file.txt", kErrorPathNotFound},
      {"\\\\NOSERVER\\SHARE\\x", kErrorBadNetPath},
      {"\\\\TESTSRV\\NOSHARE\\x", kErrorBadNetName},
      {"", kErrorPathNotFound},
      {"C:\\a\\\x90", kErrorInvalidName},
      {"C:\\" + std::string(300, 'a'), kErrorFilenameExcedRange},
      {std::string("C:\\a\0", 5), kErrorInvalidName},
  };
  for (const auto& c : cases) {
    ResolvedPath resolved;
    EXPECT_EQ(ResolvePath(*GetMachineConfig(), c.windows, resolved), c.error) << c.windows;
    EXPECT_FALSE(ResolveWindowsPath(c.windows).has_value());
  }
}

TEST_F(PathResolutionTest, MapsBackThroughTheLongestRoot) {
  // E: lies inside C:, so its files map back to E:.
  machine_.SetDrive('E', C("/Program Files"), "fixed");
  struct Case {
    std::string linux;
    std::optional<std::string> windows;
  } cases[] = {
      {C("/Docs/ReadMe.TXT"), "C:\\Docs\\ReadMe.TXT"},
      {C("/Program Files/Long Name File.txt"), "E:\\Long Name File.txt"},
      {C(""), "C:\\"},
      {C("/Docs/../Docs/./x"), "C:\\Docs\\x"},
      {machine_.ShareDir() + "/Apps", "\\\\TESTSRV\\SHARE\\Apps"},
      {machine_.DriveDir('D'), "D:\\"},
      {"/definitely/elsewhere", std::nullopt},
      {"relative/path", std::nullopt},
      {C("/caf\xc3\xa9"), "C:\\caf\xe9"},
      {C("/\xe4\xb8\xad"), std::nullopt},  // no 1252 form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToWindowsPath(c.linux), c.windows) << c.linux;
  }
}

TEST_F(PathResolutionTest, ShortAndFullPathNames) {
  Env& env = DefaultEnv();
  std::string shortPath;
  ASSERT_EQ(env.GetShortPathName("c:\\program files\\long name other.txt", shortPath),
            kErrorSuccess);
  EXPECT_EQ(shortPath, "C:\\PROGRA~1\\LONGNA~2.TXT");
  ASSERT_EQ(env.GetShortPathName("C:\\docs\\readme.txt", shortPath), kErrorSuccess);
  EXPECT_EQ(shortPath, "C:\\Docs\\ReadMe.TXT");
  EXPECT_EQ(env.GetShortPathName("C:\\docs\\missing.txt", shortPath), kErrorFileNotFound);
  EXPECT_EQ(env.GetShortPathName("C:\\nodir\\missing.txt", shortPath), kErrorPathNotFound);

  ASSERT_EQ(env.SetCurrentDirectory("c:\\docs"), kErrorSuccess);
  std::string full;
  ASSERT_EQ(env.GetFullPathName("..\\x\\*.txt", full), kErrorSuccess);
  EXPECT_EQ(full, "C:\\x\\*.txt");
  ASSERT_EQ(env.GetFullPathName("sub\\", full), kErrorSuccess);
  EXPECT_EQ(full, "C:\\docs\\sub\\");
}

}  // namespace
}  // namespace platform
