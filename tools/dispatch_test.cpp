#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/command.h"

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
