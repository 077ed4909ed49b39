// A File on a Windows file handle: the open flags become CreateFileA's
// access, share mode and disposition, so sharing, locks and the delete of an
// open file are the system's.
#pragma once

#include <memory>
#include <string>

#include "platform/file.h"

namespace platform {

// Opens `path` with the open flags of file.h; throws FileException with the
// Windows error as its system error.
std::unique_ptr<File> OpenWinFile(const std::string& path, unsigned flags);

}  // namespace platform
