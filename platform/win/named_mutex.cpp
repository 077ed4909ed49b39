// Named mutexes as the system's named mutexes in the global namespace, so
// that every session of the machine meets the same lock. A holder that ends
// abandons its mutex, and the next waiter takes it.
#include "platform/win/win_call.h"

#include "platform/mutex_name.h"
#include "platform/named_mutex.h"

namespace platform {

WinError NamedMutex::Lock(const std::string& name) {
  if (held()) return kErrorAlreadyExists;
  if (!IsValidMutexName(name)) return kErrorInvalidName;
  const std::string systemName = "Global\\palimar." + name;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, systemName.c_str());
  if (mutex == nullptr) return LastWinError();
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    const WinError error = waited == WAIT_FAILED ? LastWinError() : kErrorInvalidHandle;
    CloseHandle(mutex);
    return error;
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
  return kErrorSuccess;
}

void NamedMutex::Unlock() {
  if (!held()) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  handle_ = kNotHeld;
}

}  // namespace platform
