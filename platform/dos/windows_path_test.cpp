#include "platform/dos/windows_path.h"

#include <gtest/gtest.h>

#include "platform/env.h"

namespace platform {
namespace {

struct FullPathCase {
  const char* path;
  const char* current;
  const char* full;  // null when an error is expected
  WinError error;
};

TEST(WindowsPath, MadeAbsoluteLexically) {
  const FullPathCase cases[] = {
      {"C:\\a\\b.txt", "C:\\", "C:\\a\\b.txt", kErrorSuccess},
      {"c:/a/b.txt", "C:\\", "C:\\a\\b.txt", kErrorSuccess},
      {"C:\\a\\\\b\\", "C:\\", "C:\\a\\b", kErrorSuccess},
      {"C:\\a\\.\\b\\..\\c", "C:\\", "C:\\a\\c", kErrorSuccess},
      {"C:\\..\\..\\x", "C:\\", "C:\\x", kErrorSuccess},
      {"C:", "C:\\", "C:\\", kErrorSuccess},
      {"C:\\name. . .", "C:\\", "C:\\name", kErrorSuccess},
      {"C:\\a\\...\\b", "C:\\", "C:\\a\\b", kErrorSuccess},
      {"file.txt", "D:\\work", "D:\\work\\file.txt", kErrorSuccess},
      {"..\\up.txt", "D:\\work\\sub", "D:\\work\\up.txt", kErrorSuccess},
      {"\\rooted.txt", "D:\\work\\sub", "D:\\rooted.txt", kErrorSuccess},
      {"D:rel.txt", "D:\\work", "D:\\work\\rel.txt", kErrorSuccess},
      {"E:rel.txt", "D:\\work", "E:\\rel.txt", kErrorSuccess},
      {"\\\\Server\\Share\\dir\\f.txt", "C:\\", "\\\\Server\\Share\\dir\\f.txt", kErrorSuccess},
      {"//server/share", "C:\\", "\\\\server\\share\\", kErrorSuccess},
      {"\\\\server\\share\\..\\..\\x", "C:\\", "\\\\server\\share\\x", kErrorSuccess},
      {"sub\\f.txt", "\\\\S\\SH\\dir", "\\\\S\\SH\\dir\\sub\\f.txt", kErrorSuccess},
      {"\\f.txt", "\\\\S\\SH\\dir", "\\\\S\\SH\\f.txt", kErrorSuccess},
      // Bad text is an error, never a guess.
      {"", "C:\\", nullptr, kErrorPathNotFound},
      {"\\\\", "C:\\", nullptr, kErrorBadNetPath},
      {"\\\\server", "C:\\", nullptr, kErrorBadNetPath},
      {"\\\\\\share\\x", "C:\\", nullptr, kErrorBadNetPath},
      {"C:\\a<b", "C:\\", nullptr, kErrorInvalidName},
      {"C:\\a|b", "C:\\", nullptr, kErrorInvalidName},
      {"C:\\a\"b", "C:\\", nullptr, kErrorInvalidName},
      {"C:\\a:b", "C:\\", nullptr, kErrorInvalidName},
      {"C:\\a\x01", "C:\\", nullptr, kErrorInvalidName},
      {"C:\\a\x81", "C:\\", nullptr, kErrorInvalidName},
      {"C:\\*.txt", "C:\\", nullptr, kErrorInvalidName},
      {"C:\\dir?\\x", "C:\\", nullptr, kErrorInvalidName},
      {"1:\\x", "C:\\", nullptr, kErrorInvalidName},
      {"rel", "", nullptr, kErrorPathNotFound},
  };
  for (const FullPathCase& c : cases) {
    SCOPED_TRACE(c.path);
    WindowsPath parsed;
    WinError error = ParseWindowsPath(c.path, c.current, parsed);
    EXPECT_EQ(error, c.error);
    if (c.full && error == kErrorSuccess) {
      EXPECT_EQ(parsed.ToString(), c.full);
    }
  }
}

TEST(WindowsPath, EmbeddedNulAndLengthLimit) {
  WindowsPath parsed;
  EXPECT_EQ(ParseWindowsPath(std::string("C:\\a\0b", 6), "C:\\", parsed), kErrorInvalidName);
  std::string longest = "C:\\" + std::string(200, 'x') + "\\" + std::string(55, 'y');  // 259
  EXPECT_EQ(ParseWindowsPath("C:\\" + std::string(256, 'x'), "C:\\", parsed),
            kErrorFilenameExcedRange);  // one name over 255
  EXPECT_EQ(ParseWindowsPath(longest, "C:\\", parsed), kErrorSuccess);
  EXPECT_EQ(ParseWindowsPath(longest + "x", "C:\\", parsed), kErrorFilenameExcedRange);
  // Relative input that only grows too long against the current directory.
  std::string current = "C:\\" + std::string(200, 'd');
  EXPECT_EQ(ParseWindowsPath(std::string(100, 'f'), current, parsed), kErrorFilenameExcedRange);
  EXPECT_EQ(ParseWindowsPath(std::string(1 << 20, '\\'), "C:\\", parsed),
            kErrorFilenameExcedRange);
}

TEST(WindowsPath, WildcardsOnlyInTheLastNameWhenAllowed) {
  WindowsPath parsed;
  EXPECT_EQ(ParseWindowsPath("C:\\dir\\*.", "C:\\", parsed, true), kErrorSuccess);
  EXPECT_EQ(parsed.components.back(), "*.");  // the dot of a pattern stays
  EXPECT_EQ(ParseWindowsPath("C:\\d?r\\*.*", "C:\\", parsed, true), kErrorInvalidName);
}

}  // namespace
}  // namespace platform
