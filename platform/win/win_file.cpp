#include "platform/win/win_call.h"
#include "platform/win/win_file.h"

#include <algorithm>
#include <limits>

namespace platform {
namespace {

constexpr DWORD kErrorNegativeSeek = 131;

// The share mode of the open flags: compatibility mode shares nothing, as
// exclusive does.
DWORD ShareModeOf(unsigned flags) {
  switch (flags & 0x70) {
    case kShareDenyWrite: return FILE_SHARE_READ;
    case kShareDenyRead: return FILE_SHARE_WRITE;
    case kShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;
  }
}

DWORD DispositionOf(unsigned flags) {
  if (!(flags & kModeCreate)) return OPEN_EXISTING;
  return (flags & kModeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
}

// A view on a read-only file mapping; it keeps its mapping, not the file.
class WinFileView final : public FileView {
 public:
  WinFileView(HANDLE mapping, const void* data, uint64_t size)
      : FileView(static_cast<const uint8_t*>(data), size), mapping_(mapping) {}
  ~WinFileView() override {
    UnmapViewOfFile(data());
    CloseHandle(mapping_);
  }

 private:
  HANDLE mapping_;
};

class WinFile final : public File {
 public:
  WinFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~WinFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  size_t Read(void* buffer, size_t count) override {
    Check();
    size_t done = 0;
    while (done < count) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(handle_, static_cast<char*>(buffer) + done, chunk, &got, nullptr)) Fail();
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  void Write(const void* data, size_t count) override {
    Check();
    size_t done = 0;
    while (done < count) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
      DWORD put = 0;
      if (!WriteFile(handle_, static_cast<const char*>(data) + done, chunk, &put, nullptr)) Fail();
      if (put == 0) throw FileException(kCauseDiskFull, ERROR_DISK_FULL, path_);
      done += put;
    }
  }

  uint64_t Seek(int64_t offset, SeekFrom from) override {
    Check();
    const DWORD method = from == SeekFrom::kBegin     ? FILE_BEGIN
                         : from == SeekFrom::kCurrent ? FILE_CURRENT
                                                      : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(handle_, distance, &position, method)) {
      if (GetLastError() == kErrorNegativeSeek) {
        throw FileException(kCauseBadSeek, kErrorNegativeSeek, path_);
      }
      Fail();
    }
    return static_cast<uint64_t>(position.QuadPart);
  }

  uint64_t GetPosition() const override {
    Check();
    LARGE_INTEGER zero{};
    LARGE_INTEGER position;
    if (!SetFilePointerEx(handle_, zero, &position, FILE_CURRENT)) Fail();
    return static_cast<uint64_t>(position.QuadPart);
  }

  uint64_t GetLength() const override {
    Check();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) Fail();
    return static_cast<uint64_t>(size.QuadPart);
  }

  void SetLength(uint64_t length) override {
    Check();
    if (length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      throw FileException(kCauseBadSeek, ERROR_INVALID_PARAMETER, path_);
    }
    // The end of file is set at the file pointer; the pointer is put back.
    const uint64_t position = GetPosition();
    LARGE_INTEGER target;
    target.QuadPart = static_cast<int64_t>(length);
    if (!SetFilePointerEx(handle_, target, nullptr, FILE_BEGIN)) Fail();
    const BOOL done = SetEndOfFile(handle_);
    const DWORD error = GetLastError();
    LARGE_INTEGER back;
    back.QuadPart = static_cast<int64_t>(position);
    SetFilePointerEx(handle_, back, nullptr, FILE_BEGIN);
    if (!done) Fail(error);
  }

  void Flush() override {
    Check();
    if (!FlushFileBuffers(handle_)) Fail();
  }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) Fail();
  }

  const std::string& GetFilePath() const override { return path_; }

  // A pipe, a console or a device such as NUL is no disk file.
  bool IsDiskFile() const override {
    return handle_ != INVALID_HANDLE_VALUE && GetFileType(handle_) == FILE_TYPE_DISK;
  }

  std::unique_ptr<FileView> MapView() override {
    Check();
    const uint64_t size = GetLength();
    // A mapping of an empty file is refused by the system as well; the
    // size check gives the same answer without asking.
    if (size == 0) throw FileException(kCauseGeneric, ERROR_FILE_INVALID, path_);
    HANDLE mapping = CreateFileMappingA(handle_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) Fail();
    const void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (data == nullptr) {
      const DWORD error = GetLastError();
      CloseHandle(mapping);
      Fail(error);
    }
    return std::make_unique<WinFileView>(mapping, data, size);
  }

 private:
  void Check() const {
    if (handle_ == INVALID_HANDLE_VALUE) {
      throw FileException(kCauseInvalidFile, ERROR_INVALID_HANDLE, path_);
    }
  }
  [[noreturn]] void Fail(DWORD error) const {
    throw FileException(CauseFromWinError(static_cast<WinError>(error)), static_cast<int>(error),
                        path_);
  }
  [[noreturn]] void Fail() const { Fail(LastWinError()); }

  HANDLE handle_;
  std::string path_;
};

}  // namespace

std::unique_ptr<File> OpenWinFile(const std::string& path, unsigned flags) {
  const unsigned access = flags & 0x3;
  if (access == 0x3) throw FileException(kCauseGeneric, ERROR_INVALID_PARAMETER, path);
  const bool wantRead = access == kModeRead || access == kModeReadWrite;
  const bool wantWrite = access == kModeWrite || access == kModeReadWrite;
  DWORD desired = 0;
  if (wantRead) desired |= GENERIC_READ;
  if (wantWrite) {
    // Appending without the right to write anywhere else makes the system
    // put every write at the end of the file, in one step.
    desired |= (flags & kModeAppend) ? (FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE)
                                     : GENERIC_WRITE;
  }
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.bInheritHandle = (flags & kModeNoInherit) ? FALSE : TRUE;

  // The file keeps the name it was opened by, made full as the system does.
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  if (length == 0) {
    const WinError error = LastWinError();
    throw FileException(CauseFromWinError(error), static_cast<int>(error), path);
  }
  if (length >= MAX_PATH) {
    throw FileException(kCauseBadPath, ERROR_FILENAME_EXCED_RANGE, path);
  }
  HANDLE handle = CreateFileA(full, desired, ShareModeOf(flags), &security, DispositionOf(flags),
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const WinError error = LastWinError();
    throw FileException(CauseFromWinError(error), static_cast<int>(error), full);
  }
  return std::make_unique<WinFile>(handle, full);
}

}  // namespace platform
