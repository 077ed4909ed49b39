// WinEnv: opening files and the file-system calls on single names.
#include "platform/win/win_call.h"
#include "platform/win/win_env.h"
#include "platform/win/win_file.h"

namespace platform {
namespace {

// Turns a BOOL result into a WinError; on failure LastWinError never yields kErrorSuccess.
WinError Result(BOOL done) { return done ? kErrorSuccess : LastWinError(); }

constexpr uint32_t kKnownMoveFlags =
    kMoveFileReplaceExisting | kMoveFileCopyAllowed | kMoveFileWriteThrough;

}  // namespace

// The flags are passed to OpenWinFile unchanged, and its result is returned as it is.
std::unique_ptr<File> WinEnv::OpenFile(const std::string& path, unsigned flags) {
  return OpenWinFile(path, flags);
}

bool WinEnv::GetFileStatus(const std::string& path, FileStatus& status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  // A result of MAX_PATH or more is the size the name would need, so a path too long for the
  // buffer fails the whole call even though the attributes were read.
  if (length == 0 || length >= MAX_PATH) return false;
  status.fullName = full;
  // Each time becomes whole seconds since 1970, with the fraction of a second dropped.
  status.creationTime = UnixTimeFromFileTime(data.ftCreationTime);
  status.lastWriteTime = UnixTimeFromFileTime(data.ftLastWriteTime);
  status.lastAccessTime = UnixTimeFromFileTime(data.ftLastAccessTime);
  // The two halves make one 64-bit size: high 1 and low 0 give 4,294,967,296 bytes.
  status.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  status.attributes = data.dwFileAttributes;
  return true;
}

WinError WinEnv::GetFileAttributes(const std::string& path, uint32_t& attributes) {
  const DWORD found = GetFileAttributesA(path.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) return LastWinError();
  attributes = found;
  return kErrorSuccess;
}

WinError WinEnv::SetFileAttributes(const std::string& path, uint32_t attributes) {
  return Result(SetFileAttributesA(path.c_str(), attributes));
}

WinError WinEnv::DeleteFile(const std::string& path) { return Result(DeleteFileA(path.c_str())); }

WinError WinEnv::MoveFile(const std::string& from, const std::string& to) {
  return MoveFileEx(from, to, kMoveFileCopyAllowed);
}

WinError WinEnv::MoveFileEx(const std::string& from, const std::string& to, uint32_t flags) {
  // The system knows more flags (a move at the next restart, hard links);
  // the seam offers these three only.
  if (flags & ~kKnownMoveFlags) return kErrorInvalidParameter;
  return Result(MoveFileExA(from.c_str(), to.c_str(), flags));
}

WinError WinEnv::CreateDirectory(const std::string& path) {
  return Result(CreateDirectoryA(path.c_str(), nullptr));
}

WinError WinEnv::RemoveDirectory(const std::string& path) {
  return Result(RemoveDirectoryA(path.c_str()));
}

}  // namespace platform
