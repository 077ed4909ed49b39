// WinEnv: environment, system directories, names, time.
#include "platform/win/win_call.h"
#include "platform/win/win_env.h"

#include <vector>

namespace platform {

bool WinEnv::GetEnvironmentVariable(const std::string& name, std::string& value) {
  std::vector<char> buffer(256);
  while (true) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // An empty variable answers 0 too, without an error.
    if (length == 0) {
      if (GetLastError() != ERROR_SUCCESS) return false;
      value.clear();
      return true;
    }
    if (length < buffer.size()) {
      value.assign(buffer.data(), length);
      return true;
    }
    buffer.resize(length);
  }
}

std::string WinEnv::GetWindowsDirectory() {
  char buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::string() : std::string(buffer, length);
}

std::string WinEnv::GetCurrentDirectory() {
  char buffer[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  return length == 0 || length >= MAX_PATH ? std::string() : std::string(buffer, length);
}

WinError WinEnv::SetCurrentDirectory(const std::string& path) {
  return SetCurrentDirectoryA(path.c_str()) ? kErrorSuccess : LastWinError();
}

std::string WinEnv::GetComputerName() {
  char buffer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof buffer;
  return GetComputerNameA(buffer, &size) ? std::string(buffer, size) : std::string();
}

uint32_t WinEnv::GetPlatformId() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) ? version.dwPlatformId : VER_PLATFORM_WIN32_NT;
}

std::string WinEnv::GetModuleFileName(const void* addressInModule) {
  HMODULE module = nullptr;
  if (!addressInModule ||
      !GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCSTR>(addressInModule), &module)) {
    return {};
  }
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
  // A name cut to the buffer is no name.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(buffer, length);
}

int64_t WinEnv::GetTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return UnixTimeFromFileTime(now);
}

LocalTime WinEnv::ToLocalTime(int64_t time) {
  const FILETIME utcFile = FileTimeFromUnixTime(time);
  SYSTEMTIME utc;
  SYSTEMTIME local;
  LocalTime result;
  // The zone's rules for that date, summer time included.
  if (!FileTimeToSystemTime(&utcFile, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return result;
  }
  result.year = local.wYear;
  result.month = local.wMonth;
  result.day = local.wDay;
  result.hour = local.wHour;
  result.minute = local.wMinute;
  result.second = local.wSecond;
  result.dayOfWeek = local.wDayOfWeek;
  return result;
}

void WinEnv::PumpMessages() {
  // Long work keeps this thread's windows answering.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace platform
