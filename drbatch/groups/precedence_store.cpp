/*
 * Maintains a group precedence store in a registry hive file. Each update takes a machine-wide
 * named mutex and mounts the hive under HKEY_LOCAL_MACHINE, or builds a fresh tree there when the
 * file does not exist. It then writes into the GroupConfig key, and Close exports the mounted key
 * to GROUP.REG before saving or unloading it. Failures become warnings and a false result.
 */
#include "drbatch/groups/precedence_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

#include "drbatch/groups/group_order.h"
#include "drbatch/base/file_calls.h"
#include "platform/com/module_library.h"
#include "platform/com/module_path.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/named_mutex.h"
#include "platform/text.h"

namespace drbatch {
namespace {

using platform::Registry;
using platform::RegKey;
using platform::WinError;

Registry& Reg() { return platform::CurrentRegistry(); }

// Create-or-open: an empty name opens the parent itself again.
WinError CreateOrOpen(RegKey parent, const std::string& name, RegKey& key) {
  if (name.empty()) return Reg().OpenKey(parent, "", platform::kKeyAllAccess, key);
  return Reg().CreateKey(parent, name, key);
}

WinError SetText(RegKey key, const std::string& name, const std::string& text) {
  // The length counts the terminating NUL.
  return Reg().SetValue(key, name, platform::kRegSz, text.c_str(),
                        static_cast<uint32_t>(text.size() + 1));
}

std::string Decimal(uint32_t value) { return std::to_string(value); }

// Rejects names that would overwrite the store's own values: empty, NextKey or Precedence in any
// case, and all-digit names, which are group numbers.
bool ReservedMemberName(const std::string& member) {
  if (member.empty() || platform::EqualsNoCase1252(member, "NextKey") ||
      platform::EqualsNoCase1252(member, "Precedence")) {
    return true;
  }
  return member.find_first_not_of("0123456789") == std::string::npos;
}

// Any address inside this module names it.
const char kModuleAnchor = 0;

using ExportRegFileFn = uint32_t (*)(const char*, const char*, const char*, uint32_t);
using UseRegistryFn = void (*)(Registry*);

// Runs one operation under the lock: it opens and mounts the hive, opens or creates GroupConfig,
// runs the operation, and then calls Close. Close also runs when the open fails or GroupConfig
// cannot be opened.
template <typename Operation>
bool RunOperation(const std::string& hivePath, std::vector<std::string>* warnings,
                  Operation operation) {
  try {
    // Two operations must never share the mount, in this process or another.
    platform::NamedMutex lock;
    if (WinError rc = lock.Lock(CPrecedenceStore::kMountName)) {
      if (warnings)
        warnings->push_back("the machine-wide lock could not be taken (error " +
                            std::to_string(rc) + ")");
      return false;
    }
    CPrecedenceStore store(warnings);
    bool result = false;
    // m_bOpen must be set before Close, which exports the hive only when the open succeeded.
    store.m_bOpen = store.Open(hivePath);
    if (store.m_bOpen) {
      RegKey config = 0;
      if (store.OpenSubKey("GroupConfig", config)) {
        result = operation(store, config);
        (void)Reg().CloseKey(config);
      }
    }
    store.Close();
    return result;
  } catch (const std::exception&) {
    return false;  // nothing escapes to the caller
  }
}

}  // namespace

bool UpdateGroupPrecedence(const std::string& hivePath, CGroupMap& groups,
                           std::vector<std::string>* warnings) {
  return RunOperation(hivePath, warnings, [&](CPrecedenceStore& store, RegKey config) {
    return store.WritePrecedence(groups, config);
  });
}

bool UpdateMemberGroups(const std::string& hivePath, const std::string& member, CGroupMap& groups,
                        std::vector<std::string>* warnings) {
  // The name is checked before the lock is taken, so a reserved name never mounts the hive.
  if (ReservedMemberName(member)) {
    if (warnings) warnings->push_back("member name \"" + member + "\" names a value of the store");
    return false;
  }
  return RunOperation(hivePath, warnings, [&](CPrecedenceStore& store, RegKey config) {
    return store.WriteMemberGroups(member, groups, config);
  });
}

void CPrecedenceStore::Warn(const std::string& text) {
  if (m_pWarnings) m_pWarnings->push_back(text);
}

bool CPrecedenceStore::Open(const std::string& hivePath) {
  m_strHivePath = hivePath;
  m_bNewHive = m_bRenumber = false;
  platform::FileStatus status;
  // A hive file that does not exist yet means a new tree built in the registry and saved to the
  // path on Close. Every group then gets a fresh number.
  if (!GetFileStatus(hivePath, status)) m_bNewHive = m_bRenumber = true;
  m_hRoot = platform::kHkeyLocalMachine;

  // Under the machine-wide lock a key of this name can only be what a
  // crashed operation left behind; it would take the new hive's place or
  // block the load.
  RegKey stale = 0;
  if (Reg().OpenKey(m_hRoot, kMountName, platform::kKeyRead, stale) == platform::kErrorSuccess) {
    (void)Reg().CloseKey(stale);
    // Unloading is tried first; if the stale key is not a mounted hive, its tree is deleted
    // instead.
    if (Reg().UnLoadKey(m_hRoot, kMountName) != platform::kErrorSuccess) {
      (void)Reg().DeleteTree(m_hRoot, kMountName);
    }
  }

  if (!m_bNewHive) {
    if (WinError rc = Reg().LoadKey(m_hRoot, kMountName, hivePath)) {
      Warn("the hive " + hivePath + " could not be loaded (error " + std::to_string(rc) + ")");
      return false;
    }
    m_bLoaded = true;
  }
  RegKey users = 0, computers = 0;
  // For an existing hive this opens the mounted key, and for a new one it creates it. UserGroups
  // and ComputerGroups are only ensured and closed again.
  bool ok = CreateOrOpen(m_hRoot, kMountName, m_hData) == platform::kErrorSuccess;
  ok = ok && CreateOrOpen(m_hData, "UserGroups", users) == platform::kErrorSuccess;
  ok = ok && CreateOrOpen(m_hData, "ComputerGroups", computers) == platform::kErrorSuccess;
  if (users) (void)Reg().CloseKey(users);
  if (computers) (void)Reg().CloseKey(computers);
  if (ok) return true;
  // On failure everything taken is given back, so Close finds nothing open or loaded.
  if (m_hData) (void)Reg().CloseKey(m_hData);
  m_hData = 0;
  if (m_bLoaded) (void)Reg().UnLoadKey(m_hRoot, kMountName);
  m_bLoaded = false;
  return false;
}

void CPrecedenceStore::Close() {
  // GROUP.REG goes in the hive's folder. For example, C:\POL\GROUP.HIV gives C:\POL\GROUP.REG, and
  // a path without a backslash gives GROUP.REG alone.
  const size_t slash = m_strHivePath.rfind('\\');
  const std::string regPath =
      (slash == std::string::npos ? std::string() : m_strHivePath.substr(0, slash + 1)) +
      "GROUP.REG";
  // The key is exported where it is mounted, whatever the platform.
  if (m_bOpen) ExportHive(std::string("HKEY_LOCAL_MACHINE\\") + kMountName, regPath);

  // A new hive is saved from the tree built under the mount name. That tree is then deleted, since
  // nothing was loaded there.
  if (m_bNewHive && m_hData) {
    if (WinError rc = Reg().SaveKey(m_hData, m_strHivePath)) {
      Warn("the new hive " + m_strHivePath + " could not be saved (error " + std::to_string(rc) +
           ")");
    }
    // UserGroups and ComputerGroups are in it, so only a tree delete removes it.
    (void)Reg().DeleteTree(m_hRoot, kMountName);
  }
  if (m_hData) (void)Reg().CloseKey(m_hData);
  m_hData = 0;
  if (m_bLoaded) {
    if (WinError rc = Reg().UnLoadKey(m_hRoot, kMountName)) {
      Warn("the hive " + m_strHivePath + " could not be written back (error " + std::to_string(rc) +
           ")");
    }
    m_bLoaded = false;
  }
  (void)Reg().FlushKey(platform::kHkeyLocalMachine);
  // The archive attribute is set on the hive path on every Close, whether or not anything changed.
  if (!m_strHivePath.empty()) (void)SetAttributes(m_strHivePath, platform::kAttrArchive);
}

bool CPrecedenceStore::OpenSubKey(const std::string& name, RegKey& key) {
  return CreateOrOpen(m_hData, name, key) == platform::kErrorSuccess;
}

bool CPrecedenceStore::WritePrecedence(CGroupMap& groups, RegKey config) {
  std::vector<CGroupRecord*> sorted;
  std::vector<std::string> names;
  // Null groups, and groups that are neither user nor computer, are left out of the list and get
  // no number.
  for (auto& [name, group] : groups) {
    if (group && (group->m_dwFlags & (kGroupUser | kGroupComputer))) {
      InsertSorted(group, name, sorted, names);
    }
  }
  // The list holds the numbers in precedence order; for example, keys 3, 1 and 7 give "3,1,7".
  std::string list;
  for (CGroupRecord* group : sorted) {
    (void)AssignKey(*group, config);
    if (!list.empty()) list += ",";
    list += Decimal(group->m_dwKey);
  }
  return SetText(config, "Precedence", list) == platform::kErrorSuccess;
}

bool CPrecedenceStore::AssignKey(CGroupRecord& group, RegKey config) {
  uint32_t next = 0;
  uint32_t size = sizeof next;
  uint32_t type = 0;
  // If NextKey is missing or is not four bytes long, numbering restarts at 1; numbers already in
  // use are skipped below.
  if (Reg().QueryValue(config, "NextKey", &type, &next, &size) != platform::kErrorSuccess ||
      size != sizeof next) {
    next = 1;
  }
  // A group keeps its number unless it has none or the hive is new. Otherwise it takes the next
  // number whose value name is free: with NextKey 4 and a value named 4 present, the group gets 5
  // and NextKey becomes 6.
  if (group.m_dwKey == 0 || m_bRenumber) {
    for (;;) {
      group.m_dwKey = next++;
      if (group.m_dwKey == 0) continue;  // 0 means "no number"
      char buffer[256];
      uint32_t length = sizeof buffer;
      const WinError rc = Reg().QueryValue(config, Decimal(group.m_dwKey), &type, buffer, &length);
      // A value too long for the buffer is in use all the same.
      if (rc != platform::kErrorSuccess && rc != platform::kErrorMoreData) break;
    }
  }
  // The group's number names a value that holds the group's name. NextKey is written back even
  // when the number was kept.
  if (SetText(config, Decimal(group.m_dwKey), group.m_strName.Str()) != platform::kErrorSuccess) {
    return false;
  }
  return Reg().SetValue(config, "NextKey", platform::kRegDword, &next, sizeof next) ==
         platform::kErrorSuccess;
}

bool CPrecedenceStore::WriteMemberGroups(const std::string& member, CGroupMap& groups,
                                         RegKey config) {
  std::string leading;
  uint32_t type = 0, size = 0;
  if (Reg().QueryValue(config, member, &type, nullptr, &size) == platform::kErrorSuccess) {
    // Read whole, however long, so that the kept part is never cut.
    std::string data(size, '\0');
    if (Reg().QueryValue(config, member, &type, data.data(), &size) == platform::kErrorSuccess) {
      data.resize(std::min<size_t>(size, data.size()));
      // Only the text before the first NUL, and then before the first comma, is kept. For example,
      // "5,2,3" keeps "5", and the new numbers follow it.
      leading = data.substr(0, std::strlen(data.c_str()));
      leading = leading.substr(0, leading.find(','));
    }
  }
  std::string list;
  for (auto& [name, group] : groups) {
    if (!group || !group->m_members.count(member)) continue;
    // A member of a group that has no number yet fails the whole write, before anything is stored.
    if (group->m_dwKey == 0) return false;
    if (!list.empty()) list += ",";
    list += Decimal(group->m_dwKey);
  }
  // The value is the kept leading part, a comma, then the member's group numbers in group-name
  // order, for example "5,3,9".
  return SetText(config, member, leading + "," + list) == platform::kErrorSuccess;
}

void CPrecedenceStore::ExportHive(const std::string& keyName, const std::string& target) {
  // The export library is looked for in the folder of the module containing kModuleAnchor. A
  // missing library or symbol skips the export without a warning.
  const std::string module = platform::com::ModuleFileName(&kModuleAnchor);
  platform::com::ModuleLibrary library;
  if (!library.Load(platform::com::ModuleDirectory(module) +
                    platform::com::LibraryFileName("pobat32"))) return;
  auto exportRegFile = reinterpret_cast<ExportRegFileFn>(library.Symbol("ExportRegFile"));
  if (!exportRegFile) return;
  // The hive is loaded in this module's registry; the library reads that one.
  auto useRegistry = reinterpret_cast<UseRegistryFn>(library.Symbol("PobatUseRegistry"));
  if (useRegistry) useRegistry(&Reg());
  const uint32_t rc = exportRegFile(keyName.c_str(), target.c_str(), "%[PolicyKey]", 0);
  if (useRegistry) useRegistry(nullptr);
  if (rc != 0) Warn(target + " could not be written (error " + std::to_string(rc) + ")");
}

}  // namespace drbatch
