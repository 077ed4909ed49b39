// Hostile path and pattern text: parsing, the wildcard matcher and the 8.3
// alias rules must never crash, overflow or loop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_wildcard.h"
#include "platform/dos/short_name.h"
#include "platform/dos/windows_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first line is the current directory, the rest the path.
  size_t newline = text.find('\n');
  std::string_view current = newline == std::string_view::npos ? "C:\\" : text.substr(0, newline);
  std::string_view path = newline == std::string_view::npos ? text : text.substr(newline + 1);

  platform::WindowsPath parsed;
  if (platform::ParseWindowsPath(path, current, parsed, true) == platform::kErrorSuccess) {
    std::string full = parsed.ToString();
    if (full.size() >= 260) __builtin_trap();
    platform::WindowsPath again;
    if (platform::ParseWindowsPath(full, "C:\\", again, true) != platform::kErrorSuccess) {
      __builtin_trap();
    }
    if (again.ToString() != full) __builtin_trap();
  }
  std::string_view name = path.substr(0, 255);
  platform::MatchDosWildcard(current.substr(0, 260), name);
  std::string alias = platform::MakeAlias(name, 1 + static_cast<unsigned>(size % 20));
  if (alias.size() > 12) __builtin_trap();
  platform::IsValid83Name(name);
  return 0;
}
