// GetFileInfo on a test machine: status operations in the machine's time
// zone, the search for a bare file name, Contains and INI_Value.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "pkbatch/testing/discovery_fixture.h"

namespace pkbatch {
namespace {

using test::Outcome;

// 1997-07-09 12:34:56 UTC: 14:34 in Berlin's summer time.
constexpr time_t kWritten = 868451696;

class FileInfoTest : public test::DiscoveryFixture {
 protected:
  void SetUp() override {
    DiscoveryFixture::SetUp();
    machine.SetSystem("TimeZone", "Europe/Berlin");
    Write("C:\\A.TXT", "first line\r\nSay Hello World\r\n");
    SetTime("C:\\A.TXT", kWritten);
    Write("C:\\WINDOWS\\WIN.INI", "[windows]\r\n   load = x.exe\r\n");
    Write("D:\\APPS\\APP.INI", "[Main]\nPath=D:\\APPS\n");
  }
  void SetTime(const std::string& windowsPath, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, machine.Linux(windowsPath).c_str(), times, 0), 0);
  }
  std::string Run(const std::string& text, Outcome& outcome) {
    host.sets.clear();
    outcome = Outcome::Of(edit->GetFileInfo(text));
    return host.sets.empty() ? "<none>" : host.sets.back().name + "=" + host.sets.back().value;
  }
};

TEST_F(FileInfoTest, Operations) {
  struct Case {
    const char* text;
    const char* stored;
    int error;
  } cases[] = {
      {"V, C:\\A.TXT, Exists", "~V=True", 0},
      {"V, C:\\NONE.TXT, Exists", "~V=False", 0},
      {"V, C:\\A.TXT, Date and Time", "~V=1997 07/09 14:34", 0},
      {"V, C:\\A.TXT, Date", "~V=1997 07/09", 0},
      {"V, C:\\A.TXT, Time", "~V=14:34", 0},
      {"V, C:\\A.TXT, Day", "~V=9", 0},
      {"V, C:\\A.TXT, Month", "~V=7", 0},
      {"V, C:\\A.TXT, Year", "~V=1997", 0},
      {"V, C:\\A.TXT, Size", "~V=29", 0},
      {"V, C:\\A.TXT,   Size", "~V=29", 0},  // leading blanks of the operation go
      {"V, C:\\A.TXT, Size ", "~V=", 0},     // trailing ones stay: another name
      {"V, C:\\A.TXT, size", "~V=", 0},      // operations are case-sensitive
      {"V, C:\\A.TXT,", "~V=", 0},
      {"V, C:\\NONE.TXT, Size", "~V=0", 0},
      {"V, C:\\NONE.TXT, Date and Time", "~V=0", 0},
      {"V, C:\\NONE.TXT,", "~V=0", 0},
      {"V, c:\\a.txt, Exists", "~V=True", 0},
      {"V, C:\\WINDOWS, Exists", "~V=True", 0},  // a directory has a status too
      {"V,C:\\A.TXT,Year,ignored", "~V=1997", 0},
      {"V, C:\\A.TXT, Contains, hello, True/False", "~V=True", 0},
      {"V, C:\\A.TXT, Contains, hello, Line", "~V=Say Hello World", 0},
      {"V, C:\\A.TXT, Contains, bye, True/False", "~V=False", 0},
      {"V, C:\\A.TXT, Contains, bye, Line", "~V=", 0},
      {"V, C:\\A.TXT, Contains,   hello,   True/False", "~V=True", 0},
      {"V, C:\\A.TXT, Contains, hello, true/false", "~V=Say Hello World", 0},
      {"V, C:\\A.TXT, Contains, Chr$(72)ello, True/False", "~V=True", 0},
      {"V, C:\\NONE.TXT, Contains, hello, True/False", "~V=False", 0},
      {"V, C:\\A.TXT, Contains, a, b, c", "~V=Say Hello World", 0},  // the form is "b, c"
      {"V, WIN.INI, INI_Value, Windows, load", "~V=x.exe", 0},
      {"V, WIN.INI, INI_Value, Windows, missing", "~V=", 0},
      {"V, APP.INI, INI_Value, main, path", "~V=D:\\APPS", 0},  // found on D:
      {"V, APP.INI, Exists", "~V=True", 0},
      {"V, NOWHERE.INI, Exists", "~V=False", 0},  // not found: the current directory's
      {"V, %[FILE], Size", "~V=29", 0},
      {"Chr$(86), C:\\A.TXT, Y%[E]ar", "~V=1997", 0},
      {"V, C:\\A.TXT", "<none>", BATCH_E_SYNTAX},
      {"V", "<none>", BATCH_E_SYNTAX},
      {"V, C:\\A.TXT, Contains, hello", "<none>", BATCH_E_SYNTAX},
      {"V, WIN.INI, INI_Value, Windows", "<none>", BATCH_E_SYNTAX},
      {"V, %[NOPE], Exists", "<none>", BATCH_E_UNDEFINEDVAR},
  };
  host.values = {{"%[FILE]", "C:\\A.TXT"}, {"%[E]", "e"}};
  for (const Case& c : cases) {
    Outcome o;
    EXPECT_EQ(Run(c.text, o), c.stored) << c.text;
    EXPECT_EQ(o.code, c.error) << c.text;
  }
}

// The status answers follow the machine's time zone; a size is the true
// size, also past what 32 bits hold.
TEST_F(FileInfoTest, TimesInTheMachinesZoneAndTrueSizes) {
  Outcome o;
  machine.SetSystem("TimeZone", "Asia/Tokyo");
  EXPECT_EQ(Run("V, C:\\A.TXT, Date and Time", o), "~V=1997 07/09 21:34");
  machine.SetSystem("TimeZone", "UTC");
  EXPECT_EQ(Run("V, C:\\A.TXT, Time", o), "~V=12:34");

  // Sparse files: 2 GiB is the first size a signed 32-bit figure misreads.
  const struct {
    off_t size;
    const char* answer;
  } sizes[] = {
      {(off_t{2} << 30) - 1, "~V=2147483647"},
      {off_t{2} << 30, "~V=2147483648"},
      {off_t{5} << 30, "~V=5368709120"},
  };
  for (const auto& c : sizes) {
    const std::string big = machine.Linux("C:\\BIG.DAT");
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const bool sized = ftruncate(fd, c.size) == 0;
    close(fd);
    if (!sized) GTEST_SKIP() << "no sparse file of " << c.size << " bytes here";
    EXPECT_EQ(Run("V, C:\\BIG.DAT, Size", o), c.answer);
  }
}

TEST_F(FileInfoTest, WithoutAClientNothingIsStored) {
  Connect(nullptr);
  EXPECT_TRUE(Outcome::Of(edit->GetFileInfo("V, WIN.INI, INI_Value, Windows, load")).ok());
  EXPECT_EQ(Outcome::Of(edit->GetFileInfo("V, C:\\A.TXT")).code, BATCH_E_SYNTAX);
  EXPECT_TRUE(host.sets.empty());
}

}  // namespace
}  // namespace pkbatch
