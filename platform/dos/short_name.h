// 8.3 short names: which names are valid 8.3 names, and the Windows-style
// alias ("LONGNA~1.TXT") of those that are not. Names are ANSI (1252).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when `name` is a valid 8.3 name (1-8 name characters, optionally a
// dot and 1-3 more, no blanks or "+,;=[]" and the like), compared without
// regard to case. "." and ".." count as valid.
bool IsValid83Name(std::string_view name);

// The alias of `longName` with number `n`: blanks and dots (but the one
// before the extension) dropped, leading dots ignored, other characters
// that are not allowed become "_", upper-cased, the name cut so that it
// and "~n" fit 8 characters, the extension cut to 3.
std::string MakeAlias(std::string_view longName, unsigned n);

// Aliases for the names of one directory given in sorted order: empty for
// names that are valid 8.3 names, otherwise the alias with the lowest
// number not taken by an earlier alias or by a valid 8.3 name present.
std::vector<std::string> AssignAliases(const std::vector<std::string>& sortedNames);

}  // namespace platform
