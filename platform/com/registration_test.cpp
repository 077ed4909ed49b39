#include "platform/com/registration.h"

#include <gtest/gtest.h>

#include "platform/testing/memory_registry.h"

namespace platform::com {
namespace {

const InProcServerInfo kInfo = {
    {0xF4F9A671, 0xC414, 0x1068, {0xA7, 0xB9, 0x00, 0x00, 0xC0, 0x9B, 0xEE, 0x56}},
    "Some.Prog", "Some.Prog", "C:\\LIB\\SOME.SO"};

TEST(Registration, WritesProgIdAndClassKeysThatActivationReads) {
  test::MemoryRegistry registry;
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
  EXPECT_EQ(registry.open_handles(), 0u);
}

TEST(Registration, MissingOrBrokenEntriesFailTheLookups) {
  test::MemoryRegistry registry;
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

TEST(Registration, ReportsTheFirstWriteError) {
  test::MemoryRegistry registry;
  registry.set_read_only(true);
  EXPECT_EQ(RegisterInProcServer(registry, kInfo), kErrorAccessDenied);
}

}  // namespace
}  // namespace platform::com
