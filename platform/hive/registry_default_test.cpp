// The machine registry and the current-registry switch.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/linux/machine.h"
#include "platform/registry.h"
#include "platform/testing/registry_test_support.h"

namespace platform {
namespace {

using test::RunInChildProcess;

TEST(DefaultRegistry, KeepsItsHivesInTheMachineRegistryFolderAndResolvesHivePaths) {
  test::ScratchDir machine;
  // The machine registry is made once per process: use a fresh one.
  std::string report = RunInChildProcess([&]() -> std::string {
    setenv("PALIMAR_MACHINE", machine.path().c_str(), 1);
    Registry& reg = CurrentRegistry();
    if (&reg != &DefaultRegistry()) return "current is not the default";
    RegKey key;
    if (reg.CreateKey(kHkeyCurrentUser, "Software\\Default", key) != kErrorSuccess) return "create";
    if (reg.SaveKey(key, *ToWindowsPath(machine.path()) + "\\saved.hiv") != kErrorSuccess) {
      return "save";
    }
    if (reg.LoadKey(kHkeyUsers, "Saved", *ToWindowsPath(machine.path() + "/saved.hiv")) !=
        kErrorSuccess) {
      return "load";
    }
    if (reg.UnLoadKey(kHkeyUsers, "Saved") != kErrorSuccess) return "unload";
    return "";
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(std::filesystem::is_regular_file(machine.path() + "/registry/HKEY_CURRENT_USER"));
  EXPECT_TRUE(std::filesystem::is_regular_file(machine.path() + "/saved.hiv"));
}

TEST(ScopedRegistry, SwitchesTheCurrentRegistryAndRestoresThePreviousOne) {
  test::ScratchDir dir;
  auto outer = test::OpenRegistry(dir.path() + "/outer");
  auto inner = test::OpenRegistry(dir.path() + "/inner");
  {
    ScopedRegistry first(*outer);
    EXPECT_EQ(&CurrentRegistry(), outer.get());
    {
      ScopedRegistry second(*inner);
      EXPECT_EQ(&CurrentRegistry(), inner.get());
    }
    EXPECT_EQ(&CurrentRegistry(), outer.get());
  }
}

}  // namespace
}  // namespace platform
