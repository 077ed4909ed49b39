#include "platform/host_path.h"

#include "platform/linux/machine.h"

namespace platform {

std::optional<std::string> WindowsPathFromHost(const std::string& hostPath) {
  return ToWindowsPath(hostPath);
}

std::optional<std::string> HostPathFromWindows(const std::string& windowsPath) {
  return ResolveWindowsPath(windowsPath);
}

}  // namespace platform
