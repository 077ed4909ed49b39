#include "platform/linux/machine.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/dos/ini.h"
#include "platform/linux/dir_listing.h"
#include "platform/env.h"
#include "platform/linux/mounts.h"
#include "platform/linux/network_state.h"
#include "platform/linux/path_resolution.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr size_t kMaxMachineIniSize = 1 << 20;
constexpr size_t kMaxComputerName = 15;

std::mutex g_mutex;  // trivially destructible

// Constructed before, and so destroyed after, every other object of the
// module: components use the machine from static destructors too (the
// server connection cache cancels its connections when the library
// unloads). A never-freed pointer instead would leak at every unload of a
// library that carries this code.
struct MachineState {
  std::shared_ptr<const MachineConfig> config;
  std::string currentDir;
};
MachineState g_state __attribute__((init_priority(101)));
MachineState& State() { return g_state; }

std::string HomeDir() {
  const char* home = getenv("HOME");
  if (home && *home) return home;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string Trim(std::string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
    --end;
  return std::string(text.substr(start, end - start));
}

// Linux path from machine.ini: absolute, or "~/..." below the home directory;
// trailing slashes dropped. Empty when neither.
std::string LinuxDirFromIni(const std::string& value) {
  std::string path = value;
  if (path == "~" || path.rfind("~/", 0) == 0) path = HomeDir() + path.substr(1);
  if (path.empty() || path[0] != '/') return {};
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

DriveType DriveTypeFromName(const std::string& name) {
  std::string lower = ToLower1252(Trim(name));
  if (lower == "fixed") return kDriveFixed;
  if (lower == "removable") return kDriveRemovable;
  if (lower == "remote") return kDriveRemote;
  if (lower == "cdrom") return kDriveCdrom;
  if (lower == "ramdisk") return kDriveRamdisk;
  return kDriveUnknown;
}

// "\\SERVER\SHARE" -> server, share; false when malformed.
bool SplitUnc(const std::string& text, std::string& server, std::string& share) {
  if (text.size() < 5 || text[0] != '\\' || text[1] != '\\') return false;
  size_t slash = text.find('\\', 2);
  if (slash == std::string::npos || slash == 2) return false;
  server = text.substr(2, slash - 2);
  share = text.substr(slash + 1);
  while (!share.empty() && share.back() == '\\') share.pop_back();
  return !share.empty() && share.find('\\') == std::string::npos;
}

void AddShare(MachineConfig& config, const std::string& server, const std::string& share,
              const std::string& localDir) {
  for (const ShareEntry& entry : config.shares) {
    if (EqualsNoCase1252(entry.server, server) && EqualsNoCase1252(entry.share, share)) return;
  }
  config.shares.push_back(ShareEntry{server, share, localDir});
}

std::string DefaultComputerName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "PALIMAR";
  std::string name = host;
  name = name.substr(0, name.find('.'));
  name = ToUpper1252(Utf8ToAnsi(name));
  if (name.size() > kMaxComputerName) name.resize(kMaxComputerName);
  return name;
}

// The profile functions find a bare file name in windowsDir, the
// components build the same name from GetWindowsDirectory and open it with
// the file functions: a folder outside every drive and share has no Windows
// form, and the two would read different files. Such a machine gets
// C:\WINDOWS (made when missing) instead, and the note says so.
void KeepWindowsDirOnADrive(MachineConfig& config) {
  if (MapToWindows(config, config.windowsDir)) return;
  const std::string& cRoot = config.drives['C' - 'A'].root;
  if (cRoot.empty()) return;  // no C: drive either; nothing names a folder on a drive
  const std::string base = cRoot == "/" ? "" : cRoot;
  std::string dir = base + "/WINDOWS";
  std::vector<ListedName> entries;
  if (ListDirectory(cRoot, entries) == 0) {
    if (const ListedName* found = FindListedName(entries, "WINDOWS")) {
      dir = base + "/" + found->linuxName;
    }
  }
  mkdir(dir.c_str(), 0777);
  config.windowsDirNote = "the Windows directory " + config.windowsDir +
                          " lies outside every drive and share of the machine; C:\\WINDOWS (" +
                          dir + ") is used instead";
  config.windowsDir = dir;
}

std::shared_ptr<MachineConfig> LoadConfig() {
  auto config = std::make_shared<MachineConfig>();
  const char* env = getenv("PALIMAR_MACHINE");
  config->rootDir = LinuxDirFromIni(env && *env ? env : HomeDir() + "/.palimar");
  if (config->rootDir.empty()) config->rootDir = HomeDir() + "/.palimar";
  mkdir(config->rootDir.c_str(), 0777);
  for (const char* sub : {"/WINDOWS", "/registry", "/state"}) {
    mkdir((config->rootDir + sub).c_str(), 0777);
  }

  std::string text;
  std::ifstream in(config->rootDir + "/machine.ini", std::ios::binary);
  if (in) {
    text.resize(kMaxMachineIniSize);
    in.read(text.data(), kMaxMachineIniSize);
    text.resize(static_cast<size_t>(in.gcount()));
  }

  std::string windowsDirSetting;
  for (const auto& [key, value] : ini::ReadSection(text, "System")) {
    if (EqualsNoCase1252(key, "ComputerName") && !value.empty()) {
      config->computerName = value.substr(0, kMaxComputerName);
    } else if (EqualsNoCase1252(key, "WindowsDir")) {
      windowsDirSetting = value;
    } else if (EqualsNoCase1252(key, "TimeZone")) {
      config->timeZone = value;
    } else if (EqualsNoCase1252(key, "ModuleDir")) {
      config->moduleDir = value;
      while (config->moduleDir.size() > 3 && config->moduleDir.back() == '\\') {
        config->moduleDir.pop_back();
      }
    }
  }
  const auto drives = ini::ReadSection(text, "Drives");
  for (const auto& [key, value] : drives) {
    if (key.size() != 1 && !(key.size() == 2 && key[1] == ':')) continue;
    char letter = ToUpper1252(key[0]);
    if (letter < 'A' || letter > 'Z') continue;
    // root,type[,\\SERVER\SHARE]
    std::vector<std::string> fields;
    std::istringstream parts(value);
    std::string field;
    while (std::getline(parts, field, ',')) fields.push_back(Trim(field));
    if (fields.empty()) continue;
    DriveEntry drive;
    drive.root = LinuxDirFromIni(fields[0]);
    drive.type = fields.size() > 1 ? DriveTypeFromName(fields[1]) : kDriveFixed;
    if (fields.size() > 2) drive.unc = fields[2];
    if (drive.root.empty() || drive.type == kDriveUnknown) continue;
    config->drives[letter - 'A'] = drive;
  }
  // A [Drives] section with any key in it replaces the default C: drive.
  if (drives.empty()) config->drives['C' - 'A'] = DriveEntry{"/", kDriveFixed, {}};
  for (const auto& [key, value] : ini::ReadSection(text, "Network")) {
    std::string server, share;
    std::string dir = LinuxDirFromIni(value);
    if (SplitUnc(key, server, share) && !dir.empty()) AddShare(*config, server, share, dir);
  }

  for (const ShareEntry& share : SharesFromMounts(ReadMounts())) {
    AddShare(*config, share.server, share.share, share.localDir);
  }

  if (config->computerName.empty()) config->computerName = DefaultComputerName();
  config->windowsDir = config->rootDir + "/WINDOWS";
  if (!windowsDirSetting.empty()) {
    std::string dir = LinuxDirFromIni(windowsDirSetting);
    if (dir.empty()) {
      // A Windows-form setting: resolve it through the drives just read.
      WindowsPath parsed;
      if (ParseWindowsPath(windowsDirSetting, "C:\\", parsed) == kErrorSuccess) {
        const DriveEntry* drive = parsed.IsUnc() ? nullptr : &config->drives[parsed.drive - 'A'];
        std::string root;
        if (drive && !drive->root.empty()) {
          root = drive->root;
        } else if (parsed.IsUnc() &&
                   FindShareDir(*config, parsed.server, parsed.share, root) != kErrorSuccess) {
          root.clear();  // an unknown share: the default Windows directory stays
        }
        if (!root.empty()) {
          dir = root == "/" ? "" : root;
          for (const std::string& name : parsed.components) dir += "/" + AnsiToUtf8(name);
          if (dir.empty()) dir = "/";
        }
      }
    }
    if (!dir.empty()) config->windowsDir = dir;
  }
  KeepWindowsDirOnADrive(*config);
  return config;
}

std::string InitialCurrentDirectory(const MachineConfig& config) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) {
    if (std::optional<std::string> mapped = MapToWindows(config, cwd)) return *mapped;
  }
  if (!config.drives['C' - 'A'].root.empty()) return "C:\\";
  for (size_t d = 0; d < config.drives.size(); ++d) {
    if (!config.drives[d].root.empty()) return std::string(1, char('A' + d)) + ":\\";
  }
  return "C:\\";
}

void LoadLocked() {
  auto config = LoadConfig();
  if (!config->windowsDirNote.empty()) {
    fprintf(stderr, "palimar: machine.ini: %s\n", config->windowsDirNote.c_str());
  }
  State().currentDir = InitialCurrentDirectory(*config);
  State().config = std::move(config);
}

}  // namespace

std::shared_ptr<const MachineConfig> GetMachineConfig() {
  std::shared_ptr<const MachineConfig> config;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!State().config) LoadLocked();
    config = State().config;
  }
  return WithConnections(std::move(config));
}

void ReloadMachine() {
  std::lock_guard<std::mutex> lock(g_mutex);
  LoadLocked();
}

std::string MachineRootDir() { return GetMachineConfig()->rootDir; }

std::string GetCurrentWindowsDirectory() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!State().config) LoadLocked();
  return State().currentDir;
}

void SetCurrentWindowsDirectory(const std::string& fullPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!State().config) LoadLocked();
  State().currentDir = fullPath;
}

std::optional<std::string> ResolveWindowsPath(const std::string& windowsPath) {
  ResolvedPath resolved;
  if (ResolvePath(*GetMachineConfig(), windowsPath, resolved) != kErrorSuccess) return std::nullopt;
  return resolved.linuxPath;
}

std::optional<std::string> ToWindowsPath(const std::string& linuxPath) {
  return MapToWindows(*GetMachineConfig(), linuxPath);
}

}  // namespace platform
