// What the machine's tables say about this computer: the drive letters,
// the shares and the system settings of machine.ini. Plain data, so that
// the path resolution and the mount table can use it without the loader.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {

// One drive letter of the drive table.
struct DriveEntry {
  std::string root;   // Linux directory; empty when the letter is not in the table
  DriveType type = kDriveUnknown;
  std::string unc;    // the share a remote drive names, "\\SERVER\SHARE"; may be empty
  bool connected = false;  // connected at run time (state/), not from the table
};

// One share of the share table: "\\SERVER\SHARE" -> local directory.
struct ShareEntry {
  std::string server;  // as configured (matched case-insensitively)
  std::string share;
  std::string localDir;
};

// What machine.ini (and the cifs/smb3 mounts) say about this computer.
struct MachineConfig {
  std::string rootDir;           // the machine root (Linux)
  std::string computerName;      // ANSI
  std::string windowsDir;        // Linux directory of the Windows directory
  std::string windowsDirNote;    // why windowsDir is not the one configured; empty when it is
  std::string moduleDir;         // Windows form; empty when not configured
  std::string timeZone;          // a zoneinfo name ("Europe/Berlin"); empty: the process's own
  std::array<DriveEntry, 26> drives;
  std::vector<ShareEntry> shares;  // machine.ini first, then mounts
};

}  // namespace platform
