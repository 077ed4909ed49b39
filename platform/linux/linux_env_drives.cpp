// LinuxEnv: drive types, free space and volume information.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/errno_error.h"
#include "platform/linux/linux_env.h"
#include "platform/linux/machine.h"
#include "platform/linux/mounts.h"
#include "platform/linux/path_resolution.h"
#include "platform/text.h"

namespace platform {
namespace {

// Sector size reported for every drive; cluster sizes below are whole multiples of it.
constexpr uint64_t kBytesPerSector = 512;
// FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK: names keep their case
// and matching ignores it.
constexpr uint32_t kVolumeFlags = 0x2 | 0x4;

// The drive entry or share a root text names. `root` is "X:\", "X:", or a
// UNC root; empty means the current directory's root.
struct RootTarget {
  // kErrorSuccess unless parsing, the drive table or resolving a subdirectory failed; callers
  // return or map this before reading linuxDir.
  WinError error = kErrorSuccess;
  std::string linuxDir;
  // Type the drive table gives, or kDriveRemote when the root is a UNC share.
  DriveType tableType = kDriveUnknown;  // kDriveRemote for shares
};

// Parses the text against the current Windows directory. A UNC root takes its directory from the
// share lookup; a drive letter takes it from its table entry, where an entry with no root gives
// kErrorPathNotFound. When a non-empty root names components below the root, the whole path is
// resolved and linuxDir becomes that directory. An empty root uses the current directory's text
// but skips that step, so it yields the bare drive root.
RootTarget FindRoot(const std::string& root) {
  RootTarget target;
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  std::string text = root.empty() ? GetCurrentWindowsDirectory() : root;
  WindowsPath parsed;
  target.error = ParseWindowsPath(text, GetCurrentWindowsDirectory(), parsed);
  if (target.error != kErrorSuccess) return target;
  if (parsed.IsUnc()) {
    target.error = FindShareDir(*config, parsed.server, parsed.share, target.linuxDir);
    target.tableType = kDriveRemote;
  } else {
    const DriveEntry& drive = config->drives[parsed.drive - 'A'];
    if (drive.root.empty()) {
      target.error = kErrorPathNotFound;
    } else {
      target.linuxDir = drive.root;
      target.tableType = drive.type;
    }
  }
  if (target.error == kErrorSuccess && !root.empty() && !parsed.components.empty()) {
    // A directory below the root: free space is asked of the directory.
    ResolvedPath resolved;
    target.error = ResolvePath(*config, text, resolved);
    target.linuxDir = resolved.linuxPath;
  }
  return target;
}

// Needs a directory this process can read and search; a drive whose root directory is absent, such
// as removable media not present, fails here and callers answer kErrorNotReady.
bool IsAccessibleDirectory(const std::string& linuxDir) {
  struct stat st;
  return stat(linuxDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(linuxDir.c_str(), R_OK | X_OK) == 0;
}

}  // namespace

// A share, or a table entry whose directory lies on a network file system, reports kDriveRemote
// whatever the table says. Any failure to find the root gives kDriveNoRootDir rather than an error
// code.
DriveType LinuxEnv::GetDriveType(const std::string& root) {
  RootTarget target = FindRoot(root);
  if (target.error != kErrorSuccess) return kDriveNoRootDir;
  if (target.tableType == kDriveRemote) return kDriveRemote;
  if (IsOnNetworkFileSystem(target.linuxDir)) return kDriveRemote;
  return target.tableType;
}

WinError LinuxEnv::GetDiskFreeSpace(const std::string& root, DiskSpace& space) {
  RootTarget target = FindRoot(root);
  if (target.error != kErrorSuccess) return target.error;
  if (!IsAccessibleDirectory(target.linuxDir)) return kErrorNotReady;
  struct statvfs vfs;
  if (statvfs(target.linuxDir.c_str(), &vfs) != 0) return WinErrorFromErrno(errno);
  // A zero fundamental block size falls back to f_bsize.
  uint64_t blockSize = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // A cluster is the file system block, at least one sector.
  uint64_t sectorsPerCluster = blockSize / kBytesPerSector;
  if (sectorsPerCluster == 0) sectorsPerCluster = 1;
  uint64_t clusterBytes = sectorsPerCluster * kBytesPerSector;
  using Wide = unsigned __int128;
  space.bytesPerSector = kBytesPerSector;
  space.sectorsPerCluster = sectorsPerCluster;
  // The 128-bit product keeps block count times block size from overflowing before the division.
  // When blocks are smaller than a cluster, counts round down: 3 blocks of 256 bytes give 1
  // cluster.
  space.totalClusters = static_cast<uint64_t>(Wide(vfs.f_blocks) * blockSize / clusterBytes);
  // Free space counts f_bavail, the blocks available to unprivileged users.
  space.freeClusters = static_cast<uint64_t>(Wide(vfs.f_bavail) * blockSize / clusterBytes);
  return kErrorSuccess;
}

WinError LinuxEnv::GetVolumeInformation(const std::string& root, VolumeInfo& info) {
  RootTarget target = FindRoot(root);
  if (target.error != kErrorSuccess) return target.error;
  if (!IsAccessibleDirectory(target.linuxDir)) return kErrorNotReady;
  struct statvfs vfs;
  struct stat st;
  if (statvfs(target.linuxDir.c_str(), &vfs) != 0 || stat(target.linuxDir.c_str(), &st) != 0) {
    return WinErrorFromErrno(errno);
  }
  info.volumeName.clear();
  // A serial that stays the same for the same file system.
  uint64_t fsid = vfs.f_fsid ? vfs.f_fsid : static_cast<uint64_t>(st.st_dev);
  info.serialNumber = static_cast<uint32_t>(fsid ^ (fsid >> 32));
  // A zero name limit becomes 255; larger limits are capped at 255.
  info.maxComponentLength = vfs.f_namemax ? static_cast<uint32_t>(vfs.f_namemax) : 255;
  if (info.maxComponentLength > 255) info.maxComponentLength = 255;
  info.fileSystemFlags = kVolumeFlags;
  // The mount's type name in capitals, or "UNKNOWN" when none is found.
  info.fileSystemName = ToUpper1252(FileSystemTypeOf(target.linuxDir));
  if (info.fileSystemName.empty()) info.fileSystemName = "UNKNOWN";
  return kErrorSuccess;
}

// Sets bit d for each table entry that has a root, so bit 0 is A: and bit 2 is C:.
uint32_t LinuxEnv::GetLogicalDrives() {
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  uint32_t mask = 0;
  for (size_t d = 0; d < config->drives.size(); ++d) {
    if (!config->drives[d].root.empty()) mask |= 1u << d;
  }
  return mask;
}

}  // namespace platform
