// Setting a variable of this process's environment: Env's
// GetEnvironmentVariable reads it, and the programs the process starts
// inherit it. With the process's id, a module can tell a value it or
// another module of this process left from one a parent passed down.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_error.h"

namespace platform {

// Sets `name` to `value`, both ANSI texts. kErrorInvalidParameter for an
// empty name or one holding '=', which Windows could not look up.
WinError SetProcessVariable(const std::string& name, const std::string& value);

// The id of this process, the same in every module it loads.
uint32_t CurrentProcessId();

}  // namespace platform
