// Registry values as GetRegistryInfo answers them: root names, and a value
// turned into text with its type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace pkbatch {

// The root key a root name stands for, compared exactly (case as written);
// nothing for any other name.
std::optional<platform::RegKey> RootKeyFromName(std::string_view name);

// The text of a value, ending with ", " and the type as 8 lower-case hex
// digits. Nothing is read past `size` bytes of `data`: a 32-bit number
// shorter than 4 bytes is zero-padded, a text without its terminating zero
// ends at the end of the data.
std::string FormatRegistryValue(uint32_t type, const unsigned char* data, uint32_t size);

// Reads the value `name` of `key` (the unnamed value when empty) into a
// buffer sized from the key's largest value, and formats it. False when
// either query fails, a value that grew in between included.
bool QueryRegistryValue(platform::RegKey key, const std::string& name, std::string& text);

}  // namespace pkbatch
