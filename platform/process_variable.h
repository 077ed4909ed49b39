// Setting a variable of this process's environment: Env's
// GetEnvironmentVariable reads it, and the programs the process starts
// inherit it.
#pragma once

#include <string>

#include "platform/win_error.h"

namespace platform {

// Sets `name` to `value`, both ANSI texts. kErrorInvalidParameter for an
// empty name or one holding '=', which Windows could not look up.
WinError SetProcessVariable(const std::string& name, const std::string& value);

}  // namespace platform
