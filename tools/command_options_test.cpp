#include "tools/command_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/environment_variable.h"
#include "platform/testing/scratch_dir.h"

namespace palimar_tool {
namespace {

std::string Listed(const std::vector<DocumentedOption>& options) {
  std::string text;
  for (const DocumentedOption& option : options) {
    text += option.name + (option.value.empty() ? "" : "=" + option.value) + " ";
  }
  return text;
}

struct ReadCase {
  const char* synopsis;
  const char* help;
  const char* expected;  // "--name=VALUE --flag ", in order
};

const ReadCase kReadCases[] = {
    {"SERVERDIR [--json]", "", "--json --help "},
    {"FILE [--var NAME=VALUE]... [--vars FILE]", "", "--var=NAME=VALUE --vars=FILE --help "},
    {"[--key KEY] [--] TEXT", "", "--key=KEY --help "},
    // Options the table names beyond the synopsis; --help once; the table
    // ends at a blank line, and prose mentioning an option is not the table.
    {"DIR [--agents N]",
     "--seed is described here.\n\nOptions:\n  --agents N        count\n  --json            as "
     "JSON\n  --help            this\n\n  --later  not in the table\n",
     "--agents=N --json --help "},
    {"[LIBRARY]", "Exit status: 0.\n", "--help "},
    {"", "", "--help "},
    // An option within a word is no option.
    {"NAME=a--b [--x-y]", "", "--x-y --help "},
};

TEST(DocumentedOptions, ReadFromSynopsisAndOptionsTable) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.synopsis);
    const Subcommand command{"g", "c", c.synopsis, "", c.help, nullptr};
    EXPECT_EQ(Listed(DocumentedOptions(command)), c.expected);
  }
}

// Completion and the manual offer what the help documents; a command must
// take each option it documents, and refuse the options only other
// commands document. Each run ends with an option nobody knows, so no
// command gets past its arguments to do anything.
class DocumentedOptionsAgreeTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::test::SetVariable("PALIMAR_MACHINE", machine_.path()); }
  void TearDown() override { platform::test::UnsetVariable("PALIMAR_MACHINE"); }
  platform::test::ScratchDir machine_{"options-machine"};
};

TEST_F(DocumentedOptionsAgreeTest, EveryCommandTakesTheOptionsItDocumentsAndNoOthers) {
  const std::string sentinel = "--no-such-option";
  std::set<std::string> everyOption;
  for (const Subcommand& command : AllSubcommands()) {
    for (const DocumentedOption& option : DocumentedOptions(command))
      everyOption.insert(option.name);
  }
  for (const Subcommand& command : AllSubcommands()) {
    std::vector<std::string> prefix{command.group};
    if (*command.name) prefix.push_back(command.name);
    std::set<std::string> own;
    for (const DocumentedOption& option : DocumentedOptions(command)) {
      own.insert(option.name);
      if (option.name == "--help") continue;  // the dispatcher answers it
      std::vector<std::string> args = prefix;
      args.push_back(option.name);
      if (!option.value.empty()) args.push_back("VALUE");
      args.push_back(sentinel);
      std::ostringstream out, err;
      EXPECT_NE(RunPalimar(args, out, err), kExitOk) << CommandWords(command) << " " << option.name;
      EXPECT_NE(err.str().find("unknown option '" + sentinel + "'"), std::string::npos)
          << CommandWords(command) << " does not take " << option.name << ": " << err.str();
    }
    for (const std::string& name : everyOption) {
      if (own.count(name)) continue;
      // More operands than any command takes, so that a command that reads
      // no options stops at their count.
      std::vector<std::string> args = prefix;
      for (const char* arg : {name.c_str(), "VALUE", sentinel.c_str(), "A", "B", "C", "D"}) {
        args.push_back(arg);
      }
      std::ostringstream out, err;
      EXPECT_NE(RunPalimar(args, out, err), kExitOk) << CommandWords(command) << " " << name;
      EXPECT_EQ(err.str().find("unknown option '" + sentinel + "'"), std::string::npos)
          << CommandWords(command) << " takes " << name << " without documenting it";
    }
  }
}

}  // namespace
}  // namespace palimar_tool
