// palimar groups precedence HIVEFILE GROUPSFILE
// palimar groups member HIVEFILE MEMBER GROUPSFILE
#include "tools/groups_commands.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "drbatch/groups/group_order.h"
#include "drbatch/groups/precedence_store.h"
#include "platform/named_mutex.h"
#include "platform/host_path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tools/command.h"
#include "tools/groups_file.h"
#include "tools/path_argument.h"

namespace palimar_tool {

#define PALIMAR_GROUPS_FILE_HELP                                                                   \
  "GROUPSFILE is JSON:\n"                                                                          \
  "  {\"groups\": [{\"name\": \"Admins\", \"kind\": \"user\", \"order\": 1, \"tie\": \"first\",\n" \
  "               \"members\": [\"alice\"], \"number\": 1}, ...]}\n"                               \
  "name and kind (user or computer) are required; order (default 0), tie (first or\n"              \
  "last: which of two groups of one kind and order comes first), members and number\n"             \
  "(the group's number in the hive, if it has one) are optional.\n"

#define PALIMAR_HIVE_FILE_HELP                                                               \
  "HIVEFILE is a Windows-form path (C:\\POLICY\\GROUPS.HIV) or a Linux path below a drive\n" \
  "or share of the machine. A missing hive file is made; GROUP.REG, the hive as a\n"         \
  "registry file, is written beside it when libpobat32.so is installed beside the\n"         \
  "program. Operations on hives are serialised over the whole machine.\n"

const char kGroupsPrecedenceSynopsis[] = "HIVEFILE GROUPSFILE";
const char kGroupsPrecedenceSummary[] =
    "Number the groups and write their precedence into the policy hive.";
const char kGroupsPrecedenceHelp[] =
    "Gives every group without a number the first free number (all groups are\n"
    "numbered afresh when the hive file is new), except that a group whose name the\n"
    "hive already records under a number no other group of GROUPSFILE has takes that\n"
    "number (a run cut short before it wrote the numbers back left them there);\n"
    "records each group's name under its number, and writes the precedence list:\n"
    "user groups before computer groups, then by order, then by tie, then by name.\n"
    "The numbers are written back into GROUPSFILE and printed, one group a line, in\n"
    "precedence order.\n\n" PALIMAR_HIVE_FILE_HELP
    "\n" PALIMAR_GROUPS_FILE_HELP
    "\nExit status: 0 written, 1 not written (the hive could not be loaded, or a\n"
    "write failed), 2 wrong arguments or a bad GROUPSFILE. Problems that leave the\n"
    "result standing (the hive or GROUP.REG could not be saved) are warned about on\n"
    "stderr.\n";

const char kGroupsMemberSynopsis[] = "HIVEFILE MEMBER GROUPSFILE";
const char kGroupsMemberSummary[] = "Write the groups a user or computer belongs to into the hive.";
const char kGroupsMemberHelp[] =
    "Writes MEMBER's value: the part of its earlier value before the first comma, a\n"
    "comma, then the numbers of the groups whose members include MEMBER (names match\n"
    "exactly). Every such group needs its number: run 'palimar groups precedence'\n"
    "first.\n\n" PALIMAR_HIVE_FILE_HELP "\n" PALIMAR_GROUPS_FILE_HELP
    "\nExit status: 0 written, 1 not written (a group of the member has no number, the\n"
    "member's name is one of the store's own values, the hive could not be loaded or\n"
    "the write failed), 2 wrong arguments or a bad GROUPSFILE.\n";

namespace {

// The hive file's Windows form; the file itself need not exist yet.
std::optional<std::string> HiveArgument(const std::string& arg, std::string& error) {
  if (arg.empty()) {
    error = "empty HIVEFILE";
    return std::nullopt;
  }
  if (IsWindowsFormPath(arg)) return platform::Utf8ToAnsi(arg);
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(arg, ec);
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  const std::string linuxPath = (ec ? absolute : canonical).string();
  std::optional<std::string> windows = platform::WindowsPathFromHost(linuxPath);
  if (!windows) error = "no drive or share of the machine contains '" + linuxPath + "'";
  return windows;
}

struct Prepared {
  std::string hive;
  GroupsFile file;
};

std::optional<Prepared> Prepare(const char* command, const std::string& hiveArg,
                                const std::string& groupsPath, std::ostream& err) {
  Prepared prepared;
  std::string error;
  std::optional<std::string> hive = HiveArgument(hiveArg, error);
  if (!hive || !ReadGroupsFile(groupsPath, prepared.file, error)) {
    err << "palimar groups " << command << ": " << error << "\n";
    return std::nullopt;
  }
  prepared.hive = *hive;
  return prepared;
}

// The groups file is read before the store's operation and written after
// it, so two runs on one file must not interleave anywhere on the machine.
// The store takes its own lock inside, which this one nests around.
constexpr char kGroupsFileLock[] = "PalimarGroupsFile";

bool LockGroupsFile(platform::NamedMutex& lock, const char* command, std::ostream& err) {
  if (platform::WinError rc = lock.Lock(kGroupsFileLock)) {
    err << "palimar groups " << command << ": the machine-wide lock could not be taken (error "
        << rc << ")\n";
    return false;
  }
  return true;
}

// A run killed after the store took numbers for new groups and before
// they were written back leaves them in the hive only; numbering those
// groups again would leave the first numbers behind under the same names.
// So a group without a number takes the one the hive records under its
// name, when no group of the file has that number. Read under the store's
// own lock, which is given back before the store takes it.
void AdoptRecordedNumbers(const std::string& hive, GroupsFile& file) {
  std::map<std::string, uint32_t> recorded;  // name -> lowest number recording it
  {
    platform::NamedMutex storeLock;
    if (storeLock.Lock(drbatch::CPrecedenceStore::kMountName) != platform::kErrorSuccess) return;
    platform::Registry& reg = platform::CurrentRegistry();
    constexpr char kMount[] = "PalimarGroupsFileNumbers";
    if (reg.LoadKey(platform::kHkeyLocalMachine, kMount, hive) != platform::kErrorSuccess) return;
    platform::RegKey config = 0;
    if (reg.OpenKey(platform::kHkeyLocalMachine, std::string(kMount) + "\\GroupConfig",
                    platform::kKeyRead, config) == platform::kErrorSuccess) {
      std::string name;
      uint32_t type = 0;
      for (uint32_t i = 0; reg.EnumValue(config, i, name, &type) == platform::kErrorSuccess; ++i) {
        if (type != platform::kRegSz || name.empty() || name.size() > 10 ||
            name.find_first_not_of("0123456789") != std::string::npos) {
          continue;
        }
        const unsigned long long number = std::stoull(name);
        if (number == 0 || number > UINT32_MAX) continue;
        char text[512];
        uint32_t size = sizeof text;
        if (reg.QueryValue(config, name, &type, text, &size) != platform::kErrorSuccess) continue;
        std::string group(text, size);
        if (!group.empty() && group.back() == '\0') group.pop_back();
        auto [it, added] = recorded.emplace(group, static_cast<uint32_t>(number));
        if (!added && number < it->second) it->second = static_cast<uint32_t>(number);
      }
      (void)reg.CloseKey(config);
    }
    (void)reg.UnLoadKey(platform::kHkeyLocalMachine, kMount);
  }
  std::set<uint32_t> taken;
  for (const drbatch::CGroupRecord& record : file.records) taken.insert(record.m_dwKey);
  for (drbatch::CGroupRecord& record : file.records) {
    if (record.m_dwKey != 0) continue;
    auto it = recorded.find(record.m_strName.Str());
    if (it != recorded.end() && taken.insert(it->second).second) record.m_dwKey = it->second;
  }
}

void Warn(const char* command, const std::vector<std::string>& warnings, std::ostream& err) {
  for (const std::string& warning : warnings) {
    err << "palimar groups " << command << ": warning: " << platform::AnsiToUtf8(warning) << "\n";
  }
}

}  // namespace

int RunGroupsPrecedence(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
  if (args.size() != 2) {
    err << "usage: palimar groups precedence " << kGroupsPrecedenceSynopsis << "\n";
    return kExitUsage;
  }
  platform::NamedMutex lock;
  if (!LockGroupsFile(lock, "precedence", err)) return kExitFailed;
  std::optional<Prepared> prepared = Prepare("precedence", args[0], args[1], err);
  if (!prepared) return kExitUsage;
  AdoptRecordedNumbers(prepared->hive, prepared->file);
  std::vector<std::string> warnings;
  const bool written =
      drbatch::UpdateGroupPrecedence(prepared->hive, prepared->file.groups, &warnings);
  Warn("precedence", warnings, err);
  // Numbers handed out are the hive's now, whatever became of the list.
  std::string error;
  const bool saved = WriteGroupNumbers(args[1], prepared->file, error);
  if (!saved) err << "palimar groups precedence: " << error << "\n";
  if (!written) {
    err << "palimar groups precedence: the precedence was not written to "
        << platform::AnsiToUtf8(prepared->hive) << "\n";
    return kExitFailed;
  }
  std::vector<drbatch::CGroupRecord*> ordered;
  std::vector<std::string> names;
  for (const auto& [name, group] : prepared->file.groups) {
    drbatch::InsertSorted(group, name, ordered, names);
  }
  for (size_t i = 0; i < ordered.size(); ++i) {
    out << ordered[i]->m_dwKey << " " << platform::AnsiToUtf8(names[i]) << "\n";
  }
  return saved ? kExitOk : kExitFailed;
}

int RunGroupsMember(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) {
    err << "usage: palimar groups member " << kGroupsMemberSynopsis << "\n";
    return kExitUsage;
  }
  platform::NamedMutex lock;
  if (!LockGroupsFile(lock, "member", err)) return kExitFailed;
  std::optional<Prepared> prepared = Prepare("member", args[0], args[2], err);
  if (!prepared) return kExitUsage;
  const std::string member = platform::Utf8ToAnsi(args[1]);
  std::vector<std::string> warnings;
  const bool written =
      drbatch::UpdateMemberGroups(prepared->hive, member, prepared->file.groups, &warnings);
  Warn("member", warnings, err);
  if (!written) {
    err << "palimar groups member: the groups of '" << args[1] << "' were not written to "
        << platform::AnsiToUtf8(prepared->hive)
        << " (a group of the member may have no number yet)\n";
    return kExitFailed;
  }
  std::string numbers;
  for (const auto& [name, group] : prepared->file.groups) {
    if (!group->m_members.count(member)) continue;
    if (!numbers.empty()) numbers += ",";
    numbers += std::to_string(group->m_dwKey);
  }
  out << args[1] << ": " << (numbers.empty() ? "no groups" : numbers) << "\n";
  return kExitOk;
}

}  // namespace palimar_tool
