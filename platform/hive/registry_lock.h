// Exclusive whole-file locks (flock) that the registry takes between
// processes: one lock file per root hive serialises its writers, and a
// loaded hive file is locked for as long as it is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_error.h"

namespace platform {

class RegistryFileLock {
 public:
  RegistryFileLock() = default;
  ~RegistryFileLock() { Release(); }
  RegistryFileLock(RegistryFileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RegistryFileLock& operator=(RegistryFileLock&& other) noexcept;
  RegistryFileLock(const RegistryFileLock&) = delete;
  RegistryFileLock& operator=(const RegistryFileLock&) = delete;

  // Waits for the lock of `path`, creating the file when needed.
  WinError Wait(const std::string& path);
  // Locks the existing file `path` without waiting: kErrorFileNotFound when
  // it is missing, kErrorSharingViolation when another open of it holds the
  // lock.
  WinError TryExisting(const std::string& path);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The Windows error number for an errno value of a file operation.
WinError RegistryErrorFromErrno(int err);

}  // namespace platform
