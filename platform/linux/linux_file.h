// A File on a Linux file descriptor, with Windows sharing modes modelled
// by open-file-description locks (share_locks.h) so that they hold between
// processes.
#pragma once

#include <memory>
#include <string>

#include "platform/file.h"

namespace platform {

// Opens `linuxPath` with the open flags of file.h; `windowsPath` names the
// file in errors and GetFilePath. `parentExists` tells a missing file
// (cause 2) from a missing directory (cause 3). Throws FileException.
std::unique_ptr<File> OpenLinuxFile(const std::string& linuxPath, const std::string& windowsPath,
                                    unsigned flags, bool parentExists);

}  // namespace platform
