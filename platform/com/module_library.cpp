#include "platform/com/module_library.h"

#include <dlfcn.h>

#include <unistd.h>

#include <climits>
#include <optional>

#include "platform/host_path.h"

namespace platform::com {

bool ModuleLibrary::Load(const std::string& path) {
  Free();
  error_.clear();
  std::optional<std::string> file = !path.empty() && path[0] == '/'
                                        ? std::optional<std::string>(path)
                                        : HostPathFromWindows(path);
  if (!file) {
    error_ = "no drive maps the path";
    return false;
  }
  // Local binding: the library's symbols never replace the caller's.
  handle_ = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error_ = reason != nullptr ? reason : "unknown error";
  }
  return handle_ != nullptr;
}

void* ModuleLibrary::Symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

void ModuleLibrary::Free() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

std::string LibraryFileName(const std::string& baseName) { return "lib" + baseName + ".so"; }

std::string ProgramFileName() {
  char program[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  if (n <= 0) return {};
  return std::string(program, static_cast<size_t>(n));
}

}  // namespace platform::com
