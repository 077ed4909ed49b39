#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/short_name.h"
#include "platform/env.h"
#include "platform/linux/machine.h"
#include "platform/text.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

class DirSearchTest : public test::TestMachineTest {
 protected:
  // Every entry the search delivers, by name; the error when it fails.
  WinError Search(const std::string& pattern, std::map<std::string, FindData>& found,
                  FindSearchOp op = FindSearchOp::kNameMatch) {
    found.clear();
    FindData entry;
    WinError error = kErrorSuccess;
    std::unique_ptr<DirSearch> search = DefaultEnv().FindFirstFileEx(pattern, op, entry, error);
    if (!search) return error;
    EXPECT_EQ(error, kErrorSuccess);
    do {
      EXPECT_TRUE(found.emplace(entry.name, entry).second) << "twice: " << entry.name;
    } while (search->Next(entry));
    return kErrorSuccess;
  }
  std::set<std::string> Names(const std::string& pattern,
                              FindSearchOp op = FindSearchOp::kNameMatch) {
    std::map<std::string, FindData> found;
    if (Search(pattern, found, op) != kErrorSuccess) return {};  // a failed search finds nothing
    std::set<std::string> names;
    for (const auto& [name, entry] : found) names.insert(name);
    return names;
  }
  std::string C(const std::string& rest) { return machine_.DriveDir('C') + rest; }
};

TEST_F(DirSearchTest, PatternsSelectEntriesByLongOrShortName) {
  for (const char* name : {"Readme.txt", "notes.TXT", "Makefile", "page.html", "archive.tar.gz"}) {
    TestMachine::WriteFile(C("/Dir/") + name, "x");
  }
  TestMachine::MakeDir(C("/Dir/Sub Folder"));
  struct Case {
    const char* pattern;
    std::set<std::string> names;
  } cases[] = {
      {"C:\\Dir\\*.*", {".", "..", "Readme.txt", "notes.TXT", "Makefile", "page.html",
                        "archive.tar.gz", "Sub Folder"}},
      {"C:\\DIR\\*.txt", {"Readme.txt", "notes.TXT"}},
      {"C:\\dir\\*.", {".", "..", "Makefile", "Sub Folder"}},
      {"C:\\dir\\*.htm", {"page.html"}},  // through the alias PAGE~1.HTM
      {"C:\\dir\\?????.txt", {"notes.TXT"}},
      {"C:\\dir\\README.TXT", {"Readme.txt"}},
      {"C:\\dir\\SUBFOL~1", {"Sub Folder"}},
      {"C:\\dir\\*.gz", {"archive.tar.gz"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Names(c.pattern), c.names) << c.pattern;
  }
}

TEST_F(DirSearchTest, ReportsAttributesSizesTimesAndShortNames) {
  TestMachine::WriteFile(C("/d/Long File Name.txt"), "12345");
  TestMachine::WriteFile(C("/d/.hidden"), "");
  TestMachine::WriteFile(C("/d/LOCKED.TXT"), "ro");
  chmod(C("/d/LOCKED.TXT").c_str(), 0444);
  TestMachine::MakeDir(C("/d/Folder"));
  struct utimbuf times = {1000000000, 1200000000};
  utime(C("/d/LOCKED.TXT").c_str(), &times);

  std::map<std::string, FindData> found;
  ASSERT_EQ(Search("C:\\d\\*.*", found), kErrorSuccess);
  const FindData& file = found["Long File Name.txt"];
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.shortName, "LONGFI~1.TXT");
  EXPECT_EQ(file.attributes, uint32_t(kAttrNormal));
  EXPECT_EQ(found[".hidden"].attributes & kAttrHidden, uint32_t(kAttrHidden));
  EXPECT_EQ(found["LOCKED.TXT"].attributes, uint32_t(kAttrReadOnly));
  EXPECT_EQ(found["LOCKED.TXT"].shortName, "");
  EXPECT_EQ(found["LOCKED.TXT"].lastWriteTime, 1200000000);
  EXPECT_EQ(found["LOCKED.TXT"].lastAccessTime, 1000000000);
  EXPECT_EQ(found["Folder"].attributes, uint32_t(kAttrDirectory));
  EXPECT_EQ(found["."].attributes & kAttrDirectory, uint32_t(kAttrDirectory));
  EXPECT_EQ(found[".."].attributes & kAttrDirectory, uint32_t(kAttrDirectory));
}

TEST_F(DirSearchTest, NothingMatchingAndMissingDirectoryAreDifferentErrors) {
  TestMachine::WriteFile(C("/full/a.txt"), "");
  std::map<std::string, FindData> found;
  EXPECT_EQ(Search("C:\\full\\*.doc", found), kErrorFileNotFound);
  EXPECT_EQ(Search("C:\\*.*", found), kErrorSuccess);  // the root has no "." or ".."
  EXPECT_EQ(found.count("."), 0u);
  EXPECT_EQ(Search("D:\\*.*", found), kErrorFileNotFound);  // an empty root
  EXPECT_EQ(Search("C:\\missing\\*.*", found), kErrorPathNotFound);
  EXPECT_EQ(Search("C:\\full\\a.txt\\*.*", found), kErrorPathNotFound);
  EXPECT_EQ(Search("Q:\\*.*", found), kErrorPathNotFound);
  EXPECT_EQ(Search("C:\\full\\", found), kErrorFileNotFound);
  EXPECT_EQ(Search("C:\\fu*\\*.*", found), kErrorInvalidName);
}

TEST_F(DirSearchTest, DirectoryLinksAreNotFollowed) {
  TestMachine::MakeDir(C("/tree/real"));
  TestMachine::WriteFile(C("/tree/file.txt"), "abc");
  ASSERT_EQ(symlink(C("/tree/real").c_str(), C("/tree/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(C("/tree/file.txt").c_str(), C("/tree/filelink").c_str()), 0);
  ASSERT_EQ(symlink(C("/tree/gone").c_str(), C("/tree/dangling").c_str()), 0);
  std::map<std::string, FindData> found;
  ASSERT_EQ(Search("C:\\tree\\*", found), kErrorSuccess);
  EXPECT_EQ(found.count("dirlink"), 0u);
  EXPECT_EQ(found.count("dangling"), 0u);
  ASSERT_EQ(found.count("filelink"), 1u);
  EXPECT_EQ(found["filelink"].size, 3u);
}

// Narrowed to directories, the search delivers exactly the directories the
// full search delivers, with the same details, and skips the rest unread.
TEST_F(DirSearchTest, NarrowedToDirectoriesDeliversTheSameDirectories) {
  TestMachine::MakeDir(C("/mix/Plain"));
  TestMachine::MakeDir(C("/mix/Long Folder Name"));
  TestMachine::MakeDir(C("/mix/.config"));
  TestMachine::MakeDir(C("/mix/Marked"));
  TestMachine::MakeDir(C("/mix/real/inner"));
  TestMachine::WriteFile(C("/mix/file.txt"), "abc");
  TestMachine::WriteFile(C("/mix/Folder.dat"), "");
  ASSERT_EQ(symlink(C("/mix/real").c_str(), C("/mix/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(C("/mix/file.txt").c_str(), C("/mix/filelink").c_str()), 0);
  ASSERT_EQ(symlink(C("/mix/gone").c_str(), C("/mix/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(C("/mix/pipe").c_str(), 0644), 0);
  ASSERT_EQ(DefaultEnv().SetFileAttributes("C:\\mix\\Marked", kAttrDirectory | kAttrSystem),
            kErrorSuccess);

  for (const char* pattern : {"C:\\mix\\*.*", "C:\\MIX\\*", "C:\\mix\\LONGFO~1",
                              "C:\\mix\\F*", "C:\\mix\\real", "C:\\mix\\nothing"}) {
    std::map<std::string, FindData> all, narrowed;
    const WinError allError = Search(pattern, all);
    const WinError narrowedError = Search(pattern, narrowed, FindSearchOp::kLimitToDirectories);
    std::erase_if(all, [](const auto& item) { return !(item.second.attributes & kAttrDirectory); });
    EXPECT_EQ(narrowedError, all.empty() ? kErrorFileNotFound : allError) << pattern;
    ASSERT_EQ(narrowed.size(), all.size()) << pattern;
    for (const auto& [name, entry] : all) {
      ASSERT_EQ(narrowed.count(name), 1u) << pattern << " " << name;
      const FindData& other = narrowed[name];
      EXPECT_EQ(other.attributes, entry.attributes) << name;
      EXPECT_EQ(other.shortName, entry.shortName) << name;
      EXPECT_EQ(other.creationTime, entry.creationTime) << name;
      EXPECT_EQ(other.lastWriteTime, entry.lastWriteTime) << name;
    }
  }
  EXPECT_EQ(Names("C:\\mix\\*.*", FindSearchOp::kLimitToDirectories),
            (std::set<std::string>{".", "..", "Plain", "Long Folder Name", ".config", "Marked",
                                   "real"}));
  std::map<std::string, FindData> narrowed;
  ASSERT_EQ(Search("C:\\mix\\*.*", narrowed, FindSearchOp::kLimitToDirectories), kErrorSuccess);
  EXPECT_EQ(narrowed["Marked"].attributes, uint32_t(kAttrDirectory | kAttrSystem));
  EXPECT_EQ(narrowed[".config"].attributes, uint32_t(kAttrDirectory | kAttrHidden));
}

TEST_F(DirSearchTest, NamesAreAnsiAndNamesWithoutAnAnsiFormAreLeftOut) {
  TestMachine::WriteFile(C("/names/caf\xc3\xa9.txt"), "");    // UTF-8 on disk
  TestMachine::WriteFile(C("/names/\xe4\xb8\xad.txt"), "");   // no 1252 form
  TestMachine::WriteFile(C("/names/latin1-\xe9.txt"), "");     // not UTF-8 at all
  EXPECT_EQ(Names("C:\\names\\*.*"), (std::set<std::string>{".", "..", "caf\xe9.txt"}));
  EXPECT_NO_THROW(DefaultEnv().OpenFile("C:\\NAMES\\CAF\xc9.TXT", kModeRead | kShareDenyNone));
}

TEST_F(DirSearchTest, StaysOnTheFileSystemItStartedOn) {
  struct stat root, proc;
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "/proc is not a separate mount here";
  }
  machine_.SetDrive('R', "/", "fixed");
  for (FindSearchOp op : {FindSearchOp::kNameMatch, FindSearchOp::kLimitToDirectories}) {
    std::set<std::string> names = Names("R:\\*.*", op);
    EXPECT_FALSE(names.empty());
    EXPECT_EQ(names.count("proc"), 0u);
  }
}

TEST_F(DirSearchTest, AliasesAreStableForTheSameDirectoryContents) {
  TestMachine::WriteFile(C("/al/Second Long.txt"), "");
  TestMachine::WriteFile(C("/al/First Long.txt"), "");
  TestMachine::WriteFile(C("/al/secondlo.txt"), "");  // a real 8.3 name
  std::map<std::string, FindData> found;
  ASSERT_EQ(Search("C:\\al\\*.txt", found), kErrorSuccess);
  EXPECT_EQ(found["First Long.txt"].shortName, "FIRSTL~1.TXT");
  EXPECT_EQ(found["Second Long.txt"].shortName, "SECOND~1.TXT");
  EXPECT_EQ(found["secondlo.txt"].shortName, "");
  // The alias the search reports opens the file.
  EXPECT_NO_THROW(DefaultEnv().OpenFile("C:\\AL\\SECOND~1.TXT", kModeRead | kShareDenyNone));
}

TEST_F(DirSearchTest, SearchResolutionAndShortPathsAgreeInACrowdedDirectory) {
  // Enough names on one stem to reach the hashed aliases, real 8.3 names on
  // one numbered and one hashed alias they would take, and a directory.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("Crowded entry " + std::to_string(i) + ".txt");
  names.push_back("CROWDE~2.TXT");
  names.push_back(MakeHashedAlias("Crowded entry 30.txt", 1));
  for (const std::string& name : names) TestMachine::WriteFile(C("/crowd/") + name, name);
  TestMachine::MakeDir(C("/crowd/Crowded folder"));
  names.push_back("Crowded folder");

  std::map<std::string, FindData> found;
  ASSERT_EQ(Search("C:\\crowd\\*.*", found), kErrorSuccess);
  ASSERT_EQ(found.size(), names.size() + 2);  // and "." and ".."
  std::set<std::string> shortNames;
  int hashed = 0;
  for (const std::string& name : names) {
    ASSERT_EQ(found.count(name), 1u) << name;
    const std::string& alias = found[name].shortName;
    const std::string shortName = alias.empty() ? name : alias;
    EXPECT_TRUE(shortNames.insert(ToUpper1252(shortName)).second) << "twice: " << shortName;
    if (!alias.empty() && alias.rfind("CROWDE~", 0) != 0) ++hashed;
    // Resolution takes the short name to the entry, the short path is made
    // of it, and a search for it finds that entry alone.
    EXPECT_EQ(ResolveWindowsPath("C:\\CROWD\\" + shortName), C("/crowd/") + name) << name;
    std::string shortPath;
    EXPECT_EQ(DefaultEnv().GetShortPathName("C:\\crowd\\" + name, shortPath), kErrorSuccess);
    EXPECT_EQ(shortPath, "C:\\crowd\\" + shortName);
    EXPECT_EQ(Names("C:\\crowd\\" + shortName), std::set<std::string>{name}) << shortName;
  }
  EXPECT_GT(hashed, 30);
  EXPECT_EQ(found["Crowded entry 30.txt"].shortName, MakeHashedAlias("Crowded entry 30.txt", 2));
}

}  // namespace
}  // namespace platform
