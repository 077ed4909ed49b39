#include "drbatch/base/find_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drbatch/base/file_calls.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

using platform::FindData;

FindData Entry(const std::string& name, uint32_t attributes, uint64_t size = 0,
               const std::string& shortName = "") {
  FindData e;
  e.name = name;
  e.shortName = shortName;
  e.attributes = attributes;
  e.size = size;
  return e;
}

// Answers directory searches from a script and counts closed searches.
class ScriptedDirEnv : public platform::EnvWrapper {
 public:
  ScriptedDirEnv() : EnvWrapper(platform::DefaultEnv()) {}

  std::vector<FindData> entries;
  platform::WinError failure = platform::kErrorSuccess;  // error for every search when set
  int closed = 0;

  std::unique_ptr<platform::DirSearch> FindFirstFile(const std::string&, FindData& first,
                                                     platform::WinError& error) override {
    if (failure != platform::kErrorSuccess || entries.empty()) {
      error = failure != platform::kErrorSuccess ? failure : platform::kErrorFileNotFound;
      return nullptr;
    }
    error = platform::kErrorSuccess;
    first = entries[0];
    return std::make_unique<Search>(*this);
  }

 private:
  class Search : public platform::DirSearch {
   public:
    explicit Search(ScriptedDirEnv& env) : env_(env) {}
    ~Search() override { ++env_.closed; }
    bool Next(FindData& entry) override {
      if (next_ >= env_.entries.size()) return false;
      entry = env_.entries[next_++];
      return true;
    }

   private:
    ScriptedDirEnv& env_;
    size_t next_ = 1;
  };
};

// Every name a search reports, FindFirst then FindNext until FALSE.
std::vector<std::string> Names(const std::string& pattern, uint32_t mask) {
  std::vector<std::string> names;
  FINDRECORD record;
  for (bool found = FindFirst(pattern, mask, record); found; found = FindNext(record)) {
    EXPECT_EQ(record.szName[12], '\0');
    EXPECT_EQ(record.nAttribMask, mask);
    names.push_back(record.szName);
  }
  EXPECT_EQ(record.hFind, nullptr);
  EXPECT_FALSE(FindNext(record));
  return names;
}

class FindFirstScripted : public platform::test::TestMachineTest {
 protected:
  ScriptedDirEnv env_;
  platform::ScopedEnv scoped_{env_};
};

TEST_F(FindFirstScripted, MaskAdmitsDirectoriesHiddenAndSystemOnlyWhenAsked) {
  env_.entries = {Entry("SUB", 0x10),   Entry("HID", 0x02), Entry("SYS", 0x04),
                  Entry("RO.TXT", 0x01), Entry("ARC.TXT", 0x20), Entry("NORM", 0x80),
                  Entry("HDIR", 0x12)};
  using Names_ = std::vector<std::string>;
  struct {
    uint32_t mask;
    Names_ expected;
  } cases[] = {
      {0x00, {"RO.TXT", "ARC.TXT", "NORM"}},
      {0x01, {"RO.TXT", "ARC.TXT", "NORM"}},  // read-only and archive never exclude
      {0x20, {"RO.TXT", "ARC.TXT", "NORM"}},
      {0x10, {"SUB", "RO.TXT", "ARC.TXT", "NORM"}},
      {0x02, {"HID", "RO.TXT", "ARC.TXT", "NORM"}},
      {0x04, {"SYS", "RO.TXT", "ARC.TXT", "NORM"}},
      {0x12, {"SUB", "HID", "RO.TXT", "ARC.TXT", "NORM", "HDIR"}},
      {0x16, {"SUB", "HID", "SYS", "RO.TXT", "ARC.TXT", "NORM", "HDIR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(Names("C:\\*.*", c.mask), c.expected);
  }
  EXPECT_EQ(env_.closed, 8);  // every search ended when its entries ran out
}

TEST_F(FindFirstScripted, NothingPassingTheMaskIsFalse) {
  env_.entries = {Entry("A", 0x10), Entry("B", 0x02)};
  FINDRECORD record;
  EXPECT_FALSE(FindFirst("C:\\*.*", 0, record));
  EXPECT_EQ(record.hFind, nullptr);
  EXPECT_EQ(env_.closed, 1);
}

TEST_F(FindFirstScripted, RecordFields) {
  env_.entries = {Entry("AVERYLONGFILENAME.TEXT", 0x2021, 0x100000005ull),
                  Entry("Long Name.txt", 0x20, 7, "LONGNA~1.TXT"), Entry("SHORT.TXT", 0x20, 1)};
  FINDRECORD record;
  ASSERT_TRUE(FindFirst("C:\\*.*", 0, record));
  EXPECT_STREQ(record.szName, "AVERYLONGFIL");  // no alias: long name cut to 12
  EXPECT_EQ(record.bAttrib, 0x21);               // low byte only
  EXPECT_EQ(record.dwSize, 5u);                   // low 32 bits
  ASSERT_TRUE(FindNext(record));
  EXPECT_STREQ(record.szName, "LONGNA~1.TXT");
  EXPECT_EQ(record.dwSize, 7u);
  ASSERT_TRUE(FindNext(record));
  EXPECT_STREQ(record.szName, "SHORT.TXT");
  EXPECT_EQ(record.szName[9], '\0');  // rest of the field cleared
  EXPECT_EQ(record.szName[11], '\0');
  EXPECT_FALSE(FindNext(record));
}

TEST_F(FindFirstScripted, EmptyDirectoryAnswersWithOneDotEntry) {
  struct {
    const char* pattern;
    uint32_t mask;
    platform::WinError error;
    bool dot;
  } cases[] = {
      {"X:\\*.*", 0x11, platform::kErrorFileNotFound, true},
      {"X:\\*", 0x10, platform::kErrorFileNotFound, true},
      {"X:\\DIR\\FILE?.TXT", 0x16, platform::kErrorFileNotFound, true},
      {"X:\\*.*", 0x01, platform::kErrorFileNotFound, false},     // no directory bit
      {"X:\\NAME.TXT", 0x10, platform::kErrorFileNotFound, false},  // no wildcard
      {"X:\\MISSING\\*.*", 0x10, platform::kErrorPathNotFound, false},
      {"Q:\\*.*", 0x10, platform::kErrorInvalidDrive, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    env_.failure = c.error;
    FINDRECORD record;
    ASSERT_EQ(FindFirst(c.pattern, c.mask, record), c.dot);
    EXPECT_EQ(record.hFind, nullptr);
    if (c.dot) {
      EXPECT_STREQ(record.szName, ".");
      EXPECT_EQ(record.bAttrib, 0x10);
      EXPECT_EQ(record.dwSize, 0u);
      EXPECT_EQ(record.nAttribMask, c.mask);
    }
    EXPECT_FALSE(FindNext(record));
  }
}

// The same on real directories of a test machine.
class FindFirstOnDisk : public platform::test::TestMachineTest {};

TEST_F(FindFirstOnDisk, EmptyDriveRootGivesDotEntry) {
  const std::string empty = machine_.root() + "/empty";
  platform::test::TestMachine::MakeDir(empty);
  machine_.SetDrive('E', empty);
  FINDRECORD record;
  ASSERT_TRUE(FindFirst("E:\\*.*", 0x11, record));
  EXPECT_STREQ(record.szName, ".");
  EXPECT_EQ(record.bAttrib, 0x10);
  EXPECT_FALSE(FindNext(record));

  EXPECT_FALSE(FindFirst("E:\\*.*", 0x01, record));     // no directory bit
  EXPECT_FALSE(FindFirst("C:\\MISSING\\*.*", 0x11, record));  // missing directory
  EXPECT_FALSE(FindFirst("C:\\MISSING\\A.TXT", 0x16, record));
}

TEST_F(FindFirstOnDisk, MaskAndNamesOnRealFiles) {
  using platform::test::TestMachine;
  TestMachine::WriteFile(machine_.Linux("C:\\LIST\\PLAIN.TXT"), "12345");
  TestMachine::WriteFile(machine_.Linux("C:\\LIST\\.hidden"), "h");
  TestMachine::WriteFile(machine_.Linux("C:\\LIST\\A very long file name.text"), "");
  TestMachine::WriteFile(machine_.Linux("C:\\LIST\\SYSTEM.DAT"), "");
  TestMachine::MakeDir(machine_.Linux("C:\\LIST\\SUBDIR"));
  const bool haveSystem = SetAttributes("C:\\LIST\\SYSTEM.DAT", platform::kAttrSystem);

  // Mask 0: no directory, no hidden file, no system file.
  std::vector<std::string> plain = Names("C:\\LIST\\*.*", 0);
  std::sort(plain.begin(), plain.end());
  ASSERT_EQ(plain.size(), haveSystem ? 2u : 3u);
  // The long name is reported by its 8.3 alias, whatever the platform made.
  EXPECT_NE(plain[0].find('~'), std::string::npos) << plain[0];
  EXPECT_EQ(plain[1], "PLAIN.TXT");

  const std::vector<std::string> all = Names("C:\\LIST\\*.*", 0x16);
  EXPECT_NE(std::find(all.begin(), all.end(), "SUBDIR"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "SYSTEM.DAT"), all.end());
  EXPECT_GE(all.size(), 5u);  // plus the hidden file and the directory

  FINDRECORD record;
  ASSERT_TRUE(FindFirst("C:\\LIST\\PLAIN.TXT", 0, record));
  EXPECT_EQ(record.dwSize, 5u);
  EXPECT_FALSE(FindNext(record));
}

}  // namespace
}  // namespace drbatch
