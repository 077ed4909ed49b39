// The library's string table as the text utilities reach it: the library
// shell registers its id -> text lookup once at load time.
#pragma once

#include <cstdint>

namespace drbatch {

// Returns the text of a string id, or null when the table has none.
using StringLookup = const char* (*)(uint32_t id);

// Installs the lookup (null removes it); returns the previous one.
StringLookup SetStringLookup(StringLookup lookup);

// The text of `id`, or null when no table is installed or the id is unknown.
const char* FindString(uint32_t id);

}  // namespace drbatch
