#include "platform/com/module_path.h"

#include "platform/env.h"
#include "platform/win/windows_api.h"

namespace platform::com {

std::string ModuleFileName(const void* addressInModule) {
  std::string path = CurrentEnv().GetModuleFileName(addressInModule);
  if (!path.empty()) return path;
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(addressInModule), &module)) {
    return {};
  }
  char buffer[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(module, buffer, sizeof buffer);
  // A path longer than MAX_PATH comes back cut: no path at all is better.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(buffer, length);
}

}  // namespace platform::com
