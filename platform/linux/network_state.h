// Network connections made at run time, kept as state of the machine so
// that every process of it sees them, as Windows keeps a logon's
// connections for all its programs until they are cancelled.
//
// They live in <machine root>/state/connections, one a line:
//
//   LOCAL <TAB> REMOTE <TAB> DIRECTORY
//
// LOCAL is "X:" for a drive letter and empty for a connection without a
// device; REMOTE the remote name as it was connected ("\\SRV\SHARE[\DIR]",
// or "\\SRV" alone for a deviceless one); DIRECTORY the Linux directory the
// remote name named when it was connected, empty for a server alone, with
// "\\", "\t" and "\n" escaped. Lines that do not read as a connection are
// ignored. Writers take an exclusive lock on state/connections.lock, change
// the list and replace the file whole (write a temporary, rename), so
// readers need no lock. Each replacement gets a modification time later
// than the one before, which is how a process notices another's change
// with one stat.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/machine_config.h"
#include "platform/win_error.h"

namespace platform {

struct NetConnection {
  char letter = 0;         // 'A'..'Z'; 0 for a connection without a device
  std::string remoteName;  // ANSI
  std::string linuxDir;    // UTF-8; empty for a server alone
};

std::vector<NetConnection> ParseConnections(std::string_view text);
std::string FormatConnections(const std::vector<NetConnection>& connections);

// The connections of the machine whose root is `machineRoot`, as they are
// now; empty when there are none or the file cannot be read.
std::vector<NetConnection> ReadConnections(const std::string& machineRoot);

// Changes the connections under the machine's lock: `change` edits the list
// read under the lock and returns kErrorSuccess to have it written, or the
// error to return without writing anything.
WinError UpdateConnections(const std::string& machineRoot,
                           const std::function<WinError(std::vector<NetConnection>&)>& change);

// `base` with the drive letters connected at run time added as remote
// drives (`connected` set). A letter the table has keeps its table entry.
// The result is cached until the connections change.
std::shared_ptr<const MachineConfig> WithConnections(std::shared_ptr<const MachineConfig> base);

}  // namespace platform
