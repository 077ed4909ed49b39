/*
 * Walks text one line at a time, and EndLastLine reruns that walk from the last line feed so both
 * treat a trailing carriage return the same way.
 */
#include "platform/text_lines.h"

namespace platform {

bool NextLine(std::string_view text, size_t& pos, TextLine& line) {
  if (pos >= text.size()) return false;
  const size_t lf = text.find('\n', pos);
  const size_t end = lf == std::string_view::npos ? text.size() : lf;
  line.begin = pos;
  line.ended = lf != std::string_view::npos;
  line.next = line.ended ? lf + 1 : text.size();
  line.text = text.substr(pos, end - pos);
  if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
  pos = line.next;
  return true;
}

void EndLastLine(std::string& text, std::string_view lineEnd) {
  const size_t lf = text.rfind('\n');
  size_t pos = lf == std::string::npos ? 0 : lf + 1;
  TextLine last;
  if (!NextLine(text, pos, last)) return;  // empty, or ended by a line feed
  // Cutting to the line's text drops a trailing CR, so "x\n[S\r" becomes "x\n[S" before lineEnd is
  // added.
  text.resize(last.begin + last.text.size());
  text.append(lineEnd);
}

}  // namespace platform
