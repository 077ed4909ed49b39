// Hostile path and pattern text: parsing, the wildcard matcher and the 8.3
// alias rules must never crash, overflow or loop.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_wildcard.h"
#include "platform/dos/short_name.h"
#include "platform/dos/windows_path.h"
#include "platform/text.h"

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
  std::string hashed = platform::MakeHashedAlias(name, 1 + static_cast<unsigned>(size % 20));
  if (hashed.size() > 12 || !platform::IsValid83Name(hashed)) __builtin_trap();
  platform::IsValid83Name(name);

  // The path's components as the names of one directory: every alias is a
  // valid 8.3 name that no other alias and no real 8.3 name present takes.
  std::vector<std::string> names;
  for (size_t start = 0; start <= path.size() && names.size() < 64;) {
    size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) names.emplace_back(path.substr(start, std::min<size_t>(end - start, 255)));
    start = end + 1;
  }
  std::vector<std::string> aliases = platform::AssignAliases(names);
  std::set<std::string> real;
  for (const std::string& each : names) {
    if (platform::IsValid83Name(each)) real.insert(platform::ToUpper1252(each));
  }
  std::set<std::string> seen;
  for (const std::string& each : aliases) {
    if (each.empty()) continue;
    if (!platform::IsValid83Name(each) || real.count(each) || !seen.insert(each).second) {
      __builtin_trap();
    }
  }
  return 0;
}
