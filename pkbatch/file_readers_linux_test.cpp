// FileContains and GetIniValue on files of a test machine.
#include "pkbatch/file_readers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/env.h"
#include "platform/testing/child_process.h"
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
      // Where two pieces meet: the answer is both.
      {"C:\\SPLIT.TXT", "needle", true, std::string(1020, '.') + "needle"},
      {"C:\\SPLIT.TXT", "eed", true, std::string(1020, '.') + "needle"},
      {"C:\\SPLIT.TXT", "dle", true, "dle"},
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

TEST_F(FileReadersTest, FileContainsFindsTextWherePiecesOfALineMeet) {
  const std::string a1020(1020, 'a');
  Put("C:\\HELLO.TXT", a1020 + "HELLO\n");
  // Pieces of 1023: the text ends the first, begins the third, fills the second.
  Put("C:\\THREE.TXT", std::string(1021, '.') + "xy" + std::string(1023, '.') + "zw\n");
  // A line that ends where a piece would: the next line is not its continuation.
  Put("C:\\ENDED.TXT", std::string(1021, '.') + "he\nllo\n");
  struct Case {
    const char* file;
    std::string search;
    bool found;
    std::string line;
  } cases[] = {
      {"C:\\HELLO.TXT", "hello", true, a1020 + "HELLO"},
      {"C:\\HELLO.TXT", "aaHEL", true, a1020 + "HEL"},  // within the first piece
      {"C:\\HELLO.TXT", a1020 + "hello", false, ""},    // longer than a piece can hold
      {"C:\\THREE.TXT", "xy", true, std::string(1021, '.') + "xy"},
      {"C:\\THREE.TXT", ".zw", true, std::string(1023, '.') + "zw"},
      {"C:\\THREE.TXT", "y.", true, std::string(1021, '.') + "xy" + std::string(1023, '.')},
      {"C:\\ENDED.TXT", "hello", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.search.substr(0, 20));
    std::string line = "unchanged";
    EXPECT_EQ(FileContains(c.file, c.search, line), c.found);
    EXPECT_EQ(line, c.found ? c.line : "unchanged");
  }
}

// A file that says it is on a disk and `length` bytes long, and reads on
// without end, as a file another program keeps writing; `read` counts what
// was read of it.
class GrowingFile final : public platform::File {
 public:
  GrowingFile(uint64_t length, uint64_t& read) : length_(length), read_(read) {}
  size_t Read(void* buffer, size_t count) override {
    std::memset(buffer, 'y', count);
    read_ += count;
    return count;
  }
  void Write(const void*, size_t) override {}
  uint64_t Seek(int64_t, platform::SeekFrom) override { return 0; }
  uint64_t GetPosition() const override { return read_; }
  uint64_t GetLength() const override { return length_; }
  void SetLength(uint64_t) override {}
  void Flush() override {}
  void Close() override {}
  const std::string& GetFilePath() const override { return path_; }
  bool IsDiskFile() const override { return true; }

 private:
  uint64_t length_;
  uint64_t& read_;
  std::string path_ = "C:\\GROWING.LOG";
};

TEST_F(FileReadersTest, OnlyFilesOnADiskAreReadAndOnlyToTheirLength) {
  Put("C:\\A.INI", "[s]\nk=v\n");
  ASSERT_EQ(symlink("/dev/zero", machine_.Linux("C:\\ZERO").c_str()), 0);
  ASSERT_EQ(mkfifo(machine_.Linux("C:\\PIPE").c_str(), 0666), 0);
  // A device read in a child process of its own, so that a reader that never
  // stops fails the test instead of hanging it.
  const std::string fifo = machine_.Linux("C:\\PIPE");
  const std::string report = platform::test::RunInChildProcess([&fifo]() -> std::string {
    alarm(20);
    std::string line, value;
    if (FileContains("C:\\ZERO", "needle", line)) return "found in /dev/zero";
    if (GetIniValue("C:\\ZERO", "s", "k", value)) return "a value in /dev/zero";
    // A writer that never writes: the pipe is not read at all.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (writer < 0) return "cannot hold the pipe open";
    if (FileContains("C:\\PIPE", "", line)) return "found in a pipe";
    if (GetIniValue("C:\\PIPE", "s", "k", value)) return "a value in a pipe";
    if (!GetIniValue("C:\\A.INI", "s", "k", value) || value != "v") return "no value in A.INI";
    return "";
  });
  EXPECT_EQ(report, "");

  // A file that grows while it is read is read to the length it had.
  const std::string growingReport = platform::test::RunInChildProcess([]() -> std::string {
    alarm(20);
    class GrowingEnv final : public platform::EnvWrapper {
     public:
      using EnvWrapper::EnvWrapper;
      std::unique_ptr<platform::File> OpenFile(const std::string&, unsigned) override {
        read = 0;
        return std::make_unique<GrowingFile>(5000, read);
      }
      uint64_t read = 0;
    } growing(platform::DefaultEnv());
    platform::ScopedEnv scoped(growing);
    std::string line, value;
    if (FileContains("C:\\GROWING.LOG", "needle", line)) return "found";
    if (growing.read != 5000) return "read " + std::to_string(growing.read);
    if (GetIniValue("C:\\GROWING.LOG", "s", "k", value)) return "a value";
    if (growing.read != 5000) return "read " + std::to_string(growing.read);
    return "";
  });
  EXPECT_EQ(growingReport, "");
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
