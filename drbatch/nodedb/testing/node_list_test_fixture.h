// A server directory "C:\SRV\" on a Linux model machine for node list
// tests, with the switches a
// list reads at construction: where the component's own module lies (which
// decides whether a list is local) and the node database log.
#pragma once

#include <string>

#include "drbatch/nodedb/testing/node_db_test_fixture.h"
#include "platform/testing/test_machine.h"

namespace drbatch::test {

class NodeListTest : public ::testing::Test {
 protected:
  // Lists of "C:\SRV\" are local unless a test moves the module.
  void SetUp() override {
    platform::test::TestMachine::MakeDir(machine_.Linux("C:\\SRV\\PEER"));
    SetModuleDir("C:\\SRV");
  }

  std::string ServerDir() const { return "C:\\SRV\\"; }
  std::string DbPath() const { return NodeDbPathIn(ServerDir()); }

  void SetModuleDir(const std::string& dir) { machine_.SetSystem("ModuleDir", dir); }

  // Logging on, to the default file in the Windows directory.
  void EnableLog() {
    platform::test::TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PLMRLOG.INI"),
                                           "[NODELIST]\r\nLogLevel=2\r\n");
  }
  std::string ReadLog() {
    return platform::test::TestMachine::ReadFile(machine_.Linux("C:\\WINDOWS\\PLMRLOG.LOG"));
  }

  platform::test::TestMachine machine_;
};

}  // namespace drbatch::test
