#include "drbatch/netsvc/path_services.h"

#include <cstring>

#include "drbatch/base/file_calls.h"
#include "drbatch/netsvc/server_access.h"
#include "platform/env.h"
#include "platform/text.h"

namespace drbatch {
namespace {

using platform::CurrentEnv;
using platform::kMaxPath;

constexpr char kPalimarIni[] = "PALIMAR.INI";
// The key list of a table section, and the whole table with its entries'
// terminators and the final one.
constexpr size_t kKeyListSize = 8192;
constexpr size_t kTableSize = 8193;
// A connection name must fit 259 characters with its terminator.
constexpr size_t kConnectionCapacity = 259;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

// The caller's text; false when it has no terminator within a path buffer.
bool ReadPath(const char* path, std::string& text) {
  if (!path) return false;
  const size_t length = strnlen(path, kMaxPath);
  if (length == kMaxPath) return false;
  text.assign(path, length);
  return true;
}

// Writes `text` when it fits a path buffer with its terminator.
bool WritePath(char* path, const std::string& text) {
  if (text.size() >= kMaxPath) return false;
  memcpy(path, text.c_str(), text.size() + 1);
  return true;
}

// The final result: written when it fits; otherwise the buffer gets back
// what the caller passed and the conversion fails.
bool Finish(char* path, const std::string& original, const std::string& result) {
  if (WritePath(path, result)) return true;
  WritePath(path, original);
  return false;
}

bool Given(const char* computerName) { return computerName && *computerName; }

// The connection name of a drive ("X:"), when it fits its buffer.
bool GetConnectionName(char letter, std::string& name) {
  return CurrentEnv().WNetGetConnection(std::string(1, letter) + ":", name) ==
             platform::kErrorSuccess &&
         name.size() < kConnectionCapacity;
}

// The value of an EnableMapping setting: its leading decimal digits, of
// which only whether they are zero matters.
bool EnableValue(const char* text) {
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  bool nonZero = false;
  for (; text[i] >= '0' && text[i] <= '9'; ++i) nonZero |= text[i] != '0';
  return nonZero;
}

// The drive of the command interpreter: COMSPEC up to its first backslash,
// or up to and including its first colon, or all of it.
std::string InterpreterDrive() {
  std::string comspec;
  if (!CurrentEnv().GetEnvironmentVariable("COMSPEC", comspec)) return {};
  if (size_t slash = comspec.find('\\'); slash != std::string::npos)
    return comspec.substr(0, slash);
  if (size_t colon = comspec.find(':'); colon != std::string::npos) {
    return comspec.substr(0, colon + 1);
  }
  return comspec;
}

// The table of one PALIMAR.INI section, or false when it has no keys.
bool ReadTable(const char* section, std::vector<std::string>& table) {
  platform::Env& env = CurrentEnv();
  std::vector<char> keys(kKeyListSize);
  env.GetPrivateProfileString(section, nullptr, "", keys.data(), kKeyListSize, kPalimarIni);
  if (!keys[0]) return false;
  table.clear();
  size_t used = 0;
  for (const char* key = keys.data(); *key; key += strlen(key) + 1) {
    const size_t keyLength = strlen(key);
    // Room for the key, "=", at least the value's terminator and the
    // table's final one: later keys are dropped rather than overrun.
    if (used + keyLength + 3 > kTableSize) break;
    const size_t capacity = kTableSize - used - keyLength - 2;
    std::vector<char> value(capacity);
    env.GetPrivateProfileString(section, key, "", value.data(), static_cast<uint32_t>(capacity),
                                kPalimarIni);
    table.push_back(std::string(key) + "=" + value.data());
    used += table.back().size() + 1;
  }
  return true;
}

void ConvertStreetTalk(std::string& path) {
  if (!StartsWith(path, "\\\\\\")) return;
  const uint32_t platformId = CurrentEnv().GetPlatformId();
  if (platformId & 2) {
    path.erase(0, 1);
  } else if (platformId & 1) {
    if (path.size() >= 14 && platform::EqualsNoCase1252(path.substr(0, 14), "\\\\\\StreetTalk\\")) {
      path.replace(0, 14, "\\\\");
    } else {
      path.erase(0, 1);
    }
  } else {
    path.erase(0, 3);
  }
}

// True when `path` begins with the first `length` characters of `name` (any
// case) and the match ends a name of the path: \\SRV\VOL is no prefix of
// \\SRV\VOLUME2\X, which lies on another share.
bool PrefixMatches(const std::string& path, const std::string& name, size_t length) {
  if (length == 0 || length > name.size() || path.size() < length) return false;
  if (platform::CompareNoCase1252(std::string_view(path).substr(0, length),
                                  std::string_view(name).substr(0, length)) != 0) {
    return false;
  }
  return path.size() == length || path[length] == '\\';
}

// Whether the drive `letter` ('A' to 'Z') is a network drive with a
// connection name, from `snapshot` when it holds the letter.
DriveSnapshot::Drive NetworkDrive(char letter, DriveSnapshot* snapshot) {
  if (snapshot) {
    if (const DriveSnapshot::Drive* known = snapshot->Find(letter)) return *known;
  }
  DriveSnapshot::Drive drive;
  const std::string root = std::string(1, platform::ToLower1252(letter)) + ":\\";
  drive.network = CurrentEnv().GetDriveType(root) == platform::kDriveRemote &&
                  GetConnectionName(letter, drive.connection);
  if (!drive.network) drive.connection.clear();
  if (snapshot) snapshot->Remember(letter, drive);
  return drive;
}

bool VolumeReady(const std::string& root) {
  platform::VolumeInfo info;
  return CurrentEnv().GetVolumeInformation(root, info) == platform::kErrorSuccess;
}

NetworkPathServices& ProcessPathServices() {
  // Never destroyed: nothing is owed at unload (the letters it connected
  // stay until released) and static destructors may still convert paths.
  static NetworkPathServices* services = new NetworkPathServices(theServerAccess);
  return *services;
}

}  // namespace

const DriveSnapshot::Drive* DriveSnapshot::Find(char letter) const {
  if (letter < 'A' || letter > 'Z') return nullptr;
  const std::optional<Drive>& drive = drives_[static_cast<size_t>(letter - 'A')];
  return drive ? &*drive : nullptr;
}

void DriveSnapshot::Remember(char letter, Drive drive) {
  if (letter < 'A' || letter > 'Z') return;
  drives_[static_cast<size_t>(letter - 'A')] = std::move(drive);
}

bool SubstitutePrefix(const std::vector<std::string>& table, std::string& path) {
  for (const std::string& entry : table) {
    size_t start = entry.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos) continue;
    size_t equals = entry.find('=', start);
    if (equals == std::string::npos) continue;
    const std::string_view key = std::string_view(entry).substr(start, equals - start);
    if (path.size() < key.size() ||
        platform::CompareNoCase1252(std::string_view(path).substr(0, key.size()), key) != 0) {
      continue;
    }
    path = entry.substr(equals + 1) + path.substr(key.size());
    return true;
  }
  return false;
}

void ConvertStreetTalkPath(char* path) {
  std::string text;
  if (!ReadPath(path, text)) return;
  ConvertStreetTalk(text);
  WritePath(path, text);  // never longer than before
}

void LocateSettingsFiles(std::string& agentSettingsPath, std::string& palimarIniPath) {
  platform::Env& env = CurrentEnv();
  std::string windowsDir = env.GetWindowsDirectory();
  while (!windowsDir.empty() && windowsDir.back() == '\\') windowsDir.pop_back();
  palimarIniPath = windowsDir + "\\PALIMAR.INI";

  const std::string candidates[] = {
      "INSTALL.INI",
      "WSAGENT.INI",
      windowsDir + "\\WSAGENT\\WSAGENT.INI",
      InterpreterDrive() + "\\WSAGENT\\WSAGENT.INI",
  };
  agentSettingsPath.clear();
  for (const std::string& candidate : candidates) {
    const std::string name = platform::ToUpper1252(candidate);
    platform::FileStatus status;
    if (GetFileStatus(name, status)) {
      agentSettingsPath = status.fullName.empty() ? name : status.fullName;
      return;
    }
  }
}

NetworkPathServices::NetworkPathServices(CNetWorkServerAccess& serverAccess)
    : serverAccess_(serverAccess) {
  drives_.fill(DRIVE_FREE);
  drives_[0] = drives_[1] = drives_[2] = DRIVE_IN_USE;  // A, B and C
}

void NetworkPathServices::LoadLocked() {
  if (settingsLoaded_) return;
  platform::Env& env = CurrentEnv();
  std::string agentSettings, palimarIni;
  LocateSettingsFiles(agentSettings, palimarIni);
  bool enabled[2] = {true, true};
  const std::pair<const char*, const std::string*> switches[2] = {{"Variables", &agentSettings},
                                                                  {"Palimar", &palimarIni}};
  for (int i = 0; i < 2; ++i) {
    if (switches[i].second->empty()) continue;
    char value[kMaxPath] = {};
    env.GetPrivateProfileString(switches[i].first, "EnableMapping", "1", value, sizeof value,
                                switches[i].second->c_str());
    // A line with an empty value leaves the switch on.
    if (value[0]) enabled[i] = EnableValue(value);
  }
  ReadTable("MapFromLetter", mapFromLetter_);
  ReadTable("MapToLetter", mapToLetter_);
  mappingEnabled_ = enabled[0] && enabled[1];
  settingsLoaded_ = true;
}

bool NetworkPathServices::MappingEnabled() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  LoadLocked();
  return mappingEnabled_;
}

uint8_t NetworkPathServices::DriveState(char letter) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  letter = platform::ToUpper1252(letter);
  return letter >= 'A' && letter <= 'Z' ? drives_[letter - 'A'] : DRIVE_IN_USE;
}

std::vector<std::string> NetworkPathServices::MapFromLetterTable() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  LoadLocked();
  return mapFromLetter_;
}

bool NetworkPathServices::MakeNetworkPath(char* path, const char* computerName,
                                          DriveSnapshot* drives) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  LoadLocked();
  std::string original;
  if (!ReadPath(path, original)) return false;
  if (!mappingEnabled_ || original.find(':') != 1) return true;
  std::string work = original;

  if (SubstitutePrefix(mapFromLetter_, work) && work.find(':') != 1) {
    return Finish(path, original, work);
  }
  const char letter = platform::ToUpper1252(work[0]);
  if (letter < 'A' || letter > 'Z') {
    WritePath(path, work);  // the substitution stays, as far as it fits
    return false;
  }
  work[0] = letter;

  const DriveSnapshot::Drive drive = NetworkDrive(letter, drives);
  if (drive.network) {
    const std::string name = platform::ToUpper1252(drive.connection);
    const char* prefix = "";
    if (name.empty() || name[0] != '\\') {
      prefix = "\\\\\\";
    } else if (name.size() < 2 || name[1] != '\\') {
      prefix = "\\";
    } else if (name.find('@') != std::string::npos && (name.size() < 3 || name[2] != '\\')) {
      prefix = "\\";  // a StreetTalk name gets three backslashes in all
    }
    return Finish(path, original, prefix + name + work.substr(2));
  }
  if (Given(computerName)) work = "\\\\" + std::string(computerName) + "\\\\" + work;
  return Finish(path, original, work);
}

bool NetworkPathServices::MakeLocalPath(char* path, const char* computerName, bool allowConnect) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  LoadLocked();
  std::string original;
  if (!ReadPath(path, original)) return false;
  std::string work = original;

  // A path of one computer: \\PC1\\C:\APPS or ::PC1::C:\APPS.
  size_t pair = std::string::npos;
  if (StartsWith(work, "\\\\")) {
    pair = work.find("\\\\", 2);
  } else if (StartsWith(work, "::")) {
    pair = work.find("::", 2);
  }
  if (pair != std::string::npos) {
    if (Given(computerName) &&
        !platform::EqualsNoCase1252(computerName, std::string_view(work).substr(2, pair - 2))) {
      return false;
    }
    work.erase(0, pair + 2);
  }
  if (!mappingEnabled_ || !StartsWith(work, "\\\\")) return Finish(path, original, work);

  if (SubstitutePrefix(mapToLetter_, work) && !StartsWith(work, "\\\\")) {
    return Finish(path, original, work);
  }
  if (StartsWith(work, "\\\\\\")) ConvertStreetTalk(work);
  if (size_t colon = work.find(':'); colon != std::string::npos) work.erase(colon, 1);
  // The network path looked for, as a conversion in place leaves it should
  // no drive be found.
  WritePath(path, work);

  size_t matched = 0;
  if (char letter = FindConnectedDrive(work, matched)) {
    return Finish(path, original, std::string(1, letter) + ":" + work.substr(matched));
  }
  if (!allowConnect) return false;
  const char letter = ConnectDrive(work, matched);
  if (!letter) return false;
  // The drive stays connected and marked even when the cache refuses.
  if (!CNetWorkServerAccess::GetServerName(work).empty() &&
      !serverAccess_.Connect(work, nullptr, nullptr)) {
    return false;
  }
  return Finish(path, original, std::string(1, letter) + ":" + work.substr(matched));
}

char NetworkPathServices::FindConnectedDrive(const std::string& path, size_t& matched) {
  platform::Env& env = CurrentEnv();
  // Only the letters that have a drive are asked their type: one question
  // instead of 26, each of which reads the machine's drive table.
  const uint32_t present = env.GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if ((present & (1u << i)) == 0) continue;
    const char letter = static_cast<char>('a' + i);
    const std::string root = std::string(1, letter) + ":\\";
    const platform::DriveType type = env.GetDriveType(root);
    if (type > platform::kDriveNoRootDir && drives_[i] == DRIVE_FREE) drives_[i] = DRIVE_IN_USE;
    if (type != platform::kDriveRemote) continue;
    std::string name;
    if (!GetConnectionName(letter, name)) continue;
    name = platform::ToUpper1252(name);
    size_t length = name.size();
    if (length && name.back() == '\\') --length;
    if (PrefixMatches(path, name, length) && VolumeReady(root)) {
      matched = length;
      return letter;
    }
    // The name without its leading backslashes, for a path that lost its
    // own (a StreetTalk path on Win32s).
    size_t stripped = 0;
    while (stripped < length && name[stripped] == '\\') ++stripped;
    if (stripped && PrefixMatches(path, name.substr(stripped), length - stripped) &&
        VolumeReady(root)) {
      matched = length - stripped;
      return letter;
    }
  }
  return 0;
}

char NetworkPathServices::ConnectDrive(const std::string& path, size_t& matched) {
  auto highestFree = [this](int from) {
    for (int i = from; i >= 0; --i) {
      if (drives_[i] == DRIVE_FREE) return i;
    }
    return -1;
  };
  int drive = highestFree(25);
  if (drive < 0) return 0;

  // \\SERVER, then \\SERVER\SYS, then each longer prefix, up to the whole.
  size_t nameStart = path.find_first_not_of('\\');
  size_t end = nameStart == std::string::npos ? std::string::npos : path.find('\\', nameStart + 1);
  for (;;) {
    const std::string candidate = path.substr(0, end);
    if (candidate.size() >= kMaxPath) return 0;
    platform::NetResource resource;
    resource.type = platform::kResourceTypeDisk;
    resource.remoteName = CNetWorkServerAccess::GetStreetTalkRoot(candidate);
    for (;;) {
      resource.localName = std::string(1, static_cast<char>('A' + drive)) + ":";
      const platform::WinError error =
          CurrentEnv().WNetAddConnection2(resource, nullptr, nullptr, 0);
      if (error == platform::kErrorSuccess) {
        drives_[drive] = DRIVE_MAPPED;
        matched = candidate.size();
        return static_cast<char>('A' + drive);
      }
      if (error != platform::kErrorAlreadyAssigned) break;
      // Taken meanwhile: the next lower free letter, same candidate. The
      // refused letter keeps its state.
      drive = highestFree(drive - 1);
      if (drive < 0) return 0;
    }
    if (end == std::string::npos) return 0;
    end = path.find('\\', end + 1);
  }
}

bool NetworkPathServices::ReleaseDrive(char letter) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  LoadLocked();
  return ReleaseDriveLocked(letter);
}

bool NetworkPathServices::ReleaseDriveLocked(char letter) {
  if (!mappingEnabled_) return true;
  if (letter < 'A' || letter > 'Z') return false;
  std::string name;
  if (!GetConnectionName(letter, name)) return false;
  // Forced even while files are open; what it answers changes nothing.
  (void)CurrentEnv().WNetCancelConnection2(std::string(1, letter) + ":", 0, true);
  drives_[letter - 'A'] = DRIVE_FREE;
  return true;
}

bool NetworkPathServices::ReleaseMappedDrives() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  LoadLocked();
  if (!mappingEnabled_) return true;
  for (int i = 0; i < 26; ++i) {
    if (drives_[i] == DRIVE_MAPPED && !ReleaseDriveLocked(static_cast<char>('A' + i))) {
      return false;
    }
  }
  return true;
}

bool MakeNetworkPath(char* path, const char* computerName, DriveSnapshot* drives) {
  return ProcessPathServices().MakeNetworkPath(path, computerName, drives);
}

bool MakeLocalPath(char* path, const char* computerName, bool allowConnect) {
  return ProcessPathServices().MakeLocalPath(path, computerName, allowConnect);
}

bool ReleaseMappedDrives() { return ProcessPathServices().ReleaseMappedDrives(); }

bool ReleaseDrive(char letter) { return ProcessPathServices().ReleaseDrive(letter); }

}  // namespace drbatch
