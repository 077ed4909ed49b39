// The node list interface libdrbat32.so exports, called as the suite's
// other programs call it: linked against the library, on the bundled
// sample server.
#include "drbatch/shell/node_list_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/test_machine.h"

namespace drbat32 {
namespace {

class NodeListApiTest : public platform::test::TestMachineTest {
 protected:
  void SetUp() override { machine_.SetDrive('E', PALIMAR_EXAMPLES_DIR, "cdrom"); }
};

TEST_F(NodeListApiTest, FindsAndListsTheSampleServersNodes) {
  NodeList list("E:\\SERVER", "", true, 0);
  ASSERT_TRUE(list.Open()) << list.GetError();
  NodeInfo info{};
  ASSERT_TRUE(list.FindByNetworkName(info, "recept01")) << list.GetError();
  EXPECT_STREQ(info.szNetworkName, "RECEPT01");
  EXPECT_STREQ(info.szNodeName, "RECEPTION-PC");
  const auto type = info.wType;  // a packed field: no reference may bind to it
  EXPECT_EQ(type, kTypeWindowsAgent | kTypeWinNT | kTypeWinNT4);

  // Not found: false with no error text, and the caller's description as
  // it was.
  const NodeInfo before = info;
  EXPECT_FALSE(list.FindByNetworkName(info, "NOSUCH"));
  EXPECT_EQ(list.GetError(), "");
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);

  // Two enumerations at once, each with its own cursor.
  const std::vector<std::string> agents = {"RECEPT01", "ACCT0001", "ACCT0002", "OSLO0001",
                                           "MAC00001"};
  NodeCursor outer, inner;
  std::vector<std::string> seen;
  for (bool more = list.GetFirstNode(info, &outer); more; more = list.GetNextNode(info, &outer)) {
    seen.push_back(info.szNetworkName);
    std::vector<std::string> all;
    NodeInfo other{};
    for (bool next = list.GetFirstNode(other, &inner); next;
         next = list.GetNextNode(other, &inner)) {
      all.push_back(other.szNetworkName);
    }
    EXPECT_EQ(all, agents);
  }
  EXPECT_EQ(seen, agents);
  EXPECT_EQ(list.GetError(), "");
}

TEST_F(NodeListApiTest, AMissingDatabaseFailsTheOpenWithItsText) {
  NodeList list("C:\\NOSRV", "", true, 0);
  EXPECT_FALSE(list.Open());
  EXPECT_NE(list.GetError().find("C:\\NOSRV\\PEER\\PLWNODE.DB"), std::string::npos)
      << list.GetError();
}

}  // namespace
}  // namespace drbat32
