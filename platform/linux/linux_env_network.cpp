// LinuxEnv: network connections, connection names and enumeration over
// the machine's share table. Connections are machine state
// (network_state.h); a connected drive letter becomes a remote drive of
// the machine for every process (machine.cpp adds them to the drive table).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/linux/linux_env.h"
#include "platform/linux/machine.h"
#include "platform/linux/mount_connection.h"
#include "platform/linux/mounts.h"
#include "platform/linux/network_state.h"
#include "platform/linux/path_resolution.h"
#include "platform/text.h"

namespace platform {
namespace {

// A remote name taken apart: "\\SERVER[\SHARE[\FOLDER...]]".
struct RemoteName {
  std::string server;
  std::string share;  // empty for a server alone
  std::string text;   // as given, without trailing backslashes
};

bool ParseRemoteName(const std::string& name, RemoteName& out) {
  if (name.size() < 3 || name[0] != '\\' || name[1] != '\\' || name[2] == '\\') return false;
  std::string text = name;
  while (text.back() == '\\') text.pop_back();
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32 || strchr("/:*?\"<>|", c)) return false;
  }
  if (text.find("\\\\", 2) != std::string::npos) return false;  // an empty name
  size_t serverEnd = text.find('\\', 2);
  out.server = text.substr(2, serverEnd == std::string::npos ? std::string::npos : serverEnd - 2);
  out.share.clear();
  if (serverEnd != std::string::npos) {
    size_t shareEnd = text.find('\\', serverEnd + 1);
    out.share =
        text.substr(serverEnd + 1,
                    shareEnd == std::string::npos ? std::string::npos : shareEnd - serverEnd - 1);
  }
  out.text = std::move(text);
  return true;
}

// "X:" in either case.
bool ParseLocalName(const std::string& name, char& letter) {
  if (name.size() != 2 || name[1] != ':') return false;
  letter = ToUpper1252(name[0]);
  return letter >= 'A' && letter <= 'Z';
}

bool ServerKnown(const MachineConfig& config, const std::string& server) {
  for (const ShareEntry& share : config.shares) {
    if (EqualsNoCase1252(share.server, server)) return true;
  }
  return false;
}

bool IsDirectory(const std::string& linuxPath) {
  struct stat st;
  return stat(linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> RealPath(const std::string& path) {
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return std::nullopt;
  return std::string(real);
}

bool AtOrBelow(const std::string& dir, const std::string& path) {
  if (dir == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, dir.size(), dir) == 0 &&
         (path.size() == dir.size() || path[dir.size()] == '/');
}

// True when some process that lets us look has a file or directory at or
// below `linuxDir` open. Windows counts the open files of a connection; we
// can only tell where they are, not through which drive they were opened.
bool HasOpenFilesBelow(const std::string& linuxDir) {
  std::optional<std::string> dir = RealPath(linuxDir);
  if (!dir) return false;
  DIR* processes = opendir("/proc");
  if (!processes) return false;
  const std::string self = std::to_string(getpid());
  bool found = false;
  while (!found) {
    dirent* process = readdir(processes);
    if (!process) break;
    if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
    const std::string fdDir = std::string("/proc/") + process->d_name + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;  // gone, or another user's
    while (!found) {
      dirent* fd = readdir(fds);
      if (!fd) break;
      if (fd->d_name[0] == '.') continue;
      // Our own searches of /proc are no open files of the connection.
      if (self == process->d_name &&
          (atoi(fd->d_name) == dirfd(fds) || atoi(fd->d_name) == dirfd(processes))) {
        continue;
      }
      char target[PATH_MAX];
      ssize_t n = readlink((fdDir + "/" + fd->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      found = AtOrBelow(*dir, target);
    }
    closedir(fds);
  }
  closedir(processes);
  return found;
}

// The share a directory lies in, as "\\SERVER\SHARE[\FOLDERS]".
std::optional<std::string> ShareNameOfDir(const MachineConfig& config, const std::string& dir) {
  std::optional<std::string> real = RealPath(dir);
  if (!real) return std::nullopt;
  for (const ShareEntry& share : config.shares) {
    std::optional<std::string> root = RealPath(share.localDir);
    if (!root || !AtOrBelow(*root, *real)) continue;
    std::string name = "\\\\" + share.server + "\\" + share.share;
    std::string rest = Utf8ToAnsi(real->substr(root->size()));
    for (char& c : rest) {
      if (c == '/') c = '\\';
    }
    if (rest.size() > 1) name += rest;
    return name;
  }
  return std::nullopt;
}

class ListEnumeration : public NetEnumeration {
 public:
  explicit ListEnumeration(std::vector<NetResource> entries) : entries_(std::move(entries)) {}
  bool Next(NetResource& resource) override {
    if (next_ >= entries_.size()) return false;
    resource = entries_[next_++];
    return true;
  }

 private:
  std::vector<NetResource> entries_;
  size_t next_ = 0;
};

}  // namespace

WinError LinuxEnv::WNetAddConnection2(const NetResource& resource, const char* /*password*/,
                                      const char* /*userName*/, uint32_t /*flags*/) {
  char letter = 0;
  if (!resource.localName.empty() && !ParseLocalName(resource.localName, letter)) {
    return kErrorBadDevice;
  }
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  // The local device is looked at before the network is asked.
  if (letter && !config->drives[letter - 'A'].root.empty()) return kErrorAlreadyAssigned;
  RemoteName remote;
  if (!ParseRemoteName(resource.remoteName, remote)) return kErrorBadNetName;
  if (!ServerKnown(*config, remote.server)) return kErrorBadNetPath;

  std::string linuxDir;
  if (remote.share.empty()) {
    // A drive needs a share; a session with a server needs none.
    if (letter) return kErrorBadNetName;
  } else {
    ResolvedPath resolved;
    WinError error = ResolvePath(*config, remote.text, resolved);
    if (error == kErrorBadNetPath) return error;
    if (error != kErrorSuccess || !resolved.exists || !IsDirectory(resolved.linuxPath)) {
      return kErrorBadNetName;
    }
    linuxDir = resolved.linuxPath;
  }

  return UpdateConnections(config->rootDir, [&](std::vector<NetConnection>& connections) {
    for (const NetConnection& c : connections) {
      if (letter && c.letter == letter) return kErrorAlreadyAssigned;
      if (!letter && !c.letter && EqualsNoCase1252(c.remoteName, remote.text)) {
        return kErrorAlreadyAssigned;
      }
    }
    connections.push_back(NetConnection{letter, remote.text, linuxDir});
    return kErrorSuccess;
  });
}

WinError LinuxEnv::WNetCancelConnection2(const std::string& name, uint32_t /*flags*/, bool force) {
  char letter = 0;
  const bool device = ParseLocalName(name, letter);
  RemoteName remote;
  if (!device && !ParseRemoteName(name, remote)) return kErrorNotConnected;
  auto matches = [&](const NetConnection& c) {
    return device ? c.letter == letter : !c.letter && EqualsNoCase1252(c.remoteName, remote.text);
  };
  const std::string root = MachineRootDir();
  if (!force) {
    // Looked at before the lock is taken, so that the lock file is no open
    // file of a share that holds the machine root.
    for (const NetConnection& c : ReadConnections(root)) {
      if (matches(c) && !c.linuxDir.empty() && HasOpenFilesBelow(c.linuxDir)) {
        return kErrorOpenFiles;
      }
    }
  }
  return UpdateConnections(root, [&](std::vector<NetConnection>& connections) {
    size_t before = connections.size();
    std::erase_if(connections, matches);
    return connections.size() == before ? kErrorNotConnected : kErrorSuccess;
  });
}

WinError LinuxEnv::WNetGetConnection(const std::string& localName, std::string& remoteName) {
  char letter = 0;
  if (!ParseLocalName(localName, letter)) return kErrorBadDevice;
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  const DriveEntry& drive = config->drives[letter - 'A'];
  if (drive.root.empty()) return kErrorNotConnected;
  if (!drive.unc.empty()) {
    remoteName = drive.unc;
    return kErrorSuccess;
  }
  // A drive on a network file system mounted on Linux, whatever its type.
  if (std::optional<std::string> real = RealPath(drive.root)) {
    if (std::optional<std::string> name = ConnectionNameFromMounts(ReadMounts(), *real)) {
      remoteName = *name;
      return kErrorSuccess;
    }
  }
  if (drive.type != kDriveRemote) return kErrorNotConnected;
  if (std::optional<std::string> name = ShareNameOfDir(*config, drive.root)) {
    remoteName = *name;
    return kErrorSuccess;
  }
  return kErrorConnectionUnavail;
}

WinError LinuxEnv::WNetOpenEnum(uint32_t scope, uint32_t type, uint32_t usage,
                                const NetResource* container,
                                std::unique_ptr<NetEnumeration>& enumeration) {
  enumeration.reset();
  if (type > kResourceTypePrint) return kErrorInvalidParameter;
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  std::vector<NetResource> entries;
  auto add = [&](uint32_t entryType, uint32_t display, uint32_t entryUsage,
                 const std::string& local, const std::string& remote) {
    if (type != kResourceTypeAny && entryType != kResourceTypeAny && entryType != type) return;
    if (usage != kResourceUsageAll && !(entryUsage & usage)) return;
    entries.push_back(NetResource{scope, entryType, display, entryUsage, local, remote});
  };

  if (scope == kResourceConnected || scope == kResourceRemembered) {
    if (container) return kErrorInvalidParameter;
    const std::vector<NetConnection> connections = ReadConnections(config->rootDir);
    if (scope == kResourceConnected) {
      for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string local = std::string(1, letter) + ":";
        std::string remote;
        if (WNetGetConnection(local, remote) == kErrorSuccess) {
          add(kResourceTypeDisk, kResourceDisplayShare, kResourceUsageConnectable, local, remote);
        }
      }
    }
    for (const NetConnection& c : connections) {
      if ((scope == kResourceRemembered) != (c.letter != 0)) continue;
      add(kResourceTypeDisk, kResourceDisplayShare, kResourceUsageConnectable,
          c.letter ? std::string(1, c.letter) + ":" : std::string(), c.remoteName);
    }
  } else if (scope == kResourceGlobalNet) {
    if (!container) {
      std::vector<std::string> servers;
      for (const ShareEntry& share : config->shares) {
        bool seen = false;
        for (const std::string& server : servers) seen |= EqualsNoCase1252(server, share.server);
        if (seen) continue;
        servers.push_back(share.server);
        add(kResourceTypeAny, kResourceDisplayServer, kResourceUsageContainer, "",
            "\\\\" + share.server);
      }
    } else {
      if (!(container->usage & kResourceUsageContainer)) return kErrorNotContainer;
      RemoteName remote;
      if (!ParseRemoteName(container->remoteName, remote)) return kErrorBadNetName;
      if (!ServerKnown(*config, remote.server)) return kErrorBadNetPath;
      if (!remote.share.empty()) {
        // A share holds folders, not network resources.
        std::string dir;
        WinError error = FindShareDir(*config, remote.server, remote.share, dir);
        return error != kErrorSuccess ? error : kErrorNotContainer;
      }
      for (const ShareEntry& share : config->shares) {
        if (!EqualsNoCase1252(share.server, remote.server)) continue;
        add(kResourceTypeDisk, kResourceDisplayShare, kResourceUsageConnectable, "",
            "\\\\" + share.server + "\\" + share.share);
      }
    }
  } else {
    return kErrorInvalidParameter;
  }
  enumeration = std::make_unique<ListEnumeration>(std::move(entries));
  return kErrorSuccess;
}

}  // namespace platform
