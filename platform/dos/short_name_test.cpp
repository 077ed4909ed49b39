#include "platform/dos/short_name.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ShortName, ValidNames) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"README.TXT", true}, {"readme.txt", true}, {"A", true}, {"ABCDEFGH.IJK", true},
      {"~$TEMP.DOC", true}, {".", true}, {"..", true}, {"ABCDEFGHI", false},
      {"A.BCDE", false}, {"A.B.C", false}, {"A B.TXT", false}, {"A+B.TXT", false},
      {".profile", false}, {"NAME.", false}, {"", false}, {"A[1].TXT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValid83Name(c.name), c.valid) << c.name;
}

TEST(ShortName, AliasForm) {
  struct Case {
    const char* longName;
    unsigned n;
    const char* alias;
  } cases[] = {
      {"Long Name File.txt", 1, "LONGNA~1.TXT"},
      {"longname.html", 2, "LONGNA~2.HTM"},
      {".bashrc", 1, "BASHRC~1"},
      {"a.b.c.d", 1, "ABC~1.D"},
      {"a+b=c;d.txt", 1, "A_B_C_~1.TXT"},
      {"verylongname.txt", 10, "VERYL~10.TXT"},
      {"x y", 1, "XY~1"},
      {"...", 1, "_~1"},
      {"caf\xe9 menu.doc", 1, "CAF\xc9ME~1.DOC"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeAlias(c.longName, c.n), c.alias) << c.longName;
}

TEST(ShortName, NumberingFollowsOrderAndSkipsTakenNames) {
  std::vector<std::string> names = {"LONGNA~1.TXT", "longname one.txt", "longname three.txt",
                                    "longname two.txt", "short.txt"};
  std::vector<std::string> aliases = AssignAliases(names);
  ASSERT_EQ(aliases.size(), names.size());
  EXPECT_EQ(aliases[0], "");  // a real 8.3 name keeps its number
  EXPECT_EQ(aliases[1], "LONGNA~2.TXT");
  EXPECT_EQ(aliases[2], "LONGNA~3.TXT");
  EXPECT_EQ(aliases[3], "LONGNA~4.TXT");
  EXPECT_EQ(aliases[4], "");
}

}  // namespace
}  // namespace platform
