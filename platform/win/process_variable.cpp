#include "platform/process_variable.h"

#include "platform/win/win_call.h"

namespace platform {

WinError SetProcessVariable(const std::string& name, const std::string& value) {
  // Windows would store a name holding '=' where no lookup finds it.
  if (name.empty() || name.find('=') != std::string::npos) return kErrorInvalidParameter;
  if (!SetEnvironmentVariableA(name.c_str(), value.c_str())) return LastWinError();
  return kErrorSuccess;
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace platform
