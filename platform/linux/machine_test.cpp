#include "platform/linux/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "platform/env.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

class MachineTest : public test::TestMachineTest {};

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_F(MachineTest, WithoutMachineIniCIsTheLinuxRoot) {
  std::string fresh = machine_.root() + "/fresh";
  setenv("PALIMAR_MACHINE", fresh.c_str(), 1);  // the fixture restores it
  ReloadMachine();
  EXPECT_EQ(MachineRootDir(), fresh);
  for (const char* sub : {"/WINDOWS", "/registry", "/state"}) EXPECT_TRUE(IsDir(fresh + sub)) << sub;
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  EXPECT_EQ(config->drives['C' - 'A'].root, "/");
  EXPECT_EQ(config->drives['C' - 'A'].type, kDriveFixed);
  EXPECT_EQ(DefaultEnv().GetLogicalDrives(), 1u << 2);
  EXPECT_EQ(config->windowsDir, fresh + "/WINDOWS");
  EXPECT_EQ(DefaultEnv().GetWindowsDirectory(), *ToWindowsPath(fresh + "/WINDOWS"));
  EXPECT_FALSE(DefaultEnv().GetComputerName().empty());
  EXPECT_LE(DefaultEnv().GetComputerName().size(), 15u);
}

TEST_F(MachineTest, ReadsSystemDrivesAndNetwork) {
  TestMachine::WriteFile(machine_.machineRoot() + "/machine.ini",
                         "; comment\n"
                         "[system]\n"
                         " ComputerName = OFFICE-PC \n"
                         "ModuleDir=C:\\PALIMAR\\BIN\\\n"
                         "WindowsDir=" + machine_.root() + "/c/win\n"
                         "[Drives]\n"
                         "c=" + machine_.root() + "/c, fixed\n"
                         "N=" + machine_.root() + "/n,remote,\\\\SRV\\PUB\n"
                         "X=relative/dir,fixed\n"
                         "Y=" + machine_.root() + "/y,floppy\n"
                         "1=/,fixed\n"
                         "ZZ=/,fixed\n"
                         "[Network]\n"
                         "\\\\Srv\\Pub=" + machine_.root() + "/pub\n"
                         "\\\\bad=" + machine_.root() + "/bad\n"
                         "no equals sign\n");
  ReloadMachine();
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  EXPECT_EQ(config->computerName, "OFFICE-PC");
  EXPECT_EQ(config->moduleDir, "C:\\PALIMAR\\BIN");
  EXPECT_EQ(config->windowsDir, machine_.root() + "/c/win");
  EXPECT_EQ(DefaultEnv().GetLogicalDrives(), (1u << 2) | (1u << 13));
  EXPECT_EQ(config->drives['N' - 'A'].type, kDriveRemote);
  EXPECT_EQ(config->drives['N' - 'A'].unc, "\\\\SRV\\PUB");
  ASSERT_GE(config->shares.size(), 1u);
  EXPECT_EQ(config->shares[0].server, "Srv");
  EXPECT_EQ(config->shares[0].share, "Pub");
  EXPECT_EQ(config->shares[0].localDir, machine_.root() + "/pub");
}

TEST_F(MachineTest, WindowsDirInWindowsFormResolvesThroughTheDrives) {
  machine_.SetSystem("WindowsDir", "C:\\WinNT");
  EXPECT_EQ(GetMachineConfig()->windowsDir, machine_.DriveDir('C') + "/WinNT");
  EXPECT_EQ(DefaultEnv().GetWindowsDirectory(), "C:\\WinNT");
}

// The Windows directory is named by GetWindowsDirectory and used by the
// profile functions for a bare file name: both must be the same folder, so
// one outside every drive (the machine root's own WINDOWS folder when C: is
// elsewhere) is taken as C:\WINDOWS instead, and said so.
TEST_F(MachineTest, WindowsDirOutsideEveryDriveIsReachedThroughC) {
  struct Case {
    const char* what;
    std::string setting;
    std::string expected;  // GetWindowsDirectory
    bool noted;
  } cases[] = {
      {"default, machine root outside C:", "", "C:\\WINDOWS", true},
      {"Linux folder outside every drive", machine_.root() + "/win", "C:\\WINDOWS", true},
      {"Linux folder on C:", machine_.DriveDir('C') + "/WinNT", "C:\\WinNT", false},
  };
  for (const Case& c : cases) {
    machine_.SetSystem("WindowsDir", c.setting);
    ReloadMachine();
    Env& env = DefaultEnv();
    EXPECT_EQ(env.GetWindowsDirectory(), c.expected) << c.what;
    EXPECT_EQ(!GetMachineConfig()->windowsDirNote.empty(), c.noted) << c.what;
    const std::string file = c.expected + "\\PALIMAR.INI";
    TestMachine::WriteFile(machine_.Linux(file), std::string("[Palimar]\r\nEnableMapping=") +
                                                     c.what + "\r\n");
    char value[100] = {};
    env.GetPrivateProfileString("Palimar", "EnableMapping", "", value, sizeof value, "PALIMAR.INI");
    EXPECT_STREQ(value, c.what) << "the profile functions read another file";
  }
}

TEST_F(MachineTest, CurrentDirectoryStartsAtTheLinuxWorkingDirectory) {
  char saved[PATH_MAX];
  ASSERT_TRUE(getcwd(saved, sizeof saved));
  TestMachine::MakeDir(machine_.Linux("C:\\Work\\Here"));
  ASSERT_EQ(chdir(machine_.Linux("C:\\Work\\Here").c_str()), 0);
  ReloadMachine();
  EXPECT_EQ(DefaultEnv().GetCurrentDirectory(), "C:\\Work\\Here");
  ASSERT_EQ(chdir("/"), 0);  // outside every drive of this machine
  ReloadMachine();
  EXPECT_EQ(DefaultEnv().GetCurrentDirectory(), "C:\\");
  ASSERT_EQ(chdir(saved), 0);
}

}  // namespace
}  // namespace platform
