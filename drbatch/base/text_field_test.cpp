/*
 * Tests CTextField's contract case by case: assignment and appending with null inputs, bounds on
 * GetAt, Left, Right and SpanExcluding, comparison ignoring case in the ANSI code page, direct
 * buffer writing, and loading from the installed string table. The table test saves the
 * process-wide lookup and restores it, so other tests see it unchanged.
 */
#include "drbatch/base/text_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drbatch/base/string_resource.h"

namespace drbatch {
namespace {

TEST(CTextField, AssignAppendAndInspect) {
  CTextField field;
  EXPECT_TRUE(field.IsEmpty());
  EXPECT_STREQ(field.GetText(), "");
  field = "SERVER";
  field += '\\';
  field += "DIR";
  // Null appends nothing, so the length stays 10: six for SERVER, one backslash and three for DIR.
  field += static_cast<const char*>(nullptr);
  EXPECT_EQ(field.GetLength(), 10);
  EXPECT_STREQ(field.GetText(), "SERVER\\DIR");
  EXPECT_EQ(field.GetAt(0), 'S');
  EXPECT_EQ(field.GetAt(9), 'R');
  EXPECT_EQ(field.GetAt(10), '\0');  // outside the text
  EXPECT_EQ(field.GetAt(-1), '\0');

  CTextField copy;
  copy = field;
  field.Empty();
  EXPECT_TRUE(field.IsEmpty());
  EXPECT_STREQ(copy.GetText(), "SERVER\\DIR");
  copy = std::string("from string");
  EXPECT_STREQ(copy.GetText(), "from string");
  copy = static_cast<const char*>(nullptr);
  EXPECT_TRUE(copy.IsEmpty());

  // No capacity of its own: long texts are kept whole.
  const std::string longText(5000, 'x');
  copy = longText.c_str();
  EXPECT_EQ(copy.GetLength(), 5000);
}

TEST(CTextField, SubstringsAndSearch) {
  CTextField path;
  path = "C:\\DIR\\FILE.TXT";
  // Each count is tried with both Left and Right. 99 clamps to the length 15, and -4 clamps to 0.
  struct {
    int count;
    const char* left;
    const char* right;
  } cuts[] = {{0, "", ""}, {2, "C:", "XT"}, {15, "C:\\DIR\\FILE.TXT", "C:\\DIR\\FILE.TXT"},
              {99, "C:\\DIR\\FILE.TXT", "C:\\DIR\\FILE.TXT"}, {-4, "", ""}};
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.count);
    EXPECT_STREQ(path.Left(c.count).GetText(), c.left);
    EXPECT_STREQ(path.Right(c.count).GetText(), c.right);
  }
  // In "C:\DIR\FILE.TXT" the backslashes sit at 2 and 6, so SpanExcluding stops at index 2 and
  // gives "C:".
  EXPECT_EQ(path.Find('\\'), 2);
  EXPECT_EQ(path.ReverseFind('\\'), 6);
  EXPECT_EQ(path.Find('?'), -1);
  EXPECT_EQ(path.ReverseFind('\0'), -1);
  EXPECT_STREQ(path.SpanExcluding("\\.").GetText(), "C:");
  EXPECT_STREQ(path.SpanExcluding("?").GetText(), "C:\\DIR\\FILE.TXT");
  EXPECT_STREQ(path.SpanExcluding(nullptr).GetText(), "C:\\DIR\\FILE.TXT");
}

TEST(CTextField, CompareNoCaseUsesAnsiCase) {
  CTextField name;
  name = "caf\xE9";
  EXPECT_EQ(name.CompareNoCase("CAF\xC9"), 0);
  // 0xE9 and 0xC9 compare equal when case is ignored, and the folded byte still sorts after 'F'.
  EXPECT_GT(name.CompareNoCase("CAFF"), 0);  // 0xC9 sorts after 'F'
  // A null text compares as empty, so any non-empty field is greater than it, and an empty field
  // is less than any non-empty text.
  EXPECT_GT(name.CompareNoCase(nullptr), 0);
  EXPECT_LT(CTextField().CompareNoCase("a"), 0);
}

TEST(CTextField, DirectBufferAccess) {
  CTextField field;
  field = "ab";
  char* buffer = field.GetBuffer(10);
  EXPECT_STREQ(buffer, "ab");  // the text is kept
  std::strcpy(buffer, "written");
  field.ReleaseBuffer();
  EXPECT_EQ(field.GetLength(), 7);
  EXPECT_STREQ(field.GetText(), "written");

  // GetBuffer never shrinks the text, so the length stays 7 until ReleaseBuffer(3) cuts it.
  buffer = field.GetBuffer(3);  // smaller request keeps the whole text
  field.ReleaseBuffer(3);
  EXPECT_STREQ(field.GetText(), "wri");
  field.ReleaseBuffer(50);  // beyond the text: clamped
  EXPECT_EQ(field.GetLength(), 3);

  // GetBufferSetLength fills new room with NULs, and the memcpy needs no terminator because the
  // string keeps its own.
  buffer = field.GetBufferSetLength(5);
  EXPECT_EQ(field.GetLength(), 5);
  std::memcpy(buffer, "12345", 5);
  EXPECT_STREQ(field.GetText(), "12345");
  field.GetBufferSetLength(-1);
  EXPECT_TRUE(field.IsEmpty());
}

const char* TestStrings(uint32_t id) { return id == 7 ? "Seven" : nullptr; }

TEST(CTextField, LoadStringFromTheLibraryTable) {
  CTextField text;
  text = "old";
  // The previous lookup is kept and reinstalled at the end, because the table is process-wide.
  const StringLookup previous = SetStringLookup(nullptr);
  EXPECT_FALSE(text.LoadString(7));  // no table installed
  SetStringLookup(&TestStrings);
  EXPECT_TRUE(text.LoadString(7));
  EXPECT_STREQ(text.GetText(), "Seven");
  // An unknown id also empties the field, replacing "Seven".
  EXPECT_FALSE(text.LoadString(8));
  EXPECT_TRUE(text.IsEmpty());
  SetStringLookup(previous);
}

}  // namespace
}  // namespace drbatch
