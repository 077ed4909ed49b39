#include "drbatch/base/file_calls.h"

#include "platform/env.h"
#include "platform/win_error.h"

namespace drbatch {

void RemoveFile(const std::string& fileName) {
  const platform::WinError error = platform::CurrentEnv().DeleteFile(fileName);
  if (error != platform::kErrorSuccess) {
    // The Env's answer is the system's error code of the delete.
    throw platform::FileException(platform::CauseFromWinError(error), static_cast<int>(error),
                                  fileName);
  }
}

std::string GetShortPath(const std::string& longPath) {
  std::string shortPath;
  if (platform::CurrentEnv().GetShortPathName(longPath, shortPath) != platform::kErrorSuccess ||
      shortPath.empty() || shortPath.size() >= platform::kMaxPath) {
    return longPath;
  }
  return shortPath;
}

bool SetAttributes(const std::string& fileName, uint32_t attributes) {
  return platform::CurrentEnv().SetFileAttributes(fileName, attributes) ==
         platform::kErrorSuccess;
}

platform::DriveType GetDriveKind(const std::string& root) {
  return platform::CurrentEnv().GetDriveType(root);
}

bool GetFileStatus(const std::string& fileName, platform::FileStatus& status) {
  if (fileName.empty()) return false;
  return platform::CurrentEnv().GetFileStatus(fileName, status);
}

}  // namespace drbatch
