#include "platform/linux/linux_env.h"

namespace platform {

namespace {

// Made on first use and destroyed after every other object of the module
// (components may still call it from static destructors), so that a
// library carrying this code leaks nothing when it is unloaded.
LinuxEnv* g_env = nullptr;
struct DefaultEnvReaper {
  ~DefaultEnvReaper() {
    delete g_env;
    g_env = nullptr;
  }
};
DefaultEnvReaper g_reaper __attribute__((init_priority(101)));

}  // namespace

Env& DefaultEnv() {
  static LinuxEnv* env = g_env = new LinuxEnv;
  return *env;
}

}  // namespace platform
