// The Linux side of "this computer": the machine root and the mapping of
// Windows-form paths onto the Linux file system. Only platform code uses
// this header; components see Windows-form paths through Env.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/machine_config.h"

namespace platform {

// $PALIMAR_MACHINE, default ~/.palimar; created with its folders on first use.
std::string MachineRootDir();

// The Linux path (UTF-8) that a Windows-form path names, resolved through
// the drive and share tables with case-insensitive matching and 8.3
// aliases; nullopt when the drive or share is unknown or the path invalid.
std::optional<std::string> ResolveWindowsPath(const std::string& windowsPath);

// The Windows form of a Linux path, mapped back through the drive and share
// tables; nullopt when no drive or share contains it.
std::optional<std::string> ToWindowsPath(const std::string& linuxPath);

// The machine as loaded on first use, with the drive letters connected at
// run time (network_state.h) as they are now; the snapshot stays valid
// after a reload.
std::shared_ptr<const MachineConfig> GetMachineConfig();

// Re-reads $PALIMAR_MACHINE, machine.ini and the mounts, and resets the
// current directory to its initial value (tests).
void ReloadMachine();

}  // namespace platform
