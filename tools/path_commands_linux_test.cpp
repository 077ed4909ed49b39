// palimar path ... run as separate processes on a test machine: what one
// process connects, the next one finds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/test_machine.h"
#include "tools/testing/tool_run.h"

namespace palimar_tool {
namespace {

using platform::test::TestMachine;

class PathCommandsTest : public platform::test::TestMachineTest {
 protected:
  void SetUp() override { TestMachine::MakeDir(machine_.ShareDir() + "/APPS"); }
  test::ToolRun Run(const std::vector<std::string>& args) {
    return test::RunTool(PALIMAR_BINARY, args, machine_.root());
  }
};

TEST_F(PathCommandsTest, ConversionsAcrossProcesses) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* out;
    const char* errContains;
  } cases[] = {
      {{"path", "local", "\\\\TESTSRV\\SHARE\\APPS", "--no-connect"}, 1, "", "(--no-connect)"},
      {{"path", "local", "\\\\TESTSRV\\SHARE\\APPS"}, 0, "Z:\\APPS\n", ""},
      // A later process finds the drive the first one connected.
      {{"path", "local", "\\\\testsrv\\share\\APPS\\X.EXE", "--no-connect"}, 0,
       "z:\\APPS\\X.EXE\n", ""},
      {{"path", "network", "z:\\APPS\\X.EXE"}, 0, "\\\\TESTSRV\\SHARE\\APPS\\X.EXE\n", ""},
      {{"path", "network", "C:\\APPS", "--computer", "PC1"}, 0, "\\\\PC1\\\\C:\\APPS\n", ""},
      {{"path", "network", "C:\\APPS"}, 0, "C:\\APPS\n", ""},
      {{"path", "network", "1:\\APPS"}, 1, "", "'1:\\APPS' has no network form"},
      {{"path", "local", "\\\\PC1\\\\C:\\APPS", "--computer", "pc1"}, 0, "C:\\APPS\n", ""},
      {{"path", "local", "\\\\PC1\\\\C:\\APPS", "--computer", "PC2"}, 1, "",
       "has no local form: it is another computer's path"},
      {{"path", "local", "\\\\NOSRV\\X\\Y"}, 1, "", "has no local form"},
      {{"path", "release", "z:"}, 0, "released Z:\n", ""},
      {{"path", "release", "Z"}, 1, "", "Z: is not connected"},
      {{"path", "local", "\\\\TESTSRV\\SHARE\\APPS", "--no-connect"}, 1, "", "(--no-connect)"},
      // Usage errors.
      {{"path", "local"}, 2, "", "usage: palimar path local PATH"},
      {{"path", "network", "C:\\", "--no-connect"}, 2, "", "unknown option '--no-connect'"},
      {{"path", "network", "C:\\", "--computer"}, 2, "", "--computer needs a value"},
      {{"path", "network", "C:\\" + std::string(257, 'x')}, 2, "", "a path has 1 to 259"},
      {{"path", "release", "ZZ"}, 2, "", "'ZZ' is no drive letter"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const test::ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, c.out);
    if (*c.errContains) {
      EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST_F(PathCommandsTest, SettingsOfPalimarIni) {
  TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PALIMAR.INI"),
                         "[MapToLetter]\n\\\\OLDSRV\\APPS=C:\\LOCAL\n"
                         "[MapFromLetter]\nC:\\LOCAL=\\\\OLDSRV\\APPS\n");
  test::ToolRun run = Run({"path", "local", "\\\\OLDSRV\\APPS\\X"});
  EXPECT_EQ(run.out, "C:\\LOCAL\\X\n");
  run = Run({"path", "network", "c:\\local\\X"});
  EXPECT_EQ(run.out, "\\\\OLDSRV\\APPS\\X\n");
  TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PALIMAR.INI"),
                         "[Palimar]\nEnableMapping=0\n");
  run = Run({"path", "local", "\\\\TESTSRV\\SHARE\\APPS"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "\\\\TESTSRV\\SHARE\\APPS\n");
}

// A machine.ini that names no Windows directory, on a machine whose root
// lies outside C:: the path services read their switch from the same
// PALIMAR.INI as the settings functions.
TEST_F(PathCommandsTest, SwitchIsReadWhereTheWindowsDirectoryIs) {
  machine_.SetSystem("WindowsDir", "");
  TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PALIMAR.INI"),
                         "[Palimar]\r\nEnableMapping=0\r\n");
  const test::ToolRun run = Run({"path", "local", "\\\\TESTSRV\\SHARE\\APPS"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "\\\\TESTSRV\\SHARE\\APPS\n");
}

// Release answers "released" only for a drive that is gone afterwards.
TEST_F(PathCommandsTest, ReleaseOfADriveTheServicesDidNotConnect) {
  machine_.SetDrive('N', machine_.ShareDir(), "remote", "\\\\TESTSRV\\SHARE");
  test::ToolRun run = Run({"path", "release", "N"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("N: is still connected"), std::string::npos) << run.err;

  // Switched off, the services release nothing, not even a drive they
  // connected before.
  TestMachine::MakeDir(machine_.root() + "/pub");
  machine_.SetShare("OTHER", "PUB", machine_.root() + "/pub");
  ASSERT_EQ(Run({"path", "local", "\\\\OTHER\\PUB\\X"}).out, "Z:\\X\n");
  TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PALIMAR.INI"),
                         "[Palimar]\nEnableMapping=0\n");
  run = Run({"path", "release", "Z:"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Z: is still connected"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace palimar_tool
