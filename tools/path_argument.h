// Directory arguments: a Windows-form path ("C:\SRV", "\\SERVER\SHARE\SRV")
// is taken as it is; anything else is a Linux directory, mapped to Windows
// form through the machine's drive and share tables.
#pragma once

#include <optional>
#include <string>

namespace palimar_tool {

bool IsWindowsFormPath(const std::string& arg);

// The Windows-form (ANSI) directory, or nullopt with `error` set. A Linux
// directory must exist unless `mustExist` is false; it must lie below a
// drive or share either way.
std::optional<std::string> DirectoryArgument(const std::string& arg, std::string& error,
                                             bool mustExist = true);

}  // namespace palimar_tool
