#include "platform/process_variable.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/text.h"

namespace platform {

WinError SetProcessVariable(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return kErrorInvalidParameter;
  // The environment of a Linux process is UTF-8, as LinuxEnv reads it.
  if (setenv(AnsiToUtf8(name).c_str(), AnsiToUtf8(value).c_str(), 1) != 0) {
    return kErrorNotEnoughMemory;
  }
  return kErrorSuccess;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

}  // namespace platform
