// LinuxEnv: environment, directories, computer name, module names, time.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <ctime>
#include <mutex>

#include "platform/linux/linux_env.h"
#include "platform/linux/machine.h"
#include "platform/linux/path_resolution.h"
#include "platform/text.h"

extern char** environ;

namespace platform {

bool LinuxEnv::GetEnvironmentVariable(const std::string& name, std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  std::string utf8Name = AnsiToUtf8(name);
  if (const char* exact = getenv(utf8Name.c_str())) {
    value = Utf8ToAnsi(exact);
    return true;
  }
  // Windows variable names ignore case.
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* eq = strchr(*entry, '=');
    if (!eq) continue;
    std::string entryName = Utf8ToAnsi(std::string_view(*entry, static_cast<size_t>(eq - *entry)));
    if (EqualsNoCase1252(entryName, name)) {
      value = Utf8ToAnsi(eq + 1);
      return true;
    }
  }
  return false;
}

std::string LinuxEnv::GetWindowsDirectory() {
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  // Empty when the Windows directory lies outside every drive.
  return MapToWindows(*config, config->windowsDir).value_or(std::string());
}

std::string LinuxEnv::GetCurrentDirectory() { return GetCurrentWindowsDirectory(); }

WinError LinuxEnv::SetCurrentDirectory(const std::string& path) {
  ResolvedPath resolved;
  if (WinError error = ResolvePath(*GetMachineConfig(), path, resolved)) return error;
  if (!resolved.exists) return resolved.parentExists ? kErrorFileNotFound : kErrorPathNotFound;
  struct stat st;
  if (stat(resolved.linuxPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrorDirectory;
  SetCurrentWindowsDirectory(resolved.windows.ToString());
  return kErrorSuccess;
}

std::string LinuxEnv::GetComputerName() { return GetMachineConfig()->computerName; }

uint32_t LinuxEnv::GetPlatformId() { return 2; }

std::string LinuxEnv::GetModuleFileName(const void* addressInModule) {
  char real[PATH_MAX];
  bool found = false;
  Dl_info info;
  if (addressInModule && dladdr(addressInModule, &info) && info.dli_fname &&
      strchr(info.dli_fname, '/') && realpath(info.dli_fname, real)) {
    found = true;
  }
  if (!found) {
    // The program itself (dladdr names it as it was started).
    ssize_t n = readlink("/proc/self/exe", real, sizeof real - 1);
    if (n <= 0) return {};
    real[n] = '\0';
  }
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  if (!config->moduleDir.empty()) {
    const char* base = strrchr(real, '/');
    std::string dir = config->moduleDir;
    if (dir.back() != '\\') dir += '\\';
    return dir + Utf8ToAnsi(base ? base + 1 : real);
  }
  return MapToWindows(*config, real).value_or(std::string());
}

int64_t LinuxEnv::GetTime() { return static_cast<int64_t>(time(nullptr)); }

namespace {

// A zoneinfo name as the tz database spells them ("Europe/Berlin",
// "Etc/GMT+5"): nothing that could climb out of the zoneinfo folder.
bool IsZoneName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
  for (char c : name) {
    if (!isalnum(static_cast<unsigned char>(c)) && !strchr("/_-+", c)) return false;
  }
  return true;
}

std::mutex& ZoneMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// The workstation's zone is the machine's, not the process's: machine.ini
// names it, else TZ does, else UTC (never the Linux host's /etc/localtime,
// which belongs to another computer than the modelled one). The C library
// converts only in the zone TZ names, so TZ is set for the conversion and
// put back; the components start no threads that could look meanwhile.
LocalTime LinuxEnv::ToLocalTime(int64_t time) {
  const std::string zone = GetMachineConfig()->timeZone;
  std::lock_guard<std::mutex> lock(ZoneMutex());
  const char* processZone = getenv("TZ");
  const bool hadZone = processZone != nullptr;
  const std::string savedZone = hadZone ? processZone : "";
  if (!zone.empty()) {
    // An unknown or malformed name converts as UTC, as the C library does.
    setenv("TZ", IsZoneName(zone) ? (":" + zone).c_str() : "UTC0", 1);
  } else if (!hadZone) {
    setenv("TZ", "UTC0", 1);
  }
  tzset();
  time_t t = static_cast<time_t>(time);
  struct tm tm = {};
  const bool converted = localtime_r(&t, &tm) != nullptr;
  if (!zone.empty() || !hadZone) {
    if (hadZone) {
      setenv("TZ", savedZone.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  LocalTime local;
  if (!converted) return local;
  local.year = tm.tm_year + 1900;
  local.month = tm.tm_mon + 1;
  local.day = tm.tm_mday;
  local.hour = tm.tm_hour;
  local.minute = tm.tm_min;
  local.second = tm.tm_sec;
  local.dayOfWeek = tm.tm_wday;
  return local;
}

void LinuxEnv::PumpMessages() {}

}  // namespace platform
