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
// (cause 2) from a missing directory (cause 3). Throws FileException;
// with `nullWhenMissing`, a path that names nothing (ENOENT, ENOTDIR)
// returns null instead, for a caller that has another spelling to try.
std::unique_ptr<File> OpenLinuxFile(const std::string& linuxPath, const std::string& windowsPath,
                                    unsigned flags, bool parentExists,
                                    bool nullWhenMissing = false);

}  // namespace platform
