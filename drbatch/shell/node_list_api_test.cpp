// The node list and the group operations DRBAT32 exports, called as the
// suite's other programs call them: linked against the library
// (libdrbat32.so, or DRBAT32.DLL through its import library), on a copy of
// the bundled sample server in a scratch folder.
#include "drbatch/shell/node_list_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drbatch/groups/precedence_store.h"
#include "platform/host_path.h"
#include "platform/testing/contract_machine.h"
#include "platform/testing/under_wine.h"

namespace drbat32 {
namespace {

// The bundled examples: where the build found them, unless the run says
// where the test program can reach them (under Wine the build's path is a
// host path the program cannot open).
std::string ExamplesDir() {
  const char* dir = std::getenv("PALIMAR_TEST_EXAMPLES");
  return dir && *dir ? dir : PALIMAR_EXAMPLES_DIR;
}

std::string ContentOf(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ExpectFileHolds(const std::string& hostPath, std::initializer_list<const char*> lines) {
  const std::string content = ContentOf(hostPath);
  for (const char* line : lines) {
    EXPECT_NE(content.find(line), std::string::npos) << line << " not in\n" << content;
  }
}

class Drbat32ApiTest : public ::testing::Test {
 protected:
  // The host path of a Windows-form path of the scratch folder.
  static std::string Host(const std::string& windowsPath) {
    const std::optional<std::string> host = platform::HostPathFromWindows(windowsPath);
    EXPECT_TRUE(host.has_value()) << windowsPath;
    return host.value_or("");
  }

  // The sample server, copied so that nothing the library does can touch
  // the bundled one.
  std::string CopySampleServer() {
    const std::string server = machine_->Path("SERVER");
    std::filesystem::copy(std::filesystem::path(ExamplesDir()) / "server", Host(server),
                          std::filesystem::copy_options::recursive);
    return server;
  }

  std::unique_ptr<platform::test::ContractMachine> machine_ = platform::test::MakeContractMachine();
};

TEST_F(Drbat32ApiTest, FindsAndListsTheSampleServersNodes) {
  NodeList list(CopySampleServer(), "", true, 0);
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

TEST_F(Drbat32ApiTest, AMissingDatabaseFailsTheOpenWithItsText) {
  NodeList list(machine_->Path("NOSRV"), "", true, 0);
  EXPECT_FALSE(list.Open());
  // The list names its files in upper case.
  EXPECT_NE(list.GetError().find("\\NOSRV\\PEER\\PLWNODE.DB"), std::string::npos)
      << list.GetError();
}

// The group operations number the groups into a hive file, write a
// member's groups, and have the exporter beside the library write
// GROUP.REG; a second call loads the hive it saved and keeps the numbers.
TEST_F(Drbat32ApiTest, GroupOperationsKeepTheirNumbersInTheHive) {
  const std::string hive = machine_->Path("GROUPS.HIV");
  drbatch::CGroupRecord admins, staff, lab;
  admins.m_strName = "Admins";
  admins.m_dwFlags = drbatch::kGroupUser;
  admins.m_dwOrder = 1;
  admins.m_members = {"alice"};
  staff.m_strName = "Staff";
  staff.m_dwFlags = drbatch::kGroupUser;
  staff.m_dwOrder = 2;
  staff.m_members = {"alice", "bob"};
  lab.m_strName = "Lab";
  lab.m_dwFlags = drbatch::kGroupComputer;
  lab.m_dwOrder = 1;
  drbatch::CGroupMap groups = {{"Admins", &admins}, {"Staff", &staff}, {"Lab", &lab}};
  std::vector<std::string> warnings;

  ASSERT_TRUE(drbatch::UpdateGroupPrecedence(hive, groups, &warnings));
  EXPECT_EQ(admins.m_dwKey, 1u);
  EXPECT_EQ(staff.m_dwKey, 2u);
  EXPECT_EQ(lab.m_dwKey, 3u);
  ASSERT_TRUE(drbatch::UpdateMemberGroups(hive, "alice", groups, &warnings));
  EXPECT_EQ(warnings, std::vector<std::string>());
  const std::string groupReg = Host(machine_->Path("GROUP.REG"));
  ExpectFileHolds(groupReg, {"\"Precedence\"=\"1,2,3\"", "\"alice\"=\",1,2\""});
  // A name the store keeps its own values under is refused.
  EXPECT_FALSE(drbatch::UpdateMemberGroups(hive, "Precedence", groups, &warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Precedence"), std::string::npos) << warnings[0];

  // Staff goes first now, and a new group is numbered after the others.
  drbatch::CGroupRecord helpdesk;
  helpdesk.m_strName = "Helpdesk";
  helpdesk.m_dwFlags = drbatch::kGroupUser;
  helpdesk.m_dwOrder = 3;
  groups["Helpdesk"] = &helpdesk;
  staff.m_dwOrder = 0;
  warnings.clear();
  ASSERT_TRUE(drbatch::UpdateGroupPrecedence(hive, groups, &warnings));
  EXPECT_EQ(warnings, std::vector<std::string>());
  EXPECT_EQ(admins.m_dwKey, 1u);
  EXPECT_EQ(helpdesk.m_dwKey, 4u);
  ExpectFileHolds(groupReg, {"\"Precedence\"=\"2,1,4,3\"", "\"4\"=\"Helpdesk\""});
  // The member's value went into the hive file when the hive was unloaded.
  // Wine departs: it writes nothing of a loaded hive back to its file.
  const bool memberKept = ContentOf(groupReg).find("\"alice\"=\",1,2\"") != std::string::npos;
  EXPECT_EQ(memberKept, !platform::test::UnderWine());
}

}  // namespace
}  // namespace drbat32
