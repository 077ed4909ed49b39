// DOS wildcard matching of one name, as a directory search applies it.
#pragma once

#include <string_view>

namespace platform {

// True when `name` matches `pattern`, without regard to case (1252):
// "*" matches any run of characters; "?" matches one character, or none at
// the end of the name or before a dot; "*." and "name.*"-style trailing
// ".*" / "." also accept names without an extension, so "*.*" matches every
// name and "*." the names without a dot; a "*" before a dot stops at the
// last dot of the name.
bool MatchDosWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform
