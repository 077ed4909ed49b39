#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/version_command.h"

namespace palimar_tool {
namespace {

struct DispatchCase {
  std::vector<std::string> args;
  int exitCode;
  const char* outContains;  // "" when stdout must be empty
  const char* errContains;  // "" when stderr must be empty
};

const DispatchCase kCases[] = {
    {{}, kExitUsage, "", "usage: palimar GROUP COMMAND"},
    {{"--help"}, kExitOk, "palimar nodedb check SERVERDIR [--json]", ""},
    {{"nodedb", "--help"}, kExitOk, "check SERVERDIR", ""},
    {{"--help"}, kExitOk, "palimar unscramble [--key KEY] [--] TEXT", ""},
    {{"unscramble", "-h"}, kExitOk, "usage: palimar unscramble [--key KEY]", ""},
    {{"nodedb", "check", "--help"}, kExitOk, "Exit status: 0 consistent", ""},
    {{"nodedb", "check", "C:\\SRV", "-h"}, kExitOk, "usage: palimar nodedb check", ""},
    {{"nodedb"}, kExitUsage, "", "usage: palimar nodedb COMMAND"},
    {{"nosuch"}, kExitUsage, "", "unknown command group 'nosuch'"},
    {{"nodedb", "nosuch"}, kExitUsage, "", "unknown command 'nodedb nosuch'"},
    {{"nodedb", "check"}, kExitUsage, "", "usage: palimar nodedb check SERVERDIR"},
    {{"nodedb", "check", "C:\\A", "C:\\B"}, kExitUsage, "", "usage: palimar nodedb check"},
    {{"nodedb", "check", "C:\\A", "--xml"}, kExitUsage, "", "unknown option '--xml'"},
    {{"nodedb", "check", "/no/such/directory/here"}, kExitUsage, "", "is not a directory"},
    {{"nodedb", "make-sample"}, kExitUsage, "", "usage: palimar nodedb make-sample SERVERDIR"},
    {{"nodedb", "make-sample", "C:\\A", "--xml"}, kExitUsage, "", "unknown option '--xml'"},
    {{"--version"}, kExitOk, "palimar ", ""},
    {{"version"}, kExitOk, " (commit ", ""},
    {{"version", "--help"}, kExitOk, "usage: palimar version\n", ""},
    {{"version", "now"}, kExitUsage, "", "usage: palimar version"},
    {{"--version", "now"}, kExitUsage, "", "usage: palimar version"},
};

TEST(PalimarDispatch, ArgumentsHelpAndUsageErrors) {
  for (const DispatchCase& c : kCases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::ostringstream out, err;
    EXPECT_EQ(RunPalimar(c.args, out, err), c.exitCode);
    if (*c.outContains) {
      EXPECT_NE(out.str().find(c.outContains), std::string::npos) << out.str();
    } else {
      EXPECT_EQ(out.str(), "");
    }
    if (*c.errContains) {
      EXPECT_NE(err.str().find(c.errContains), std::string::npos) << err.str();
    } else {
      EXPECT_EQ(err.str(), "");
    }
  }
}

TEST(PalimarDispatch, VersionAndDashDashVersionPrintOneLine) {
  std::ostringstream version, dashVersion, err;
  EXPECT_EQ(RunPalimar({"version"}, version, err), kExitOk);
  EXPECT_EQ(RunPalimar({"--version"}, dashVersion, err), kExitOk);
  EXPECT_EQ(version.str(), dashVersion.str());
  EXPECT_EQ(version.str(), VersionLine() + "\n");
  EXPECT_EQ(VersionLine().rfind("palimar " + VersionNumber() + " (commit ", 0), 0u);
  EXPECT_NE(std::string(kBuildCommit), "");
}

// The summaries of the command groups start in one column.
TEST(PalimarDispatch, GroupListingIsAligned) {
  std::ostringstream out, err;
  ASSERT_EQ(RunPalimar({"--help"}, out, err), kExitOk);
  std::istringstream listing(out.str());
  std::string line;
  while (std::getline(listing, line) && line != "Command groups:") {
  }
  size_t column = std::string::npos, groups = 0;
  while (std::getline(listing, line) && !line.empty()) {
    const size_t name = line.find_first_not_of(' ');
    const size_t summary = line.find_first_not_of(' ', line.find(' ', name));
    if (column == std::string::npos) column = summary;
    EXPECT_EQ(summary, column) << line;
    ++groups;
  }
  EXPECT_EQ(groups, AllGroups().size());
}

TEST(PalimarDispatch, EveryCommandHasAGroupAndHelp) {
  for (const Subcommand& command : AllSubcommands()) {
    bool grouped = false;
    for (const CommandGroup& group : AllGroups()) grouped |= std::string(group.name) == command.group;
    EXPECT_TRUE(grouped) << command.name;
    EXPECT_NE(std::string(command.help), "") << command.name;
  }
}

}  // namespace
}  // namespace palimar_tool
