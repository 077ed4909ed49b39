// The palimar program's group commands run as a user runs them, on a test
// machine, with the bundled example groups file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "drbatch/groups/testing/hivex_export.h"
#include "platform/testing/test_machine.h"
#include "tools/testing/tool_run.h"

namespace palimar_tool {
namespace {

using platform::test::TestMachine;

class GroupsCommandTest : public platform::test::TestMachineTest {
 protected:
  void SetUp() override { TestMachine::MakeDir(machine_.Linux("C:\\POLICY")); }

  test::ToolRun Run(const std::vector<std::string>& args) {
    return test::RunTool(PALIMAR_BINARY, args, machine_.root());
  }
  std::string CopyExample() {
    const std::string path = machine_.Linux("C:\\POLICY\\groups.json");
    TestMachine::WriteFile(path, TestMachine::ReadFile(PALIMAR_SOURCE_DIR "/examples/groups.json"));
    return path;
  }
  // Group name -> number as the groups file holds it after a run.
  static std::map<std::string, unsigned> Numbers(const std::string& path) {
    std::map<std::string, unsigned> numbers;
    const nlohmann::json document = nlohmann::json::parse(TestMachine::ReadFile(path));
    for (const auto& group : document["groups"]) {
      numbers[group["name"]] = group.value("number", 0u);
    }
    return numbers;
  }
};

TEST_F(GroupsCommandTest, ExampleNumbersThenMembers) {
  const std::string groups = CopyExample();
  test::ToolRun run = Run({"groups", "precedence", "C:\\POLICY\\GROUPS.HIV", groups});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Numbers(groups),
            (std::map<std::string, unsigned>{
                {"Admins", 1}, {"Helpdesk", 2}, {"Staff", 3}, {"Lab", 4}, {"Servers", 5}}));
  EXPECT_EQ(run.out, "1 Admins\n2 Helpdesk\n3 Staff\n4 Lab\n5 Servers\n");  // precedence order
  const std::string groupReg = TestMachine::ReadFile(machine_.Linux("C:\\POLICY\\GROUP.REG"));
  EXPECT_NE(groupReg.find("\"Precedence\"=\"1,2,3,4,5\"\r\n"), std::string::npos) << groupReg;

  // A Linux path names the same hive.
  run = Run({"groups", "member", machine_.Linux("C:\\POLICY\\GROUPS.HIV"), "alice", groups});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "alice: 1,3\n");
  EXPECT_NE(
      TestMachine::ReadFile(machine_.Linux("C:\\POLICY\\GROUP.REG")).find("\"alice\"=\",1,3\""),
      std::string::npos);
}

// Started by its name through PATH, as an installed program is, it still
// finds the exporter beside its own file.
TEST_F(GroupsCommandTest, ProgramStartedThroughPathFindsTheExporter) {
  const std::string groups = CopyExample();
  const std::string binary = PALIMAR_BINARY;
  const test::ToolRun run = test::RunTool(
      "sh",
      {"-c", "PATH=\"$0:$PATH\" exec palimar groups precedence 'C:\\POLICY\\GROUPS.HIV' \"$1\"",
       binary.substr(0, binary.rfind('/')), groups},
      machine_.root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(TestMachine::ReadFile(machine_.Linux("C:\\POLICY\\GROUP.REG")).find("\"Precedence\""),
            std::string::npos);
}

TEST_F(GroupsCommandTest, Refusals) {
  const std::string groups = CopyExample();
  const std::string bad = machine_.Linux("C:\\POLICY\\bad.json");
  struct Case {
    const char* what;
    std::string content;  // of bad.json; "" = not written
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } cases[] = {
      {"usage", "", {"groups", "precedence", "C:\\POLICY\\G.HIV"}, 2, "usage: palimar groups"},
      {"no file",
       "",
       {"groups", "precedence", "C:\\POLICY\\G.HIV", bad + ".none"},
       2,
       "cannot read"},
      {"no json", "{", {"groups", "precedence", "C:\\POLICY\\G.HIV", bad}, 2, "is no JSON"},
      {"misspelt field",
       R"({"groups":[{"name":"A","kind":"user","oder":1}]})",
       {"groups", "precedence", "C:\\POLICY\\G.HIV", bad},
       2,
       "unknown field \"oder\""},
      {"bad kind",
       R"({"groups":[{"name":"A","kind":"admin"}]})",
       {"groups", "precedence", "C:\\POLICY\\G.HIV", bad},
       2,
       "\"kind\" must be"},
      {"kind not a text",
       R"({"groups":[{"name":"A","kind":1}]})",
       {"groups", "precedence", "C:\\POLICY\\G.HIV", bad},
       2,
       "\"kind\" must be"},
      {"order too large",
       R"({"groups":[{"name":"A","kind":"user","order":4294967296}]})",
       {"groups", "precedence", "C:\\POLICY\\G.HIV", bad},
       2,
       "\"order\" must be"},
      {"twice",
       R"({"groups":[{"name":"A","kind":"user"},{"name":"A","kind":"computer"}]})",
       {"groups", "precedence", "C:\\POLICY\\G.HIV", bad},
       2,
       "a second group named \"A\""},
      // The example's groups have no numbers yet.
      {"member before numbers",
       "",
       {"groups", "member", "C:\\POLICY\\G.HIV", "alice", groups},
       1,
       "were not written"},
      {"hive is no hive",
       "",
       {"groups", "precedence", machine_.Linux("C:\\POLICY\\bad.json"), groups},
       1,
       "could not be loaded"},
  };
  for (const Case& c : cases) {
    TestMachine::WriteFile(bad, c.content.empty() ? "{}" : c.content);
    test::ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
  }
}

// Two programs on one hive at the same time: the machine-wide lock makes
// them take turns, so both succeed and no number is handed out twice.
TEST_F(GroupsCommandTest, TwoProcessesAtOnceTakeTurns) {
  if (!drbatch::test::HaveHivexRegedit()) GTEST_SKIP() << "hivexregedit is not installed";
  for (int round = 0; round < 3; ++round) {
    const std::string hive = "C:\\POLICY\\RACE" + std::to_string(round) + ".HIV";
    std::string command;
    for (const char* side : {"a", "b"}) {
      const std::string file = machine_.Linux("C:\\POLICY\\") + side + ".json";
      std::string content = R"({"groups":[)";
      for (int i = 0; i < 6; ++i) {
        content += std::string(i ? "," : "") + R"({"name":")" + side + std::to_string(i) +
                   R"(","kind":"user","order":)" + std::to_string(i) + "}";
      }
      TestMachine::WriteFile(file, content + "]}");
      command += "(" + drbatch::test::Quote(PALIMAR_BINARY) + " groups precedence " +
                 drbatch::test::Quote(hive) + " " + drbatch::test::Quote(file) + " >" +
                 drbatch::test::Quote(file + ".out") + " 2>&1; echo $? >" +
                 drbatch::test::Quote(file + ".rc") + ") & ";
    }
    ASSERT_EQ(std::system((command + "wait").c_str()), 0);
    std::map<unsigned, std::string> byNumber;
    for (const char* side : {"a", "b"}) {
      const std::string file = machine_.Linux("C:\\POLICY\\") + side + ".json";
      EXPECT_EQ(TestMachine::ReadFile(file + ".rc"), "0\n") << TestMachine::ReadFile(file + ".out");
      for (const auto& [name, number] : Numbers(file)) {
        EXPECT_TRUE(byNumber.emplace(number, name).second) << "number " << number << " twice";
      }
    }
    ASSERT_EQ(byNumber.size(), 12u);
    EXPECT_EQ(byNumber.begin()->first, 1u);
    EXPECT_EQ(byNumber.rbegin()->first, 12u);
    drbatch::test::HiveValues hive_ =
        drbatch::test::ParseHiveExport(drbatch::test::ExportHiveText(machine_.Linux(hive)));
    for (const auto& [number, name] : byNumber) {
      EXPECT_EQ(hive_["\\GroupConfig"][std::to_string(number)], "sz:" + name);
    }
    EXPECT_EQ(hive_["\\GroupConfig"]["NextKey"], "dword:13");
  }
}

// Eight programs numbering one shared groups file at once: each reads the
// file, numbers and writes back while the others wait, so the three
// groups get three numbers in all, in the hive and in the file.
TEST_F(GroupsCommandTest, ParallelRunsShareOneGroupsFile) {
  if (!drbatch::test::HaveHivexRegedit()) GTEST_SKIP() << "hivexregedit is not installed";
  const std::string file = machine_.Linux("C:\\POLICY\\shared.json");
  TestMachine::WriteFile(file, R"({"groups":[{"name":"A","kind":"user"},)"
                               R"({"name":"B","kind":"user"},{"name":"C","kind":"computer"}]})");
  std::string command;
  for (int i = 0; i < 8; ++i) {
    const std::string rc = file + "." + std::to_string(i) + ".rc";
    command += "(" + drbatch::test::Quote(PALIMAR_BINARY) +
               " groups precedence 'C:\\POLICY\\SHARED.HIV' " + drbatch::test::Quote(file) +
               " >/dev/null 2>&1; echo $? >" + drbatch::test::Quote(rc) + ") & ";
  }
  ASSERT_EQ(std::system((command + "wait").c_str()), 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(TestMachine::ReadFile(file + "." + std::to_string(i) + ".rc"), "0\n") << i;
  }
  EXPECT_EQ(Numbers(file), (std::map<std::string, unsigned>{{"A", 1}, {"B", 2}, {"C", 3}}));
  drbatch::test::HiveValues hive = drbatch::test::ParseHiveExport(
      drbatch::test::ExportHiveText(machine_.Linux("C:\\POLICY\\SHARED.HIV")));
  EXPECT_EQ(hive["\\GroupConfig"]["NextKey"], "dword:4");
  EXPECT_EQ(hive["\\GroupConfig"]["Precedence"], "sz:1,2,3");
}

// A run killed after the hive took the numbers and before they were
// written back leaves a groups file without them: the next run finds the
// numbers the hive records under the groups' names and keeps them.
TEST_F(GroupsCommandTest, NumbersTheHiveRecordsAreKeptWhenTheFileLacksThem) {
  const std::string file = machine_.Linux("C:\\POLICY\\lost.json");
  const std::string unnumbered = R"({"groups":[{"name":"A","kind":"user"},)"
                                 R"({"name":"B","kind":"user"},{"name":"C","kind":"computer"}]})";
  TestMachine::WriteFile(file, unnumbered);
  ASSERT_EQ(Run({"groups", "precedence", "C:\\POLICY\\LOST.HIV", file}).exitCode, 0);
  ASSERT_EQ(Numbers(file), (std::map<std::string, unsigned>{{"A", 1}, {"B", 2}, {"C", 3}}));

  TestMachine::WriteFile(file, R"({"groups":[{"name":"D","kind":"user"},{"name":"C","kind":"computer"},)"
                               R"({"name":"A","kind":"user"},{"name":"B","kind":"user","number":7}]})");
  test::ToolRun run = Run({"groups", "precedence", "C:\\POLICY\\LOST.HIV", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // B's own number stands; the hive's 2 for B is no other group's.
  EXPECT_EQ(Numbers(file), (std::map<std::string, unsigned>{{"A", 1}, {"B", 7}, {"C", 3}, {"D", 4}}));
}

}  // namespace
}  // namespace palimar_tool
