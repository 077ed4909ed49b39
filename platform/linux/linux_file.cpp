#include "platform/linux/linux_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/linux/share_locks.h"

namespace platform {
namespace {

// Linux transfers at most this much in one read or write call.
constexpr size_t kLargestSingleRead = 0x7ffff000;

bool LockViewByte(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMappedViewByte;
  lock.l_len = 1;
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Sets the length of the file `fd` has open for writing; returns 0, an
// errno value or kUserMappedFileError. Every view of a file holds the view
// byte shared, so taking it exclusively shows there is none; while there is
// one, only a length no shorter than the file's is set. A file system
// without locks has no views either (a view needs its lock).
//
// A program outside this platform that shortens a file with a view is
// outside this model: a reader then faults on the view's pages past the new
// end. The tools shorten no shared file in place: the rebuild writes new
// files and renames them over the old ones, which leaves the old ones' views
// intact.
int SetFileLength(int fd, uint64_t length) {
  const bool alone = LockViewByte(fd, F_WRLCK);
  if (!alone && (errno == EAGAIN || errno == EACCES)) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    // Another handle growing the file meanwhile could still be cut back to
    // `length`; setting a length is a single writer's act in this system.
    if (length < static_cast<uint64_t>(st.st_size)) return kUserMappedFileError;
  }
  int err = 0;
  while (ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  if (alone) LockViewByte(fd, F_UNLCK);
  return err;
}

// A mapping on an open of its own, whose lock on the view byte belongs to
// the view and goes when it does.
class LinuxFileView : public FileView {
 public:
  LinuxFileView(int fd, const uint8_t* data, uint64_t size) : FileView(data, size), fd_(fd) {}
  ~LinuxFileView() override {
    munmap(const_cast<uint8_t*>(data()), static_cast<size_t>(size()));
    close(fd_);
  }

 private:
  int fd_;
};

// A regular file opened without append mode keeps its position here and
// reads and writes at it with pread and pwrite, so that a seek costs no
// system call: the node database seeks before every record it reads. Other
// files (append mode, pipes, devices) use the descriptor's own offset.
class LinuxFile : public File {
 public:
  LinuxFile(int fd, std::string path, bool canRead, bool canWrite, bool regular, bool positional,
            uint64_t length)
      : fd_(fd),
        path_(std::move(path)),
        canRead_(canRead),
        canWrite_(canWrite),
        regular_(regular),
        positional_(positional),
        seekChecked_(length) {}
  ~LinuxFile() override {
    if (fd_ >= 0) close(fd_);
  }

  size_t Read(void* buffer, size_t count) override {
    CheckOpen();
    if (!canRead_) Throw(kCauseAccessDenied, EBADF);
    size_t done = 0;
    while (done < count) {
      char* to = static_cast<char*>(buffer) + done;
      ssize_t n = positional_ ? pread(fd_, to, count - done, static_cast<off_t>(pos_ + done))
                              : read(fd_, to, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        Advance(done);  // as the descriptor's offset would have moved
        ThrowErrno();
      }
      if (n == 0) break;
      const size_t asked = count - done;
      done += static_cast<size_t>(n);
      // A file's read stops short only at its end (or at the kernel's
      // limit of one call): asking again would only learn that with one
      // more call. Pipes and devices go on.
      if (positional_ && asked <= kLargestSingleRead) break;
    }
    Advance(done);
    return done;
  }

  void Write(const void* data, size_t count) override {
    CheckOpen();
    if (!canWrite_) Throw(kCauseAccessDenied, EBADF);
    size_t done = 0;
    while (done < count) {
      const char* from = static_cast<const char*>(data) + done;
      ssize_t n = positional_ ? pwrite(fd_, from, count - done, static_cast<off_t>(pos_ + done))
                              : write(fd_, from, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        Advance(done);
        ThrowErrno();
      }
      if (n == 0) {
        Advance(done);
        Throw(kCauseDiskFull, ENOSPC);
      }
      done += static_cast<size_t>(n);
    }
    Advance(done);
  }

  uint64_t Seek(int64_t offset, SeekFrom from) override {
    CheckOpen();
    int64_t base = 0;
    if (from == SeekFrom::kCurrent) base = static_cast<int64_t>(GetPosition());
    if (from == SeekFrom::kEnd) base = static_cast<int64_t>(GetLength());
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) Throw(kCauseBadSeek, EINVAL);
    const uint64_t wanted = static_cast<uint64_t>(target);
    // The file system refuses offsets past its largest file; any offset up
    // to one it has accepted (the length at open, a position reached) is
    // good, so only a seek beyond those asks it.
    if (!positional_ || wanted > seekChecked_) {
      off_t result = lseek(fd_, static_cast<off_t>(target), SEEK_SET);
      if (result < 0) ThrowErrno();
      if (!positional_) return static_cast<uint64_t>(result);
      seekChecked_ = wanted;
    }
    pos_ = wanted;
    return pos_;
  }

  uint64_t GetPosition() const override {
    CheckOpen();
    if (positional_) return pos_;
    off_t pos = lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) ThrowErrno();
    return static_cast<uint64_t>(pos);
  }

  uint64_t GetLength() const override {
    CheckOpen();
    struct stat st;
    if (fstat(fd_, &st) != 0) ThrowErrno();
    return static_cast<uint64_t>(st.st_size);
  }

  void SetLength(uint64_t length) override {
    CheckOpen();
    if (!canWrite_) Throw(kCauseAccessDenied, EBADF);
    if (length > static_cast<uint64_t>(INT64_MAX)) Throw(kCauseBadSeek, EINVAL);
    const int err = SetFileLength(fd_, length);
    if (err == kUserMappedFileError) Throw(kCauseGeneric, err);
    if (err != 0) Throw(CauseFromErrno(err), err);
  }

  void Flush() override {
    CheckOpen();
    if (canWrite_ && fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno();
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) Throw(CauseFromErrno(errno), errno);
  }

  const std::string& GetFilePath() const override { return path_; }
  bool IsDiskFile() const override { return regular_; }

  std::unique_ptr<FileView> MapView() override {
    CheckOpen();
    if (!canRead_) Throw(kCauseAccessDenied, EBADF);
    if (!regular_) Throw(kCauseGeneric, ENODEV);
    // A new open of the same file (not a duplicate descriptor, which would
    // share this open's locks) carries the view's lock.
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    const int fd = open(self, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) ThrowErrno();
    int cause = kCauseGeneric;
    int err = 0;
    struct stat mine, view;
    if (fstat(fd_, &mine) != 0 || fstat(fd, &view) != 0) {
      err = errno;
      cause = CauseFromErrno(err);
    } else if (mine.st_dev != view.st_dev || mine.st_ino != view.st_ino) {
      err = ESTALE;
    } else if (!LockViewByte(fd, F_RDLCK)) {
      err = errno;  // a shortening is under way
      cause = kCauseLockViolation;
    } else if (fstat(fd, &view) != 0) {
      err = errno;
      cause = CauseFromErrno(err);
    } else if (view.st_size == 0) {
      err = EINVAL;  // as an empty file has no mapping on Windows either
    } else {
      // Measured under the lock: from here on the file gets no shorter.
      const size_t size = static_cast<size_t>(view.st_size);
      void* at = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
      if (at != MAP_FAILED) {
        return std::make_unique<LinuxFileView>(fd, static_cast<const uint8_t*>(at), size);
      }
      err = errno;
      cause = CauseFromErrno(err);
    }
    close(fd);
    Throw(cause, err);
  }

 private:
  [[noreturn]] void Throw(int cause, int err) const { throw FileException(cause, err, path_); }
  [[noreturn]] void ThrowErrno() const { Throw(CauseFromErrno(errno), errno); }
  void CheckOpen() const {
    if (fd_ < 0) Throw(kCauseInvalidFile, EBADF);
  }

  void Advance(size_t count) {
    if (!positional_) return;
    pos_ += count;
    seekChecked_ = std::max(seekChecked_, pos_);
  }

  int fd_;
  std::string path_;
  bool canRead_;
  bool canWrite_;
  bool regular_;
  bool positional_;
  uint64_t pos_ = 0;
  uint64_t seekChecked_;  // the largest offset the file system has accepted
};

}  // namespace

std::unique_ptr<File> OpenLinuxFile(const std::string& linuxPath, const std::string& windowsPath,
                                    unsigned flags, bool parentExists, bool nullWhenMissing) {
  auto fail = [&](int err) -> FileException {
    int cause = CauseFromErrno(err);
    if (err == ENOENT && !parentExists) cause = kCauseBadPath;
    return FileException(cause, err, windowsPath);
  };
  unsigned access = flags & 0x3;
  if (access == 0x3) throw FileException(kCauseGeneric, EINVAL, windowsPath);
  bool wantRead = access == kModeRead || access == kModeReadWrite;
  bool wantWrite = access == kModeWrite || access == kModeReadWrite;
  unsigned share = flags & 0x70;
  // Compatibility mode is exclusive, as the class library maps it.
  bool denyRead = share == kShareCompat || share == kShareExclusive || share == kShareDenyRead;
  bool denyWrite = share == kShareCompat || share == kShareExclusive || share == kShareDenyWrite;

  // Non-blocking only so that a FIFO or device cannot hang the open.
  int oflags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (flags & kModeCreate) oflags |= O_CREAT;
  if ((flags & kModeAppend) && wantWrite) oflags |= O_APPEND;
  // A write-only open still reads when it may, so that it can hold the
  // shared markers (a read lock needs a readable descriptor).
  int fd = -1;
  bool readable = wantRead;
  if (wantWrite) {
    fd = open(linuxPath.c_str(), oflags | O_RDWR, 0666);
    readable = fd >= 0;
    if (fd < 0 && errno == EACCES && !wantRead) fd = open(linuxPath.c_str(), oflags | O_WRONLY, 0666);
  } else {
    fd = open(linuxPath.c_str(), oflags | O_RDONLY, 0666);
  }
  if (fd < 0) {
    if (nullWhenMissing && (errno == ENOENT || errno == ENOTDIR)) return nullptr;
    throw fail(errno);
  }

  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    throw fail(err);
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    throw FileException(kCauseAccessDenied, EISDIR, windowsPath);
  }
  // Regular files ignore the flag; pipes and devices must block from now on.
  if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  if (S_ISREG(st.st_mode)) {
    ShareMode mode{wantRead, wantWrite, denyRead, denyWrite};
    ShareClaim claim = ClaimShare(fd, mode, readable, wantWrite);
    if (claim != ShareClaim::kGranted) {
      close(fd);
      if (claim == ShareClaim::kDeleted) throw fail(ENOENT);
      throw FileException(kCauseSharingViolation, EWOULDBLOCK, windowsPath);
    }
  }

  // Truncate only once the sharing check has passed.
  if ((flags & kModeCreate) && !(flags & kModeNoTruncate) && S_ISREG(st.st_mode)) {
    const int err = SetFileLength(fd, 0);
    if (err != 0) {
      close(fd);
      if (err == kUserMappedFileError) throw FileException(kCauseGeneric, err, windowsPath);
      throw fail(err);
    }
  }
  // Pipes and devices have no offsets to read at, and an appending write
  // moves the descriptor's offset to wherever the end is by then.
  const bool positional = S_ISREG(st.st_mode) && (oflags & O_APPEND) == 0;
  return std::make_unique<LinuxFile>(fd, windowsPath, wantRead, wantWrite, S_ISREG(st.st_mode),
                                     positional, static_cast<uint64_t>(st.st_size));
}

}  // namespace platform
