#include "platform/dos/dos_wildcard.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosWildcard, Table) {
  const WildcardCase cases[] = {
      // "*.*" and "*" take every name, with or without a dot.
      {"*.*", "README.TXT", true},
      {"*.*", "Makefile", true},
      {"*.*", ".profile", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", "Makefile", true},
      {"*", "x.y", true},
      // "*." is the names without an extension.
      {"*.", "Makefile", true},
      {"*.", "notes.txt", false},
      {"*.", "a.b.c", false},
      // An extension after "*" is the last one.
      {"*.txt", "notes.txt", true},
      {"*.txt", "NOTES.TXT", true},
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "notes.txta", false},
      {"*.txt", "txt", false},
      {"*.t*", "notes.tar", true},
      {"*.t*", "notes", false},
      // "name.*" also takes the name without extension.
      {"notes.*", "notes", true},
      {"notes.*", "notes.txt", true},
      {"notes.*", "notes2.txt", false},
      // "?" is one character, or none at the end of a name part.
      {"?", "a", true},
      {"?", "ab", false},
      {"???", "ab", true},
      {"???", "abcd", false},
      {"a?.txt", "a.txt", true},
      {"a?.txt", "ab.txt", true},
      {"a?.txt", "abc.txt", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "a.c", false},
      {"file.??", "file.c", true},
      {"file.??", "file.cpp", false},
      {"????????.???", "LONGNA~1.TXT", true},
      // Plain names compare without regard to case, 1252 letters included.
      {"readme.txt", "ReadMe.TXT", true},
      {"readme.txt", "readme.tx", false},
      {"\xe9t\xe9.txt", "\xc9T\xc9.TXT", true},
      {"ab*", "abc", true},
      {"*b", "abc", false},
      {"*c", "abc", true},
      {"a*b*c", "aXbYc", true},
      {"", "a", false},
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(MatchDosWildcard(c.pattern, c.name), c.matches)
        << "pattern '" << c.pattern << "' name '" << c.name << "'";
  }
}

TEST(DosWildcard, LongNamesAndPatternsStayBounded) {
  std::string name(255, 'a');
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "*a?";
  EXPECT_TRUE(MatchDosWildcard("*", name));
  EXPECT_FALSE(MatchDosWildcard(pattern + "b", name));
}

}  // namespace
}  // namespace platform
