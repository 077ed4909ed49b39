// FileContains and GetIniValue on files of a test machine.
#include "pkbatch/file_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "platform/testing/fault_env.h"
#include "platform/testing/test_machine.h"

namespace pkbatch {
namespace {

class FileReadersTest : public platform::test::TestMachineTest {
 protected:
  void Put(const std::string& windowsPath, const std::string& content) {
    platform::test::TestMachine::WriteFile(machine_.Linux(windowsPath), content);
  }
};

TEST_F(FileReadersTest, FileContainsFindsTheFirstPieceWithTheText) {
  Put("C:\\A.TXT", "first line\r\nSay Hello World\r\nhello again\n");
  Put("C:\\ANSI.TXT", "caf\xE9 cr\xE8me\n");
  Put("C:\\UTF16.TXT", std::string("\xFF\xFE"
                                   "h\0\xE9\0l\0l\0o\0\r\0\n\0",
                                   16));
  Put("C:\\EMPTY.TXT", "");
  // "needle" split by the 1023-character pieces of a long line.
  Put("C:\\SPLIT.TXT", std::string(1020, '.') + "needle\n");
  Put("C:\\TAIL.TXT", std::string(1023, '.') + "needle\n");
  struct Case {
    const char* file;
    const char* search;
    bool found;
    std::string line;
  } cases[] = {
      {"C:\\A.TXT", "hello", true, "Say Hello World"},
      {"C:\\A.TXT", "AGAIN", true, "hello again"},
      {"C:\\A.TXT", "first line", true, "first line"},
      {"C:\\A.TXT", "\r", false, ""},  // the line end is no part of the line
      {"C:\\A.TXT", "nope", false, ""},
      {"C:\\A.TXT", "", true, "first line"},
      {"C:\\ANSI.TXT", "CAF\xC9 CR\xC8ME", true, "caf\xE9 cr\xE8me"},  // ANSI case pairs
      {"C:\\UTF16.TXT", "H\xC9LLO", true, "h\xE9llo"},
      {"C:\\EMPTY.TXT", "", false, ""},
      {"C:\\SPLIT.TXT", "needle", false, ""},
      {"C:\\TAIL.TXT", "needle", true, "needle"},
      {"C:\\MISSING.TXT", "", false, ""},
      {"C:\\WINDOWS", "", false, ""},  // a directory reads as nothing
  };
  for (const Case& c : cases) {
    std::string line = "unchanged";
    EXPECT_EQ(FileContains(c.file, c.search, line), c.found) << c.file << " " << c.search;
    EXPECT_EQ(line, c.found ? c.line : "unchanged") << c.file << " " << c.search;
  }
}

TEST_F(FileReadersTest, ReadErrorsEndTheSearchWithNotFound) {
  Put("C:\\A.TXT", "one\ntwo\n");
  platform::test::FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  faults.FailRead("C:\\A.TXT", platform::kCauseHardIO, 1);
  std::string line;
  EXPECT_FALSE(FileContains("C:\\A.TXT", "two", line));
  std::string value;
  Put("C:\\B.INI", "[s]\nk=v\n");
  faults.FailRead("C:\\B.INI", platform::kCauseHardIO, 1);
  EXPECT_FALSE(GetIniValue("C:\\B.INI", "s", "k", value));
  faults.FailOpen("C:\\A.TXT");
  EXPECT_FALSE(FileContains("C:\\A.TXT", "", line));
}

TEST_F(FileReadersTest, GetIniValueFollowsTheLineRules) {
  Put("C:\\WIN.INI",
      "load=before the section\n"
      "[windowsXP]\n"
      "load=wrong section\n"
      "  [Windows]   ; the section\n"
      "\n"
      "loader=not the key\n"
      "load\n"
      "   load = x.exe  ; comment kept  \n"
      "load=second\n"
      "Run = \n"
      "\tTabbed\t=\tvalue\n"
      "EMPTY=\n"
      "[Other]\n"
      "only=here\n"
      "  [ Spaced ]\n"
      "k=v\n");
  Put("C:\\BOM.INI", "\xEF\xBB\xBF[Sec]\r\nKey=Value\r\n");
  Put("C:\\LONG.INI", "[s]\n" + std::string(1030, ' ') + "k=far\nk=near\n");
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    bool found;
    const char* value;
  } cases[] = {
      {"C:\\WIN.INI", "Windows", "load", true, "x.exe  ; comment kept  "},
      {"C:\\WIN.INI", "[WINDOWS]", "LOAD", true, "x.exe  ; comment kept  "},
      {"C:\\WIN.INI", "windows]", "load", true, "x.exe  ; comment kept  "},
      {"C:\\WIN.INI", "Windows", "run", true, ""},
      {"C:\\WIN.INI", "Windows", "tabbed", true, "value"},
      {"C:\\WIN.INI", "Windows", "empty", true, ""},
      {"C:\\WIN.INI", "Windows", "only", false, ""},  // the next section ends the search
      {"C:\\WIN.INI", "Windows", "lo", false, ""},
      {"C:\\WIN.INI", "Other", "only", true, "here"},
      {"C:\\WIN.INI", "windowsXP", "load", true, "wrong section"},
      {"C:\\WIN.INI", "Missing", "load", false, ""},
      {"C:\\WIN.INI", " Spaced ", "k", true, "v"},
      {"C:\\WIN.INI", "Spaced", "k", false, ""},
      {"C:\\BOM.INI", "sec", "key", true, "Value"},
      // The rest of a long line after its first 1023 characters is a line.
      {"C:\\LONG.INI", "s", "k", true, "far"},
      {"C:\\NONE.INI", "s", "k", false, ""},
  };
  for (const Case& c : cases) {
    std::string value = "unchanged";
    EXPECT_EQ(GetIniValue(c.file, c.section, c.key, value), c.found)
        << c.file << " " << c.section << " " << c.key;
    EXPECT_EQ(value, c.found ? c.value : "unchanged") << c.section << " " << c.key;
  }
}

}  // namespace
}  // namespace pkbatch
