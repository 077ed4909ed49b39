#include "platform/com/module_library.h"

#include <dlfcn.h>

#include <optional>

#include "platform/host_path.h"

namespace platform::com {

bool ModuleLibrary::Load(const std::string& path) {
  Free();
  std::optional<std::string> file = !path.empty() && path[0] == '/'
                                        ? std::optional<std::string>(path)
                                        : HostPathFromWindows(path);
  if (!file) return false;
  // Local binding: the library's symbols never replace the caller's.
  handle_ = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* ModuleLibrary::Symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

void ModuleLibrary::Free() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

std::string ModuleDirectory(const std::string& modulePath) {
  const size_t last = modulePath.find_last_of("\\/");
  return last == std::string::npos ? std::string() : modulePath.substr(0, last + 1);
}

}  // namespace platform::com
