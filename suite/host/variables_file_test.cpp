/*
 * Tests ParseVariables on sample content: the order of the definitions, the skipping of comments
 * and blank lines, and the error text that names the first bad line.
 */
#include "suite/host/variables_file.h"

#include <gtest/gtest.h>

#include <string>

namespace suite_host {
namespace {

TEST(ParseVariables, DefinitionsInOrderCommentsAndBlankLinesPassedOver) {
  // A definition already in the list stays first, because parsing appends rather than replacing
  // the list.
  VariableDefinitions variables = {{"EARLIER", "1"}};
  std::string error;
  ASSERT_TRUE(ParseVariables("; comment\r\n\r\n  A=1\r\n\tB=x=y\nC=\n  ;D=4\nA=2", "host.vars",
                             variables, error))
      << error;
  const VariableDefinitions expected = {
      {"EARLIER", "1"}, {"A", "1"}, {"B", "x=y"}, {"C", ""}, {"A", "2"}};
  EXPECT_EQ(variables, expected);
}

TEST(ParseVariables, TheFirstLineThatIsNoDefinitionIsNamed) {
  const struct {
    const char* content;
    const char* error;
  } cases[] = {
      {"A=1\nnot a pair\nB=2\n", "x.vars line 2: 'not a pair' is not NAME=VALUE"},
      {"=value\n", "x.vars line 1: '=value' is not NAME=VALUE"},
      // The text is shown in UTF-8.
      {"\n\n  caf\xE9\r\n", "x.vars line 3: 'caf\xC3\xA9' is not NAME=VALUE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    VariableDefinitions variables;
    std::string error;
    EXPECT_FALSE(ParseVariables(c.content, "x.vars", variables, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace suite_host
