#include "drbatch/netsvc/server_access.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "drbatch/netsvc/testing/fake_network.h"
#include "platform/testing/fault_env.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

using test::FakeNetworkEnv;

TEST(ServerPathFunctions, EachNotation) {
  struct Case {
    const char* path;
    const char* serverName;
    const char* streetTalkRoot;
    const char* withoutColon;
  } cases[] = {
      {"\\\\SERVER\\SYS\\APPS", "SERVER", "\\\\SERVER\\SYS\\APPS", "\\\\SERVER\\SYS\\APPS"},
      {"\\\\SERVER\\SYS:\\APPS", "SERVER", "\\\\SERVER\\SYS:\\APPS", "\\\\SERVER\\SYS\\APPS"},
      {"\\\\SERVER:SYS", "SERVER", "\\\\SERVER:SYS", "\\\\SERVERSYS"},
      {"\\\\SERVER", "SERVER", "\\\\SERVER", "\\\\SERVER"},
      {"\\\\\\NAME@GRP@ORG\\APPS", "NAME@GRP@ORG", "\\\\\\NAME@GRP@ORG", "\\\\\\NAME@GRP@ORG\\APPS"},
      {"\\\\\\NAME@GRP@ORG:APPS", "NAME@GRP@ORG", "\\\\\\NAME@GRP@ORG", "\\\\\\NAME@GRP@ORGAPPS"},
      {"\\\\\\", "", "\\\\\\", "\\\\\\"},
      {"C:\\APPS", "", "C:\\APPS", "C\\APPS"},
      {"\\\\PC1\\\\C:\\APPS", "", "\\\\PC1\\\\C:\\APPS", "\\\\PC1\\\\C\\APPS"},  // a computer's
      {"\\SERVER\\SYS", "", "\\SERVER\\SYS", "\\SERVER\\SYS"},
      {"\\\\", "", "\\\\", "\\\\"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CNetWorkServerAccess::GetServerName(c.path), c.serverName);
    EXPECT_EQ(CNetWorkServerAccess::GetStreetTalkRoot(c.path), c.streetTalkRoot);
    EXPECT_EQ(CNetWorkServerAccess::RemoveVolumeColon(c.path), c.withoutColon);
  }
}

TEST(ServerPathFunctions, Results) {
  NETRESULT result{1, 2, 3};
  CNetWorkServerAccess::ClearResult(&result);
  EXPECT_EQ(result.bFailed, 0);
  EXPECT_EQ(result.nCategory, 0);
  EXPECT_EQ(result.dwError, 0u);
  EXPECT_FALSE(CNetWorkServerAccess::HasError(&result));
  CNetWorkServerAccess::SetError(&result, 53, kNetCategoryConnect);
  EXPECT_TRUE(CNetWorkServerAccess::HasError(&result));
  EXPECT_EQ(result.dwError, 53u);
  EXPECT_EQ(result.nCategory, 8);
  CNetWorkServerAccess::ClearResult(nullptr);
  CNetWorkServerAccess::SetError(nullptr, 53, 8);
  EXPECT_FALSE(CNetWorkServerAccess::HasError(nullptr));
}

class ServerAccessTest : public ::testing::Test {
 protected:
  SERVERUSE Entry(const std::string& key) {
    SERVERUSE* entry = nullptr;
    return access_->servers().Lookup(key, entry) ? *entry : SERVERUSE{-1, 99};
  }

  FakeNetworkEnv network_{platform::DefaultEnv()};
  platform::ScopedEnv scoped_{network_};
  std::unique_ptr<CNetWorkServerAccess> access_ = std::make_unique<CNetWorkServerAccess>();
};

TEST_F(ServerAccessTest, AServerIsProbedOnceThenCounted) {
  network_.AnswerProbes("SRV");
  EXPECT_TRUE(access_->Connect("\\\\srv\\vol\\APPS", nullptr, nullptr));
  EXPECT_EQ(network_.calls, std::vector<std::string>{"enum \\\\SRV"});
  network_.calls.clear();
  EXPECT_TRUE(access_->Connect("\\\\SRV\\OTHER:\\X", nullptr, nullptr));
  EXPECT_TRUE(network_.calls.empty());
  SERVERUSE entry = Entry("srv");
  EXPECT_EQ(entry.nRefs, 2);
  EXPECT_EQ(entry.dwFlags, SU_REACHABLE);
}

TEST_F(ServerAccessTest, AServerThatDoesNotAnswerGetsAConnectionOfOurOwn) {
  // The volume colon goes before the server name is taken.
  EXPECT_TRUE(access_->Connect("\\\\SRV2\\SYS:\\APPS", "user", "secret"));
  EXPECT_EQ(network_.calls, (std::vector<std::string>{"enum \\\\SRV2", "add \\\\SRV2"}));
  EXPECT_EQ(Entry("SRV2").dwFlags, SU_OWNED | SU_REACHABLE);
  network_.calls.clear();
  EXPECT_TRUE(access_->Connect("\\\\srv2\\sys", nullptr, nullptr));
  EXPECT_TRUE(network_.calls.empty());
  EXPECT_EQ(Entry("SRV2").nRefs, 2);
}

TEST_F(ServerAccessTest, RefusedAttempts) {
  // Connected already by someone else: usable, not ours, probed again next time.
  network_.Refuse("\\\\SRV3", platform::kErrorAlreadyAssigned);
  EXPECT_TRUE(access_->Connect("\\\\SRV3\\VOL", nullptr, nullptr));
  EXPECT_EQ(Entry("SRV3").dwFlags, 0u);
  network_.calls.clear();
  EXPECT_TRUE(access_->Connect("\\\\SRV3\\VOL", nullptr, nullptr));
  EXPECT_EQ(network_.calls, (std::vector<std::string>{"enum \\\\SRV3", "add \\\\SRV3"}));
  EXPECT_EQ(Entry("SRV3").nRefs, 2);

  // Any other error fails and records nothing.
  network_.Refuse("\\\\GONE", platform::kErrorBadNetPath);
  EXPECT_FALSE(access_->Connect("\\\\GONE\\VOL", nullptr, nullptr));
  EXPECT_EQ(Entry("GONE").nRefs, -1);
  NETRESULT result;
  EXPECT_EQ(access_->ConnectServer("\\\\GONE\\VOL\\X*.TXT", nullptr, nullptr, &result), 0u);
  EXPECT_EQ(result.bFailed, 1);
  EXPECT_EQ(result.nCategory, 8);
  EXPECT_EQ(result.dwError, 53u);
  // Without a caller's record too.
  EXPECT_EQ(access_->ConnectServer("\\\\GONE\\VOL", nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(access_->servers().GetCount(), 1u);
}

TEST_F(ServerAccessTest, ConnectServerCutsThePathToTheServer) {
  NETRESULT result;
  EXPECT_EQ(access_->ConnectServer("\\\\srv4\\vol:\\a\\b?\\c", nullptr, nullptr, &result),
            SU_OWNED | SU_REACHABLE);
  EXPECT_EQ(network_.calls, std::vector<std::string>{"add \\\\SRV4"});
  EXPECT_EQ(Entry("SRV4").dwFlags, SU_OWNED | SU_REACHABLE);
}

TEST_F(ServerAccessTest, KeysIgnoreTrailingSpacesAndCase) {
  ASSERT_NE(access_->servers().AddRef("srv", SU_OWNED | SU_REACHABLE), nullptr);
  SERVERUSE* same = access_->servers().AddRef("SRV  ", SU_REACHABLE);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->nRefs, 2);
  EXPECT_EQ(same->dwFlags, SU_OWNED | SU_REACHABLE);
  EXPECT_EQ(access_->servers().GetCount(), 1u);
  EXPECT_EQ(Entry("Srv   ").nRefs, 2);
}

TEST_F(ServerAccessTest, DisconnectCancelsOnlyWhatIsOwned) {
  struct Case {
    const char* key;
    uint32_t flags;
    bool expected;
    std::vector<std::string> calls;
  } cases[] = {
      {"SRV", 0, true, {}},
      {"SRV", SU_REACHABLE, true, {}},
      {"srv", SU_OWNED | SU_REACHABLE, true, {"cancel \\\\SRV"}},
      {"\\\\srv", SU_OWNED, false, {"cancel \\\\SRV"}},  // not connected any more
  };
  ASSERT_EQ(access_->AddServerConnection("\\\\SRV", nullptr, nullptr, nullptr),
            SU_OWNED | SU_REACHABLE);
  for (const Case& c : cases) {
    network_.calls.clear();
    NETRESULT result{1, 1, 1};
    EXPECT_EQ(access_->Disconnect(c.key, c.flags, &result), c.expected) << c.key << c.flags;
    EXPECT_EQ(network_.calls, c.calls) << c.key << c.flags;
    EXPECT_EQ(result.bFailed, 0);  // a failed cancel is not recorded
  }
}

TEST_F(ServerAccessTest, UnloadCancelsOwnedConnectionsAndLeavesFoundOnes) {
  network_.AnswerProbes("FOUND");
  network_.Refuse("\\\\OTHERS", platform::kErrorAlreadyAssigned);
  ASSERT_TRUE(access_->Connect("\\\\FOUND\\VOL", nullptr, nullptr));
  ASSERT_TRUE(access_->Connect("\\\\OURS\\VOL", nullptr, nullptr));
  ASSERT_TRUE(access_->Connect("\\\\OTHERS\\VOL", nullptr, nullptr));
  ASSERT_TRUE(network_.HasDeviceless("\\\\OURS"));
  network_.calls.clear();
  access_.reset();
  EXPECT_EQ(network_.calls, std::vector<std::string>{"cancel \\\\OURS"});
  EXPECT_FALSE(network_.HasDeviceless("\\\\OURS"));
}

// The same on the machine's own network: the connection the cache made is
// machine state until the cache goes; connections it found stay.
class ServerAccessMachineTest : public platform::test::TestMachineTest {
 protected:
  void SetUp() override {
    platform::test::TestMachine::MakeDir(machine_.root() + "/pub");
    machine_.SetShare("OTHER", "PUB", machine_.root() + "/pub");
  }
  static std::vector<std::string> Connections() {
    std::unique_ptr<platform::NetEnumeration> enumeration;
    std::vector<std::string> names;
    if (platform::CurrentEnv().WNetOpenEnum(platform::kResourceConnected, 0, 0, nullptr,
                                            enumeration) != platform::kErrorSuccess) {
      return {"enumeration failed"};
    }
    platform::NetResource entry;
    while (enumeration->Next(entry)) names.push_back(entry.localName + "=" + entry.remoteName);
    return names;
  }
  static platform::WinError Connect(const std::string& local, const std::string& remote) {
    platform::NetResource resource;
    resource.localName = local;
    resource.remoteName = remote;
    return platform::CurrentEnv().WNetAddConnection2(resource, nullptr, nullptr, 0);
  }
};

TEST_F(ServerAccessMachineTest, OwnedConnectionsGoAtUnload) {
  // TESTSRV does not answer the probe here, as a server that wants a logon.
  platform::test::FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  faults.FailCall(platform::test::FaultEnv::Call::kWNetOpenEnum, "\\\\TESTSRV",
                  platform::kErrorAccessDenied);
  ASSERT_EQ(Connect("X:", "\\\\OTHER\\PUB"), platform::kErrorSuccess);
  ASSERT_EQ(Connect("", "\\\\OTHER"), platform::kErrorSuccess);
  {
    CNetWorkServerAccess access;
    EXPECT_TRUE(access.Connect("\\\\TESTSRV\\SHARE\\APPS", nullptr, nullptr));
    EXPECT_TRUE(access.Connect("\\\\OTHER\\PUB\\APPS", nullptr, nullptr));
    EXPECT_FALSE(access.Connect("\\\\NOSRV\\PUB\\APPS", nullptr, nullptr));
    SERVERUSE* entry = nullptr;
    ASSERT_TRUE(access.servers().Lookup("TESTSRV", entry));
    EXPECT_EQ(entry->dwFlags, SU_OWNED | SU_REACHABLE);
    ASSERT_TRUE(access.servers().Lookup("OTHER", entry));
    EXPECT_EQ(entry->dwFlags, SU_REACHABLE);
    EXPECT_EQ(Connections(),
              (std::vector<std::string>{"X:=\\\\OTHER\\PUB", "=\\\\OTHER", "=\\\\TESTSRV"}));
  }
  EXPECT_EQ(Connections(), (std::vector<std::string>{"X:=\\\\OTHER\\PUB", "=\\\\OTHER"}));
}

// The process-wide cache is destroyed with the library's other static
// objects; a process that ends normally thus cancels what it opened.
TEST_F(ServerAccessMachineTest, TheProcessWideCacheCancelsAtExit) {
  fflush(nullptr);  // nothing of ours buffered twice
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Both outlive the static destructors that still use them: built in
    // static storage and never destroyed (nothing on the heap to leak).
    alignas(platform::test::FaultEnv) static unsigned char faultsStorage[sizeof(
        platform::test::FaultEnv)];
    alignas(platform::ScopedEnv) static unsigned char scopedStorage[sizeof(platform::ScopedEnv)];
    auto* faults = new (faultsStorage) platform::test::FaultEnv(platform::DefaultEnv());
    faults->FailCall(platform::test::FaultEnv::Call::kWNetOpenEnum, "\\\\TESTSRV",
                     platform::kErrorAccessDenied);
    new (scopedStorage) platform::ScopedEnv(*faults);
    if (!theServerAccess.Connect("\\\\TESTSRV\\SHARE", nullptr, nullptr)) _exit(3);
    if (Connections() != std::vector<std::string>{"=\\\\TESTSRV"}) _exit(4);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Connections(), std::vector<std::string>());
}

}  // namespace
}  // namespace drbatch
