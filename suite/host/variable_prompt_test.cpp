#include "suite/host/variable_prompt.h"

#include <gtest/gtest.h>

namespace suite_host {
namespace {

TEST(ParseVariableQuestion, PromptingReferencesAndFreeText) {
  struct Case {
    const char* reference;
    bool valid;
    const char* name;
    const char* prompt;
    const char* type;
  } cases[] = {
      // Translation doubles the prompt's question marks and ends it with one.
      {"%[?Directory,Install where???INSTDIR]", true, "INSTDIR", "Install where?", "Directory"},
      // A pair stays a pair in translation, so "Size??" arrives as "Size?".
      {"%[?Text,Size???N]", true, "N", "Size?", "Text"},
      {"%[?Text,Name?N]", true, "N", "Name", "Text"},
      {"%[?Text,?N]", true, "N", "", "Text"},
      {"%[?Text,No separator??]", false, "", "", ""},
      {"%[?Text,Empty name?]", false, "", "", ""},
      {"%[?NoComma?N]", false, "", "", ""},
      // Anything else is GlobalVariablePrompt's text: a name, maybe a prompt.
      {"INSTDIR", true, "INSTDIR", "Value of INSTDIR:", ""},
      {" INSTDIR ,  Install where? ", true, "INSTDIR", "Install where?", ""},
      {"USER,", true, "USER", "Value of USER:", ""},
      {"USER, Who, if anyone?", true, "USER", "Who, if anyone?", ""},
      // A text that names no variable keeps its words as the prompt.
      {"Ask me, please", true, "", "Ask me, please", ""},
      {"%[NAME]", true, "", "%[NAME]", ""},
      {"A=B", true, "", "A=B", ""},
      {"", true, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const auto question = ParseVariableQuestion(c.reference);
    ASSERT_EQ(question.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(question->name, c.name);
    EXPECT_EQ(question->prompt, c.prompt);
    EXPECT_EQ(question->type, c.type);
  }
}

}  // namespace
}  // namespace suite_host
