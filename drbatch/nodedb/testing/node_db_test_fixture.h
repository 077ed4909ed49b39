// A server directory "<scratch folder>\SRV\" with its "PEER" folder, for
// node database tests: on the contract machine, so that the same tests run
// on the Linux model and on Windows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drbatch/nodedb/node_index.h"
#include "platform/env.h"
#include "platform/testing/contract_machine.h"

namespace drbatch::test {

// The database file of a server directory (ending with a backslash).
inline std::string NodeDbPathIn(const std::string& serverDir) {
  std::string path = serverDir;  // built in place: GCC 12 misreads a moved short string
  path += kNodeDbFileName;
  return path;
}

class NodeDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform::CurrentEnv().CreateDirectory(machine_->Path("SRV")), 0u);
    ASSERT_EQ(platform::CurrentEnv().CreateDirectory(ServerDir() + "PEER"), 0u);
  }

  std::string ServerDir() const { return machine_->Path("SRV") + "\\"; }
  std::string DbPath() const { return NodeDbPathIn(ServerDir()); }

  std::unique_ptr<platform::test::ContractMachine> machine_ = platform::test::MakeContractMachine();
};

}  // namespace drbatch::test
