// QueryUser, PromptUser and GlobalVariablePrompt against a fake host and a
// scripted user interface.
#include <gtest/gtest.h>

#include "pkbatch/testing/batch_edit_fixture.h"
#include "pkbatch/testing/scripted_ui.h"
#include "platform/com/types.h"

namespace pkbatch::test {
namespace {

using platform::ui::DistributionButton;
using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;

class UserPromptsTest : public BatchEditFixture {
 protected:
  ScriptedUi ui;
  platform::ui::ScopedUserInterface scoped{ui};
};

TEST_F(UserPromptsTest, QueryUserOutcomesTable) {
  struct Case {
    const char* name;
    std::vector<ScriptedUi::Step> steps;
    bool canShow;
    int code;
    const char* description;
    platform::com::DWORD helpContext;
  } cases[] = {
      {"accepted", {{0, DistributionButton::kAccept}}, true, 0, "", 0},
      {"refused",
       {{3, DistributionButton::kRefuse}},
       true,
       -2,
       "The distribution was cancelled by the user",
       0x60000 + 902},
      {"postponed",
       {{0, DistributionButton::kPostpone}},
       true,
       -3,
       "The distribution has been postponed by the user",
       0x60000 + 903},
      {"Escape postpones while Postpone is enabled",
       {{0, DistributionButton::kEscape}},
       true,
       -3,
       "The distribution has been postponed by the user",
       0x60000 + 903},
      {"the countdown runs out", {{60, std::nullopt}}, true, 0, "", 0},
      {"cannot be shown", {}, false, -1, "", 0x60000 + 901},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.steps = c.steps;
    ui.canShow = c.canShow;
    Outcome o = Outcome::Of(edit->QueryUser("Install now?, Allow, 0"));
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.description, c.description);
    EXPECT_EQ(o.helpContext, c.helpContext);
    EXPECT_EQ(o.status, c.code == 0 ? platform::com::S_OK : platform::com::DISP_E_EXCEPTION);
  }
  EXPECT_TRUE(host.sets.empty());
}

TEST_F(UserPromptsTest, QueryUserShowsItsParameters) {
  host.values["%[APP]"] = "Editor";
  ui.steps = {{2, DistributionButton::kAccept}};
  ASSERT_TRUE(Outcome::Of(edit->QueryUser("Install %[APP]Chr$(33), Allow, 1")).ok());
  // Without a comma: no message, Refuse disabled, Postpone enabled.
  ASSERT_TRUE(Outcome::Of(edit->QueryUser("Install the update now?")).ok());
  // A deadline long to come keeps Postpone.
  ASSERT_TRUE(Outcome::Of(edit->QueryUser("Now?, Deny, 4000000000")).ok());
  ASSERT_EQ(ui.distributions.size(), 3u);
  EXPECT_EQ(ui.distributions[0].caption, "Palimar Package Distribution");
  EXPECT_EQ(ui.distributions[0].message, "Install Editor!");
  EXPECT_TRUE(ui.distributions[0].refuseEnabled);
  EXPECT_FALSE(ui.distributions[0].postponeEnabled);  // 1970 has passed
  EXPECT_EQ(ui.distributions[0].countdown, "1:00");
  EXPECT_EQ(ui.countdowns[0], "0:59");
  EXPECT_EQ(ui.distributions[1].message, "");
  EXPECT_FALSE(ui.distributions[1].refuseEnabled);
  EXPECT_TRUE(ui.distributions[1].postponeEnabled);
  EXPECT_TRUE(ui.distributions[2].postponeEnabled);
}

TEST_F(UserPromptsTest, PastDeadlineMakesEscapeAccept) {
  ui.steps = {{0, DistributionButton::kPostpone}, {0, DistributionButton::kEscape}};
  EXPECT_TRUE(Outcome::Of(edit->QueryUser("Now?, Allow, 1")).ok());
  ui.steps = {{0, DistributionButton::kRefuse}, {0, DistributionButton::kEscape}};
  EXPECT_EQ(Outcome::Of(edit->QueryUser("Now?, Allow, 1")).code, -2);
}

TEST_F(UserPromptsTest, QueryUserSubstitutionFailureIsReported) {
  Outcome o = Outcome::Of(edit->QueryUser("%[NOPE], Allow"));
  EXPECT_EQ(o.code, BATCH_E_UNDEFINEDVAR);
  EXPECT_TRUE(ui.distributions.empty());
}

TEST_F(UserPromptsTest, PromptUserMessageBoxesTable) {
  struct Case {
    const char* text;
    MessageAnswer answer;
    const char* stored;
    MessageButtons buttons;
  } cases[] = {
      {"ANS, Continue?, Yes/No", MessageAnswer::kYes, "Yes", MessageButtons::kYesNo},
      {"ANS, Continue?, Yes/No", MessageAnswer::kNo, "No", MessageButtons::kYesNo},
      {"ANS, Continue?, OK/Cancel", MessageAnswer::kOk, "OK", MessageButtons::kOkCancel},
      {"ANS, Continue?, OK/Cancel", MessageAnswer::kCancel, "Cancel", MessageButtons::kOkCancel},
      {"ANS,Continue?,   Yes/No", MessageAnswer::kYes, "Yes", MessageButtons::kYesNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host.sets.clear();
    ui.boxes.clear();
    ui.boxAnswer = c.answer;
    ASSERT_TRUE(Outcome::Of(edit->PromptUser(c.text)).ok());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Continue?");
    EXPECT_EQ(ui.boxes[0].caption, "Palimar Package Distribution");
    EXPECT_EQ(ui.boxes[0].buttons, c.buttons);
    ASSERT_EQ(host.sets.size(), 1u);
    EXPECT_EQ(host.sets[0].name, "~ANS");
    EXPECT_EQ(host.sets[0].value, c.stored);
  }
}

TEST_F(UserPromptsTest, PromptUserInputIsCorrectedAsTyped) {
  struct Case {
    const char* text;
    const char* typed;
    const char* stored;
    std::vector<std::string> messages;
  } cases[] = {
      {"DIR, Where?, Directory", "C:\\A\\\\B", "C:\\A\\B", {"Illegal use of backslash!"}},
      {"DIR, Where?, Directory", "C::", "C:", {"Illegal use of colon!"}},
      {"N, How many?, Numeric", "1,024.5", "1,024.5", {}},
      {"N, How many?, Numeric", "1x2", "12", {"Only numeric characters are permitted!"}},
      {"A, Name?, Alpha",
       "R2D2",
       "RD",
       {"Only alphabetic characters are permitted!", "Only alphabetic characters are permitted!"}},
      // Types compare exactly: "yes/no" asks for a line of input.
      {"ANS, Continue?, yes/no", "maybe", "maybe", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host.sets.clear();
    ui.corrections.clear();
    ui.typed = c.typed;
    ASSERT_TRUE(Outcome::Of(edit->PromptUser(c.text)).ok());
    ASSERT_EQ(host.sets.size(), 1u);
    EXPECT_EQ(host.sets[0].value, c.stored);
    std::vector<std::string> messages;
    for (const auto& correction : ui.corrections) {
      EXPECT_EQ(correction.caption, "Invalid Character Entered");
      messages.push_back(correction.message);
    }
    EXPECT_EQ(messages, c.messages);
  }
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.prompts.back(), "Palimar Package Distribution|Continue?");
}

TEST_F(UserPromptsTest, PromptUserTextsAndSyntax) {
  ui.typed = "x";
  host.values["%[Q]"] = "Which one?";
  // The variable is not trimmed; the prompt loses its leading blanks and
  // has its character codes converted.
  ASSERT_TRUE(Outcome::Of(edit->PromptUser(" V,   %[Q]Chr$(32)ok, Text")).ok());
  EXPECT_EQ(ui.prompts.back(), "Palimar Package Distribution|Which one? ok");
  EXPECT_EQ(host.sets.back().name, "~ V");
  for (const char* bad : {"X, Prompt", "X", ""}) {
    Outcome o = Outcome::Of(edit->PromptUser(bad));
    EXPECT_EQ(o.code, BATCH_E_SYNTAX) << bad;
    EXPECT_EQ(o.description, "There is a syntax error in the following command: %s");
  }
  EXPECT_EQ(host.sets.size(), 1u);
}

TEST_F(UserPromptsTest, NothingShownGivesTheNegativeAnswers) {
  ui.canShow = false;
  for (const char* text : {"A, q, Yes/No", "B, q, OK/Cancel", "C, q, Directory"}) {
    ASSERT_TRUE(Outcome::Of(edit->PromptUser(text)).ok()) << text;
  }
  ASSERT_EQ(host.sets.size(), 3u);
  EXPECT_EQ(host.sets[0].value, "No");
  EXPECT_EQ(host.sets[1].value, "Cancel");
  EXPECT_EQ(host.sets[2].value, "");
}

TEST_F(UserPromptsTest, GlobalVariablePromptAsksTheHostOnly) {
  host.values["%[?Text,Name??NAME]"] = "Fred";
  EXPECT_TRUE(Outcome::Of(edit->GlobalVariablePrompt("%[?Text,Name??NAME]")).ok());
  EXPECT_TRUE(Outcome::Of(edit->GlobalVariablePrompt("%[UNKNOWN]")).ok());
  host.fillWholeBuffer = true;  // a host that writes the whole buffer
  EXPECT_TRUE(Outcome::Of(edit->GlobalVariablePrompt("x")).ok());
  EXPECT_EQ(host.lookups, (std::vector<std::string>{"%[?Text,Name??NAME]", "%[UNKNOWN]", "x"}));
  EXPECT_TRUE(host.sets.empty());
  EXPECT_TRUE(ui.boxes.empty() && ui.prompts.empty());

  Connect(nullptr);
  Outcome o = Outcome::Of(edit->GlobalVariablePrompt("x"));
  EXPECT_EQ(o.status, platform::com::DISP_E_EXCEPTION);
  EXPECT_EQ(o.code, 0);
}

}  // namespace
}  // namespace pkbatch::test
