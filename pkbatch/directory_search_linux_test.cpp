// SearchDirectory over each way the platform can walk a tree.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "pkbatch/directory_search.h"
#include "pkbatch/testing/discovery_fixture.h"

namespace pkbatch {
namespace {

class DirectorySearchTest : public test::DiscoveryFixture {};

// The answers are the same whether the walk uses the platform's directory
// handles or the default ones built on searches of full paths, and whether
// or not the platform narrows a search to directories.
TEST_F(DirectorySearchTest, EveryWalkGivesTheSameAnswers) {
  Write("D:\\A\\Z\\ORDER.TXT");  // depth first: below A before B
  Write("D:\\B\\ORDER.TXT");
  Write("D:\\A\\NEAR.TXT");  // a directory before those below it
  Write("D:\\A\\Z\\NEAR.TXT");
  Write("C:\\HID\\IN.TXT");
  Write("C:\\SYS\\IN.TXT");
  Write("C:\\.dot\\IN.TXT");
  Write("C:\\Program Files\\Long Name.txt");
  Write("D:\\ONLY\\SUB\\X.DAT");
  Write("D:\\ELSEWHERE\\LINKED.TXT");  // C:\LINK leads here but is not entered
  ASSERT_EQ(symlink(machine.Linux("D:\\ELSEWHERE").c_str(), machine.Linux("C:\\LINK").c_str()), 0);
  Mark("C:\\HID", platform::kAttrHidden);
  Mark("C:\\SYS", platform::kAttrSystem);

  struct Case {
    const char* target;
    const char* found;  // empty: not found
  } cases[] = {
      {"ORDER.TXT", "D:\\A\\Z"},
      {"NEAR.TXT", "D:\\A"},
      {"IN.TXT", ""},
      {"long name.TXT", "C:\\Program Files"},
      {"LONGNA~1.TXT", "C:\\Program Files"},
      {"SUB\\X.DAT", "D:\\ONLY"},
      {"*.DAT", "D:\\ONLY\\SUB"},
      {"LINKED.TXT", "D:\\ELSEWHERE"},
      {"ORDER.TXT.", "D:\\A\\Z"},  // trailing dots are no part of a name
      {"Z", ""},                   // a directory is never the target
      {"..", ""},
      {"A|B", ""},
  };
  for (bool handles : {true, false}) {
    for (bool narrow : {true, false}) {
      env.platformHandles = handles;
      env.narrowSearches = narrow;
      for (const Case& c : cases) {
        std::string found;
        EXPECT_EQ(SearchFixedDrives(c.target, found), *c.found != '\0')
            << c.target << " " << handles << narrow;
        if (*c.found) {
          EXPECT_EQ(found, c.found) << c.target << " " << handles << narrow;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pkbatch
