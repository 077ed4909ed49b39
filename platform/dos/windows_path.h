// Windows-form path text, taken apart and made absolute lexically: no file
// system access. "." and ".." apply to the text, doubled separators
// collapse, trailing dots and blanks of a name are dropped, both "\" and
// "/" separate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_error.h"

namespace platform {

// Maximum path length, terminator included.
constexpr size_t kMaxPath = 260;

struct WindowsPath {
  char drive = 0;      // 'A'..'Z', or 0 for a UNC path
  std::string server;  // UNC only, as given
  std::string share;
  std::vector<std::string> components;
  bool trailingSeparator = false;  // the text ended with a separator

  bool IsUnc() const { return drive == 0; }
  // "C:\" or "\\SERVER\SHARE\".
  std::string RootText() const;
  // The full path: root, then the components separated by "\".
  std::string ToString() const;
};

// Parses `path` and makes it absolute against `currentDir` (a full path;
// only consulted for relative, drive-relative and root-relative input).
// With `wildcardsInLastName` the last name may hold "*" and "?" and keeps
// its trailing dots. Errors: kErrorPathNotFound empty, kErrorInvalidName
// invalid characters (control bytes, <>"|, wildcards, a stray ":", the five
// unassigned 1252 bytes, NUL), kErrorFilenameExcedRange over-long (260 with
// terminator), kErrorBadNetPath malformed UNC root.
WinError ParseWindowsPath(std::string_view path, std::string_view currentDir, WindowsPath& out,
                          bool wildcardsInLastName = false);

}  // namespace platform
