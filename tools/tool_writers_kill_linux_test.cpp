// The program's writers of lasting state killed part-way: 'palimar
// register' (the component's registration in the machine's registry) and
// 'palimar groups precedence' (the store's hive and the groups file written
// back). The program runs as its own process, killed just before one of its
// changes to the file system; then a second run, started while the first
// was stopped, must finish and leave the whole result.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/testing/kill_points.h"
#include "platform/testing/registry_test_support.h"
#include "platform/testing/test_machine.h"
#include "tools/testing/tool_run.h"

namespace palimar_tool {
namespace {

using platform::test::LastingWriter;
using platform::test::TestMachine;

// Runs the program and waits for it: "" when it exits with 0.
std::string RunProgram(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(PALIMAR_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(PALIMAR_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return "could not run the program";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status)) : "killed";
}

struct ToolWriterRow {
  const char* what;
  LastingWriter writer;
};

class ToolWritersKillTest : public platform::test::TestMachineTest {
 protected:
  std::vector<ToolWriterRow> Writers() {
    const std::string machine = machine_.machineRoot();
    const std::string groups = machine_.Linux("C:\\POLICY\\groups.json");
    const std::string hive = "C:\\POLICY\\GROUPS.HIV";
    const std::string hiveFile = machine_.Linux(hive);
    const std::vector<std::string> precedence = {"groups", "precedence", hive, groups};
    // The registration as the program's own lookups see it: the ProgID's
    // class and that class's server.
    auto registration = [machine]() -> std::string {
      auto reg = platform::test::OpenRegistry(machine);
      platform::RegKey key;
      if (reg->OpenKey(platform::kHkeyClassesRoot, "BatchEditor.ZEV_Batch\\CLSID", platform::kKeyRead, key)) {
        return "none";
      }
      char clsid[64] = {};
      uint32_t size = sizeof clsid - 1, type = 0;
      platform::WinError rc = reg->QueryValue(key, "", &type, clsid, &size);
      (void)reg->CloseKey(key);
      if (rc) return "a ProgID without its class";
      if (reg->OpenKey(platform::kHkeyClassesRoot, std::string("CLSID\\") + clsid + "\\InprocServer32",
                       platform::kKeyRead, key)) {
        return "a class without its server";
      }
      char server[512] = {};
      size = sizeof server - 1;
      rc = reg->QueryValue(key, "", &type, server, &size);
      (void)reg->CloseKey(key);
      return rc == platform::kErrorSuccess && size > 1 ? "whole" : "a server without its file";
    };
    return {
        {"palimar register",
         {[=] {
            std::filesystem::remove_all(machine + "/registry");
          },
          [] { return RunProgram({"register"}); }, [] { return RunProgram({"register"}); }, true,
          [=](bool afterNext) -> std::string {
            const std::string found = registration();
            if (found == "whole") return "new";
            // A registration cut short is made whole by the next one.
            return !afterNext ? "old" : "after a second registration: " + found;
          }}},
        {"palimar groups precedence",
         {[=] {
            std::filesystem::remove(hiveFile);
            TestMachine::WriteFile(groups, R"({"groups":[{"name":"A","kind":"user"},)"
                                           R"({"name":"B","kind":"user"},{"name":"C","kind":"computer"}]})");
          },
          [=] { return RunProgram(precedence); }, [=] { return RunProgram(precedence); }, true,
          [=](bool) -> std::string {
            nlohmann::json document = nlohmann::json::parse(TestMachine::ReadFile(groups), nullptr, false);
            if (document.is_discarded()) return "a groups file that is no JSON";
            std::map<std::string, unsigned> numbers;
            for (const auto& group : document["groups"]) numbers[group["name"]] = group.value("number", 0u);
            if (numbers == std::map<std::string, unsigned>{{"A", 0}, {"B", 0}, {"C", 0}}) return "old";
            if (numbers == std::map<std::string, unsigned>{{"A", 1}, {"B", 2}, {"C", 3}}) return "new";
            std::string found;
            for (const auto& [name, number] : numbers) found += name + "=" + std::to_string(number) + " ";
            return "numbers " + found;
          }}},
    };
  }
};

TEST_F(ToolWritersKillTest, EveryWriterLeavesTheOldStateOrTheNewAndTheNextRunGoesOn) {
  TestMachine::MakeDir(machine_.Linux("C:\\POLICY"));
  for (const ToolWriterRow& row : Writers()) {
    SCOPED_TRACE(row.what);
    platform::test::KillReport report = platform::test::KillAtEveryPoint(row.writer);
    if (!report.started) GTEST_SKIP() << "no seccomp listener here";
    EXPECT_GE(report.changes, 2);
    for (const std::string& failure : report.failures) ADD_FAILURE() << failure;
  }
}

}  // namespace
}  // namespace palimar_tool
