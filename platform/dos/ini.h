// Settings-file (INI) reading and writing with the private-profile
// behaviour of Windows, over the bytes of a file. The Env reads the file
// and hands its content here; a missing file is empty content.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ini {

// Null `section` lists the section names, null `key` the keys of the
// section (NUL-separated, ending with an extra NUL; a name on two lines is
// listed twice). Returns the number of characters copied, without the final
// terminator.
uint32_t GetString(std::string_view content, const char* section, const char* key,
                   const char* defaultValue, char* buffer, uint32_t size);

// The value's leading decimal digits with an optional sign, wrapping at 32
// bits; the default when the key is missing or its value empty.
uint32_t GetInt(std::string_view content, const char* section, const char* key, int defaultValue);

// The keys of the section, in file order, each with the value GetString
// gives for it (a key that appears again keeps its first value); empty when
// the section is missing. One pass, for readers that take a whole section.
std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view content,
                                                             std::string_view section);

// The content after writing `value` (null value removes the key, null key
// removes the section).
std::string WriteString(std::string_view content, const char* section, const char* key,
                        const char* value);

}  // namespace platform::ini
