// A registry of a test's own whose hive paths resolve through the current
// machine's drive table (TestMachine), so that a file the test makes at
// "C:\X.HIV" is the file LoadKey and SaveKey see. Its folder is scratch.
#pragma once

#include <memory>

#include "platform/registry.h"

namespace platform::test {

std::unique_ptr<Registry> MakeMachineScratchRegistry();

}  // namespace platform::test
