// Thin file-system calls the directory services share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "platform/file.h"

namespace drbatch {

// Deletes a file; throws platform::FileException with the cause of the
// failure (2 missing file, 3 missing directory, 5 access denied, 11 open
// elsewhere...) and the Windows error number of the delete as its system
// error.
void RemoveFile(const std::string& fileName);

// The short (8.3) form of an existing path; the path unchanged when it does
// not exist or its short form does not fit a path buffer.
std::string GetShortPath(const std::string& longPath);

// True when the attributes were set.
bool SetAttributes(const std::string& fileName, uint32_t attributes);

// The drive type of a root such as "C:\".
platform::DriveType GetDriveKind(const std::string& root);

// True when the file or directory exists; `status` then holds its full
// name, times, size and attributes.
bool GetFileStatus(const std::string& fileName, platform::FileStatus& status);

}  // namespace drbatch
