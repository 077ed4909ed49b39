#include "platform/com/module_library.h"

#include "platform/text.h"
#include "platform/win/windows_api.h"

namespace platform::com {

bool ModuleLibrary::Load(const std::string& path) {
  Free();
  error_.clear();
  if (path.empty() || path.find('\0') != std::string::npos) {
    error_ = "no library named";
    return false;
  }
  // A missing file or a broken library is an answer, never a message box;
  // the library's own dependencies are looked for beside it.
  DWORD previousMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = GetLastError();
  SetThreadErrorMode(previousMode, nullptr);
  if (module == nullptr) {
    error_ = "Windows error " + std::to_string(error);
    return false;
  }
  handle_ = reinterpret_cast<void*>(module);
  return true;
}

void* ModuleLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void ModuleLibrary::Free() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

std::string LibraryFileName(const std::string& baseName) {
  return ToUpper1252(baseName) + ".DLL";
}

std::string ProgramFileName() {
  char buffer[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A path longer than MAX_PATH comes back cut: no path at all is better.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(buffer, length);
}

}  // namespace platform::com
