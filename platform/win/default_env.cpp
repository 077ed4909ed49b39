#include "platform/win/win_env.h"

namespace platform {

// The Windows Env keeps no state of its own: every call asks the system.
// Never destroyed, as components may call it from static destructors.
Env& DefaultEnv() {
  static WinEnv* env = new WinEnv;
  return *env;
}

}  // namespace platform
