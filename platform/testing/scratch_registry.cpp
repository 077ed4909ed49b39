#include "platform/testing/scratch_registry.h"

#include "platform/testing/registry_test_support.h"

namespace platform::test {
namespace {

// Made before the wrapper that forwards to it, removed after.
struct ScratchHive {
  ScratchDir dir;
  std::unique_ptr<HiveRegistry> registry = OpenRegistry(dir.path());
};

class ScratchRegistry : private ScratchHive, public RegistryWrapper {
 public:
  ScratchRegistry() : RegistryWrapper(*ScratchHive::registry) {}
};

}  // namespace

std::unique_ptr<Registry> MakeScratchRegistry() { return std::make_unique<ScratchRegistry>(); }

}  // namespace platform::test
