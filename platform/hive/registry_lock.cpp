#include "platform/hive/registry_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>


namespace platform {

WinError RegistryErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    default:
      return kErrorRegistryIoFailed;
  }
}

RegistryFileLock& RegistryFileLock::operator=(RegistryFileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void RegistryFileLock::Release() {
  if (fd_ >= 0) close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

WinError RegistryFileLock::Wait(const std::string& path) {
  Release();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return RegistryErrorFromErrno(errno);
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      int err = errno;
      close(fd);
      return RegistryErrorFromErrno(err);
    }
  }
  fd_ = fd;
  return kErrorSuccess;
}

WinError RegistryFileLock::TryExisting(const std::string& path) {
  Release();
  // A holder may replace the file (write to a new file, rename it over the
  // old one) and keep its lock on the new file; a lock won on the replaced
  // file is worthless, so check that the name still leads to the locked file.
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return RegistryErrorFromErrno(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      close(fd);
      if (err == EINTR) continue;
      return err == EWOULDBLOCK ? kErrorSharingViolation : RegistryErrorFromErrno(err);
    }
    struct stat locked, named;
    if (fstat(fd, &locked) == 0 && stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino) {
      fd_ = fd;
      return kErrorSuccess;
    }
    close(fd);
  }
  return kErrorSharingViolation;
}

}  // namespace platform
