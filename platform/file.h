// Files as the components see them: Windows-form paths, open modes with
// sharing, and errors as a file exception carrying a cause code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace platform {

// Cause codes of a file exception; the numbers are part of the error texts
// the components build, so they never change.
enum FileCause : int {
  kCauseNone = 0,
  kCauseGeneric = 1,
  kCauseFileNotFound = 2,
  kCauseBadPath = 3,
  kCauseTooManyOpenFiles = 4,
  kCauseAccessDenied = 5,
  kCauseInvalidFile = 6,
  kCauseRemoveCurrentDir = 7,
  kCauseDirectoryFull = 8,
  kCauseBadSeek = 9,
  kCauseHardIO = 10,
  kCauseSharingViolation = 11,
  kCauseLockViolation = 12,
  kCauseDiskFull = 13,
  kCauseEndOfFile = 14,
};

class FileException : public std::exception {
 public:
  FileException(int cause, int systemError, std::string fileName);
  const char* what() const noexcept override { return message_.c_str(); }

  int cause() const { return cause_; }
  // The system's own error number, 0 when the failure did not come from the
  // system: errno from a Linux system call, the Windows error number from an
  // Env call that answers with one (as a Windows build carries GetLastError
  // codes).
  int systemError() const { return systemError_; }
  const std::string& fileName() const { return fileName_; }

 private:
  int cause_;
  int systemError_;
  std::string fileName_;
  std::string message_;
};

// Maps an errno value to the file exception cause code (the Linux model;
// Windows maps its error numbers with CauseFromWinError).
int CauseFromErrno(int err);

// Open flags; the values follow the platform class library's so that flag
// arithmetic written against it reads the same here.
enum OpenFlags : unsigned {
  kModeRead = 0x0000,
  kModeWrite = 0x0001,
  kModeReadWrite = 0x0002,
  kShareCompat = 0x0000,
  kShareExclusive = 0x0010,
  kShareDenyWrite = 0x0020,
  kShareDenyRead = 0x0030,
  kShareDenyNone = 0x0040,
  kModeNoInherit = 0x0080,
  kModeCreate = 0x1000,
  kModeNoTruncate = 0x2000,
  // Ours, beyond the class library's flags: every write lands at the end of
  // the file in one system call, so that several processes appending to the
  // same file never overwrite or tear each other's writes.
  kModeAppend = 0x10000,
};

enum class SeekFrom { kBegin, kCurrent, kEnd };

// The Windows error a file exception carries (as its systemError, with
// kCauseGeneric) when a file that has a view could not be made shorter.
constexpr int kUserMappedFileError = 1224;

// A read-only view of a file's bytes from offset 0 to its length when the
// view was made, as a mapped view of a file on Windows: the bytes are the
// file's own, so a write through any handle in any process shows in the view
// at once. While any view of a file exists, a SetLength or a truncating open
// that would make it shorter fails (kUserMappedFileError), through any handle
// of this platform in any process; growing it is allowed, and the view keeps
// its size. A view stays valid after its file is closed, until it is
// destroyed.
class FileView {
 public:
  virtual ~FileView() = default;
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 protected:
  FileView(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

 private:
  const uint8_t* data_;
  uint64_t size_;
};

// An open file. Every operation throws FileException on failure.
class File {
 public:
  virtual ~File() = default;

  // Reads up to `count` bytes; returns the number read, 0 at the end. A
  // disk file (IsDiskFile) returns fewer than `count` only at its end.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes all `count` bytes or throws (a full disk is kCauseDiskFull).
  virtual void Write(const void* data, size_t count) = 0;
  // Returns the new position; a negative resulting position is kCauseBadSeek.
  virtual uint64_t Seek(int64_t offset, SeekFrom from) = 0;
  virtual uint64_t GetPosition() const = 0;
  virtual uint64_t GetLength() const = 0;
  virtual void SetLength(uint64_t length) = 0;
  virtual void Flush() = 0;
  // Releases the file; further calls other than Close throw. Never throws
  // for an already closed file.
  virtual void Close() = 0;
  // The full path in Windows form, as the file was opened.
  virtual const std::string& GetFilePath() const = 0;
  // A view of the file's current length (see FileView); needs read access.
  // Files that cannot be mapped (the default: a file kept in memory, a pipe,
  // a device) throw with kCauseGeneric, as an empty file does; callers keep
  // a path that reads instead.
  virtual std::unique_ptr<FileView> MapView() {
    throw FileException(kCauseGeneric, kNotSupportedError, GetFilePath());
  }
  // True for a file on a disk, whose bytes end at its length. A pipe, a
  // socket or a device, whose reads may never end or never come, is not
  // one; nor is a file kept in memory (the default).
  virtual bool IsDiskFile() const { return false; }

 protected:
  static constexpr int kNotSupportedError = 50;  // the Windows error
};

// File attribute bits (low byte as the DOS search calls report it).
enum FileAttribute : uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
};

// What a file-status query reports. Times are seconds since 1970 UTC.
struct FileStatus {
  std::string fullName;  // Windows form, mapped back through drives and shares
  int64_t creationTime = 0;
  int64_t lastWriteTime = 0;
  int64_t lastAccessTime = 0;
  uint64_t size = 0;
  uint32_t attributes = 0;
};

}  // namespace platform
