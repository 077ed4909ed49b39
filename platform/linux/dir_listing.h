// The entries of one Linux directory as Windows sees them: ANSI names,
// sorted without regard to case, with their 8.3 aliases.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ListedName {
  std::string linuxName;  // UTF-8, as on disk
  std::string name;       // ANSI (1252)
  std::string shortName;  // 8.3 alias; empty when `name` is a valid 8.3 name
};

// Entries except "." and ".." whose names have an exact ANSI form (others
// cannot be named through this layer and are left out). Returns 0 or the
// errno of opening the directory.
int ListDirectory(const std::string& linuxDir, std::vector<ListedName>& out);

// The entry of `entries` that `name` (ANSI) names: a case-insensitive match
// of the long name, else of the alias. Null when none.
const ListedName* FindListedName(const std::vector<ListedName>& entries, std::string_view name);

}  // namespace platform
