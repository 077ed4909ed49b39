// A lock shared by every process of the machine, found by name (as a
// global named mutex is): work that must not overlap anywhere on the
// machine holds it. Held by this object until Unlock or destruction; a
// process that ends releases it. On Linux a child forked meanwhile shares
// the held lock until it ends or runs another program; on Windows the
// mutex belongs to the thread that locked it, which must be the one that
// unlocks it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_error.h"

namespace platform {

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex() { Unlock(); }
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Waits until no other holder of `name` is left, then holds it. `name`
  // is letters, digits, '.', '-' and '_' only (kErrorInvalidName
  // otherwise). Holding it already is kErrorAlreadyExists.
  WinError Lock(const std::string& name);
  void Unlock();
  bool held() const { return handle_ != kNotHeld; }

 private:
  static constexpr std::intptr_t kNotHeld = -1;
  // The system's handle of the held lock: a descriptor of the lock file on
  // Linux, the mutex handle on Windows.
  std::intptr_t handle_ = kNotHeld;
};

}  // namespace platform
