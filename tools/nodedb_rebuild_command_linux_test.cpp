// palimar nodedb make-tree and rebuild, run as a user runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/testing/test_machine.h"
#include "tools/testing/tool_run.h"

namespace palimar_tool {
namespace {

class NodedbRebuildCommandTest : public platform::test::TestMachineTest {
 protected:
  test::ToolRun Run(const std::vector<std::string>& args) {
    return test::RunTool(PALIMAR_BINARY, args, machine_.root());
  }
  static nlohmann::json Json(const test::ToolRun& run) {
    return nlohmann::json::parse(run.out, nullptr, false);
  }
};

TEST_F(NodedbRebuildCommandTest, GeneratedTreeRebuildsConsistentlyInBothModes) {
  const std::string dir = machine_.Linux("C:\\SRV");
  test::ToolRun run = Run({"nodedb", "make-tree", dir, "--agents", "60", "--server-nodes", "12",
                           "--peer-list", "5", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Json(run)["agents"], 60);

  run = Run({"nodedb", "rebuild", dir, "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  nlohmann::json summary = Json(run);
  EXPECT_EQ(summary["mode"], "all");
  EXPECT_EQ(summary["importList"], true);
  EXPECT_EQ(summary["records"], 5 + 12);
  EXPECT_EQ(summary["consistent"], true);
  EXPECT_EQ(run.err, "");  // no progress line when stderr is no terminal
  EXPECT_EQ(Run({"nodedb", "check", dir}).exitCode, 0);

  // The import list is gone, so now the agent directories count.
  run = Run({"nodedb", "rebuild", "C:\\SRV"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("rebuilt C:\\SRV\\PEER\\PLWNODE.DB from the agent directories and the "
                         "server tree: 72 records"),
            std::string::npos)
      << run.out;

  run = Run({"nodedb", "rebuild", dir, "--indexes-only", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  summary = Json(run);
  EXPECT_EQ(summary["mode"], "indexes");
  EXPECT_EQ(summary["records"], 72);
  EXPECT_EQ(Run({"nodedb", "check", dir}).exitCode, 0);
}

TEST_F(NodedbRebuildCommandTest, FailuresAndWrongArguments) {
  // Indexes of a database that is not there.
  platform::test::TestMachine::MakeDir(machine_.Linux("C:\\EMPTY"));
  test::ToolRun run = Run({"nodedb", "rebuild", "C:\\EMPTY", "--indexes-only"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Unable to open 'C:\\EMPTY\\PEER\\PLWNODE.DB'"), std::string::npos)
      << run.err;

  // No such server directory: the PEER folder cannot be made.
  run = Run({"nodedb", "rebuild", "C:\\NONE"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("C:\\NONE"), std::string::npos) << run.err;

  EXPECT_EQ(Run({"nodedb", "rebuild"}).exitCode, 2);
  EXPECT_EQ(Run({"nodedb", "rebuild", "C:\\EMPTY", "--fast"}).exitCode, 2);
  EXPECT_EQ(Run({"nodedb", "make-tree", machine_.Linux("C:\\T"), "--agents", "x"}).exitCode, 2);
  EXPECT_EQ(Run({"nodedb", "make-tree", "C:\\T"}).exitCode, 2);
}

// A new server: the tool makes its PEER folder; a database of no records
// checks consistent in both modes; an import list that is not imported is
// kept, and the tool says where and why.
TEST_F(NodedbRebuildCommandTest, NewServerAndAnImportListNotImported) {
  platform::test::TestMachine::MakeDir(machine_.Linux("C:\\NEW"));
  test::ToolRun run = Run({"nodedb", "rebuild", "C:\\NEW"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(": 0 records"), std::string::npos) << run.out;
  run = Run({"nodedb", "rebuild", "C:\\NEW", "--indexes-only"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  platform::test::TestMachine::WriteFile(machine_.Linux("C:\\NEW\\PEER.LST"), "PC1,N1,S,D,0\n");
  run = Run({"nodedb", "rebuild", "C:\\NEW"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "palimar nodedb rebuild: The import list 'C:\\NEW\\PEER.LST' was not imported (its "
            "node line 1 has no type number, or the type number 0; the agent directories were "
            "read instead); it is kept as 'C:\\NEW\\PEER.BAD'.\n");
  EXPECT_EQ(platform::test::TestMachine::ReadFile(machine_.Linux("C:\\NEW\\PEER.BAD")),
            "PC1,N1,S,D,0\n");
}

}  // namespace
}  // namespace palimar_tool
