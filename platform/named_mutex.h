// A lock shared by every process of the machine, found by name (as a
// global named mutex is): work that must not overlap anywhere on the
// machine holds it. Held by this object until Unlock or destruction; a
// process that ends releases it. A child forked meanwhile shares the held
// lock until it ends or runs another program.
#pragma once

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
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
