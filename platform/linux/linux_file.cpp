#include "platform/linux/linux_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/share_locks.h"

namespace platform {
namespace {

class LinuxFile : public File {
 public:
  LinuxFile(int fd, std::string path, bool canRead, bool canWrite)
      : fd_(fd), path_(std::move(path)), canRead_(canRead), canWrite_(canWrite) {}
  ~LinuxFile() override {
    if (fd_ >= 0) close(fd_);
  }

  size_t Read(void* buffer, size_t count) override {
    CheckOpen();
    if (!canRead_) Throw(kCauseAccessDenied, EBADF);
    size_t done = 0;
    while (done < count) {
      ssize_t n = read(fd_, static_cast<char*>(buffer) + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowErrno();
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  void Write(const void* data, size_t count) override {
    CheckOpen();
    if (!canWrite_) Throw(kCauseAccessDenied, EBADF);
    size_t done = 0;
    while (done < count) {
      ssize_t n = write(fd_, static_cast<const char*>(data) + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowErrno();
      }
      if (n == 0) Throw(kCauseDiskFull, ENOSPC);
      done += static_cast<size_t>(n);
    }
  }

  uint64_t Seek(int64_t offset, SeekFrom from) override {
    CheckOpen();
    int64_t base = 0;
    if (from == SeekFrom::kCurrent) base = static_cast<int64_t>(GetPosition());
    if (from == SeekFrom::kEnd) base = static_cast<int64_t>(GetLength());
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) Throw(kCauseBadSeek, EINVAL);
    off_t result = lseek(fd_, static_cast<off_t>(target), SEEK_SET);
    if (result < 0) ThrowErrno();
    return static_cast<uint64_t>(result);
  }

  uint64_t GetPosition() const override {
    CheckOpen();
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
    while (ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) ThrowErrno();
    }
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

 private:
  [[noreturn]] void Throw(int cause, int err) const { throw FileException(cause, err, path_); }
  [[noreturn]] void ThrowErrno() const { Throw(CauseFromErrno(errno), errno); }
  void CheckOpen() const {
    if (fd_ < 0) Throw(kCauseInvalidFile, EBADF);
  }

  int fd_;
  std::string path_;
  bool canRead_;
  bool canWrite_;
};

}  // namespace

std::unique_ptr<File> OpenLinuxFile(const std::string& linuxPath, const std::string& windowsPath,
                                    unsigned flags, bool parentExists) {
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
  if (fd < 0) throw fail(errno);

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
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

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
    if (ftruncate(fd, 0) != 0) {
      int err = errno;
      close(fd);
      throw fail(err);
    }
  }
  return std::make_unique<LinuxFile>(fd, windowsPath, wantRead, wantWrite);
}

}  // namespace platform
