// Hive files loaded under a key, saved from a key, and unloaded: the cycles
// a store kept in its own hive file goes through.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/hive/hive_file.h"
#include "platform/hive/registry_hive.h"
#include "platform/testing/foreign_hive.h"
#include "platform/testing/registry_test_support.h"

namespace platform {
namespace {

using test::OpenRegistry;
using test::RunInChildProcess;

constexpr const char* kMount = "PalimarPrecedenceData";
constexpr const char* kHive = "C:\\store\\GROUP.DAT";

WinError SetText(Registry& reg, RegKey key, const std::string& name, const std::string& text) {
  return reg.SetValue(key, name, kRegSz, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

std::string GetText(Registry& reg, RegKey parent, const std::string& path, const std::string& name) {
  RegKey key;
  if (WinError rc = reg.OpenKey(parent, path, kKeyRead, key)) return "open failed " + std::to_string(rc);
  char buffer[256];
  uint32_t size = sizeof buffer, type = 0;
  WinError rc = reg.QueryValue(key, name, &type, buffer, &size);
  WinError closed = reg.CloseKey(key);
  if (rc != kErrorSuccess) return "query failed " + std::to_string(rc);
  if (closed != kErrorSuccess) return "close failed " + std::to_string(closed);
  return std::string(buffer, size ? size - 1 : 0);
}

// Names, types and each value's size and hash, depth first: enough to tell
// whether a write kept a tree whole.
void AppendShape(const hive::Key& key, std::string& out) {
  out += "[" + key.fileName();
  for (const hive::Value& v : key.values()) {
    out += " " + v.fileName + ":" + std::to_string(v.type) + ":" + std::to_string(v.data.size()) +
           ":" + std::to_string(std::hash<std::string>()(v.data));
  }
  for (const auto& sub : key.subKeys()) AppendShape(*sub, out);
  out += "]";
}

std::string ShapeOf(const std::unique_ptr<hive::Key>& tree) {
  std::string shape;
  AppendShape(*tree, shape);
  return shape;
}

// The edits a hive that was accepted must keep: a value and a subkey below its top.
WinError EditTop(Registry& reg, RegKey top) {
  if (WinError rc = SetText(reg, top, "Edited", "yes")) return rc;
  RegKey added;
  if (WinError rc = reg.CreateKey(top, "Added", added)) return rc;
  return reg.CloseKey(added);
}

// The file's tree less the edits of EditTop, or what is wrong with it.
std::string ShapeWithoutEdits(const std::string& path) {
  std::unique_ptr<hive::Key> tree;
  if (WinError rc = hive::ReadHiveFile(path, tree)) return "unreadable " + std::to_string(rc);
  if (!tree->DeleteValue("Edited") || !tree->RemoveSubKey("Added")) return "edits lost";
  return ShapeOf(tree);
}

// Hives another tool wrote, each at or just beyond a limit of our writer.
// One beyond is refused when read; one at the limit keeps every edit.
struct ForeignCase {
  const char* what;
  std::function<std::string(const std::string& path)> make;  // "" or what failed
  bool kept;
};

test::ForeignKey ForeignWithSubKeys(size_t count) {
  test::ForeignKey wide{"Wide", {}, {}};
  for (size_t i = 0; i < count; ++i) {
    wide.subKeys.push_back(test::ForeignKey{"Sub" + std::to_string(10000 + i), {}, {}});
  }
  return test::ForeignKey{"ROOT", {}, {wide}};
}

test::ForeignKey ForeignWithValues(std::vector<test::ForeignValue> values) {
  return test::ForeignKey{"ROOT", {}, {test::ForeignKey{"Data", std::move(values), {}}}};
}

test::ForeignValue ForeignBigValue(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 % 251);
  return test::ForeignValue{"Big", kRegBinary, std::move(data), true};
}

std::vector<ForeignCase> ForeignCases() {
  auto write = [](test::ForeignKey root) {
    return [root = std::move(root)](const std::string& path) {
      return test::WriteForeignHive(path, root);
    };
  };
  std::vector<test::ForeignValue> manyValues;
  for (size_t i = 0; i <= hive::kMaxValuesPerKey; ++i) {
    manyValues.push_back(test::ForeignValue{"v" + std::to_string(i), kRegDword, "\1\0\0\0", false});
  }
  return {
      {"1,024 subkeys of one key", write(ForeignWithSubKeys(hive::kMaxSubKeysPerKey)), true},
      {"1,025 subkeys of one key", write(ForeignWithSubKeys(hive::kMaxSubKeysPerKey + 1)), false},
      {"big data of the largest size",
       write(ForeignWithValues({ForeignBigValue(hive::kMaxValueDataBytes)})), true},
      {"big data one byte larger",
       write(ForeignWithValues({ForeignBigValue(hive::kMaxValueDataBytes + 1)})), false},
      {"16,385 values of one key", write(ForeignWithValues(manyValues)), false},
      {"a value name of 16,384 characters",
       write(ForeignWithValues(
           {{std::string(hive::kMaxValueNameChars + 1, 'n'), kRegSz, "", false}})),
       false},
      {"a key name of 256 characters",
       write(
           test::ForeignKey{"ROOT", {}, {{std::string(hive::kMaxKeyNameChars + 1, 'k'), {}, {}}}}),
       false},
      {"two subkeys named alike but for case",
       [](const std::string& path) {
         std::string failed =
             test::WriteForeignHive(path, {"ROOT", {}, {{"Twin", {}, {}}, {"Twix", {}, {}}}});
         return failed.empty() ? test::RenameForeignKey(path, {"Twix"}, "TWIN") : failed;
       },
       false},
  };
}

class HiveLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_.path() + "/store"); }
  std::string HivePath() const { return dir_.path() + "/store/GROUP.DAT"; }

  // Builds the store's key under HKEY_LOCAL_MACHINE and saves it as a new hive.
  void CreateSaveAndDelete() {
    RegKey data, config, sub;
    bool created = false;
    ASSERT_EQ(reg_->CreateKey(kHkeyLocalMachine, kMount, data, &created), kErrorSuccess);
    ASSERT_TRUE(created);
    ASSERT_EQ(reg_->CreateKey(data, "UserGroups", sub), kErrorSuccess);
    ASSERT_EQ(reg_->CreateKey(data, "ComputerGroups", sub), kErrorSuccess);
    ASSERT_EQ(reg_->CreateKey(data, "GroupConfig", config), kErrorSuccess);
    uint32_t next = 2;
    ASSERT_EQ(reg_->SetValue(config, "NextKey", kRegDword, &next, 4), kErrorSuccess);
    ASSERT_EQ(SetText(*reg_, config, "1", "Administrators"), kErrorSuccess);
    ASSERT_EQ(reg_->SaveKey(data, kHive), kErrorSuccess);
    EXPECT_EQ(reg_->SaveKey(data, kHive), kErrorAlreadyExists);
    ASSERT_EQ(reg_->CloseKey(data), kErrorSuccess);
    ASSERT_EQ(reg_->DeleteTree(kHkeyLocalMachine, kMount), kErrorSuccess);
  }

  test::ScratchDir dir_;
  std::unique_ptr<HiveRegistry> reg_ = OpenRegistry(dir_.path());
};

TEST_F(HiveLoadTest, CreateSaveDeleteThenLoadModifyUnloadTwice) {
  CreateSaveAndDelete();
  RegKey key;
  EXPECT_EQ(reg_->OpenKey(kHkeyLocalMachine, kMount, kKeyRead, key), kErrorFileNotFound);
  ASSERT_TRUE(std::filesystem::exists(HivePath()));

  // First load: the saved content is there; change it.
  ASSERT_EQ(reg_->LoadKey(kHkeyLocalMachine, kMount, kHive), kErrorSuccess);
  EXPECT_EQ(GetText(*reg_, kHkeyLocalMachine, std::string(kMount) + "\\GroupConfig", "1"), "Administrators");
  std::string name;
  ASSERT_EQ(reg_->EnumKey(kHkeyLocalMachine, 0, name), kErrorSuccess);
  EXPECT_EQ(name, kMount);
  RegKey data, config;
  ASSERT_EQ(reg_->OpenKey(kHkeyLocalMachine, "palimarprecedencedata", kKeyAllAccess, data), kErrorSuccess);
  ASSERT_EQ(reg_->CreateKey(data, "GroupConfig", config), kErrorSuccess);
  ASSERT_EQ(SetText(*reg_, config, "2", "Users"), kErrorSuccess);
  ASSERT_EQ(SetText(*reg_, config, "Precedence", "1,2"), kErrorSuccess);
  ASSERT_EQ(reg_->DeleteValue(config, "1"), kErrorSuccess);
  RegKey added;
  ASSERT_EQ(reg_->CreateKey(data, "UserGroups\\Added", added), kErrorSuccess);
  EXPECT_EQ(reg_->DeleteKey(kHkeyLocalMachine, kMount), kErrorAccessDenied);  // only UnLoadKey removes it
  ASSERT_EQ(reg_->CloseKey(config), kErrorSuccess);
  ASSERT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, kMount), kErrorSuccess);
  EXPECT_EQ(reg_->OpenKey(kHkeyLocalMachine, kMount, kKeyRead, key), kErrorFileNotFound);
  EXPECT_EQ(reg_->QueryInfoKey(data, *std::make_unique<RegKeyInfo>()), kErrorKeyDeleted);
  EXPECT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, kMount), kErrorFileNotFound);

  // Second load, in another process: the changes were written back.
  std::string report = RunInChildProcess([&]() -> std::string {
    auto fresh = OpenRegistry(dir_.path());
    if (WinError rc = fresh->LoadKey(kHkeyUsers, "Reloaded", kHive)) return "load " + std::to_string(rc);
    std::string problems;
    if (GetText(*fresh, kHkeyUsers, "Reloaded\\GroupConfig", "2") != "Users") problems += "value 2\n";
    if (GetText(*fresh, kHkeyUsers, "Reloaded\\GroupConfig", "Precedence") != "1,2") problems += "Precedence\n";
    const std::string missing = "query failed " + std::to_string(kErrorFileNotFound);
    if (GetText(*fresh, kHkeyUsers, "Reloaded\\GroupConfig", "1") != missing) problems += "value 1\n";
    RegKey k;
    if (fresh->OpenKey(kHkeyUsers, "Reloaded\\UserGroups\\Added", kKeyRead, k) != kErrorSuccess) problems += "Added\n";
    if (WinError rc = fresh->UnLoadKey(kHkeyUsers, "Reloaded")) problems += "unload " + std::to_string(rc);
    return problems;
  });
  EXPECT_EQ(report, "");

  // A third load in this process still works after all that.
  ASSERT_EQ(reg_->LoadKey(kHkeyLocalMachine, kMount, kHive), kErrorSuccess);
  EXPECT_EQ(GetText(*reg_, kHkeyLocalMachine, std::string(kMount) + "\\GroupConfig", "2"), "Users");
  EXPECT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, kMount), kErrorSuccess);
  // Nothing of the hive reached the machine's own hive file.
  std::unique_ptr<hive::Key> machine;
  ASSERT_EQ(hive::ReadHiveFile(reg_->RootHivePath(kHkeyLocalMachine), machine), kErrorSuccess);
  EXPECT_TRUE(machine->subKeys().empty());
}

TEST_F(HiveLoadTest, ALoadedHiveIsLockedAgainstASecondLoadUntilUnloaded) {
  CreateSaveAndDelete();
  ASSERT_EQ(reg_->LoadKey(kHkeyLocalMachine, kMount, kHive), kErrorSuccess);
  EXPECT_EQ(reg_->LoadKey(kHkeyLocalMachine, kMount, kHive), kErrorAlreadyExists);
  EXPECT_EQ(reg_->LoadKey(kHkeyUsers, "Second", kHive), kErrorSharingViolation);
  auto loadElsewhere = [&]() -> std::string {
    auto fresh = OpenRegistry(dir_.path());
    WinError rc = fresh->LoadKey(kHkeyLocalMachine, kMount, kHive);
    if (rc == kErrorSuccess && fresh->UnLoadKey(kHkeyLocalMachine, kMount) != kErrorSuccess) return "unload failed";
    return std::to_string(rc);
  };
  const std::string locked = std::to_string(kErrorSharingViolation);
  const std::string loaded = std::to_string(kErrorSuccess);
  EXPECT_EQ(RunInChildProcess([&] { return loadElsewhere() == locked ? "" : "loaded twice"; }), "");

  // Flushing writes the hive file and keeps it locked.
  RegKey config;
  ASSERT_EQ(reg_->OpenKey(kHkeyLocalMachine, std::string(kMount) + "\\GroupConfig", kKeyAllAccess, config),
            kErrorSuccess);
  ASSERT_EQ(SetText(*reg_, config, "Flushed", "yes"), kErrorSuccess);
  ASSERT_EQ(reg_->FlushKey(config), kErrorSuccess);
  std::unique_ptr<hive::Key> onDisk;
  ASSERT_EQ(hive::ReadHiveFile(HivePath(), onDisk), kErrorSuccess);
  ASSERT_NE(onDisk->FindSubKey("GroupConfig"), nullptr);
  EXPECT_NE(onDisk->FindSubKey("GroupConfig")->FindValue("Flushed"), nullptr);
  EXPECT_EQ(RunInChildProcess([&] { return loadElsewhere() == locked ? "" : "loaded twice after flush"; }), "");

  ASSERT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, kMount), kErrorSuccess);
  EXPECT_EQ(RunInChildProcess([&] { return loadElsewhere() == loaded ? "" : "still locked"; }), "");
}

TEST_F(HiveLoadTest, HiveCallsReportTheWindowsErrors) {
  CreateSaveAndDelete();
  test::WriteFileBytes(dir_.path() + "/store/garbage.dat", std::string(9000, 'g'));
  RegKey plain;
  ASSERT_EQ(reg_->CreateKey(kHkeyLocalMachine, "Plain", plain), kErrorSuccess);

  struct Case {
    const char* what;
    std::function<WinError()> call;
    WinError expected;
  };
  const Case cases[] = {
      {"missing file", [&] { return reg_->LoadKey(kHkeyLocalMachine, "X", "C:\\store\\none.dat"); },
       kErrorFileNotFound},
      {"not a hive", [&] { return reg_->LoadKey(kHkeyLocalMachine, "X", "C:\\store\\garbage.dat"); },
       kErrorNotRegistryFile},
      {"unknown drive", [&] { return reg_->LoadKey(kHkeyLocalMachine, "X", "Q:\\hive"); }, kErrorPathNotFound},
      {"key exists", [&] { return reg_->LoadKey(kHkeyLocalMachine, "PLAIN", kHive); }, kErrorAlreadyExists},
      {"below another root", [&] { return reg_->LoadKey(kHkeyCurrentUser, "X", kHive); }, kErrorInvalidParameter},
      {"below a subkey", [&] { return reg_->LoadKey(plain, "X", kHive); }, kErrorInvalidParameter},
      {"empty name", [&] { return reg_->LoadKey(kHkeyLocalMachine, "", kHive); }, kErrorInvalidParameter},
      {"unload a plain key", [&] { return reg_->UnLoadKey(kHkeyLocalMachine, "Plain"); }, kErrorInvalidParameter},
      {"unload nothing", [&] { return reg_->UnLoadKey(kHkeyUsers, "Nothing"); }, kErrorFileNotFound},
      {"save over a file", [&] { return reg_->SaveKey(plain, kHive); }, kErrorAlreadyExists},
      {"save to an unknown drive", [&] { return reg_->SaveKey(plain, "Q:\\hive"); }, kErrorPathNotFound},
      {"save into a missing folder", [&] { return reg_->SaveKey(plain, "C:\\nowhere\\hive"); }, kErrorPathNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
  // None of the failed loads left a key behind or locked the file.
  std::string name;
  ASSERT_EQ(reg_->EnumKey(kHkeyLocalMachine, 0, name), kErrorSuccess);
  EXPECT_EQ(name, "Plain");
  EXPECT_EQ(reg_->EnumKey(kHkeyLocalMachine, 1, name), kErrorNoMoreItems);
  EXPECT_EQ(reg_->LoadKey(kHkeyLocalMachine, "X", kHive), kErrorSuccess);
  EXPECT_EQ(reg_->UnLoadKey(kHkeyLocalMachine, "x"), kErrorSuccess);
}

// A foreign hive is either refused or written back whole with the edits.
TEST_F(HiveLoadTest, AForeignHiveIsRefusedAtLoadUnlessItsEditsCanBeWrittenBack) {
  const std::string file = dir_.path() + "/store/FOREIGN.DAT";
  for (const ForeignCase& c : ForeignCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.make(file), "");
    const std::string bytes = test::ReadFileBytes(file);
    std::unique_ptr<hive::Key> before;
    if (c.kept) {
      ASSERT_EQ(hive::ReadHiveFile(file, before), kErrorSuccess);
    }

    auto reg = OpenRegistry(dir_.path());
    auto loadEditUnload = [&]() -> std::string {
      if (WinError rc = reg->LoadKey(kHkeyLocalMachine, "Foreign", "C:\\store\\FOREIGN.DAT")) {
        return "refused " + std::to_string(rc);
      }
      RegKey top;
      if (WinError rc = reg->OpenKey(kHkeyLocalMachine, "Foreign", kKeyAllAccess, top)) {
        return "open " + std::to_string(rc);
      }
      if (WinError rc = EditTop(*reg, top)) return "edit " + std::to_string(rc);
      if (WinError rc = reg->CloseKey(top)) return "close " + std::to_string(rc);
      if (WinError rc = reg->UnLoadKey(kHkeyLocalMachine, "Foreign")) {
        return "unload " + std::to_string(rc);
      }
      return "kept";
    };
    EXPECT_EQ(loadEditUnload(), c.kept ? "kept" : "refused " + std::to_string(kErrorBadDatabase));
    if (c.kept) {
      EXPECT_EQ(ShapeWithoutEdits(file), ShapeOf(before));
    } else {
      EXPECT_EQ(test::ReadFileBytes(file), bytes);
      RegKey key;
      EXPECT_EQ(reg->OpenKey(kHkeyLocalMachine, "Foreign", kKeyRead, key), kErrorFileNotFound);
    }
  }
}

TEST_F(HiveLoadTest, AForeignRootFileIsRefusedUnlessItsEditsCanBeWrittenBack) {
  const std::string file = reg_->RootHivePath(kHkeyLocalMachine);
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  for (const ForeignCase& c : ForeignCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.make(file), "");
    const std::string bytes = test::ReadFileBytes(file);
    std::unique_ptr<hive::Key> before;
    if (c.kept) {
      ASSERT_EQ(hive::ReadHiveFile(file, before), kErrorSuccess);
    }

    auto reg = OpenRegistry(dir_.path());
    WinError edited = EditTop(*reg, kHkeyLocalMachine);
    EXPECT_EQ(edited, c.kept ? kErrorSuccess : kErrorBadDatabase);
    if (c.kept) {
      EXPECT_EQ(ShapeWithoutEdits(file), ShapeOf(before));
    } else {
      // Reads are refused too, and the file is left as it was.
      RegKeyInfo info;
      EXPECT_EQ(reg->QueryInfoKey(kHkeyLocalMachine, info), kErrorBadDatabase);
      EXPECT_EQ(test::ReadFileBytes(file), bytes);
    }
  }
}

}  // namespace
}  // namespace platform
