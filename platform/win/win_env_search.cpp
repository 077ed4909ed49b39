// WinEnv: directory search and path forms.
#include "platform/win/win_call.h"
#include "platform/win/win_env.h"

namespace platform {
namespace {

void FillFindData(const WIN32_FIND_DATAA& data, FindData& entry) {
  entry.attributes = data.dwFileAttributes;
  entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  entry.creationTime = UnixTimeFromFileTime(data.ftCreationTime);
  entry.lastAccessTime = UnixTimeFromFileTime(data.ftLastAccessTime);
  entry.lastWriteTime = UnixTimeFromFileTime(data.ftLastWriteTime);
  entry.name = data.cFileName;
  // The system leaves the alias empty when the name is a valid 8.3 name,
  // as the seam does.
  entry.shortName = data.cAlternateFileName;
}

class WinDirSearch final : public DirSearch {
 public:
  explicit WinDirSearch(HANDLE handle) : handle_(handle) {}
  ~WinDirSearch() override { FindClose(handle_); }
  WinDirSearch(const WinDirSearch&) = delete;
  WinDirSearch& operator=(const WinDirSearch&) = delete;

  bool Next(FindData& entry) override {
    WIN32_FIND_DATAA data;
    if (!FindNextFileA(handle_, &data)) return false;
    FillFindData(data, entry);
    return true;
  }

 private:
  HANDLE handle_;
};

// A path-form result of a call that answers with the length it needs when
// the buffer is too small; paths keep to MAX_PATH.
template <typename Call>
WinError PathResult(Call call, std::string& result) {
  char buffer[MAX_PATH];
  const DWORD length = call(buffer, MAX_PATH);
  if (length == 0) return LastWinError();
  if (length >= MAX_PATH) return kErrorFilenameExcedRange;
  result.assign(buffer, length);
  return kErrorSuccess;
}

}  // namespace

std::unique_ptr<DirSearch> WinEnv::FindFirstFile(const std::string& pattern, FindData& first,
                                                 WinError& error) {
  WIN32_FIND_DATAA data;
  HANDLE handle = FindFirstFileA(pattern.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastWinError();
    return nullptr;
  }
  FillFindData(data, first);
  error = kErrorSuccess;
  return std::make_unique<WinDirSearch>(handle);
}

std::unique_ptr<DirSearch> WinEnv::FindFirstFileEx(const std::string& pattern, FindSearchOp op,
                                                   FindData& first, WinError& error) {
  WIN32_FIND_DATAA data;
  const FINDEX_SEARCH_OPS search = op == FindSearchOp::kLimitToDirectories
                                       ? FindExSearchLimitToDirectories
                                       : FindExSearchNameMatch;
  HANDLE handle =
      FindFirstFileExA(pattern.c_str(), FindExInfoStandard, &data, search, nullptr, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastWinError();
    return nullptr;
  }
  FillFindData(data, first);
  error = kErrorSuccess;
  return std::make_unique<WinDirSearch>(handle);
}

WinError WinEnv::GetShortPathName(const std::string& longPath, std::string& shortPath) {
  return PathResult(
      [&](char* buffer, DWORD size) { return GetShortPathNameA(longPath.c_str(), buffer, size); },
      shortPath);
}

WinError WinEnv::GetFullPathName(const std::string& path, std::string& fullPath) {
  return PathResult(
      [&](char* buffer, DWORD size) {
        return GetFullPathNameA(path.c_str(), size, buffer, nullptr);
      },
      fullPath);
}

}  // namespace platform
