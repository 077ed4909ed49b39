// Paths of the host operating system, for the tools and tests that meet
// them on a command line or from the build: the components themselves only
// ever see Windows-form paths.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The Windows form of a host path (UTF-8), through the machine's drive and
// share tables; nullopt when no drive or share contains it.
std::optional<std::string> WindowsPathFromHost(const std::string& hostPath);

// The host path (UTF-8) that a Windows-form path names; nullopt when the
// drive or share is unknown or the path invalid.
std::optional<std::string> HostPathFromWindows(const std::string& windowsPath);

}  // namespace platform
