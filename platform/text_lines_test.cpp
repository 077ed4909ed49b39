/*
 * Checks NextLine and EndLastLine against tables of cases. Lines walks a text and collects its
 * lines, checking that each line begins where the previous one's next pointed and that ended
 * matches the byte before next. It also checks that the walk reaches the end of the text with
 * nothing skipped.
 */
#include "platform/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  TextLine line;
  size_t next = 0;
  for (size_t pos = 0; NextLine(text, pos, line);) {
    EXPECT_EQ(line.begin, next);
    EXPECT_EQ(line.next, pos);
    // For "a\r", next is 2 and the byte before it is '\r', so that line must not count as ended.
    EXPECT_EQ(line.ended, line.next <= text.size() && text[line.next - 1] == '\n');
    next = pos;
    lines.emplace_back(line.text);
  }
  // For empty text no line is read and next stays 0, which equals the size.
  EXPECT_EQ(next, text.size());
  return lines;
}

TEST(NextLine, SplitsAtLineFeedsAndDropsTheCarriageReturnOfALineEnd) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty text", "", {}},
      {"one unended line", "a", {"a"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CRLF", "a\r\nb\r\n", {"a", "b"}},
      {"last line unended", "a\r\nb", {"a", "b"}},
      {"blank lines kept", "\n\r\n\n", {"", "", ""}},
      {"CR inside a line stays", "a\rb\n", {"a\rb"}},
      {"only one CR belongs to the line end", "a\r\r\n", {"a\r"}},
      {"CR ending the text ends the line", "[Fuzz\r", {"[Fuzz"}},
      {"lone CR", "\r", {""}},
      {"NUL is text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.text), c.lines);
  }
}

// What EndLastLine leaves reads as the same lines, and whatever follows it
// starts a line of its own.
TEST(EndLastLine, CompletesOnlyAnUnendedLastLine) {
  const struct {
    const char* name;
    std::string text;
    const char* lineEnd;
    std::string after;
  } cases[] = {
      {"empty text stays empty", "", "\r\n", ""},
      {"ended by LF", "a\n", "\r\n", "a\n"},
      {"ended by CRLF", "a\r\n", "\n", "a\r\n"},
      {"unended", "a\r\nb", "\r\n", "a\r\nb\r\n"},
      {"unended, LF file", "a\nb", "\n", "a\nb\n"},
      {"a CR ending the text is replaced", "[Fuzz\r", "\r\n", "[Fuzz\r\n"},
      {"a CR ending the text, LF wanted", "x\n[S\r", "\n", "x\n[S\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    EndLastLine(text, c.lineEnd);
    EXPECT_EQ(text, c.after);
    // EndLastLine may change only a line end, never the text of a line.
    EXPECT_EQ(Lines(text), Lines(c.text));
    if (text.empty()) continue;
    // Appending "next" checks that the last line was ended, since otherwise "next" would join it.
    text += "next";
    EXPECT_EQ(Lines(text).back(), "next");
  }
}

}  // namespace
}  // namespace platform
