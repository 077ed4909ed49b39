// palimar nodedb find and list run as a user runs them, on the bundled
// sample server and on databases written in a test machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "drbatch/nodedb/node_record.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "platform/testing/test_machine.h"
#include "tools/testing/tool_run.h"

namespace palimar_tool {
namespace {

using namespace drbatch::test;

// Every test in this fixture runs the real tool binary inside a private test machine, so files
// written through `machine_` are what the tool sees on its drives.
class NodedbNodeCommandsTest : public platform::test::TestMachineTest {
 protected:
  // Each test can therefore address the bundled sample server as E:\SERVER without writing any
  // database of its own.
  void SetUp() override {
    // The sample server, read-only, as drive E:.
    machine_.SetDrive('E', PALIMAR_EXAMPLES_DIR, "cdrom");
  }
  // The result carries the exit code and the captured stdout and stderr, which the tests search
  // for expected fragments.
  test::ToolRun Run(const std::vector<std::string>& args) {
    return test::RunTool(PALIMAR_BINARY, args, machine_.root());
  }
};

// Looks nodes up by network name: agents, a server and a directory node are all found, and
// "oslo0001" finds OSLO0001, so the match ignores case.
TEST_F(NodedbNodeCommandsTest, FindOnTheSampleServer) {
  // An empty `outPart` or `errPart` checks nothing, because `find("")` returns 0 on any string.
  struct Case {
    const char* networkName;
    int exitCode;
    const char* outPart;  // in the text output
    const char* errPart;
  };
  const Case cases[] = {
      {"RECEPT01", 0, "node name     RECEPTION-PC\n", ""},
      {"oslo0001", 0, "type          0x0008 (branch agent)\n", ""},
      {"SRV1", 0, "server        SRV1\n", ""},  // a server is found too
      {"APPS", 0, "server        C:\\APPS\n", ""},
      {"NOSUCH", 1, "", "palimar nodedb find: no node has the network name 'NOSUCH'\n"},
  };
  // SCOPED_TRACE labels each failure with the network name of the case that produced it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.networkName);
    const test::ToolRun run = Run({"nodedb", "find", "E:\\SERVER", c.networkName});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.out.find(c.outPart), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }

  // The JSON form is checked once, on RECEPT01: `installDir` and the raw flag word are plain
  // values, and the type flags come as names.
  const test::ToolRun run = Run({"nodedb", "find", "E:\\SERVER", "RECEPT01", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto json = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << run.out;
  EXPECT_EQ(json["networkName"], "RECEPT01");
  EXPECT_EQ(json["installDir"], "C:\\PALIMAR");
  EXPECT_EQ(json["wType"], 0x1140);
  // The names are compared as an ordered array, so their order in the output matters.
  EXPECT_EQ(json["type"], nlohmann::json({"windowsAgent", "winNT", "winNT4"}));
}

// The sample also holds a server, directory nodes and an empty slot, but list reports only the
// five agents, in the order they were written.
TEST_F(NodedbNodeCommandsTest, ListOnTheSampleServerGivesTheAgentsInFileOrder) {
  test::ToolRun run = Run({"nodedb", "list", "E:\\SERVER", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto json = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << run.out;
  std::vector<std::string> names;
  for (const auto& node : json["nodes"]) names.push_back(node["networkName"]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"RECEPT01", "ACCT0001", "ACCT0002", "OSLO0001", "MAC00001"}));

  run = Run({"nodedb", "list", "E:\\SERVER"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // `rfind(text, 0) == 0` holds only when the output starts with that text, so RECEPT01 must be
  // the first line.
  EXPECT_EQ(run.out.rfind("RECEPT01  RECEPTION-PC ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("MAC00001  DESIGN-MAC"), std::string::npos) << run.out;
  // Five newlines mean one line per agent and no header or trailer.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 5) << run.out;
  EXPECT_EQ(run.out.find("APPS"), std::string::npos) << run.out;  // the directory node
}

// C:\SRV gets a database with no NDBNAME.HSH, so the database opens but an index does not;
// C:\EMPTY has a PEER folder but no database at all.
TEST_F(NodedbNodeCommandsTest, WrongArgumentsAndDatabasesThatDoNotOpen) {
  platform::test::TestMachine::MakeDir(machine_.Linux("C:\\SRV\\PEER"));
  platform::test::TestMachine::MakeDir(machine_.Linux("C:\\EMPTY\\PEER"));
  WriteNodeDatabase("C:\\SRV\\", {MakeRecord("ALPHA", "NETA")});
  std::remove(machine_.Linux("C:\\SRV\\PEER\\NDBNAME.HSH").c_str());
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* errPart;
  };
  // Exit 2 is for wrong arguments and exit 3 for a database that does not open; a missing folder
  // gives the same message in Windows and Linux form.
  const Case cases[] = {
      {{"nodedb", "find", "C:\\SRV"}, 2, "usage: palimar nodedb find SERVERDIR NETWORKNAME"},
      {{"nodedb", "find", "C:\\SRV", "A", "B"}, 2, "usage:"},
      {{"nodedb", "list"}, 2, "usage: palimar nodedb list SERVERDIR"},
      {{"nodedb", "list", "C:\\SRV", "--all"}, 2, "unknown option '--all'"},
      {{"nodedb", "find", "C:\\EMPTY", "NETA"},
       3,
       "palimar nodedb find: Unable to open 'C:\\EMPTY\\PEER\\PLWNODE.DB' (The file could not "
       "be located.)\n"},
      {{"nodedb", "list", "C:\\EMPTY"}, 3, "Unable to open 'C:\\EMPTY\\PEER\\PLWNODE.DB'"},
      {{"nodedb", "list", "C:\\SRV"}, 3, "an index file of the node database could not be opened"},
      {{"nodedb", "find", "C:\\SRV", "NETA"}, 3, "an index file"},
      // A folder that is not there cannot be opened, in either form.
      {{"nodedb", "find", "C:\\NONE", "NETA"}, 3, "Unable to open 'C:\\NONE\\PEER\\PLWNODE.DB'"},
      {{"nodedb", "find", machine_.Linux("C:\\NONE"), "NETA"}, 3,
       "Unable to open 'C:\\NONE\\PEER\\PLWNODE.DB'"},
      {{"nodedb", "list", machine_.Linux("C:\\NONE")}, 3, "Unable to open"},
  };
  // `c.args.back()` is the last argument, enough to tell the cases apart in a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const test::ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    // No failure prints anything on stdout, not even part of a result.
    EXPECT_EQ(run.out, "");
  }
}

// The server record carries an account and a damaged byte before it, and none of the four ways of
// printing it may show the password or the user name.
TEST_F(NodedbNodeCommandsTest, NoPasswordIsEverPrinted) {
  platform::test::TestMachine::MakeDir(machine_.Linux("C:\\SRV\\PEER"));
  drbatch::NodeRecord server = MakeRecord("FS1", "NETS", drbatch::kNodeServer, "FILESRV1");
  std::strcpy(server.server.szUserName, "OPERATOR");
  std::strcpy(server.server.szPassword, "QWERTYUIOP");
  server.server.cUnused = 'X';  // damaged: the account area follows a non-zero byte
  WriteNodeDatabase("C:\\SRV\\", {server, MakeRecord("ALPHA", "NETA")});
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"nodedb", "find", "C:\\SRV", "NETS"},
                                             {"nodedb", "find", "C:\\SRV", "NETS", "--json"},
                                             {"nodedb", "list", "C:\\SRV"},
                                             {"nodedb", "list", "C:\\SRV", "--json"}}) {
    const test::ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("QWERTYUIOP"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("OPERATOR"), std::string::npos) << run.out;
  }
}

// Reading the database connects no drive for the machine: a node
// directory on a drive nobody connected keeps its network form.
TEST_F(NodedbNodeCommandsTest, ReadingConnectsNoDrive) {
  // The AGENTS folder makes the node directory's share path exist on the test machine.
  platform::test::TestMachine::MakeDir(machine_.ShareDir() + "/AGENTS");
  platform::test::TestMachine::MakeDir(machine_.Linux("C:\\SRV\\PEER"));
  drbatch::NodeRecord agent = MakeRecord("ALPHA", "NETA");
  std::strcpy(agent.szNodeDir, "\\\\TESTSRV\\SHARE\\AGENTS\\ALPHA");
  WriteNodeDatabase("C:\\SRV\\", {agent});
  EXPECT_EQ(Run({"nodedb", "list", "C:\\SRV"}).exitCode, 0);
  EXPECT_EQ(Run({"nodedb", "find", "C:\\SRV", "NETA"}).exitCode, 0);
  // `path local --no-connect` exits 1 when no connected drive maps that share, which shows that
  // neither list nor find left one connected.
  const test::ToolRun run = Run({"path", "local", "\\\\TESTSRV\\SHARE\\AGENTS", "--no-connect"});
  EXPECT_EQ(run.exitCode, 1) << "a drive was left connected: " << run.out;
}

// A rebuild that a look-up starts writes what 'nodedb rebuild' writes:
// install directories this computer cannot reach are rebuilt with its
// name, and the drive that tried one that it can reach is not kept.
TEST_F(NodedbNodeCommandsTest, RebuildStartedByALookUpIsTheToolsRebuild) {
  // C:\LOC has no database yet, so the find below makes the tool rebuild it from the agent
  // settings.
  machine_.SetSystem("ModuleDir", "C:\\LOC");  // the list below C:\LOC is the server's own
  platform::test::TestMachine::MakeDir(machine_.ShareDir() + "/APPS");
  platform::test::TestMachine::MakeDir(machine_.Linux("C:\\LOC\\PEER"));
  // Writes one agent's WSAGENT.INI below WSAGENT\WINAGENT\<name> with CRLF lines, the form a
  // rebuild reads.
  auto agent = [&](const char* name, const char* net, const char* installDir) {
    platform::test::TestMachine::WriteFile(
        machine_.Linux(std::string("C:\\LOC\\WSAGENT\\WINAGENT\\") + name + "\\WSAGENT.INI"),
        std::string("[Control]\r\nNodeName=") + name + "\r\nNetworkName=" + net +
            "\r\nInstallDir=" + installDir +
            "\r\nInstallName=S\r\nAgentType=WinNT\r\nAgentVersion=3\r\n");
  };
  // PC1's install directory is on a server that does not exist, while PC2's is on the share
  // created above.
  agent("PC1", "NET1", "\\\\NOSRV\\X\\Y");
  agent("PC2", "NET2", "\\\\TESTSRV\\SHARE\\APPS");
  test::ToolRun run = Run({"nodedb", "find", "C:\\LOC", "NET1", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The unreachable install directory is rebuilt with this computer's name followed by the local
  // agent folder.
  EXPECT_EQ(nlohmann::json::parse(run.out)["installDir"],
            "\\\\TESTPC\\\\C:\\LOC\\WSAGENT\\WINAGENT\\");
  run = Run({"nodedb", "find", "C:\\LOC", "NET2", "--json"});
  // The reachable install directory keeps its network form.
  EXPECT_EQ(nlohmann::json::parse(run.out)["installDir"], "\\\\TESTSRV\\SHARE\\APPS");
  // The share was reached to test PC2, and this shows that the drive used for it was not kept.
  run = Run({"path", "local", "\\\\TESTSRV\\SHARE\\APPS", "--no-connect"});
  EXPECT_EQ(run.exitCode, 1) << "a drive was left connected: " << run.out;
}

}  // namespace
}  // namespace palimar_tool
