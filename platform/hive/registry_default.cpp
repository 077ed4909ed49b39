#include "platform/linux/machine.h"
#include "platform/registry.h"
#include "platform/hive/registry_hive.h"

namespace platform {

Registry& DefaultRegistry() {
  // Its destructor, at exit, writes back hives still loaded.
  static HiveRegistry registry(MachineRootDir() + "/registry", [](const std::string& windowsPath) {
    return ResolveWindowsPath(windowsPath);
  });
  return registry;
}

}  // namespace platform
