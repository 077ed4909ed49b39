// Text split into lines, the one way every reader and writer of line-based
// text here does it: a line ends at a line feed; a carriage return just
// before the line feed, or one that ends the text, belongs to the line end
// and not to the line. A text that ends with a line end has no empty line
// after it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct TextLine {
  std::string_view text;  // the line without its line end
  size_t begin = 0;       // offset of its first byte
  size_t next = 0;        // offset of the line after it; the text's size after the last
  bool ended = false;     // a line feed ends it
};

// The line at `pos` of `text`, moving `pos` to the next line; false at the
// end of the text.
bool NextLine(std::string_view text, size_t& pos, TextLine& line);

// Ends the last line of `text` with `lineEnd` unless a line feed ends it
// already, so that what is appended next starts a line of its own. A
// carriage return that ends the text is replaced: read as a line end, it
// would otherwise stay inside the line the line feed ends.
void EndLastLine(std::string& text, std::string_view lineEnd);

}  // namespace platform
