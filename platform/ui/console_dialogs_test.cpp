// The console dialogs' logic on a scripted terminal: what is typed is
// queued, what is written is recorded, so the same cases run on every
// system without a real terminal.
#include "platform/ui/console_dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/fake_dialogs.h"

namespace platform::ui {
namespace {

using test::FakeDistributionDialog;

struct Script {
  std::string typedAhead;         // keys typed before the question
  std::deque<std::string> keys;   // one batch a wait; none left: gone
  std::deque<std::string> lines;  // none left: end of input
  std::string output;
  bool inKeyMode = false;
  int waitsInKeyMode = 0;
  int waitsOutsideKeyMode = 0;
};

class ScriptedTerminal final : public ConsoleTerminal {
 public:
  explicit ScriptedTerminal(Script& script) : s_(script) {}
  void Write(std::string_view ansi) override { s_.output += ansi; }
  void RewriteLine(std::string_view ansi) override { s_.output += "<" + std::string(ansi) + ">"; }
  bool ReadLine(std::string& line) override {
    if (s_.lines.empty()) return false;
    line = s_.lines.front();
    s_.lines.pop_front();
    return true;
  }
  void BeginKeys() override { s_.inKeyMode = true; }
  void EndKeys() override { s_.inKeyMode = false; }
  std::optional<std::string> WaitForKeys(int64_t milliseconds) override {
    ++(s_.inKeyMode ? s_.waitsInKeyMode : s_.waitsOutsideKeyMode);
    if (!s_.typedAhead.empty()) return std::exchange(s_.typedAhead, {});
    if (s_.keys.empty()) {
      // A countdown's wait runs out; without one nobody is left to answer.
      if (milliseconds >= 0) return std::string();
      return std::nullopt;
    }
    std::string batch = s_.keys.front();
    s_.keys.pop_front();
    return batch;
  }
  void FlushTypeahead() override { s_.typedAhead.clear(); }

 private:
  Script& s_;
};

std::unique_ptr<UserInterface> Dialogs(Script& script) {
  return MakeConsoleDialogs(std::make_unique<ScriptedTerminal>(script));
}

TEST(ConsoleDialogsTest, DistributionKeysGiveTheButtonsResults) {
  struct Case {
    const char* name;
    std::string typedAhead;
    std::string keys;
    bool refuseEnabled;
    bool postponeEnabled;
    int result;
    const char* hint;
  } cases[] = {
      {"a", "", "a", true, true, FakeDistributionDialog::kAccepted,
       "(Enter accepts, Esc postpones)"},
      {"Enter", "", "\r", true, true, FakeDistributionDialog::kAccepted, nullptr},
      {"R", "", "R", true, true, FakeDistributionDialog::kRefused,
       "[A]ccept  [R]efuse  [P]ostpone"},
      {"P", "", "P", true, true, FakeDistributionDialog::kPostponed, nullptr},
      {"Escape postpones", "", "\x1b", true, true, FakeDistributionDialog::kPostponed, nullptr},
      {"Escape accepts without Postpone", "", "\x1b", true, false,
       FakeDistributionDialog::kAccepted, "[A]ccept  [R]efuse  (Enter and Esc accept)"},
      {"other and disabled keys pass", "", "xrpa", false, false, FakeDistributionDialog::kAccepted,
       "[A]ccept  (Enter and Esc accept)"},
      {"typed ahead is no answer", "\r", "r", true, true, FakeDistributionDialog::kRefused,
       nullptr},
  };
  for (const Case& c : cases) {
    Script script;
    script.typedAhead = c.typedAhead;
    script.keys = {c.keys};
    FakeDistributionDialog dialog;
    dialog.secondsLeft = 0;
    dialog.refuseEnabled = c.refuseEnabled;
    dialog.postponeEnabled = c.postponeEnabled;
    dialog.escapeResult =
        c.postponeEnabled ? FakeDistributionDialog::kPostponed : FakeDistributionDialog::kAccepted;
    EXPECT_EQ(Dialogs(script)->RunDistributionDialog(dialog), c.result) << c.name;
    EXPECT_FALSE(script.inKeyMode) << c.name;
    EXPECT_EQ(script.waitsOutsideKeyMode, 0) << c.name;
    if (c.hint) {
      EXPECT_NE(script.output.find(c.hint), std::string::npos) << script.output;
    }
    EXPECT_EQ(script.output.find("Time remaining"), std::string::npos) << c.name;
  }
}

TEST(ConsoleDialogsTest, CountdownTicksOnTheClockInPlace) {
  test::SteppingClock clock(kTickMilliseconds);
  ScopedClock scoped(clock);
  Script script;
  FakeDistributionDialog dialog;
  dialog.secondsLeft = 3;
  EXPECT_EQ(Dialogs(script)->RunDistributionDialog(dialog), FakeDistributionDialog::kTimedOut);
  EXPECT_EQ(dialog.ticks, 3);
  EXPECT_NE(script.output.find("<Time remaining: 3s><Time remaining: 2s><Time remaining: 1s>\n"),
            std::string::npos)
      << script.output;
}

TEST(ConsoleDialogsTest, ATerminalThatGoesAwayLeavesTheQuestionNotShown) {
  Script script;
  FakeDistributionDialog dialog;
  dialog.secondsLeft = 0;
  EXPECT_EQ(Dialogs(script)->RunDistributionDialog(dialog), kDialogNotShown);
  EXPECT_FALSE(script.inKeyMode);
}

TEST(ConsoleDialogsTest, InputIsCorrectedAndOffered) {
  struct Case {
    std::deque<std::string> lines;
    std::string value;
    std::vector<std::string> changes;
  } cases[] = {
      {{"abc"}, "abc", {"abc"}},
      // Every correction is checked again; Enter alone keeps the offer.
      {{"a1b2", ""}, "ab", {"a1b2", "ab2", "ab"}},
      // A new line instead of the offer is checked in turn.
      {{"a1", "x"}, "x", {"a1", "a", "x"}},
      // The end of input keeps the value as it stands.
      {{"a1"}, "a", {"a1", "a"}},
      {{}, "", {}},
  };
  for (const Case& c : cases) {
    Script script;
    script.lines = c.lines;
    test::NoDigitsInputDialog dialog;
    EXPECT_EQ(Dialogs(script)->RunInputDialog(dialog), c.value) << script.output;
    EXPECT_EQ(dialog.changes, c.changes) << script.output;
  }
  Script script;
  script.lines = {"a1", ""};
  test::NoDigitsInputDialog dialog;
  Dialogs(script)->RunInputDialog(dialog);
  EXPECT_EQ(script.output,
            "\nTest Caption\nName?\n> Bad: No digits!\nCorrected: a  (Enter keeps it)\n> ");
}

TEST(ConsoleDialogsTest, MessageBoxAsksUntilAnAnswerFits) {
  struct Case {
    MessageButtons buttons;
    std::deque<std::string> lines;
    MessageAnswer answer;
  } cases[] = {
      {MessageButtons::kOk, {}, MessageAnswer::kOk},
      {MessageButtons::kYesNo, {"maybe", "ok", "YES"}, MessageAnswer::kYes},
      {MessageButtons::kYesNo, {"n"}, MessageAnswer::kNo},
      {MessageButtons::kYesNo, {"maybe"}, MessageAnswer::kNo},  // end of input
      {MessageButtons::kOkCancel, {"yes", "O"}, MessageAnswer::kOk},
      {MessageButtons::kOkCancel, {"cancel"}, MessageAnswer::kCancel},
      {MessageButtons::kOkCancel, {}, MessageAnswer::kCancel},
  };
  for (const Case& c : cases) {
    Script script;
    script.lines = c.lines;
    EXPECT_EQ(Dialogs(script)->ShowMessageBox("Go on?", "Box", c.buttons, MessageIcon::kNone),
              c.answer)
        << script.output;
    EXPECT_EQ(script.output.rfind("\nBox: Go on?\n", 0), 0u) << script.output;
  }
}

}  // namespace
}  // namespace platform::ui
