#include "platform/linux/mount_connection.h"

#include "platform/text.h"

namespace platform {
namespace {

// The part of `path` below `mountPoint`, or nullopt when it is not below.
std::optional<std::string> Below(const std::string& mountPoint, const std::string& path) {
  if (mountPoint == "/") return path.substr(1);
  if (path.compare(0, mountPoint.size(), mountPoint) != 0) return std::nullopt;
  if (path.size() == mountPoint.size()) return std::string();
  if (path[mountPoint.size()] != '/') return std::nullopt;
  return path.substr(mountPoint.size() + 1);
}

// Appends the names of a '/'- or '\'-separated text, each after a '\'.
void AppendNames(std::string_view text, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == '/' || text[i] == '\\')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != '/' && text[i] != '\\') ++i;
    if (i > start) out += "\\" + std::string(text.substr(start, i - start));
  }
}

// "\\SERVER\NAMES..." from a mount source, or "" when it names no server.
std::string NameFromSource(const MountEntry& mount) {
  const std::string& source = mount.device;
  std::string server;
  std::string_view rest;
  if (mount.fsType == "nfs" || mount.fsType == "nfs4") {
    // host:/export, [v6 address]:/export
    size_t colon = source.rfind(":/");
    if (colon == std::string::npos) colon = source.find(':');
    if (colon == std::string::npos) return {};
    server = source.substr(0, colon);
    if (server.size() > 2 && server.front() == '[' && server.back() == ']') {
      server = server.substr(1, server.size() - 2);
    }
    rest = std::string_view(source).substr(colon + 1);
  } else {
    // //server/share[/folder], also written with backslashes
    if (source.size() < 3 || (source[0] != '/' && source[0] != '\\') ||
        (source[1] != '/' && source[1] != '\\')) {
      return {};
    }
    size_t end = source.find_first_of("/\\", 2);
    server = source.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    if (end != std::string::npos) rest = std::string_view(source).substr(end);
  }
  if (server.empty()) return {};
  std::string name = "\\\\" + server;
  AppendNames(rest, name);
  return ToUpper1252(Utf8ToAnsi(name));
}

}  // namespace

std::optional<std::string> ConnectionNameFromMounts(const std::vector<MountEntry>& mounts,
                                                    const std::string& realDir) {
  const MountEntry* innermost = nullptr;
  std::string below;
  // A later mount on the same point hides the earlier one, so ">=".
  for (const MountEntry& mount : mounts) {
    std::optional<std::string> rest = Below(mount.mountPoint, realDir);
    if (rest && (!innermost || mount.mountPoint.size() >= innermost->mountPoint.size())) {
      innermost = &mount;
      below = *rest;
    }
  }
  if (!innermost || !IsNetworkFileSystem(innermost->fsType)) return std::nullopt;
  std::string name = NameFromSource(*innermost);
  if (name.empty()) return std::nullopt;
  AppendNames(Utf8ToAnsi(below), name);
  return name;
}

}  // namespace platform
