#include "platform/linux/linux_env.h"

namespace platform {

Env& DefaultEnv() {
  // Never destroyed: components may still call it from static destructors.
  static LinuxEnv* env = new LinuxEnv;
  return *env;
}

}  // namespace platform
