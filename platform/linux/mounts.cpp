#include "platform/linux/mounts.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text.h"
#include "platform/text_lines.h"

namespace platform {
namespace {

// The kernel writes space, tab, newline and backslash as three octal digits.
std::string DecodeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      int value = 0;
      bool octal = true;
      for (size_t k = 1; k <= 3; ++k) {
        char c = field[i + k];
        if (c < '0' || c > '7') {
          octal = false;
          break;
        }
        value = value * 8 + (c - '0');
      }
      if (octal && value > 0 && value < 256) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

bool IsPathPrefix(const std::string& prefix, const std::string& path) {
  if (prefix == "/") return !path.empty() && path[0] == '/';
  return path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
         (path.size() == prefix.size() || path[prefix.size()] == '/');
}

}  // namespace

std::vector<MountEntry> ParseMounts(std::string_view text) {
  std::vector<MountEntry> mounts;
  TextLine textLine;
  for (size_t pos = 0; NextLine(text, pos, textLine);) {
    const std::string_view line = textLine.text;
    std::string_view fields[3];
    size_t count = 0;
    size_t i = 0;
    while (count < 3 && i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > start) fields[count++] = line.substr(start, i - start);
    }
    if (count < 3) continue;
    mounts.push_back(MountEntry{DecodeMountField(fields[0]), DecodeMountField(fields[1]),
                                std::string(fields[2])});
  }
  return mounts;
}

std::vector<MountEntry> ReadMounts() {
  std::ifstream in("/proc/self/mounts");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return ParseMounts(text.str());
}

std::string FileSystemTypeOf(const std::string& linuxPath) {
  char resolved[PATH_MAX];
  if (!realpath(linuxPath.c_str(), resolved)) return {};
  std::string path = resolved;
  std::string best;
  size_t bestLength = 0;
  // Later mounts hide earlier ones on the same point, so ">=".
  for (const MountEntry& m : ReadMounts()) {
    if (IsPathPrefix(m.mountPoint, path) && m.mountPoint.size() >= bestLength) {
      best = m.fsType;
      bestLength = m.mountPoint.size();
    }
  }
  return best;
}

std::vector<ShareEntry> SharesFromMounts(const std::vector<MountEntry>& mounts) {
  std::vector<ShareEntry> shares;
  for (const MountEntry& mount : mounts) {
    if (mount.fsType != "cifs" && mount.fsType != "smb3" && mount.fsType != "smbfs") continue;
    // "//server/share"; a mount of a folder below a share is no share root.
    const std::string& dev = mount.device;
    if (dev.size() < 5 || dev[0] != '/' || dev[1] != '/') continue;
    size_t slash = dev.find('/', 2);
    if (slash == std::string::npos || slash == 2) continue;
    std::string server = dev.substr(2, slash - 2);
    std::string share = dev.substr(slash + 1);
    while (!share.empty() && share.back() == '/') share.pop_back();
    if (share.empty() || share.find('/') != std::string::npos) continue;
    shares.push_back(ShareEntry{Utf8ToAnsi(server), Utf8ToAnsi(share), mount.mountPoint});
  }
  return shares;
}

bool IsNetworkFileSystem(std::string_view fsType) {
  return fsType == "cifs" || fsType == "smb3" || fsType == "smbfs" || fsType == "nfs" ||
         fsType == "nfs4";
}

bool IsNetworkFileSystemMagic(long fsMagic) {
  // statfs reports the type as a signed word: compare the low 32 bits.
  switch (static_cast<uint32_t>(fsMagic)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

bool IsOnNetworkFileSystem(const std::string& linuxPath) {
  struct statfs fs;
  return statfs(linuxPath.c_str(), &fs) == 0 && IsNetworkFileSystemMagic(fs.f_type);
}

}  // namespace platform
