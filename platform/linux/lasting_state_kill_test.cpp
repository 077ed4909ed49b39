// Writers of state that outlasts the process, killed part-way: the registry
// hives (a value set, a key saved, a loaded hive unloaded), a settings file
// and the machine's network connections. Whatever the point, what is left
// reads as the old state or the new one, and a second writer goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/hive/hive_file.h"
#include "platform/linux/network_state.h"
#include "platform/testing/kill_points.h"
#include "platform/testing/registry_test_support.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::LastingWriter;
using test::OpenRegistry;
using test::TestMachine;

constexpr const char* kKey = "Software\\Lasting";
const std::string kOld = "old";
const std::string kNew = std::string(20000, 'n');  // a change of many bytes

std::string Check(WinError rc, const char* what) {
  return rc == kErrorSuccess ? "" : std::string(what) + " failed: " + std::to_string(rc);
}

WinError SetText(Registry& reg, RegKey key, const std::string& name, const std::string& text) {
  return reg.SetValue(key, name, kRegSz, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

// The text of a value, or what is wrong.
std::string TextOf(Registry& reg, RegKey root, const std::string& path, const std::string& name) {
  RegKey key;
  if (WinError rc = reg.OpenKey(root, path, kKeyRead, key)) return "<open " + std::to_string(rc) + ">";
  uint32_t size = 0, type = 0;
  std::string text;
  WinError rc = reg.QueryValue(key, name, &type, nullptr, &size);
  if (rc == kErrorSuccess) {
    text.assign(size, '\0');
    rc = reg.QueryValue(key, name, &type, text.data(), &size);
  }
  (void)reg.CloseKey(key);
  if (rc != kErrorSuccess) return "<query " + std::to_string(rc) + ">";
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::string SetIn(Registry& reg, RegKey root, const std::string& path, const std::string& name,
                  const std::string& text) {
  RegKey key;
  if (WinError rc = reg.CreateKey(root, path, key)) return "create failed: " + std::to_string(rc);
  WinError rc = SetText(reg, key, name, text);
  (void)reg.CloseKey(key);
  return Check(rc, "set");
}

// "old" or "new" by the value found, with the second writer's value when
// it ran.
std::string OldOrNew(const std::string& value, const std::string& nextValue, bool afterNext) {
  if (afterNext && nextValue != "1") return "the second writer's change is lost (" + nextValue.substr(0, 40) + ")";
  if (value == kOld) return "old";
  if (value == kNew) return "new";
  return "neither old nor new: " + value.substr(0, 40);
}

std::string LoadSetUnload(const std::string& where, const std::string& hive, const std::string& name,
                          const std::string& text) {
  auto reg = OpenRegistry(where);
  if (WinError rc = reg->LoadKey(kHkeyLocalMachine, "Lasting", hive)) return Check(rc, "load");
  std::string set = SetIn(*reg, kHkeyLocalMachine, "Lasting", name, text);
  WinError rc = reg->UnLoadKey(kHkeyLocalMachine, "Lasting");
  return set.empty() ? Check(rc, "unload") : set;
}

struct WriterRow {
  const char* what;
  LastingWriter writer;
};

class LastingStateKillTest : public test::TestMachineTest {
 protected:
  std::string Dir() const { return machine_.root() + "/reg"; }

  std::vector<WriterRow> Writers() {
    const std::string where = Dir();
    const std::string saved = "C:\\saved.hiv", savedFile = where + "/saved.hiv";
    const std::string store = "C:\\store\\LASTING.DAT";
    const std::string root = machine_.machineRoot();
    const std::string ini = machine_.Linux("C:\\WINDOWS\\LASTING.INI");
    auto freshRegistry = [where](const std::string& value) {
      std::filesystem::remove_all(where);
      std::filesystem::create_directories(where + "/store");
      EXPECT_EQ(SetIn(*OpenRegistry(where), kHkeyLocalMachine, kKey, "Value", value), "");
    };
    auto connection = [](char letter) {
      return NetConnection{letter, std::string("\\\\SRV\\") + letter, "/srv/" + std::string(1, letter)};
    };
    auto add = [root, connection](char letter) {
      return [root, connection, letter] {
        return Check(UpdateConnections(root,
                                       [&](std::vector<NetConnection>& list) {
                                         list.push_back(connection(letter));
                                         return kErrorSuccess;
                                       }),
                     "update");
      };
    };
    auto profileText = [](const char* key) {
      std::string buffer(kNew.size() + 16, '\0');
      uint32_t n = DefaultEnv().GetPrivateProfileString("Lasting", key, "<none>", buffer.data(),
                                                        static_cast<uint32_t>(buffer.size()),
                                                        "LASTING.INI");
      return buffer.substr(0, n);
    };
    return {
        {"a value set in a root hive",
         {[=] { freshRegistry(kOld); },
          [=] { return SetIn(*OpenRegistry(where), kHkeyLocalMachine, kKey, "Value", kNew); },
          [=] { return SetIn(*OpenRegistry(where), kHkeyLocalMachine, kKey, "Next", "1"); }, true,
          [=](bool afterNext) {
            auto reg = OpenRegistry(where);
            return OldOrNew(TextOf(*reg, kHkeyLocalMachine, kKey, "Value"),
                            TextOf(*reg, kHkeyLocalMachine, kKey, "Next"), afterNext);
          }}},
        {"a key saved to a new hive file",
         {[=] { freshRegistry(kNew); },
          [=] {
            auto reg = OpenRegistry(where);
            RegKey key;
            if (WinError rc = reg->OpenKey(kHkeyLocalMachine, kKey, kKeyRead, key)) return Check(rc, "open");
            return Check(reg->SaveKey(key, saved), "save");
          },
          // Saving again after the kill: where a whole file is in place
          // it is refused, as a file that exists always is.
          [=]() -> std::string {
            const bool existed = std::filesystem::exists(savedFile);
            auto reg = OpenRegistry(where);
            RegKey key;
            if (WinError rc = reg->OpenKey(kHkeyLocalMachine, kKey, kKeyRead, key)) return Check(rc, "open");
            WinError rc = reg->SaveKey(key, saved);
            return rc == (existed ? kErrorAlreadyExists : kErrorSuccess) ? "" : Check(rc, "save again");
          },
          false,
          [=](bool afterNext) -> std::string {
            if (!std::filesystem::exists(savedFile)) return afterNext ? "no file after saving again" : "old";
            auto reg = OpenRegistry(where);
            if (WinError rc = reg->LoadKey(kHkeyLocalMachine, "Lasting", saved)) return Check(rc, "load");
            std::string value = TextOf(*reg, kHkeyLocalMachine, "Lasting", "Value");
            (void)reg->UnLoadKey(kHkeyLocalMachine, "Lasting");
            return value == kNew ? "new" : "a saved file without its value: " + value.substr(0, 40);
          }}},
        {"a loaded hive changed and unloaded",
         {[=] {
            freshRegistry(kOld);
            auto reg = OpenRegistry(where);
            RegKey key;
            ASSERT_EQ(reg->OpenKey(kHkeyLocalMachine, kKey, kKeyRead, key), kErrorSuccess);
            ASSERT_EQ(reg->SaveKey(key, store), kErrorSuccess);
          },
          [=] { return LoadSetUnload(where, store, "Value", kNew); },
          [=] { return LoadSetUnload(where, store, "Next", "1"); }, false,
          [=](bool afterNext) -> std::string {
            auto reg = OpenRegistry(where);
            if (WinError rc = reg->LoadKey(kHkeyLocalMachine, "Lasting", store)) return Check(rc, "load");
            std::string state = OldOrNew(TextOf(*reg, kHkeyLocalMachine, "Lasting", "Value"),
                                         TextOf(*reg, kHkeyLocalMachine, "Lasting", "Next"), afterNext);
            (void)reg->UnLoadKey(kHkeyLocalMachine, "Lasting");
            return state;
          }}},
        {"a settings file",
         {[=] { TestMachine::WriteFile(ini, "[Lasting]\r\nValue=" + kOld + "\r\n"); },
          [=] {
            return DefaultEnv().WritePrivateProfileString("Lasting", "Value", kNew.c_str(), "LASTING.INI")
                       ? ""
                       : "write failed";
          },
          [=] {
            return DefaultEnv().WritePrivateProfileString("Lasting", "Next", "1", "LASTING.INI")
                       ? ""
                       : "second write failed";
          },
          true, [=](bool afterNext) { return OldOrNew(profileText("Value"), profileText("Next"), afterNext); }}},
        {"the network connections",
         {[=] {
            std::filesystem::remove_all(root + "/state");
            EXPECT_EQ(add('X')(), "");
          },
          add('Y'), add('Z'), true,
          [=](bool afterNext) {
            std::string letters;
            for (const NetConnection& c : ReadConnections(root)) letters += c.letter;
            if (letters == "X" || letters == "XZ") return OldOrNew(kOld, letters == "XZ" ? "1" : "", afterNext);
            if (letters == "XY" || letters == "XYZ") return OldOrNew(kNew, letters == "XYZ" ? "1" : "", afterNext);
            return "connections " + letters;
          }}},
    };
  }
};

TEST_F(LastingStateKillTest, EveryWriterLeavesTheOldStateOrTheNewAndTheNextWriterGoesOn) {
  for (const WriterRow& row : Writers()) {
    SCOPED_TRACE(row.what);
    test::KillReport report = test::KillAtEveryPoint(row.writer);
    if (!report.started) GTEST_SKIP() << "no seccomp listener here";
    EXPECT_GE(report.changes, 2) << "too few changes to kill in between";
    for (const std::string& failure : report.failures) ADD_FAILURE() << failure;
  }
}

}  // namespace
}  // namespace platform
