/*
 * Tests CommandLine::Parse against a small table in which --json is a flag and --var takes a
 * value. A local Parse helper fixes the known options and the command name. The cases cover
 * splitting, last-value lookup, each error message and the overload that counts operands.
 */
#include "tools/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace palimar_tool {
namespace {

std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::ostream& err) {
  return CommandLine::Parse(args, {{"--json"}, {"--var", true}}, "palimar test", err);
}

struct SplitCase {
  std::vector<std::string> args;
  std::vector<std::string> operands;
  // Each option is flattened to "name=value", so a flag shows as "--json=" with nothing after the
  // sign.
  std::vector<std::string> options;  // "name=value" in the order given
};

TEST(CommandLineTest, SplitsOptionsFromOperands) {
  const SplitCase kCases[] = {
      {{}, {}, {}},
      {{"A", "--json", "B"}, {"A", "B"}, {"--json="}},
      // "-" alone is an operand (a file name by convention).
      {{"-"}, {"-"}, {}},
      // A value is the next argument even when it looks like an option.
      {{"--var", "--json", "A"}, {"A"}, {"--var=--json"}},
      {{"--var", "X=1", "--var", "X=2"}, {}, {"--var=X=1", "--var=X=2"}},
      // After "--" everything is an operand, another "--" included.
      {{"--", "--json", "-x", "--"}, {"--json", "-x", "--"}, {}},
  };
  for (const SplitCase& c : kCases) {
    std::ostringstream err;
    const auto parsed = Parse(c.args, err);
    ASSERT_TRUE(parsed.has_value()) << err.str();
    EXPECT_EQ(parsed->operands(), c.operands);
    std::vector<std::string> options;
    for (const auto& option : parsed->options()) {
      options.push_back(std::string(option.name) + "=" + option.value);
    }
    EXPECT_EQ(options, c.options);
    EXPECT_EQ(err.str(), "");
  }
}

TEST(CommandLineTest, TheLastValueWins) {
  std::ostringstream err;
  const auto parsed = Parse({"--var", "X=1", "--json", "--var", "X=2"}, err);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->Has("--json"));
  ASSERT_NE(parsed->Value("--var"), nullptr);
  EXPECT_EQ(*parsed->Value("--var"), "X=2");
  // Value compares whole names, so "--vars" does not match the stored "--var".
  EXPECT_EQ(parsed->Value("--vars"), nullptr);
}

TEST(CommandLineTest, UsageErrorsNameTheCommandAndTheArgument) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } kCases[] = {
      {{"A", "--xml"}, "palimar test: unknown option '--xml'\n"},
      {{"-x", "A"}, "palimar test: unknown option '-x'\n"},
      // An option spelt in another case is another option.
      {{"--JSON"}, "palimar test: unknown option '--JSON'\n"},
      {{"A", "--var"}, "palimar test: --var needs a value\n"},
  };
  // Each case gets a fresh stream, so the expected text is exactly one message. Parse stops at the
  // first bad argument.
  for (const auto& c : kCases) {
    std::ostringstream err;
    EXPECT_FALSE(Parse(c.args, err).has_value());
    EXPECT_EQ(err.str(), c.error);
  }
}

TEST(CommandLineTest, AWrongNumberOfOperandsPrintsTheUsage) {
  const struct {
    std::vector<std::string> args;
    bool accepted;
  } kCases[] = {
      {{}, false},
      {{"A"}, true},
      {{"--json", "A", "B"}, true},
      {{"A", "B", "C"}, false},
      // An option's value is not an operand.
      {{"--var", "X=1"}, false},
  };
  // With min 1 and max 2, zero operands fail, one or two pass and three fail. "--var X=1" leaves
  // zero operands because X=1 is consumed as the value.
  for (const auto& c : kCases) {
    std::ostringstream err;
    const auto parsed = CommandLine::Parse(c.args, {{"--json"}, {"--var", true}}, "palimar test",
                                           {1, 2, "[--json] A [B]"}, err);
    EXPECT_EQ(parsed.has_value(), c.accepted) << testing::PrintToString(c.args);
    // Accepted cases must write nothing to err. Rejected ones write exactly the usage line built
    // from the command and the synopsis.
    EXPECT_EQ(err.str(), c.accepted ? "" : "usage: palimar test [--json] A [B]\n");
  }
  // An option error is reported as such, whatever the operands.
  std::ostringstream err;
  // An empty known list makes "--xml" unknown. The operand count (zero, below min 1) is never
  // checked, because the split has already failed.
  EXPECT_FALSE(CommandLine::Parse({"--xml"}, {}, "palimar test", {1, 1, "A"}, err).has_value());
  EXPECT_EQ(err.str(), "palimar test: unknown option '--xml'\n");
}

}  // namespace
}  // namespace palimar_tool
