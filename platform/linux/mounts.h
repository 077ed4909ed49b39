// The mount table of this process (/proc/self/mounts), used to find shares
// mounted on Linux and the file system a drive root lies on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/machine_config.h"

namespace platform {

struct MountEntry {
  std::string device;      // "//server/share" for cifs
  std::string mountPoint;  // escapes (\040 ...) decoded
  std::string fsType;
};

// Parses mount-table text (one mount a line); malformed lines are skipped.
std::vector<MountEntry> ParseMounts(std::string_view text);

// The current mount table; empty when it cannot be read.
std::vector<MountEntry> ReadMounts();

// The file system type of the mount that contains `linuxPath` (the longest
// mount point that is a prefix of its real path); empty when unknown.
std::string FileSystemTypeOf(const std::string& linuxPath);

// The shares that cifs/smb3 mounts make available: "//server/share"
// mounted on a directory is \\SERVER\SHARE there.
std::vector<ShareEntry> SharesFromMounts(const std::vector<MountEntry>& mounts);

// True for the network file systems that make a drive "remote": by the
// type's name in the mount table, or by the magic number statfs reports.
bool IsNetworkFileSystem(std::string_view fsType);
bool IsNetworkFileSystemMagic(long fsMagic);

// Whether `linuxPath` lies on a network file system: one statfs, where
// FileSystemTypeOf reads the whole mount table. False when it cannot be
// asked (a missing directory).
bool IsOnNetworkFileSystem(const std::string& linuxPath);

}  // namespace platform
