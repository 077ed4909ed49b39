// ANSI text: the components work in Windows-1252. Case mapping, comparison
// and the conversions to UTF-16 (automation strings) and UTF-8 (Linux file
// names, terminal) follow that code page.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

namespace detail {
// Every byte's upper case, built from the code page's letters.
extern const std::array<unsigned char, 256> kUpper1252;
}  // namespace detail

// Inline, as key hashing and no-case comparison call it for every byte.
inline char ToUpper1252(char c) {
  return static_cast<char>(detail::kUpper1252[static_cast<unsigned char>(c)]);
}
char ToLower1252(char c);
std::string ToUpper1252(std::string_view text);
std::string ToLower1252(std::string_view text);

// <0, 0, >0 like strcmp, after upper-casing both sides in 1252.
int CompareNoCase1252(std::string_view a, std::string_view b);
bool EqualsNoCase1252(std::string_view a, std::string_view b);

// Every byte has a UTF-16 form (the five unassigned bytes map to the C1
// controls U+0081 etc.). A UTF-16 unit with no 1252 form becomes '?'.
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view utf16);

// UTF-8 at the Linux boundary. Malformed UTF-8 and characters with no 1252
// form become '?'.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace platform
