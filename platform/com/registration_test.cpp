#include "platform/com/registration.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/fault_registry.h"
#include "platform/testing/scratch_registry.h"

namespace platform::com {
namespace {

const InProcServerInfo kInfo = {
    {0xF4F9A671, 0xC414, 0x1068, {0xA7, 0xB9, 0x00, 0x00, 0xC0, 0x9B, 0xEE, 0x56}},
    "Some.Prog", "Some.Prog", "C:\\LIB\\SOME.SO"};

using test::FaultRegistry;

// The real registry with faults to arm and its open handles counted.
class Registration : public ::testing::Test {
 protected:
  std::unique_ptr<Registry> hive_ = test::MakeScratchRegistry();
  FaultRegistry registry{*hive_};
};

TEST_F(Registration, WritesProgIdAndClassKeysThatActivationReads) {
  ASSERT_EQ(RegisterInProcServer(registry, kInfo), kErrorSuccess);
  std::string value;
  ASSERT_TRUE(ReadDefaultText(registry, kHkeyClassesRoot, "some.prog\\clsid", value));
  EXPECT_EQ(value, "{F4F9A671-C414-1068-A7B9-0000C09BEE56}");
  // HKEY_CLASSES_ROOT is the Classes key of the machine.
  ASSERT_TRUE(ReadDefaultText(registry, kHkeyLocalMachine,
                              "SOFTWARE\\Classes\\CLSID\\{F4F9A671-C414-1068-A7B9-0000C09BEE56}\\ProgID",
                              value));
  EXPECT_EQ(value, "Some.Prog");

  GUID clsid{};
  ASSERT_EQ(ClassIdFromProgId(registry, "SOME.PROG", clsid), S_OK);
  EXPECT_TRUE(clsid == kInfo.clsid);
  std::string path;
  ASSERT_EQ(InProcServerPath(registry, clsid, path), S_OK);
  EXPECT_EQ(path, "C:\\LIB\\SOME.SO");
  EXPECT_EQ(registry.OpenHandles(), 0u);
}

TEST_F(Registration, MissingOrBrokenEntriesFailTheLookups) {
  GUID clsid{};
  std::string path;
  EXPECT_EQ(ClassIdFromProgId(registry, "Some.Prog", clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(InProcServerPath(registry, kInfo.clsid, path), REGDB_E_CLASSNOTREG);
  InProcServerInfo broken = kInfo;
  ASSERT_EQ(RegisterInProcServer(registry, broken), kErrorSuccess);
  RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(kHkeyClassesRoot, "Some.Prog\\CLSID", key), kErrorSuccess);
  ASSERT_EQ(registry.SetValue(key, "", kRegSz, "{nonsense}", 11), kErrorSuccess);
  ASSERT_EQ(registry.CloseKey(key), kErrorSuccess);
  EXPECT_EQ(ClassIdFromProgId(registry, "Some.Prog", clsid), CO_E_CLASSSTRING);
}

TEST_F(Registration, ReportsTheFirstWriteError) {
  // A write-protected registry.
  registry.FailCall(FaultRegistry::Call::kCreateKey, kErrorAccessDenied);
  registry.FailCall(FaultRegistry::Call::kSetValue, kErrorAccessDenied);
  EXPECT_EQ(RegisterInProcServer(registry, kInfo), kErrorAccessDenied);
  // Later failures do not hide the first.
  registry.Reset();
  registry.FailCall(FaultRegistry::Call::kSetValue, kErrorDiskFull, 2);
  registry.FailCall(FaultRegistry::Call::kSetValue, kErrorAccessDenied, 3);
  EXPECT_EQ(RegisterInProcServer(registry, kInfo), kErrorDiskFull);
}

}  // namespace
}  // namespace platform::com
