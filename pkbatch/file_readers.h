// Reading a workstation's text files for GetFileInfo: whether a text occurs
// in a file, and a value of a file read as an INI file. Both stream the file
// in pieces of at most 1023 characters (a longer line arrives as several
// pieces, each handled as a line), so memory stays bounded whatever its size.
#pragma once

#include <string>

namespace pkbatch {

// The longest piece of a line handled at once.
constexpr size_t kMaxLinePiece = 1023;

// True when a piece of `file` contains `search`, compared without regard to
// case; `line` is then that piece as read, without its line end. A text
// that spans two pieces of one line is found too, and `line` is then the
// two pieces. A file that cannot be opened or read, and anything but a file
// on a disk (a device, a pipe), contains nothing; a file is read up to the
// length it had when opened.
bool FileContains(const std::string& file, const std::string& search, std::string& line);

// The value of `key` in `section` of `file` ("[" and "]" are added to the
// section as needed; both compare without regard to case): the text after
// the first "=" as read, leading blanks removed, trailing blanks and any
// comment kept. False when the file, the section or the key is absent.
bool GetIniValue(const std::string& file, const std::string& section, const std::string& key,
                 std::string& value);

}  // namespace pkbatch
