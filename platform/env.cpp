#include "platform/env.h"

#include <utility>

#include "platform/dir_search_without_dots.h"
#include "platform/dos/windows_path.h"

namespace platform {
namespace {
Env* g_current = nullptr;

// A directory named by its full path; every operation goes through the
// Env's path operations, so it runs on any Env and through any wrapper.
class PathDirHandle : public DirHandle {
 public:
  PathDirHandle(Env& env, std::string path, size_t depth)
      : env_(env), path_(std::move(path)), depth_(depth) {}

  std::unique_ptr<DirSearch> FindFirst(const std::string& pattern, FindSearchOp op, FindData& first,
                                       WinError& error) override {
    std::string child;
    if ((error = ChildPath(pattern, true, child)) != kErrorSuccess) return nullptr;
    return FindFirstWithoutDots(env_, child, op, first, error);
  }

  std::unique_ptr<DirHandle> OpenChild(const std::string& name, WinError& error) override {
    std::string child;
    if ((error = ChildPath(name, false, child)) != kErrorSuccess) return nullptr;
    // The search delivers the name only as a directory it would enter:
    // not a link, not on another file system.
    FindData entry;
    std::unique_ptr<DirSearch> search =
        env_.FindFirstFileEx(child, FindSearchOp::kLimitToDirectories, entry, error);
    if (!search) {
      if (error == kErrorPathNotFound) error = kErrorFileNotFound;
      return nullptr;
    }
    do {
      if ((entry.attributes & kAttrDirectory) != 0) {
        error = kErrorSuccess;
        return std::make_unique<PathDirHandle>(env_, std::move(child), depth_ + 1);
      }
    } while (search->Next(entry));
    error = kErrorFileNotFound;
    return nullptr;
  }

 private:
  // The full path of `name` in this directory; kErrorInvalidName unless it
  // is one name, as the path syntax reads it (trailing dots and blanks of a
  // plain name dropped, so "." and ".." name nothing).
  WinError ChildPath(const std::string& name, bool wildcards, std::string& child) const {
    if (name.find_first_of("\\/") != std::string::npos) return kErrorInvalidName;
    WindowsPath parsed;
    const std::string text = path_.back() == '\\' ? path_ + name : path_ + "\\" + name;
    if (WinError error = ParseWindowsPath(text, path_, parsed, wildcards)) return error;
    if (parsed.components.size() != depth_ + 1) return kErrorInvalidName;
    child = parsed.ToString();
    return kErrorSuccess;
  }

  Env& env_;
  std::string path_;  // full Windows form
  size_t depth_;      // its number of names below the root
};

}  // namespace

Env& CurrentEnv() { return g_current ? *g_current : DefaultEnv(); }

std::unique_ptr<DirHandle> Env::OpenDirectory(const std::string& path, WinError& error) {
  std::string full;
  if ((error = GetFullPathName(path, full)) != kErrorSuccess) return nullptr;
  WindowsPath parsed;
  if ((error = ParseWindowsPath(full, full, parsed)) != kErrorSuccess) return nullptr;
  uint32_t attributes = 0;
  if ((error = GetFileAttributes(full, attributes)) != kErrorSuccess) return nullptr;
  if ((attributes & kAttrDirectory) == 0) {
    error = kErrorDirectory;
    return nullptr;
  }
  // "C:\" keeps its backslash; "C:\DIR\" loses it.
  std::string text = parsed.ToString();
  return std::make_unique<PathDirHandle>(*this, std::move(text), parsed.components.size());
}

ScopedEnv::ScopedEnv(Env& env) : previous_(g_current) { g_current = &env; }
ScopedEnv::~ScopedEnv() { g_current = previous_; }

}  // namespace platform
