// The palimar program run as a user runs it, on a database written in a
// test machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "drbatch/nodedb/node_index.h"
#include "platform/testing/test_machine.h"
#include "tools/testing/tool_run.h"

namespace palimar_tool {
namespace {

using namespace drbatch::test;

class NodedbCheckCommandTest : public platform::test::TestMachineTest {
 protected:
  void SetUp() override {
    platform::test::TestMachine::MakeDir(machine_.Linux("C:\\SRV\\PEER"));
    WriteNodeDatabase("C:\\SRV\\", {
                                       MakeRecord("ALPHA", "NETA"),
                                       MakeRecord("FS1", "NETS", drbatch::kNodeServer, "FILESRV1"),
                                       MakeRecord("DIR1", "NETD", drbatch::kNodeDirectory, "C:\\APPS"),
                                   });
  }

  // Runs the program; $PALIMAR_MACHINE names the test machine already.
  test::ToolRun Run(const std::vector<std::string>& args) {
    return test::RunTool(PALIMAR_BINARY, args, machine_.root());
  }
};

TEST_F(NodedbCheckCommandTest, ConsistentThenDamaged) {
  // A Linux directory maps to C:\SRV through the drive table.
  test::ToolRun run = Run({"nodedb", "check", machine_.Linux("C:\\SRV")});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("node database C:\\SRV\\PEER\\PLWNODE.DB"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("dwRecordCount  3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("agents 1, servers 1, directories 1, empty 0"), std::string::npos);
  EXPECT_NE(run.out.find("index PEER\\NDBSVR.HSH: dwBuckets 40000, dwEntries 1"), std::string::npos);
  EXPECT_NE(run.out.find("result: consistent"), std::string::npos);
  EXPECT_EQ(run.err, "");

  // The name index loses the slot of "ALPHA".
  const uint64_t slot = drbatch::SlotOffset(
      drbatch::StartBucket(drbatch::HashIndexKey("ALPHA"), drbatch::kIndexBuckets));
  PatchU32("C:\\SRV\\PEER\\NDBNAME.HSH", slot, 0);
  run = Run({"nodedb", "check", "C:\\SRV", "--json"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("\"consistent\":false"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"dwDataEnd\":1936"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("damaged: C:\\SRV\\PEER\\NDBNAME.HSH at offset " + std::to_string(slot)),
            std::string::npos)
      << run.err;
}

// Record names are ANSI (Windows-1252); the report shows them in UTF-8, as
// text and as JSON. Two names equal but for case share a name-index slot,
// so the first record's name is reported as a duplicate key.
TEST_F(NodedbCheckCommandTest, AnsiNamesPrintAsUtf8) {
  WriteNodeDatabase("C:\\SRV\\", {MakeRecord("CAF\xC9", "NETC"), MakeRecord("caf\xE9", "NETD")});
  const std::string utf8Name = "CAF\xC3\x89";

  test::ToolRun run = Run({"nodedb", "check", "C:\\SRV"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("key \"" + utf8Name + "\" of the record at 16 finds the record at 656"),
            std::string::npos)
      << run.out;

  run = Run({"nodedb", "check", "C:\\SRV", "--json"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const auto json = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << run.out;
  ASSERT_EQ(json["duplicates"].size(), 1u) << run.out;
  EXPECT_EQ(json["duplicates"][0]["key"], utf8Name);
  EXPECT_EQ(json["duplicates"][0]["index"], "PEER\\NDBNAME.HSH");
  EXPECT_EQ(json["consistent"], true);
}

}  // namespace
}  // namespace palimar_tool
