// On Windows the host's paths are Windows paths: both directions are the
// identity (the program's own code page, as every ANSI call uses it).
#include "platform/host_path.h"

namespace platform {

std::optional<std::string> WindowsPathFromHost(const std::string& hostPath) { return hostPath; }

std::optional<std::string> HostPathFromWindows(const std::string& windowsPath) {
  return windowsPath;
}

}  // namespace platform
