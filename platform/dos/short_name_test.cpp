#include "platform/dos/short_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/text.h"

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

TEST(ShortName, HashedAliasForm) {
  // The hash is pinned: a stored short path must keep naming the same file.
  struct Case {
    const char* longName;
    unsigned n;
    const char* alias;
  } cases[] = {
      {"Long Name File.txt", 1, "LO5D0A~1.TXT"},
      {"Long Name File.txt", 2, "LO5D0A~2.TXT"},
      {"Long Name File.txt", 10, "LO5D0~10.TXT"},
      {"x y", 1, "XYFD5E~1"},
      {"...", 1, "_16DA~1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeHashedAlias(c.longName, c.n), c.alias) << c.longName << " ~" << c.n;
  }
}

TEST(ShortName, AssignmentNumbersFourThenHashesAndSkipsTakenNames) {
  // "longname 293.txt" and "longname 350.txt" share the hash F15F.
  struct Case {
    const char* what;
    std::vector<std::string> names;    // in directory order
    std::vector<std::string> aliases;  // "" for a valid 8.3 name
  } cases[] = {
      {"four numbered, then hashed",
       {"longname 1.txt", "longname 2.txt", "longname 3.txt", "longname 4.txt",
        "longname 5.txt", "longname 6.txt"},
       {"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~4.TXT", "LODC62~1.TXT",
        "LO0C0F~1.TXT"}},
      {"real 8.3 names keep their numbers",
       {"LONGNA~2.TXT", "longna~4.txt", "longname a.txt", "longname b.txt", "longname c.txt",
        "short.txt"},
       {"", "", "LONGNA~1.TXT", "LONGNA~3.TXT", "LO7098~1.TXT", ""}},
      {"a hash collision takes the next number",
       {"longname 1.txt", "longname 2.txt", "longname 20.txt", "longname 21.txt",
        "longname 293.txt", "longname 350.txt"},
       {"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~4.TXT", "LOF15F~1.TXT",
        "LOF15F~2.TXT"}},
      {"a real name equal to a hashed alias",
       {"LODC62~1.TXT", "longname 1.txt", "longname 2.txt", "longname 3.txt", "longname 4.txt",
        "longname 5.txt"},
       {"", "LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~4.TXT", "LODC62~2.TXT"}},
      {"the extension counts, cut to three",
       {"longname one.doc", "longname one.txt", "longname three", "longname two.htmx",
        "longname.html", "longname.htm"},
       {"LONGNA~1.DOC", "LONGNA~1.TXT", "LONGNA~1", "LONGNA~1.HTM", "LONGNA~2.HTM", ""}},
      {"short stems",
       {"a b", "a b c", "a+b", "ab.c d"},
       {"AB~1", "ABC~1", "A_B~1", "AB~1.CD"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AssignAliases(c.names), c.aliases) << c.what;
  }
}

TEST(ShortName, CrowdedDirectoryGetsUniqueValidAliases) {
  // Thousands of names on one stem, and real names standing on some of the
  // hashed aliases they would take.
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("Quarterly report " + std::to_string(i) + ".txt");
  for (int i = 100; i < 3000; i += 100) names.push_back(MakeHashedAlias(names[i], 1));
  std::vector<std::string> aliases = AssignAliases(names);
  ASSERT_EQ(aliases.size(), names.size());
  std::set<std::string> seen;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& shortName = aliases[i].empty() ? names[i] : aliases[i];
    EXPECT_TRUE(IsValid83Name(shortName)) << names[i] << " -> " << shortName;
    EXPECT_TRUE(seen.insert(ToUpper1252(shortName)).second) << "twice: " << shortName;
  }
}

}  // namespace
}  // namespace platform
