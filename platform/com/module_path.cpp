#include "platform/com/module_path.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"

namespace platform::com {

std::string ModuleFileName(const void* addressInModule) {
  std::string path = CurrentEnv().GetModuleFileName(addressInModule);
  if (!path.empty()) return path;
  Dl_info info{};
  if (dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr) return {};
  char real[PATH_MAX];
  if (std::strchr(info.dli_fname, '/') == nullptr) {
    // The program itself, named as it was started: found through PATH, its
    // name alone says nothing of its directory.
    const ssize_t n = readlink("/proc/self/exe", real, sizeof real - 1);
    if (n <= 0) return {};
    real[n] = '\0';
    return real;
  }
  return realpath(info.dli_fname, real) != nullptr ? real : info.dli_fname;
}

}  // namespace platform::com
