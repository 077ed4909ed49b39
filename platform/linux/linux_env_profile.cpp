// LinuxEnv: settings files. The file is read here and handed to the INI
// functions; a change is written to a temporary file renamed into place,
// serialised between processes by a lock on the settings file itself (on a
// byte of its own, clear of the sharing markers of share_locks.h, so that
// writers and opens of the file do not stand in each other's way).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/ini.h"
#include "platform/linux/dir_listing.h"
#include "platform/linux/linux_env.h"
#include "platform/linux/machine.h"
#include "platform/linux/path_resolution.h"
#include "platform/linux/share_locks.h"
#include "platform/text.h"

namespace platform {
namespace {

// Settings files are small; anything larger is read only this far.
constexpr size_t kMaxProfileSize = 16 << 20;

// The Linux path of a settings file; a name without a directory is in the
// Windows directory. Empty when the path cannot be resolved.
std::string ProfilePath(const char* fileName) {
  std::string name = fileName && *fileName ? fileName : "WIN.INI";
  if (name.find_first_of("\\/:") == std::string::npos) {
    WindowsPath check;
    if (ParseWindowsPath(name, "C:\\", check) != kErrorSuccess || check.components.size() != 1) {
      return {};
    }
    std::string dir = GetMachineConfig()->windowsDir;
    // The exact spelling first, as path resolution does: most lookups end
    // there without reading the directory.
    std::string exact = dir + "/" + AnsiToUtf8(name);
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0) return exact;
    std::vector<ListedName> entries;
    if (ListDirectory(dir, entries) == 0) {
      if (const ListedName* found = FindListedName(entries, name)) return dir + "/" + found->linuxName;
    }
    return exact;
  }
  ResolvedPath resolved;
  if (ResolvePath(*GetMachineConfig(), name, resolved) != kErrorSuccess) return {};
  return resolved.linuxPath;
}

bool ReadAll(int fd, std::string& content) {
  content.clear();
  char buffer[65536];
  while (content.size() < kMaxProfileSize) {
    size_t want = std::min(sizeof buffer, kMaxProfileSize - content.size());
    ssize_t n = read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

std::string ReadProfile(const char* fileName) {
  std::string path = ProfilePath(fileName);
  std::string content;
  if (path.empty()) return content;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ReadAll(fd, content)) content.clear();
  close(fd);
  return content;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

uint32_t LinuxEnv::GetPrivateProfileString(const char* section, const char* key,
                                           const char* defaultValue, char* buffer, uint32_t size,
                                           const char* fileName) {
  std::string content = ReadProfile(fileName);
  return ini::GetString(content, section, key, defaultValue, buffer, size);
}

uint32_t LinuxEnv::GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                                        const char* fileName) {
  std::string content = ReadProfile(fileName);
  return static_cast<uint32_t>(ini::GetInt(content, section, key, defaultValue));
}

bool LinuxEnv::WritePrivateProfileString(const char* section, const char* key, const char* value,
                                         const char* fileName) {
  if (!section) return false;
  std::string path = ProfilePath(fileName);
  if (path.empty()) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (!LockSettingsWriter(fd)) {
      close(fd);
      return false;
    }
    // Another writer may have renamed a new file into place meanwhile.
    struct stat held, current;
    if (fstat(fd, &held) != 0 || stat(path.c_str(), &current) != 0 ||
        held.st_ino != current.st_ino || held.st_dev != current.st_dev) {
      close(fd);
      continue;
    }
    std::string content;
    bool ok = S_ISREG(held.st_mode) && ReadAll(fd, content);
    if (ok) {
      std::string updated = ini::WriteString(content, section, key, value);
      std::string temp = path + ".tmp." + std::to_string(getpid());
      int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, held.st_mode & 07777);
      ok = out >= 0;
      if (ok) {
        ok = WriteAll(out, updated) && fsync(out) == 0;
        ok = close(out) == 0 && ok;
        ok = ok && rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) unlink(temp.c_str());
      }
    }
    close(fd);
    return ok;
  }
  return false;
}

}  // namespace platform
