#include "tools/path_argument.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/host_path.h"
#include "platform/text.h"

namespace palimar_tool {

bool IsWindowsFormPath(const std::string& arg) {
  if (arg.size() >= 2 && std::isalpha(static_cast<unsigned char>(arg[0])) && arg[1] == ':')
    return true;
  return arg.rfind("\\\\", 0) == 0;
}

std::optional<std::string> DirectoryArgument(const std::string& arg, std::string& error,
                                             bool mustExist) {
  if (arg.empty()) {
    error = "empty directory argument";
    return std::nullopt;
  }
  // The terminal speaks UTF-8; the components speak ANSI.
  if (IsWindowsFormPath(arg)) return platform::Utf8ToAnsi(arg);

  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(arg, ec);
  if (ec || (mustExist && !std::filesystem::is_directory(absolute, ec))) {
    error = "'" + arg + "' is not a directory";
    return std::nullopt;
  }
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  const std::string linuxPath = (ec ? absolute : canonical).string();
  std::optional<std::string> windows = platform::WindowsPathFromHost(linuxPath);
  if (!windows) {
    error = "no drive or share of the machine contains '" + linuxPath + "'";
    return std::nullopt;
  }
  return windows;
}

}  // namespace palimar_tool
