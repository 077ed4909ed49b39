/*
 * Checks ParseScript, which splits script text into numbered ScriptLine records. Each command line
 * yields protocol, component, name, version, length and the parameters after the first minus,
 * while comments and blank lines come back as non-command lines. The tests trace a mixed script
 * field by field. They run a table of single bad lines, each expecting a substring of its error or
 * warning. They also check that line endings, an oversized line and empty input leave the
 * numbering and the later lines intact.
 */
#include "suite/host/script_file.h"

#include <gtest/gtest.h>

#include <string>

namespace suite_host {
namespace {

TEST(ParseScript, FieldsOfACommandLine) {
  // Mixes CRLF and LF endings, a semicolon comment holding a minus sign, a line of spaces and a
  // last line with no terminator, so all four count as lines.
  const auto lines = ParseScript(
      "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 16, -SYSROOM, C:, 512\r\n"
      "; a comment, -with a minus\n"
      "   \r\n"
      "OLE_OA1,SystemEditor ,WriteLine,1.00.00,, -C:\\A.BAT, X-Y");
  ASSERT_EQ(lines.size(), 4u);
  const ScriptLine& first = lines[0];
  EXPECT_TRUE(first.command);
  EXPECT_EQ(first.number, 1u);
  // The text keeps the whole line but not the CR of its CRLF ending.
  EXPECT_EQ(first.text, "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 16, -SYSROOM, C:, 512");
  EXPECT_EQ(first.protocol, "OLE_OA1");
  EXPECT_EQ(first.component, "BatchEditor");
  EXPECT_EQ(first.name, "IsDiskSpace");
  EXPECT_EQ(first.version, "1.00.00");
  EXPECT_EQ(first.length, "16");
  // The leading minus is dropped, and the commas and spaces inside the parameters stay as written.
  EXPECT_EQ(first.parameters, "SYSROOM, C:, 512");
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.warning, "");
  // A semicolon line and a line of spaces are both non-commands, yet each still takes a number,
  // which is why the last line is number 4.
  EXPECT_FALSE(lines[1].command);
  EXPECT_FALSE(lines[2].command);
  // Fields are trimmed; the parameters run from the first minus sign on.
  EXPECT_EQ(lines[3].component, "SystemEditor");
  EXPECT_EQ(lines[3].parameters, "C:\\A.BAT, X-Y");
  EXPECT_EQ(lines[3].length, "");
  EXPECT_EQ(lines[3].warning, "");  // an empty length field is a template's, not wrong
  EXPECT_EQ(lines[3].number, 4u);
}

TEST(ParseScript, EachBadLineNamesItsProblem) {
  // Columns count from 1: the 51-byte case holds its NUL at index 49, reported as column 50. The
  // long case is a 48-character prefix plus 4048 characters, giving 4096. In the length case,
  // "ROOM, C:, 1" has 11 characters against the 99 the line claims.
  struct Case {
    std::string text;
    const char* error;    // part of the expected error; "" for none
    const char* warning;  // part of the expected warning
  } cases[] = {
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 3", "no \"-\" parameter field", ""},
      {"OLE_OA1, BatchEditor, IsDiskSpace, -X, C:, 1", "needs five fields", ""},
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 3, 4, -X", "needs five fields", ""},
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 3 -X", "needs five fields", ""},
      {"OLE_OA1, BatchEditor, , 1.00.00, 1, -X", "no command name", ""},
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 99, -ROOM, C:, 1", "",
       "the length field says 99, the parameters have 11 characters"},
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, x, -R", "", "the length field says x"},
      {std::string("OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 3, -A\0B", 51),
       "a NUL byte at column 50", ""},
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 3, -A\x81",
       "byte 0x81 at column 50, which Windows-1252 does not assign", ""},
      // Assigned high bytes are text like any other.
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 3, -\xE9\x80\xFF", "", ""},
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 1, -" + std::string(4048, 'x'),
       "the line has 4096 characters, more than the 4095", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const auto lines = ParseScript(c.text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].command);
    // An empty C string in the table means the field must be empty, and a non-empty one is matched
    // as a substring.
    if (*c.error) {
      EXPECT_NE(lines[0].error.find(c.error), std::string::npos) << lines[0].error;
    } else {
      EXPECT_EQ(lines[0].error, "");
    }
    if (*c.warning) {
      EXPECT_NE(lines[0].warning.find(c.warning), std::string::npos) << lines[0].warning;
    } else {
      EXPECT_EQ(lines[0].warning, "");
    }
  }
}

TEST(ParseScript, LineEndsAndNumbering) {
  // A bad line does not disturb the numbering or the lines after it, and a
  // line of a megabyte is refused without being kept.
  const std::string huge(1 << 20, 'x');
  // The megabyte line sits between a good line and a blank CRLF line. It is number 2 and its text
  // is left empty, while the final line still gets number 4.
  const auto lines = ParseScript("a, b, c, d, 1, -x\n" + huge + "\r\n\r\nA, B, C, D, 1, -y\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].parameters, "x");
  EXPECT_NE(lines[1].error.find("1048576 characters"), std::string::npos);
  EXPECT_EQ(lines[1].text, "");
  EXPECT_FALSE(lines[2].command);
  EXPECT_EQ(lines[3].number, 4u);
  EXPECT_EQ(lines[3].parameters, "y");
  // Empty input yields no lines at all, not one empty line.
  EXPECT_TRUE(ParseScript("").empty());
}

}  // namespace
}  // namespace suite_host
