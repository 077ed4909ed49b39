// The group precedence store: user and computer groups, their numbers and
// their precedence kept in a registry hive file, exported after every
// operation as the registry file "GROUP.REG" beside the hive.
//
// The hive is reached through the registry: an existing hive file is
// loaded as HKEY_LOCAL_MACHINE\PalimarPrecedenceData for one operation and
// unloaded afterwards; a missing one is built under that key and saved
// into a new hive file at the end. Layout of the hive:
//
//   UserGroups, ComputerGroups  keys, created when missing, not written
//   GroupConfig\NextKey         REG_DWORD, the next number to hand out (1
//                               when absent)
//   GroupConfig\<number>        REG_SZ, the group's name ("%lu" names)
//   GroupConfig\Precedence      REG_SZ, the numbers of all user and
//                               computer groups in precedence order, "1,2,3"
//   GroupConfig\<member>        REG_SZ, the part kept from the member's
//                               earlier value (up to its first ","), then
//                               "," and the numbers of its groups
//
// Every REG_SZ is written with its terminating NUL. The mount name is one
// for the whole machine, so each operation holds the machine-wide lock
// "PalimarPrecedenceData" from start to end.
#pragma once

#include <string>
#include <vector>

#include "drbatch/groups/group_record.h"
#include "platform/export.h"
#include "platform/registry.h"

// The two operations are the store's interface for callers outside the
// system, exported by libdrbat32.so.
#define DRBATCH_GROUPS_API PALIMAR_EXPORT

namespace drbatch {

// Gives every user and computer group a number (a group that has one keeps
// it, unless the hive file was missing: then all are numbered afresh),
// records each group's name under its number and writes "Precedence".
// True when "Precedence" was written. What the result does not tell (a
// hive that could not be saved or unloaded, a GROUP.REG that could not be
// written) is added to `warnings` when given.
DRBATCH_GROUPS_API bool UpdateGroupPrecedence(const std::string& hivePath, CGroupMap& groups,
                                              std::vector<std::string>* warnings = nullptr);

// Writes the numbers of the groups (of any kind) that hold `member`. True
// when the member's value was written; false without writing when one of
// those groups has no number yet, and for a member name that would
// overwrite the store's own values (empty, "NextKey", "Precedence", or a
// decimal number).
DRBATCH_GROUPS_API bool UpdateMemberGroups(const std::string& hivePath, const std::string& member,
                                           CGroupMap& groups,
                                           std::vector<std::string>* warnings = nullptr);

class CPrecedenceStore {
 public:
  static constexpr char kMountName[] = "PalimarPrecedenceData";

  explicit CPrecedenceStore(std::vector<std::string>* warnings = nullptr) : m_pWarnings(warnings) {}
  ~CPrecedenceStore() = default;
  CPrecedenceStore(const CPrecedenceStore&) = delete;
  CPrecedenceStore& operator=(const CPrecedenceStore&) = delete;

  // Loads the hive file at `hivePath` (Windows form), or prepares a new
  // one when there is none, and opens its top key with UserGroups and
  // ComputerGroups in it.
  bool Open(const std::string& hivePath);
  // Exports GROUP.REG beside the hive, saves a new hive (removing the key
  // it was built in) or unloads a loaded one, and leaves the hive file
  // with the archive attribute alone. Safe after a failed Open.
  void Close();
  // Creates or opens a key below the hive's top.
  bool OpenSubKey(const std::string& name, platform::RegKey& key);
  bool WritePrecedence(CGroupMap& groups, platform::RegKey config);
  // Gives `group` a number when it has none (or all are renumbered): the
  // first from NextKey on that names no value yet. True when its name and
  // NextKey were written.
  bool AssignKey(CGroupRecord& group, platform::RegKey config);
  bool WriteMemberGroups(const std::string& member, CGroupMap& groups, platform::RegKey config);

  // Has libpobat32.so, found beside this component's module, write the
  // key `keyName` as a registry file at `target`. A missing library or
  // export skips the export.
  void ExportHive(const std::string& keyName, const std::string& target);

  platform::RegKey m_hRoot = 0;
  platform::RegKey m_hData = 0;
  bool m_bNewHive = false;
  bool m_bRenumber = false;
  std::string m_strHivePath;
  bool m_bOpen = false;

 private:
  void Warn(const std::string& text);
  bool m_bLoaded = false;
  std::vector<std::string>* m_pWarnings;
};

}  // namespace drbatch
