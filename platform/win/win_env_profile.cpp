// WinEnv: settings files, by the system's private-profile calls.
#include "platform/win/win_call.h"
#include "platform/win/win_env.h"

namespace platform {

uint32_t WinEnv::GetPrivateProfileString(const char* section, const char* key,
                                         const char* defaultValue, char* buffer, uint32_t size,
                                         const char* fileName) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}

uint32_t WinEnv::GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                                      const char* fileName) {
  return GetPrivateProfileIntA(section, key, defaultValue, fileName);
}

bool WinEnv::WritePrivateProfileString(const char* section, const char* key, const char* value,
                                       const char* fileName) {
  return WritePrivateProfileStringA(section, key, value, fileName) != FALSE;
}

}  // namespace platform
