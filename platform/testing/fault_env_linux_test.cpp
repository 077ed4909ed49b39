#include "platform/testing/fault_env.h"

#include <gtest/gtest.h>

#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::FaultEnv;
using test::TestMachine;

class FaultEnvTest : public test::TestMachineTest {
 protected:
  FaultEnv faults_{DefaultEnv()};
  ScopedEnv scoped_{faults_};
};

TEST_F(FaultEnvTest, DiskFullWriteGivesCause13AfterTheBytesThatFit) {
  faults_.FailWrites("c:\\out.dat", kCauseDiskFull, 4);
  auto file = CurrentEnv().OpenFile("C:\\OUT.DAT", kModeCreate | kModeWrite | kShareDenyWrite);
  file->Write("ab", 2);
  try {
    file->Write("cdef", 4);
    FAIL() << "no exception";
  } catch (const FileException& e) {
    EXPECT_EQ(e.cause(), kCauseDiskFull);
    EXPECT_EQ(e.systemError(), ENOSPC);
  }
  file->Close();
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\OUT.DAT")), "abcd");
}

TEST_F(FaultEnvTest, NthReadIsShortAndOtherFilesAreUntouched) {
  TestMachine::WriteFile(machine_.Linux("C:\\in.txt"), "0123456789");
  TestMachine::WriteFile(machine_.Linux("C:\\other.txt"), "0123456789");
  faults_.ShortRead("C:\\in.txt", 2, 1);
  auto file = CurrentEnv().OpenFile("C:\\in.txt", kModeRead | kShareDenyNone);
  char buffer[4];
  EXPECT_EQ(file->Read(buffer, 4), 4u);
  EXPECT_EQ(file->Read(buffer, 4), 1u);
  EXPECT_EQ(file->Read(buffer, 4), 4u);
  EXPECT_EQ(faults_.ReadCount("C:\\IN.TXT"), 3);
  auto other = CurrentEnv().OpenFile("C:\\other.txt", kModeRead | kShareDenyNone);
  EXPECT_EQ(other->Read(buffer, 4), 4u);
  EXPECT_EQ(other->Read(buffer, 4), 4u);
}

TEST_F(FaultEnvTest, FailedOpenAndFailedCalls) {
  TestMachine::WriteFile(machine_.Linux("C:\\in.txt"), "x");
  faults_.FailOpen("C:\\in.txt", kCauseTooManyOpenFiles, 2);
  EXPECT_NO_THROW(CurrentEnv().OpenFile("C:\\in.txt", kModeRead | kShareDenyNone));
  try {
    CurrentEnv().OpenFile("C:\\in.txt", kModeRead | kShareDenyNone);
    FAIL() << "no exception";
  } catch (const FileException& e) {
    EXPECT_EQ(e.cause(), kCauseTooManyOpenFiles);
  }
  faults_.FailCall(FaultEnv::Call::kDeleteFile, "C:\\in.txt", kErrorAccessDenied);
  EXPECT_EQ(CurrentEnv().DeleteFile("C:\\in.txt"), kErrorAccessDenied);
  faults_.Reset();
  EXPECT_EQ(CurrentEnv().DeleteFile("C:\\in.txt"), kErrorSuccess);
}

TEST_F(FaultEnvTest, FailedNetworkCallsMatchTheirName) {
  Env& env = CurrentEnv();
  NetResource resource;
  resource.localName = "X:";
  resource.remoteName = "\\\\TESTSRV\\SHARE";
  faults_.FailCall(FaultEnv::Call::kWNetAddConnection2, "\\\\testsrv\\share\\", kErrorBadNetPath);
  faults_.FailCall(FaultEnv::Call::kWNetOpenEnum, "\\\\TESTSRV", kErrorBadNetPath);
  faults_.FailCall(FaultEnv::Call::kWNetGetConnection, "n:", kErrorNotConnected);
  machine_.SetDrive('N', machine_.ShareDir(), "remote", "\\\\TESTSRV\\SHARE");
  EXPECT_EQ(env.WNetAddConnection2(resource, nullptr, nullptr, 0), kErrorBadNetPath);
  std::string remote;
  EXPECT_EQ(env.WNetGetConnection("N:", remote), kErrorNotConnected);
  NetResource server;
  server.usage = kResourceUsageContainer;
  server.remoteName = "\\\\TESTSRV";
  std::unique_ptr<NetEnumeration> enumeration;
  EXPECT_EQ(env.WNetOpenEnum(kResourceGlobalNet, 0, 0, &server, enumeration), kErrorBadNetPath);
  EXPECT_EQ(enumeration, nullptr);
  // Other names and the null container reach the machine.
  EXPECT_EQ(env.WNetOpenEnum(kResourceGlobalNet, 0, 0, nullptr, enumeration), kErrorSuccess);
  resource.remoteName = "\\\\TESTSRV\\SHARE\\SUB";
  TestMachine::MakeDir(machine_.ShareDir() + "/SUB");
  EXPECT_EQ(env.WNetAddConnection2(resource, nullptr, nullptr, 0), kErrorSuccess);
  faults_.FailCall(FaultEnv::Call::kWNetCancelConnection2, "X:", kErrorOpenFiles);
  EXPECT_EQ(env.WNetCancelConnection2("x:", 0, true), kErrorOpenFiles);
  faults_.Reset();
  EXPECT_EQ(env.WNetCancelConnection2("x:", 0, true), kErrorSuccess);
  EXPECT_EQ(env.WNetGetConnection("N:", remote), kErrorSuccess);
}

}  // namespace
}  // namespace platform
