#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/env.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

class EnvironmentTest : public test::TestMachineTest {
 protected:
  Env& env_ = DefaultEnv();
};

TEST_F(EnvironmentTest, VariablesIgnoreCaseOfTheName) {
  setenv("PALIMAR_TEST_VAR", "caf\xc3\xa9", 1);
  std::string value;
  ASSERT_TRUE(env_.GetEnvironmentVariable("palimar_test_var", value));
  EXPECT_EQ(value, "caf\xe9");  // ANSI at this interface
  unsetenv("PALIMAR_TEST_VAR");
  EXPECT_FALSE(env_.GetEnvironmentVariable("PALIMAR_TEST_VAR", value));
  EXPECT_FALSE(env_.GetEnvironmentVariable("", value));
  EXPECT_FALSE(env_.GetEnvironmentVariable("A=B", value));
}

TEST_F(EnvironmentTest, IdentityOfTheMachine) {
  EXPECT_EQ(env_.GetComputerName(), "TESTPC");
  EXPECT_EQ(env_.GetPlatformId(), 2u);
  EXPECT_EQ(env_.GetWindowsDirectory(), "C:\\WINDOWS");
}

TEST_F(EnvironmentTest, CurrentDirectoryChangesOnlyToExistingDirectories) {
  TestMachine::MakeDir(machine_.Linux("C:\\Apps\\Tool"));
  TestMachine::WriteFile(machine_.Linux("C:\\Apps\\file.txt"), "");
  ASSERT_EQ(env_.SetCurrentDirectory("c:\\apps"), kErrorSuccess);
  EXPECT_EQ(env_.GetCurrentDirectory(), "C:\\apps");
  ASSERT_EQ(env_.SetCurrentDirectory("tool"), kErrorSuccess);
  EXPECT_EQ(env_.GetCurrentDirectory(), "C:\\apps\\tool");
  EXPECT_EQ(env_.SetCurrentDirectory("..\\missing"), kErrorFileNotFound);
  EXPECT_EQ(env_.SetCurrentDirectory("C:\\no\\where"), kErrorPathNotFound);
  EXPECT_EQ(env_.SetCurrentDirectory("C:\\apps\\file.txt"), kErrorDirectory);
  EXPECT_EQ(env_.SetCurrentDirectory("Q:\\"), kErrorPathNotFound);
  EXPECT_EQ(env_.GetCurrentDirectory(), "C:\\apps\\tool");
  ASSERT_EQ(env_.SetCurrentDirectory("\\\\testsrv\\share"), kErrorSuccess);
  EXPECT_EQ(env_.GetCurrentDirectory(), "\\\\testsrv\\share\\");
}

TEST_F(EnvironmentTest, ModuleFileNameMapsTheRealPathBack) {
  // A library: the C library holding strlen, through a drive rooted at "/".
  machine_.SetDrive('R', "/", "fixed");
  Dl_info info;
  ASSERT_TRUE(dladdr(reinterpret_cast<const void*>(&strlen), &info));
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(info.dli_fname, real));
  std::string expected = std::string("R:") + real;
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(env_.GetModuleFileName(reinterpret_cast<const void*>(&strlen)), expected);

  // The program itself, through a drive rooted at its directory.
  char program[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  ASSERT_GT(n, 0);
  program[n] = '\0';
  std::string dir(program, strrchr(program, '/'));
  machine_.SetDrive('B', dir, "fixed");
  static int inProgram;
  EXPECT_EQ(env_.GetModuleFileName(&inProgram), std::string("B:\\") + (strrchr(program, '/') + 1));

  machine_.SetSystem("ModuleDir", "C:\\PALIMAR\\BIN");
  EXPECT_EQ(env_.GetModuleFileName(&inProgram),
            std::string("C:\\PALIMAR\\BIN\\") + (strrchr(program, '/') + 1));
}

TEST_F(EnvironmentTest, TimeAndLocalTimeFollowTheMachineZone) {
  int64_t before = time(nullptr);
  int64_t now = env_.GetTime();
  EXPECT_GE(now, before);
  EXPECT_LE(now, time(nullptr));

  const char* saved = getenv("TZ");
  std::string savedValue = saved ? saved : "";
  setenv("TZ", "UTC0", 1);
  LocalTime utc = env_.ToLocalTime(1700000000);  // 2023-11-14 22:13:20 UTC, a Tuesday
  EXPECT_EQ(utc.year, 2023);
  EXPECT_EQ(utc.month, 11);
  EXPECT_EQ(utc.day, 14);
  EXPECT_EQ(utc.hour, 22);
  EXPECT_EQ(utc.minute, 13);
  EXPECT_EQ(utc.second, 20);
  EXPECT_EQ(utc.dayOfWeek, 2);
  setenv("TZ", "EAST-3", 1);  // three hours ahead of UTC
  LocalTime east = env_.ToLocalTime(1700000000);
  EXPECT_EQ(east.day, 15);
  EXPECT_EQ(east.hour, 1);
  unsetenv("TZ");  // no zone anywhere: UTC, whatever the Linux host's own zone
  EXPECT_EQ(env_.ToLocalTime(1700000000).hour, 22);

  // The machine's zone wins over the process's, in summer and in winter.
  setenv("TZ", "EAST-3", 1);
  struct Case {
    const char* zone;
    int64_t time;
    int day, hour;
  } cases[] = {
      {"Asia/Tokyo", 1700000000, 15, 7},
      {"Europe/Berlin", 1700000000, 14, 23},  // winter: UTC+1
      {"Europe/Berlin", 868406400, 9, 2},     // 1997-07-09 00:00 UTC, summer: UTC+2
      {"../../etc/passwd", 1700000000, 14, 22},  // not a zone name: UTC
      {"No/Such_Zone", 1700000000, 14, 22},
  };
  for (const Case& c : cases) {
    machine_.SetSystem("TimeZone", c.zone);
    LocalTime local = env_.ToLocalTime(c.time);
    EXPECT_EQ(local.day, c.day) << c.zone;
    EXPECT_EQ(local.hour, c.hour) << c.zone;
  }
  EXPECT_STREQ(getenv("TZ"), "EAST-3");  // the process's own zone is left as it was

  if (saved) {
    setenv("TZ", savedValue.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace platform
