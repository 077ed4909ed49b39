#include "platform/com/module_library.h"

#include <dlfcn.h>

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

}  // namespace platform::com
