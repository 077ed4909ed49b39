// Hive files loaded under a key, saved from a key, and unloaded: the cycles
// a store kept in its own hive file goes through.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/hive/hive_file.h"
#include "platform/hive/registry_hive.h"
#include "platform/testing/registry_test_support.h"

namespace platform {
namespace {

using test::OpenRegistry;
using test::RunInChildProcess;

constexpr const char* kMount = "PalimarPrecedenceData";
constexpr const char* kHive = "C:\\store\\GROUP.DAT";

uint32_t SetText(Registry& reg, RegKey key, const std::string& name, const std::string& text) {
  return reg.SetValue(key, name, kRegSz, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

std::string GetText(Registry& reg, RegKey parent, const std::string& path, const std::string& name) {
  RegKey key;
  if (uint32_t rc = reg.OpenKey(parent, path, kKeyRead, key)) return "open failed " + std::to_string(rc);
  char buffer[256];
  uint32_t size = sizeof buffer, type = 0;
  uint32_t rc = reg.QueryValue(key, name, &type, buffer, &size);
  reg.CloseKey(key);
  if (rc != 0) return "query failed " + std::to_string(rc);
  return std::string(buffer, size ? size - 1 : 0);
}

class HiveLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_.path() + "/store"); }
  std::string HivePath() const { return dir_.path() + "/store/GROUP.DAT"; }

  // Builds the store's key under HKEY_LOCAL_MACHINE and saves it as a new hive.
  void CreateSaveAndDelete() {
    RegKey data, config, sub;
    bool created = false;
    ASSERT_EQ(reg_->CreateKey(kHkeyLocalMachine, kMount, data, &created), 0u);
    ASSERT_TRUE(created);
    ASSERT_EQ(reg_->CreateKey(data, "UserGroups", sub), 0u);
    ASSERT_EQ(reg_->CreateKey(data, "ComputerGroups", sub), 0u);
    ASSERT_EQ(reg_->CreateKey(data, "GroupConfig", config), 0u);
    uint32_t next = 2;
    ASSERT_EQ(reg_->SetValue(config, "NextKey", kRegDword, &next, 4), 0u);
    ASSERT_EQ(SetText(*reg_, config, "1", "Administrators"), 0u);
    ASSERT_EQ(reg_->SaveKey(data, kHive), 0u);
    EXPECT_EQ(reg_->SaveKey(data, kHive), 183u);
    ASSERT_EQ(reg_->CloseKey(data), 0u);
    ASSERT_EQ(reg_->DeleteTree(kHkeyLocalMachine, kMount), 0u);
  }

  test::ScratchDir dir_;
  std::unique_ptr<HiveRegistry> reg_ = OpenRegistry(dir_.path());
};

TEST_F(HiveLoadTest, CreateSaveDeleteThenLoadModifyUnloadTwice) {
  CreateSaveAndDelete();
  RegKey key;
  EXPECT_EQ(reg_->OpenKey(kHkeyLocalMachine, kMount, kKeyRead, key), 2u);
  ASSERT_TRUE(std::filesystem::exists(HivePath()));

  // First load: the saved content is there; change it.
  ASSERT_EQ(reg_->LoadKey(kHkeyLocalMachine, kMount, kHive), 0u);
  EXPECT_EQ(GetText(*reg_, kHkeyLocalMachine, std::string(kMount) + "\\GroupConfig", "1"), "Administrators");
  std::string name;
  ASSERT_EQ(reg_->EnumKey(kHkeyLocalMachine, 0, name), 0u);
  EXPECT_EQ(name, kMount);
  RegKey data, config;
  ASSERT_EQ(reg_->OpenKey(kHkeyLocalMachine, "palimarprecedencedata", kKeyAllAccess, data), 0u);
  ASSERT_EQ(reg_->CreateKey(data, "GroupConfig", config), 0u);
  ASSERT_EQ(SetText(*reg_, config, "2", "Users"), 0u);
  ASSERT_EQ(SetText(*reg_, config, "Precedence", "1,2"), 0u);
  ASSERT_EQ(reg_->DeleteValue(config, "1"), 0u);
  RegKey added;
  ASSERT_EQ(reg_->CreateKey(data, "UserGroups\\Added", added), 0u);
  EXPECT_EQ(reg_->DeleteKey(kHkeyLocalMachine, kMount), 5u);  // only UnLoadKey removes it
  ASSERT_EQ(reg_->CloseKey(config), 0u);
  ASSERT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, kMount), 0u);
  EXPECT_EQ(reg_->OpenKey(kHkeyLocalMachine, kMount, kKeyRead, key), 2u);
  EXPECT_EQ(reg_->QueryInfoKey(data, *std::make_unique<RegKeyInfo>()), 1018u);
  EXPECT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, kMount), 2u);

  // Second load, in another process: the changes were written back.
  std::string report = RunInChildProcess([&]() -> std::string {
    auto fresh = OpenRegistry(dir_.path());
    if (uint32_t rc = fresh->LoadKey(kHkeyUsers, "Reloaded", kHive)) return "load " + std::to_string(rc);
    std::string problems;
    if (GetText(*fresh, kHkeyUsers, "Reloaded\\GroupConfig", "2") != "Users") problems += "value 2\n";
    if (GetText(*fresh, kHkeyUsers, "Reloaded\\GroupConfig", "Precedence") != "1,2") problems += "Precedence\n";
    if (GetText(*fresh, kHkeyUsers, "Reloaded\\GroupConfig", "1") != "query failed 2") problems += "value 1\n";
    RegKey k;
    if (fresh->OpenKey(kHkeyUsers, "Reloaded\\UserGroups\\Added", kKeyRead, k) != 0) problems += "Added\n";
    if (uint32_t rc = fresh->UnLoadKey(kHkeyUsers, "Reloaded")) problems += "unload " + std::to_string(rc);
    return problems;
  });
  EXPECT_EQ(report, "");

  // A third load in this process still works after all that.
  ASSERT_EQ(reg_->LoadKey(kHkeyLocalMachine, kMount, kHive), 0u);
  EXPECT_EQ(GetText(*reg_, kHkeyLocalMachine, std::string(kMount) + "\\GroupConfig", "2"), "Users");
  EXPECT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, kMount), 0u);
  // Nothing of the hive reached the machine's own hive file.
  std::unique_ptr<hive::Key> machine;
  ASSERT_EQ(hive::ReadHiveFile(reg_->RootHivePath(kHkeyLocalMachine), machine), 0u);
  EXPECT_TRUE(machine->subKeys().empty());
}

TEST_F(HiveLoadTest, ALoadedHiveIsLockedAgainstASecondLoadUntilUnloaded) {
  CreateSaveAndDelete();
  ASSERT_EQ(reg_->LoadKey(kHkeyLocalMachine, kMount, kHive), 0u);
  EXPECT_EQ(reg_->LoadKey(kHkeyLocalMachine, kMount, kHive), 183u);
  EXPECT_EQ(reg_->LoadKey(kHkeyUsers, "Second", kHive), 32u);
  auto loadElsewhere = [&]() -> std::string {
    auto fresh = OpenRegistry(dir_.path());
    uint32_t rc = fresh->LoadKey(kHkeyLocalMachine, kMount, kHive);
    if (rc == 0) fresh->UnLoadKey(kHkeyLocalMachine, kMount);
    return std::to_string(rc);
  };
  EXPECT_EQ(RunInChildProcess([&] { return loadElsewhere() == "32" ? "" : "loaded twice"; }), "");

  // Flushing writes the hive file and keeps it locked.
  RegKey config;
  ASSERT_EQ(reg_->OpenKey(kHkeyLocalMachine, std::string(kMount) + "\\GroupConfig", kKeyAllAccess, config), 0u);
  ASSERT_EQ(SetText(*reg_, config, "Flushed", "yes"), 0u);
  ASSERT_EQ(reg_->FlushKey(config), 0u);
  std::unique_ptr<hive::Key> onDisk;
  ASSERT_EQ(hive::ReadHiveFile(HivePath(), onDisk), 0u);
  ASSERT_NE(onDisk->FindSubKey("GroupConfig"), nullptr);
  EXPECT_NE(onDisk->FindSubKey("GroupConfig")->FindValue("Flushed"), nullptr);
  EXPECT_EQ(RunInChildProcess([&] { return loadElsewhere() == "32" ? "" : "loaded twice after flush"; }), "");

  ASSERT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, kMount), 0u);
  EXPECT_EQ(RunInChildProcess([&] { return loadElsewhere() == "0" ? "" : "still locked"; }), "");
}

TEST_F(HiveLoadTest, HiveCallsReportTheWindowsErrors) {
  CreateSaveAndDelete();
  test::WriteFileBytes(dir_.path() + "/store/garbage.dat", std::string(9000, 'g'));
  RegKey plain;
  ASSERT_EQ(reg_->CreateKey(kHkeyLocalMachine, "Plain", plain), 0u);

  struct Case {
    const char* what;
    std::function<uint32_t()> call;
    uint32_t expected;
  };
  const Case cases[] = {
      {"missing file", [&] { return reg_->LoadKey(kHkeyLocalMachine, "X", "C:\\store\\none.dat"); }, 2},
      {"not a hive", [&] { return reg_->LoadKey(kHkeyLocalMachine, "X", "C:\\store\\garbage.dat"); }, 1017},
      {"unknown drive", [&] { return reg_->LoadKey(kHkeyLocalMachine, "X", "Q:\\hive"); }, 3},
      {"key exists", [&] { return reg_->LoadKey(kHkeyLocalMachine, "PLAIN", kHive); }, 183},
      {"below another root", [&] { return reg_->LoadKey(kHkeyCurrentUser, "X", kHive); }, 87},
      {"below a subkey", [&] { return reg_->LoadKey(plain, "X", kHive); }, 87},
      {"empty name", [&] { return reg_->LoadKey(kHkeyLocalMachine, "", kHive); }, 87},
      {"unload a plain key", [&] { return reg_->UnLoadKey(kHkeyLocalMachine, "Plain"); }, 87},
      {"unload nothing", [&] { return reg_->UnLoadKey(kHkeyUsers, "Nothing"); }, 2},
      {"save over a file", [&] { return reg_->SaveKey(plain, kHive); }, 183},
      {"save to an unknown drive", [&] { return reg_->SaveKey(plain, "Q:\\hive"); }, 3},
      {"save into a missing folder", [&] { return reg_->SaveKey(plain, "C:\\nowhere\\hive"); }, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
  // None of the failed loads left a key behind or locked the file.
  std::string name;
  ASSERT_EQ(reg_->EnumKey(kHkeyLocalMachine, 0, name), 0u);
  EXPECT_EQ(name, "Plain");
  EXPECT_EQ(reg_->EnumKey(kHkeyLocalMachine, 1, name), 259u);
  EXPECT_EQ(reg_->LoadKey(kHkeyLocalMachine, "X", kHive), 0u);
  EXPECT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, "x"), 0u);
}

}  // namespace
}  // namespace platform
