// Whether a test runs under Wine rather than on Windows. The code follows
// Windows' documented behaviour; where Wine answers differently, a test row
// names the difference and checks Wine's answer there.
#pragma once

#ifdef _WIN32
#include "platform/win/windows_api.h"
#endif

namespace platform::test {

inline bool UnderWine() {
#ifdef _WIN32
  // Wine's ntdll exports its version; Windows' has no such entry.
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace platform::test
