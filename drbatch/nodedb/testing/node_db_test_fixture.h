// A server directory "C:\SRV\" with its "PEER" folder on a throw-away test
// machine, for node database tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "drbatch/nodedb/node_index.h"
#include "platform/testing/test_machine.h"

namespace drbatch::test {

class NodeDbTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::test::TestMachine::MakeDir(machine_.Linux("C:\\SRV\\PEER")); }

  std::string ServerDir() const { return "C:\\SRV\\"; }
  std::string DbPath() const {
    std::string path = ServerDir();  // built in place: GCC 12 misreads a moved short string
    path += kNodeDbFileName;
    return path;
  }

  platform::test::TestMachine machine_;
};

}  // namespace drbatch::test
