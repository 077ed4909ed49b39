// The connection name of a directory on a network file system mounted on
// Linux, from the mount's source: a drive whose root lies on a cifs mount
// of //srv/vol is connected to \\SRV\VOL, as on an nfs mount of
// srv:/export/vol it is connected to \\SRV\EXPORT\VOL.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/mounts.h"

namespace platform {

// `realDir` is an absolute path without symbolic links. The name of the
// mount source is upper-cased; folders below the mount point follow as they
// are spelled. nullopt when the innermost mount holding the directory is no
// network file system or its source has no server.
std::optional<std::string> ConnectionNameFromMounts(const std::vector<MountEntry>& mounts,
                                                    const std::string& realDir);

}  // namespace platform
