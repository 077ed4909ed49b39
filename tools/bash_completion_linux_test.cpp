#include "tools/bash_completion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/scratch_dir.h"
#include "tools/command.h"
#include "tools/command_options.h"
#include "tools/testing/tool_run.h"

namespace palimar_tool {
namespace {

// The script, run by bash as bash-completion runs it: COMP_WORDS and
// COMP_CWORD set, the bound function called, COMPREPLY printed one a line.
class BashCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is missing";
    std::ostringstream script;
    WriteBashCompletion(script);
    std::ofstream(script_) << script.str();
  }

  // `words` after "palimar"; the last is the one being completed.
  std::string Complete(const std::vector<std::string>& words) {
    std::vector<std::string> args{
        "-c",
        "source \"$0\" && f=$(complete -p palimar) && f=${f#*-F } && COMP_WORDS=(palimar \"$@\") "
        "&& COMP_CWORD=$# && ${f%% *} && printf '%s\\n' \"${COMPREPLY[@]}\"",
        script_};
    args.insert(args.end(), words.begin(), words.end());
    const test::ToolRun run = test::RunTool("bash", args, scratch_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  }

  platform::test::ScratchDir scratch_{"bash-completion"};
  std::string script_ = scratch_.path() + "/palimar";
};

TEST_F(BashCompletionTest, OffersGroupsCommandsAndOptions) {
  const struct {
    std::vector<std::string> words;
    const char* replies;  // one a line; "" for none, leaving file names to bash
  } kCases[] = {
      {{"no"}, "nodedb\n"},
      {{"--v"}, "--version\n"},
      {{"nodedb", "re"}, "rebuild\n"},
      {{"script", ""}, "run\ntranslate\ncheck\n--help\n"},
      {{"nodedb", "check", "C:\\SRV", "--"}, "--json\n--help\n"},
      {{"script", "run", "--v"}, "--var\n--vars\n"},
      {{"unscramble", "-"}, "--key\n--help\n"},
      {{"register", ""}, "\n"},
      // The value of an option, and everything after "--", are not options.
      {{"script", "run", "--vars", "-"}, "\n"},
      {{"unscramble", "--", "--"}, "\n"},
      {{"nosuch", "-"}, "\n"},
  };
  for (const auto& c : kCases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    EXPECT_EQ(Complete(c.words), c.replies) << line;
  }
}

// Everything the table holds is offered where it belongs.
TEST_F(BashCompletionTest, OffersEveryGroupCommandAndDocumentedOption) {
  std::string groups;
  for (const CommandGroup& group : AllGroups()) groups += std::string(group.name) + "\n";
  EXPECT_EQ(Complete({""}), groups + "--help\n--version\n");
  for (const Subcommand& command : AllSubcommands()) {
    std::vector<std::string> words{command.group};
    if (*command.name) {
      const std::string commands = Complete({command.group, ""});
      EXPECT_NE(commands.find(std::string(command.name) + "\n"), std::string::npos)
          << CommandWords(command);
      words.push_back(command.name);
    }
    words.push_back("--");
    const std::string options = Complete(words);
    for (const DocumentedOption& option : DocumentedOptions(command)) {
      EXPECT_NE(options.find(option.name + "\n"), std::string::npos)
          << CommandWords(command) << " " << option.name;
    }
  }
}

}  // namespace
}  // namespace palimar_tool
