// A registry of a test's own: the real hive registry over a scratch
// directory that is removed with it. Tests outside the platform use it
// instead of the machine registry without seeing how the registry is kept.
#pragma once

#include <memory>

#include "platform/registry.h"

namespace platform::test {

std::unique_ptr<Registry> MakeScratchRegistry();

}  // namespace platform::test
