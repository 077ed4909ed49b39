// Helpers shared by the Windows implementation: the last error as a
// WinError, and FILETIME as seconds since 1970.
#pragma once

#include "platform/win/windows_api.h"

#include <cstdint>

#include "platform/win_error.h"

namespace platform {

// The calling thread's last error; never kErrorSuccess, so that a call that
// failed without setting one still reads as failed.
inline WinError LastWinError() {
  const DWORD error = ::GetLastError();
  return static_cast<WinError>(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
}

// FILETIME counts 100 ns since 1601-01-01 UTC.
constexpr int64_t kFileTimeTicksPerSecond = 10'000'000;
constexpr int64_t kFileTimeUnixEpochSeconds = 11'644'473'600;

inline int64_t UnixTimeFromFileTime(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
}

inline FILETIME FileTimeFromUnixTime(int64_t seconds) {
  const uint64_t ticks =
      static_cast<uint64_t>(seconds + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

}  // namespace platform
