#include "drbatch/groups/precedence_store.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "drbatch/groups/testing/hivex_export.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/testing/machine_registry.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

using platform::RegKey;
using platform::test::TestMachine;

// The component's module, as the store asks for it: here a file in the
// folder where the build puts libpobat32.so (or, for a test without it,
// an empty folder).
class ModuleDirEnv : public platform::EnvWrapper {
 public:
  ModuleDirEnv() : EnvWrapper(platform::DefaultEnv()) {}
  std::string GetModuleFileName(const void*) override { return moduleFile; }
  std::string moduleFile;
};

std::string PobatDir() {
  const std::string library = POBAT32_LIBRARY;
  return library.substr(0, library.rfind('/'));
}

class PrecedenceStoreTest : public platform::test::TestMachineTest {
 protected:
  static constexpr char kHive[] = "C:\\POLICY\\GROUPS.HIV";
  static constexpr char kGroupReg[] = "C:\\POLICY\\GROUP.REG";

  void SetUp() override {
    TestMachine::MakeDir(machine_.Linux("C:\\POLICY"));
    env_.moduleFile = PobatDir() + "/libdrbat32.so";
  }

  CGroupRecord& Add(const std::string& name, uint32_t flags, uint32_t order, uint32_t key = 0,
                    std::set<std::string> members = {}) {
    CGroupRecord& group = records_.emplace_back();
    group.m_strName = name;
    group.m_dwFlags = flags;
    group.m_dwOrder = order;
    group.m_dwKey = key;
    group.m_members = std::move(members);
    groups_[name] = &group;
    return group;
  }

  // Writes a hive file with GroupConfig values, as an earlier version of
  // the store or another tool left it.
  void MakeHive(const std::vector<std::pair<std::string, std::string>>& texts) {
    platform::Registry& reg = *registry_;
    RegKey config = 0;
    ASSERT_EQ(reg.CreateKey(platform::kHkeyLocalMachine, "Seed\\GroupConfig", config), 0);
    for (const auto& [name, text] : texts) {
      ASSERT_EQ(reg.SetValue(config, name, platform::kRegSz, text.c_str(),
                             static_cast<uint32_t>(text.size() + 1)),
                0);
    }
    (void)reg.CloseKey(config);
    RegKey seed = 0;
    ASSERT_EQ(reg.OpenKey(platform::kHkeyLocalMachine, "Seed", platform::kKeyRead, seed), 0);
    ASSERT_EQ(reg.SaveKey(seed, kHive), 0);
    (void)reg.CloseKey(seed);
    ASSERT_EQ(reg.DeleteTree(platform::kHkeyLocalMachine, "Seed"), 0);
  }

  // GroupConfig as hivexregedit reads it from the hive file.
  std::map<std::string, std::string> GroupConfig() {
    test::HiveValues keys = test::ParseHiveExport(test::ExportHiveText(machine_.Linux(kHive)));
    EXPECT_TRUE(keys.count("\\UserGroups") && keys.count("\\ComputerGroups"));
    return keys["\\GroupConfig"];
  }

  bool MountLeftBehind() {
    RegKey key = 0;
    if (registry_->OpenKey(platform::kHkeyLocalMachine, CPrecedenceStore::kMountName,
                           platform::kKeyRead, key) != platform::kErrorSuccess) {
      return false;
    }
    (void)registry_->CloseKey(key);
    return true;
  }

  void SkipWithoutHivex() {
    if (!test::HaveHivexRegedit()) GTEST_SKIP() << "hivexregedit is not installed";
  }

  ModuleDirEnv env_;
  platform::ScopedEnv scopedEnv_{env_};
  std::unique_ptr<platform::Registry> registry_ = platform::test::MakeMachineScratchRegistry();
  platform::ScopedRegistry scopedRegistry_{*registry_};
  std::deque<CGroupRecord> records_;
  CGroupMap groups_;
  std::vector<std::string> warnings_;
};

TEST_F(PrecedenceStoreTest, FreshHiveNumbersInPrecedenceOrder) {
  SkipWithoutHivex();
  CGroupRecord& second = Add("Staff", kGroupUser, 2, 9);  // renumbered: the hive is new
  CGroupRecord& first = Add("Admins", kGroupUser, 1);
  CGroupRecord& computers = Add("Lab", kGroupComputer, 0);
  Add("Neither", 0x1, 0);
  ASSERT_TRUE(UpdateGroupPrecedence(kHive, groups_, &warnings_));
  EXPECT_EQ(warnings_, std::vector<std::string>());
  EXPECT_EQ(first.m_dwKey, 1u);
  EXPECT_EQ(second.m_dwKey, 2u);
  EXPECT_EQ(computers.m_dwKey, 3u);
  EXPECT_EQ(GroupConfig(), (std::map<std::string, std::string>{{"1", "sz:Admins"},
                                                               {"2", "sz:Staff"},
                                                               {"3", "sz:Lab"},
                                                               {"NextKey", "dword:4"},
                                                               {"Precedence", "sz:1,2,3"}}));
  uint32_t attributes = 0;
  ASSERT_EQ(platform::CurrentEnv().GetFileAttributes(kHive, attributes), 0);
  EXPECT_EQ(attributes, platform::kAttrArchive);
  EXPECT_FALSE(MountLeftBehind());
  EXPECT_FALSE(TestMachine::ReadFile(machine_.Linux(kGroupReg)).empty());

  // The next operation loads the hive it saved; numbers stay.
  Add("Guests", kGroupUser, 3);
  ASSERT_TRUE(UpdateGroupPrecedence(kHive, groups_, &warnings_));
  EXPECT_EQ(first.m_dwKey, 1u);
  EXPECT_EQ(groups_["Guests"]->m_dwKey, 4u);
  EXPECT_EQ(GroupConfig()["Precedence"], "sz:1,2,4,3");
  EXPECT_FALSE(MountLeftBehind());
}

TEST_F(PrecedenceStoreTest, NumbersInUseAreSkippedWithoutNextKey) {
  SkipWithoutHivex();
  MakeHive({{"1", "Admins"}, {"2", std::string(300, 'L')}});
  CGroupRecord& admins = Add("Admins", kGroupUser, 0, 1);
  CGroupRecord& fresh = Add("Fresh", kGroupUser, 1);
  ASSERT_TRUE(UpdateGroupPrecedence(kHive, groups_, &warnings_));
  EXPECT_EQ(admins.m_dwKey, 1u);
  EXPECT_EQ(fresh.m_dwKey, 3u);
  std::map<std::string, std::string> config = GroupConfig();
  EXPECT_EQ(config["3"], "sz:Fresh");
  EXPECT_EQ(config["2"], "sz:" + std::string(300, 'L'));  // a long name is a number in use too
  EXPECT_EQ(config["NextKey"], "dword:4");
  EXPECT_EQ(config["Precedence"], "sz:1,3");
}

TEST_F(PrecedenceStoreTest, PrecedenceByKindThenTieBits) {
  SkipWithoutHivex();
  Add("A", kGroupComputer, 0, 1);
  Add("B", kGroupUser, 0, 2);
  Add("Y", kGroupUser | kGroupTieLast, 5, 3);
  Add("Z", kGroupUser | kGroupTieFirst, 5, 4);
  MakeHive({{"1", "A"}, {"2", "B"}, {"3", "Y"}, {"4", "Z"}});
  ASSERT_TRUE(UpdateGroupPrecedence(kHive, groups_, &warnings_));
  EXPECT_EQ(GroupConfig()["Precedence"], "sz:2,4,3,1");
}

TEST_F(PrecedenceStoreTest, MemberValues) {
  SkipWithoutHivex();
  MakeHive({{"alice", "x,5,9"}, {"NextKey", ""}});
  Add("Lab", kGroupComputer, 0, 7, {"alice"});
  Add("Admins", kGroupUser, 0, 2, {"alice", "bob"});
  Add("Other", kGroupUser, 0, 4, {"carol"});
  ASSERT_TRUE(UpdateMemberGroups(kHive, "alice", groups_, &warnings_));
  ASSERT_TRUE(UpdateMemberGroups(kHive, "dave", groups_, &warnings_));
  std::map<std::string, std::string> config = GroupConfig();
  EXPECT_EQ(config["alice"], "sz:x,2,7");  // the map's order: Admins, Lab
  EXPECT_EQ(config["dave"], "sz:,");

  // A group of the member without a number: nothing written.
  Add("New", kGroupUser, 0, 0, {"alice"});
  EXPECT_FALSE(UpdateMemberGroups(kHive, "alice", groups_, &warnings_));
  EXPECT_EQ(GroupConfig()["alice"], "sz:x,2,7");
  // Names of the store's own values are no members.
  for (const char* name : {"", "NextKey", "precedence", "12"}) {
    EXPECT_FALSE(UpdateMemberGroups(kHive, name, groups_, &warnings_)) << name;
  }
  EXPECT_FALSE(MountLeftBehind());
}

TEST_F(PrecedenceStoreTest, GroupRegMergesIntoTheSameHive) {
  SkipWithoutHivex();
  Add("Admins", kGroupUser, 1, 0, {"alice", "bob"});
  Add("Lab \"1\" \\ x", kGroupComputer, 0, 0, {"pc1"});
  ASSERT_TRUE(UpdateGroupPrecedence(kHive, groups_, &warnings_));
  ASSERT_TRUE(UpdateMemberGroups(kHive, "alice", groups_, &warnings_));
  ASSERT_TRUE(UpdateMemberGroups(kHive, "pc1", groups_, &warnings_));
  const std::string groupReg = TestMachine::ReadFile(machine_.Linux(kGroupReg));
  ASSERT_EQ(groupReg.compare(0, 10, "REGEDIT4\r\n"), 0) << groupReg;
  EXPECT_NE(groupReg.find("[HKEY_LOCAL_MACHINE\\PalimarPrecedenceData\\GroupConfig]\r\n"),
            std::string::npos)
      << groupReg;

  // An empty hive of our own, with GROUP.REG merged in by the outside tool.
  RegKey empty = 0;
  ASSERT_EQ(registry_->CreateKey(platform::kHkeyLocalMachine, "Empty", empty), 0);
  ASSERT_EQ(registry_->SaveKey(empty, "C:\\MERGED.HIV"), 0);
  (void)registry_->CloseKey(empty);
  int status = -1;
  test::RunCapture("hivexregedit --merge --prefix 'HKEY_LOCAL_MACHINE\\PalimarPrecedenceData' " +
                       test::Quote(machine_.Linux("C:\\MERGED.HIV")) + " " +
                       test::Quote(machine_.Linux(kGroupReg)),
                   &status);
  ASSERT_EQ(status, 0);
  const std::string store = test::ExportHiveText(machine_.Linux(kHive));
  ASSERT_FALSE(store.empty());
  EXPECT_EQ(test::ParseHiveExport(test::ExportHiveText(machine_.Linux("C:\\MERGED.HIV"))),
            test::ParseHiveExport(store));
  EXPECT_EQ(test::ParseHiveExport(store)["\\GroupConfig"]["pc1"], "sz:,2");
}

TEST_F(PrecedenceStoreTest, WhatTheResultDoesNotTellIsWarned) {
  Add("Admins", kGroupUser, 1);
  // No folder for the new hive: "Precedence" was written, the save fails.
  EXPECT_TRUE(UpdateGroupPrecedence("C:\\NOWHERE\\GROUPS.HIV", groups_, &warnings_));
  ASSERT_EQ(warnings_.size(), 2u);
  EXPECT_NE(warnings_[0].find("C:\\NOWHERE\\GROUP.REG could not be written"), std::string::npos)
      << warnings_[0];
  EXPECT_NE(warnings_[1].find("could not be saved"), std::string::npos) << warnings_[1];
  EXPECT_FALSE(MountLeftBehind());

  // A file that is no hive: nothing loads, nothing is exported, the file stays.
  warnings_.clear();
  TestMachine::WriteFile(machine_.Linux(kHive), "not a hive");
  EXPECT_FALSE(UpdateGroupPrecedence(kHive, groups_, &warnings_));
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("could not be loaded"), std::string::npos) << warnings_[0];
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux(kHive)), "not a hive");
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux(kGroupReg)), "");
  EXPECT_FALSE(MountLeftBehind());
}

TEST_F(PrecedenceStoreTest, WithoutTheExporterTheStoreStillWorks) {
  platform::test::ScratchDir empty("no-pobat");
  env_.moduleFile = empty.path() + "/libdrbat32.so";
  Add("Admins", kGroupUser, 1);
  EXPECT_TRUE(UpdateGroupPrecedence(kHive, groups_, &warnings_));
  EXPECT_EQ(warnings_, std::vector<std::string>());
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux(kGroupReg)), "");
  EXPECT_EQ(groups_["Admins"]->m_dwKey, 1u);
}

TEST_F(PrecedenceStoreTest, AKeyLeftByACrashedOperationIsCleared) {
  RegKey stale = 0;
  ASSERT_EQ(registry_->CreateKey(platform::kHkeyLocalMachine, "PalimarPrecedenceData\\GroupConfig",
                                 stale),
            0);
  const char old[] = "Old";
  ASSERT_EQ(registry_->SetValue(stale, "1", platform::kRegSz, old, sizeof old), 0);
  (void)registry_->CloseKey(stale);
  CGroupRecord& admins = Add("Admins", kGroupUser, 1);
  ASSERT_TRUE(UpdateGroupPrecedence(kHive, groups_, &warnings_));
  EXPECT_EQ(admins.m_dwKey, 1u);  // not 2: the old value is gone with its key
  EXPECT_FALSE(MountLeftBehind());
}

}  // namespace
}  // namespace drbatch
