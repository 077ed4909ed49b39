#include "platform/testing/fault_registry.h"

#include <gtest/gtest.h>

#include "platform/testing/registry_test_support.h"

namespace platform {
namespace {

using test::FaultRegistry;
using test::OpenRegistry;

// An armed call fails with its error and leaves the hive alone; every other
// call reaches the hive, as a second registry over the same files shows.
TEST(FaultRegistry, ArmedCallsFailAndTheOthersReachTheHive) {
  test::ScratchDir dir;
  auto hive = OpenRegistry(dir.path());
  FaultRegistry registry(*hive);
  RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(kHkeyCurrentUser, "Software\\Faults", key), kErrorSuccess);
  registry.FailCall(FaultRegistry::Call::kSetValue, kErrorDiskFull, 2);
  EXPECT_EQ(registry.SetValue(key, "First", kRegSz, "1", 2), kErrorSuccess);
  EXPECT_EQ(registry.SetValue(key, "Second", kRegSz, "2", 2), kErrorDiskFull);
  EXPECT_EQ(registry.SetValue(key, "Third", kRegSz, "3", 2), kErrorSuccess);
  registry.FailCall(FaultRegistry::Call::kOpenKey, kErrorAccessDenied);
  RegKey again = 0;
  EXPECT_EQ(registry.OpenKey(kHkeyCurrentUser, "Software\\Faults", kKeyRead, again),
            kErrorAccessDenied);
  EXPECT_EQ(registry.OpenHandles(), 1u);  // the failed open gave out none
  EXPECT_EQ(registry.CloseKey(key), kErrorSuccess);
  EXPECT_EQ(registry.OpenHandles(), 0u);

  auto fresh = OpenRegistry(dir.path());
  RegKey check = 0;
  ASSERT_EQ(fresh->OpenKey(kHkeyCurrentUser, "SOFTWARE\\FAULTS", kKeyRead, check), kErrorSuccess);
  uint32_t size = 0;
  EXPECT_EQ(fresh->QueryValue(check, "First", nullptr, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(fresh->QueryValue(check, "Second", nullptr, nullptr, &size), kErrorFileNotFound);
  EXPECT_EQ(fresh->QueryValue(check, "Third", nullptr, nullptr, &size), kErrorSuccess);

  registry.Reset();
  ASSERT_EQ(registry.OpenKey(kHkeyCurrentUser, "Software\\Faults", kKeyRead, again),
            kErrorSuccess);
  EXPECT_EQ(registry.CloseKey(again), kErrorSuccess);
}

}  // namespace
}  // namespace platform
