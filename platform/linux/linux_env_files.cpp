// LinuxEnv: opening files and the file-system calls on single names.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/dos_attributes.h"
#include "platform/linux/errno_error.h"
#include "platform/linux/file_info.h"
#include "platform/linux/linux_env.h"
#include "platform/linux/linux_file.h"
#include "platform/linux/machine.h"
#include "platform/linux/path_resolution.h"
#include "platform/linux/share_locks.h"
#include "platform/text.h"

namespace platform {
namespace {

WinError Resolve(const std::string& path, ResolvedPath& resolved) {
  return ResolvePath(*GetMachineConfig(), path, resolved);
}

WinError MissingError(const ResolvedPath& resolved) {
  return resolved.parentExists ? kErrorFileNotFound : kErrorPathNotFound;
}

// "C:\FILE.TXT\" names a directory; on a file it is an invalid name.
bool TrailingSeparatorOnFile(const ResolvedPath& resolved, const struct stat& st) {
  return resolved.windows.trailingSeparator && !S_ISDIR(st.st_mode);
}

std::string LinuxDirOf(const std::string& linuxPath) {
  size_t slash = linuxPath.rfind('/');
  return slash == 0 ? "/" : linuxPath.substr(0, slash);
}

// fsync of a directory, so that the entries it gained or lost are on disk;
// 0 or the errno. File systems that cannot sync a directory say EINVAL.
int SyncDirectory(const std::string& linuxDir) {
  int fd = open(linuxDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
  close(fd);
  return err;
}

// Moves a regular file to another file system: copy, then remove. With
// `sync` the copy is on disk before the source goes.
WinError CopyAcross(const std::string& from, const std::string& to, bool sync) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return WinErrorFromErrno(errno);
  struct stat st;
  mode_t mode = fstat(in, &st) == 0 ? (st.st_mode & 07777) : 0666;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (out < 0) {
    int err = errno;
    close(in);
    return WinErrorFromErrno(err);
  }
  char buffer[65536];
  int err = 0;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) err = errno;
      break;
    }
    for (ssize_t done = 0; done < n && !err;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = w < 0 ? errno : ENOSPC;
      else done += w;
    }
    if (err) break;
  }
  close(in);
  if (!err && sync && fsync(out) != 0 && errno != EINVAL) err = errno;
  if (close(out) != 0 && !err) err = errno;
  if (err) {
    unlink(to.c_str());
    return WinErrorFromErrno(err);
  }
  if (unlink(from.c_str()) != 0) return WinErrorFromErrno(errno);
  return kErrorSuccess;
}

// Windows refuses to delete a file that any handle holds open, since no
// open here grants delete sharing. The look and the unlink run inside the
// share gate, so no open completes its check in between (one that began
// before finds the file deleted). A file this process can open neither way
// cannot be held open through this layer either.
WinError UnlinkUnlessOpen(const std::string& linuxPath) {
  const int oflags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  bool writable = true;
  int fd = open(linuxPath.c_str(), oflags | O_RDWR);
  if (fd < 0) {
    writable = false;
    fd = open(linuxPath.c_str(), oflags | O_RDONLY);
  }
  if (fd < 0) return unlink(linuxPath.c_str()) == 0 ? kErrorSuccess : WinErrorFromErrno(errno);
  WinError result = kErrorSuccess;
  {
    ShareGate gate(fd, writable);
    if (!gate.entered() || OthersHoldShareMarkers(fd)) {
      result = kErrorSharingViolation;
    } else if (unlink(linuxPath.c_str()) != 0) {
      result = WinErrorFromErrno(errno);
    }
  }
  close(fd);
  return result;
}

}  // namespace

std::unique_ptr<File> LinuxEnv::OpenFile(const std::string& path, unsigned flags) {
  std::shared_ptr<const MachineConfig> config = GetMachineConfig();
  // Most opens name an existing file spelled as on disk, which is the
  // spelling resolution tries first for every name: opened as spelled, it
  // needs no resolution. A create must not make a second spelling of a
  // name that exists in another case, so it always resolves.
  if (!(flags & kModeCreate)) {
    WindowsPath parsed;
    std::string spelled;
    if (SpelledLinuxPath(*config, path, parsed, spelled) && !parsed.components.empty() &&
        !parsed.trailingSeparator) {
      if (auto file = OpenLinuxFile(spelled, parsed.ToString(), flags, true, true)) return file;
    }
  }
  ResolvedPath resolved;
  if (WinError error = ResolvePath(*config, path, resolved)) {
    throw FileException(CauseFromWinError(error), 0, path);
  }
  std::string windowsPath = resolved.windows.ToString();
  if (resolved.windows.components.empty() || resolved.windows.trailingSeparator) {
    // A root or a name ending in a separator is a directory, never a file.
    if (resolved.exists) throw FileException(kCauseAccessDenied, EISDIR, windowsPath);
    throw FileException(kCauseBadPath, ENOENT, windowsPath);
  }
  return OpenLinuxFile(resolved.linuxPath, windowsPath, flags, resolved.parentExists);
}

bool LinuxEnv::GetFileStatus(const std::string& path, FileStatus& status) {
  ResolvedPath resolved;
  if (Resolve(path, resolved) != kErrorSuccess || !resolved.exists) return false;
  std::string name = resolved.windows.components.empty() ? "" : resolved.windows.components.back();
  FileInfo info;
  if (ReadFileInfo(resolved.linuxPath, name, info) != 0) return false;
  if (TrailingSeparatorOnFile(resolved, info.st)) return false;
  std::optional<std::string> full = MapToWindows(*GetMachineConfig(), resolved.linuxPath);
  status.fullName = full ? *full : resolved.windows.ToString();
  status.creationTime = info.creationTime;
  status.lastWriteTime = info.lastWriteTime;
  status.lastAccessTime = info.lastAccessTime;
  status.size = info.size;
  status.attributes = info.attributes;
  return true;
}

WinError LinuxEnv::GetFileAttributes(const std::string& path, uint32_t& attributes) {
  ResolvedPath resolved;
  if (WinError error = Resolve(path, resolved)) return error;
  if (!resolved.exists) return MissingError(resolved);
  std::string name = resolved.windows.components.empty() ? "" : resolved.windows.components.back();
  FileInfo info;
  if (int err = ReadFileInfo(resolved.linuxPath, name, info)) return WinErrorFromErrno(err);
  if (TrailingSeparatorOnFile(resolved, info.st)) return kErrorInvalidName;
  attributes = info.attributes;
  return kErrorSuccess;
}

WinError LinuxEnv::SetFileAttributes(const std::string& path, uint32_t attributes) {
  ResolvedPath resolved;
  if (WinError error = Resolve(path, resolved)) return error;
  if (!resolved.exists) return MissingError(resolved);
  if (int err = SetDosAttributes(resolved.linuxPath, attributes)) return WinErrorFromErrno(err);
  return kErrorSuccess;
}

WinError LinuxEnv::DeleteFile(const std::string& path) {
  ResolvedPath resolved;
  if (WinError error = Resolve(path, resolved)) return error;
  if (!resolved.exists) return MissingError(resolved);
  struct stat st;
  if (lstat(resolved.linuxPath.c_str(), &st) != 0) return WinErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return kErrorAccessDenied;
  if (!S_ISLNK(st.st_mode)) {
    // Windows refuses to delete a read-only file.
    uint32_t attributes = DosAttributesOf(resolved.linuxPath, "", st);
    if (attributes & kAttrReadOnly) return kErrorAccessDenied;
  }
  if (S_ISREG(st.st_mode)) return UnlinkUnlessOpen(resolved.linuxPath);
  if (unlink(resolved.linuxPath.c_str()) != 0) return WinErrorFromErrno(errno);
  return kErrorSuccess;
}

WinError LinuxEnv::MoveFile(const std::string& from, const std::string& to) {
  return MoveFileEx(from, to, kMoveFileCopyAllowed);
}

WinError LinuxEnv::MoveFileEx(const std::string& from, const std::string& to, uint32_t flags) {
  constexpr uint32_t kKnownFlags =
      kMoveFileReplaceExisting | kMoveFileCopyAllowed | kMoveFileWriteThrough;
  if (flags & ~kKnownFlags) return kErrorInvalidParameter;
  const bool replace = (flags & kMoveFileReplaceExisting) != 0;
  const bool writeThrough = (flags & kMoveFileWriteThrough) != 0;
  ResolvedPath source, target;
  if (WinError error = Resolve(from, source)) return error;
  if (!source.exists) return MissingError(source);
  if (WinError error = Resolve(to, target)) return error;
  if (target.windows.components.empty()) return kErrorAccessDenied;
  std::string targetPath = target.linuxPath;
  bool replacing = false;
  if (target.exists) {
    if (target.linuxPath != source.linuxPath) {
      struct stat st;
      if (!replace) return kErrorAlreadyExists;
      if (lstat(target.linuxPath.c_str(), &st) != 0) return WinErrorFromErrno(errno);
      if (S_ISDIR(st.st_mode)) return kErrorAccessDenied;
      replacing = true;
    } else {
      // The same entry under another spelling: a change of case.
      std::string dir = LinuxDirOf(target.linuxPath);
      targetPath = (dir == "/" ? "" : dir) + "/" + AnsiToUtf8(target.windows.components.back());
      if (targetPath == source.linuxPath) return kErrorSuccess;
    }
  } else if (!target.parentExists) {
    return kErrorPathNotFound;
  }
  // With write-through the directories that changed are synced as well, so
  // that the move outlives a crash.
  auto done = [&]() {
    if (!writeThrough) return kErrorSuccess;
    std::string targetDir = LinuxDirOf(targetPath);
    if (int err = SyncDirectory(targetDir)) return WinErrorFromErrno(err);
    std::string sourceDir = LinuxDirOf(source.linuxPath);
    if (sourceDir != targetDir) {
      if (int err = SyncDirectory(sourceDir)) return WinErrorFromErrno(err);
    }
    return kErrorSuccess;
  };
  if (renameat2(AT_FDCWD, source.linuxPath.c_str(), AT_FDCWD, targetPath.c_str(),
                target.exists ? 0 : RENAME_NOREPLACE) == 0) {
    return done();
  }
  int err = errno;
  if (err == EINVAL && !target.exists) {
    // No RENAME_NOREPLACE on this file system.
    struct stat st;
    if (lstat(targetPath.c_str(), &st) == 0) return kErrorAlreadyExists;
    if (rename(source.linuxPath.c_str(), targetPath.c_str()) == 0) return done();
    err = errno;
  }
  if (err == EXDEV) {
    struct stat st;
    if (!(flags & kMoveFileCopyAllowed)) return kErrorNotSameDevice;
    if (lstat(source.linuxPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return kErrorNotSameDevice;
    }
    if (replacing && unlink(targetPath.c_str()) != 0) return WinErrorFromErrno(errno);
    if (WinError error = CopyAcross(source.linuxPath, targetPath, writeThrough)) return error;
    return done();
  }
  if (err == EEXIST) return kErrorAlreadyExists;
  return WinErrorFromErrno(err);
}

WinError LinuxEnv::CreateDirectory(const std::string& path) {
  ResolvedPath resolved;
  if (WinError error = Resolve(path, resolved)) return error;
  if (resolved.exists) return kErrorAlreadyExists;
  if (!resolved.parentExists) return kErrorPathNotFound;
  if (mkdir(resolved.linuxPath.c_str(), 0777) != 0) {
    return errno == ENOENT ? kErrorPathNotFound : WinErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

WinError LinuxEnv::RemoveDirectory(const std::string& path) {
  ResolvedPath resolved;
  if (WinError error = Resolve(path, resolved)) return error;
  if (!resolved.exists) return MissingError(resolved);
  if (resolved.windows.components.empty()) return kErrorAccessDenied;
  struct stat st;
  if (lstat(resolved.linuxPath.c_str(), &st) != 0) return WinErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return kErrorDirectory;
  ResolvedPath current;
  if (Resolve(GetCurrentWindowsDirectory(), current) == kErrorSuccess &&
      current.linuxPath == resolved.linuxPath) {
    return kErrorCurrentDirectory;
  }
  if (rmdir(resolved.linuxPath.c_str()) != 0) {
    return errno == EEXIST ? kErrorDirNotEmpty : WinErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

}  // namespace platform
