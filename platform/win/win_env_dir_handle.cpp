// WinEnv: the directories of a walk, each held open while the walk is in
// it. The handle shares reading and writing but not deletion, so the
// directory cannot be removed or renamed under the walk and the paths it
// builds stay true.
#include "platform/dir_search_without_dots.h"
#include "platform/win/win_call.h"
#include "platform/win/win_env.h"

namespace platform {
namespace {

// kErrorInvalidName unless `name` is one name: not empty, no separator,
// and not only dots and blanks (the system drops trailing ones, so such a
// name would mean this directory or its parent).
WinError CheckOneName(const std::string& name) {
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return kErrorInvalidName;
  if (name.find_first_not_of(". ") == std::string::npos) return kErrorInvalidName;
  return kErrorSuccess;
}

HANDLE OpenDirectoryHandle(const std::string& path) {
  return CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class WinDirHandle final : public DirHandle {
 public:
  WinDirHandle(WinEnv& env, HANDLE handle, std::string path)
      : env_(env), handle_(handle), path_(std::move(path)) {}
  ~WinDirHandle() override { CloseHandle(handle_); }
  WinDirHandle(const WinDirHandle&) = delete;
  WinDirHandle& operator=(const WinDirHandle&) = delete;

  std::unique_ptr<DirSearch> FindFirst(const std::string& pattern, FindSearchOp op, FindData& first,
                                       WinError& error) override {
    std::string child;
    if ((error = ChildPath(pattern, child)) != kErrorSuccess) return nullptr;
    return FindFirstWithoutDots(env_, child, op, first, error);
  }

  std::unique_ptr<DirHandle> OpenChild(const std::string& name, WinError& error) override {
    std::string child;
    if ((error = CheckOneName(name)) != kErrorSuccess) return nullptr;
    if (name.find_first_of("*?") != std::string::npos) {
      error = kErrorInvalidName;
      return nullptr;
    }
    if ((error = ChildPath(name, child)) != kErrorSuccess) return nullptr;
    // Only a directory the search itself delivers: a symbolic link or a
    // mount point (a reparse point) leads elsewhere and is none.
    FindData entry;
    std::unique_ptr<DirSearch> search =
        env_.FindFirstFileEx(child, FindSearchOp::kLimitToDirectories, entry, error);
    if (!search) {
      if (error == kErrorPathNotFound) error = kErrorFileNotFound;
      return nullptr;
    }
    bool found = false;
    do {
      if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        found = true;
        break;
      }
    } while (search->Next(entry));
    if (!found) {
      error = kErrorFileNotFound;
      return nullptr;
    }
    // Its name as the directory spells it, long or short as asked.
    const std::string path = Joined(entry.name);
    HANDLE handle = OpenDirectoryHandle(path);
    if (handle == INVALID_HANDLE_VALUE) {
      error = LastWinError();
      return nullptr;
    }
    error = kErrorSuccess;
    return std::make_unique<WinDirHandle>(env_, handle, path);
  }

 private:
  std::string Joined(const std::string& name) const {
    return path_.back() == '\\' ? path_ + name : path_ + "\\" + name;
  }
  WinError ChildPath(const std::string& name, std::string& child) const {
    if (WinError error = CheckOneName(name)) return error;
    child = Joined(name);
    if (child.size() >= MAX_PATH) return kErrorFilenameExcedRange;
    return kErrorSuccess;
  }

  WinEnv& env_;
  HANDLE handle_;
  std::string path_;  // full, "C:\" or "C:\DIR"
};

}  // namespace

std::unique_ptr<DirHandle> WinEnv::OpenDirectory(const std::string& path, WinError& error) {
  std::string full;
  if ((error = GetFullPathName(path, full)) != kErrorSuccess) return nullptr;
  // "C:\" keeps its separator; "C:\DIR\" loses it.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  const DWORD attributes = GetFileAttributesA(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = LastWinError();
    return nullptr;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = kErrorDirectory;
    return nullptr;
  }
  HANDLE handle = OpenDirectoryHandle(full);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastWinError();
    return nullptr;
  }
  error = kErrorSuccess;
  return std::make_unique<WinDirHandle>(*this, handle, std::move(full));
}

}  // namespace platform
