// The markers of script texts: "%[" name "]" (a variable reference),
// "MapToLetter$(" path ")" and "MapFromLetter$(" path ")" (paths to map), and
// "Chr$(" n ")" or "CHR$(" n ")" (a character code). A marker closes at the
// first closing character after its opening; none nests and none can be
// escaped. Substitution, translation and the command-type scan all find
// markers here, so that they agree on where one begins and ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace pkbatch {

enum class MarkerKind { kVariable, kMapToLetter, kMapFromLetter, kChr };

// The opening text; "Chr$(" stands for both spellings of a character code.
std::string_view MarkerOpening(MarkerKind kind);

// Where one marker lies in a text, as offsets into it.
struct Marker {
  static constexpr size_t npos = std::string_view::npos;

  size_t begin = npos;  // the opening; npos when no opening was found
  size_t inner = npos;  // just after the opening
  size_t close = npos;  // the closing character; npos when the opening has none after it

  bool found() const { return begin != npos; }
  bool closed() const { return close != npos; }
  // Just after the closing character (closed markers only).
  size_t end() const { return close + 1; }
  // The text between opening and closing (closed markers only).
  std::string_view Content(std::string_view text) const {
    return text.substr(inner, close - inner);
  }
  // The whole marker, opening and closing included (closed markers only).
  std::string_view Whole(std::string_view text) const {
    return text.substr(begin, end() - begin);
  }
};

// The first marker of `kind` whose opening starts at or after `from`. A
// character code is looked for in its mixed-case spelling first, anywhere in
// that part of the text, and in its upper-case spelling only when there is
// none, so an upper-case code before a mixed-case one is passed over.
Marker FindMarker(std::string_view text, MarkerKind kind, size_t from = 0);

}  // namespace pkbatch
