// Resolution of Windows-form paths onto the Linux file system through the
// machine's drive and share tables, and the process-wide current
// directory. Platform-internal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/dir_listing.h"
#include "platform/linux/machine_config.h"
#include "platform/dos/windows_path.h"
#include "platform/win_error.h"

namespace platform {

struct ResolvedPath {
  WindowsPath windows;      // the full path, as given (made absolute)
  std::string linuxPath;    // existing names in their on-disk spelling
  std::string rootLinux;    // Linux directory of the drive or share root
  bool parentExists = false;  // the directory holding the last name exists
  dev_t parentDevice = 0;     // its device, when it exists
  bool exists = false;        // the whole path exists
};

// Resolves `path` (relative input against the current directory). Names
// match case-insensitively and by 8.3 alias; a missing name keeps the
// spelling given. Errors: those of ParseWindowsPath, kErrorPathNotFound for
// an unknown drive, kErrorBadNetPath for an unknown server, kErrorBadNetName
// for an unknown share, kErrorNotReady when the root's directory is missing.
// Directories read to match names are kept in `listings` when given, for
// the caller to reuse.
WinError ResolvePath(const MachineConfig& config, std::string_view path, ResolvedPath& out,
                     bool wildcardsInLastName = false, DirListings* listings = nullptr);

// The Linux path `path` names when every name is spelled as on disk, made
// without looking at the disk; false when it does not parse or its drive
// or share is unknown (ResolvePath then says why).
bool SpelledLinuxPath(const MachineConfig& config, std::string_view path, WindowsPath& parsed,
                      std::string& linuxPath);

// The Linux directory of a UNC root; kErrorBadNetPath for an unknown server,
// kErrorBadNetName for an unknown share.
WinError FindShareDir(const MachineConfig& config, std::string_view server,
                      std::string_view share, std::string& localDir);

// The Windows form of a Linux path through `config`; the longest root
// wins, a drive before a share with the same root.
std::optional<std::string> MapToWindows(const MachineConfig& config, const std::string& linuxPath);

// The process-wide current directory (Windows form, full).
std::string GetCurrentWindowsDirectory();
void SetCurrentWindowsDirectory(const std::string& fullPath);

}  // namespace platform
