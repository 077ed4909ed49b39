#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "platform/linux/share_locks.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

class ProfileTest : public test::TestMachineTest {
 protected:
  Env& env_ = DefaultEnv();
  std::string Get(const char* section, const char* key, const char* file) {
    char buffer[256];
    env_.GetPrivateProfileString(section, key, "<default>", buffer, sizeof buffer, file);
    return buffer;
  }
};

TEST_F(ProfileTest, BareNamesLiveInTheWindowsDirectory) {
  TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PALIMAR.INI"),
                         "[Mapping]\nEnable = 1\nDrive=\"N:\"\n");
  EXPECT_EQ(Get("mapping", "drive", "palimar.ini"), "N:");
  EXPECT_EQ(env_.GetPrivateProfileInt("Mapping", "Enable", 7, "PALIMAR.INI"), 1u);
  EXPECT_EQ(Get("Mapping", "Drive", "C:\\WINDOWS\\PALIMAR.INI"), "N:");
  EXPECT_EQ(Get("Mapping", "Drive", "missing.ini"), "<default>");
  EXPECT_EQ(Get("Mapping", "Drive", "bad|name.ini"), "<default>");

  ASSERT_TRUE(env_.WritePrivateProfileString("Log", "Level", "3", "plmrlog.ini"));
  EXPECT_EQ(Get("LOG", "LEVEL", "PLMRLOG.INI"), "3");
  EXPECT_NE(TestMachine::ReadFile(machine_.Linux("C:\\WINDOWS\\plmrlog.ini")).find("Level=3"),
            std::string::npos);
  EXPECT_FALSE(env_.WritePrivateProfileString("Log", "Level", "3", "Q:\\x.ini"));
}

TEST_F(ProfileTest, WritersInTwoProcessesLoseNothing) {
  constexpr int kKeys = 20;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  const char* who = pid == 0 ? "child" : "parent";
  bool ok = true;
  for (int i = 0; i < kKeys; ++i) {
    std::string key = std::string(who) + std::to_string(i);
    ok = DefaultEnv().WritePrivateProfileString("Keys", key.c_str(), "x", "C:\\shared.ini") && ok;
  }
  if (pid == 0) _exit(ok ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const char* name : {"child", "parent"}) {
    for (int i = 0; i < kKeys; ++i) {
      std::string key = std::string(name) + std::to_string(i);
      EXPECT_EQ(Get("Keys", key.c_str(), "C:\\shared.ini"), "x") << key;
    }
  }
}

// Opening a settings file and writing it do not conflict on Windows.
TEST_F(ProfileTest, AWriteSucceedsWhileTheFileIsOpenHereAndElsewhere) {
  const std::string ini = "C:\\WINDOWS\\PALIMAR.INI";
  TestMachine::WriteFile(machine_.Linux(ini), "[Mapping]\nDrive=N:\n");
  auto elsewhere = env_.OpenFile(ini, kModeRead | kShareDenyNone);
  // The writer runs in a child so that a deadlock fails the test instead of
  // hanging it; the child holds the file open itself as well.
  std::string report = test::RunInChildProcess([&]() -> std::string {
    alarm(60);
    auto here = DefaultEnv().OpenFile(ini, kModeReadWrite | kShareDenyNone);
    if (!DefaultEnv().WritePrivateProfileString("Mapping", "Drive", "M:", "PALIMAR.INI")) {
      return "write failed";
    }
    return "";
  });
  EXPECT_EQ(report, "");
  EXPECT_EQ(Get("Mapping", "Drive", "PALIMAR.INI"), "M:");
}

// A writer holds its lock for the whole update; opens of the file, here or
// in another process, go on meanwhile.
TEST_F(ProfileTest, OpensSucceedWhileAWriterHoldsItsLock) {
  const std::string ini = "C:\\WINDOWS\\PALIMAR.INI";
  TestMachine::WriteFile(machine_.Linux(ini), "[Keys]\n");
  int writer = open(machine_.Linux(ini).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(LockSettingsWriter(writer));
  auto opens = [&]() -> std::string {
    for (unsigned flags : {kModeRead | kShareDenyNone, kModeReadWrite | kShareDenyWrite}) {
      try {
        DefaultEnv().OpenFile(ini, flags);
      } catch (const FileException& e) {
        return e.what();
      }
    }
    return "";
  };
  EXPECT_EQ(opens(), "");
  EXPECT_EQ(test::RunInChildProcess(opens), "");
  close(writer);
}

}  // namespace
}  // namespace platform
