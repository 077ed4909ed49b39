#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_db_check.h"
#include "drbatch/nodedb/node_index.h"
#include "platform/testing/test_machine.h"
#include "tools/command.h"

namespace palimar_tool {
namespace {

using platform::test::TestMachine;

class NodedbMakeSampleTest : public platform::test::TestMachineTest {
 protected:
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunPalimar(args, out_, err_);
  }

  std::ostringstream out_, err_;
};

// Any one of the five files is enough to refuse, and it is left as it was.
TEST_F(NodedbMakeSampleTest, RefusesToReplaceWithoutForce) {
  int n = 0;
  for (const char* file : {drbatch::kNodeDbFileName, drbatch::kNetIndexFileName,
                           drbatch::kNameIndexFileName, drbatch::kSvrIndexFileName,
                           drbatch::kDirIndexFileName}) {
    SCOPED_TRACE(file);
    const std::string serverDir = "C:\\SRV" + std::to_string(++n);
    const std::string path = machine_.Linux(serverDir + "\\" + file);
    TestMachine::WriteFile(path, "keep");
    EXPECT_EQ(Run({"nodedb", "make-sample", serverDir}), kExitFailed);
    EXPECT_NE(err_.str().find(std::string(file) + " exists (--force replaces it)"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(TestMachine::ReadFile(path), "keep");

    EXPECT_EQ(Run({"nodedb", "make-sample", serverDir, "--force"}), kExitOk) << err_.str();
    EXPECT_NE(TestMachine::ReadFile(path), "keep");
  }
}

TEST_F(NodedbMakeSampleTest, WritesAConsistentSampleAndMakesThePeerFolder) {
  TestMachine::MakeDir(machine_.Linux("C:\\SRV"));
  ASSERT_EQ(Run({"nodedb", "make-sample", "C:\\SRV"}), kExitOk) << err_.str();
  EXPECT_EQ(err_.str(), "");
  const drbatch::NodeDbCheckReport report = drbatch::CheckNodeDatabase("C:\\SRV");
  EXPECT_TRUE(report.IsConsistent());
  EXPECT_EQ(report.recordSlots, 10u);
  EXPECT_EQ(report.emptyRecords, 1u);
  EXPECT_EQ(report.namelessRecords, 2u);
  EXPECT_TRUE(report.notes.empty()) << report.notes[0];
}

}  // namespace
}  // namespace palimar_tool
