#include "platform/testing/machine_registry.h"

#include "platform/hive/registry_hive.h"
#include "platform/linux/machine.h"
#include "platform/testing/scratch_dir.h"

namespace platform::test {
namespace {

// Made before the wrapper that forwards to it, removed after.
struct MachineHive {
  ScratchDir dir{"registry"};
  HiveRegistry registry{dir.path() + "/registry",
                        [](const std::string& path) { return ResolveWindowsPath(path); }};
};

class MachineScratchRegistry : private MachineHive, public RegistryWrapper {
 public:
  MachineScratchRegistry() : RegistryWrapper(MachineHive::registry) {}
};

}  // namespace

std::unique_ptr<Registry> MakeMachineScratchRegistry() {
  return std::make_unique<MachineScratchRegistry>();
}

}  // namespace platform::test
