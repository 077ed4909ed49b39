// The names a machine-wide lock may have, the same on every system.
#pragma once

#include <string>

namespace platform {

// Letters, digits, '.', '-' and '_', 1 to 100 of them, and not "." or "..":
// a name that serves as a file name on Linux and a mutex name on Windows.
bool IsValidMutexName(const std::string& name);

}  // namespace platform
