#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/testing/environment_variable.h"
#include "platform/testing/fake_dialogs.h"
#include "platform/testing/scratch_dir.h"
#include "platform/ui/user_interface.h"

namespace platform::ui {
namespace {

using test::FakeDistributionDialog;

class AnswersFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<UserInterface> With(const std::string& content) {
    const std::string file = dir_.path() + "/answers" + std::to_string(++count_) + ".txt";
    std::ofstream(file, std::ios::binary) << content;
    return MakeAnswersFileUserInterface(file);
  }

  test::ScratchDir dir_{"answers-ui"};
  int count_ = 0;
};

TEST_F(AnswersFileTest, DistributionAnswersTable) {
  struct Case {
    const char* answers;
    bool refuseEnabled;
    bool postponeEnabled;
    int expected;
  } cases[] = {
      {"accept\n", true, true, FakeDistributionDialog::kAccepted},
      {"refuse\n", true, true, FakeDistributionDialog::kRefused},
      {"POSTPONE\r\n", true, true, FakeDistributionDialog::kPostponed},
      {"escape\n", true, true, FakeDistributionDialog::kPostponed},
      {"  timeout  \n", true, true, FakeDistributionDialog::kTimedOut},
      {"# comments and blank lines are passed over\n\nrefuse\n", true, true,
       FakeDistributionDialog::kRefused},
      // An answer that cannot be given ends as a dialog not shown.
      {"refuse\n", false, true, kDialogNotShown},
      {"postpone\n", true, false, kDialogNotShown},
      {"yes\n", true, true, kDialogNotShown},
      {"", true, true, kDialogNotShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    FakeDistributionDialog dialog;
    dialog.refuseEnabled = c.refuseEnabled;
    dialog.postponeEnabled = c.postponeEnabled;
    EXPECT_EQ(With(c.answers)->RunDistributionDialog(dialog), c.expected);
  }
}

TEST_F(AnswersFileTest, TimeoutTicksTheWholeCountdownAtOnce) {
  FakeDistributionDialog dialog;
  EXPECT_EQ(With("timeout\n")->RunDistributionDialog(dialog), FakeDistributionDialog::kTimedOut);
  EXPECT_EQ(dialog.ticks, 60);
  FakeDistributionDialog noCountdown;
  noCountdown.secondsLeft = 0;
  EXPECT_EQ(With("timeout\n")->RunDistributionDialog(noCountdown), kDialogNotShown);
}

TEST_F(AnswersFileTest, QuestionsTakeLinesInOrderUntilNoneAreLeft) {
  std::unique_ptr<UserInterface> ui = With("yes\ncancel\ninput ab1c2 \ninput\nok\nrefuse\n");
  EXPECT_EQ(ui->ShowMessageBox("Go?", "C", MessageButtons::kYesNo, MessageIcon::kNone),
            MessageAnswer::kYes);
  EXPECT_EQ(ui->ShowMessageBox("Go?", "C", MessageButtons::kOkCancel, MessageIcon::kNone),
            MessageAnswer::kCancel);
  test::NoDigitsInputDialog input;
  // The text arrives as one change; each correction is a change again. The
  // answer's trailing blank is trimmed with the line.
  EXPECT_EQ(ui->RunInputDialog(input), "abc");
  EXPECT_EQ(input.changes, (std::vector<std::string>{"ab1c2", "abc2", "abc"}));
  test::NoDigitsInputDialog empty;
  EXPECT_EQ(ui->RunInputDialog(empty), "");
  // "ok" does not answer a Yes/No box: it is used up and the box says No.
  EXPECT_EQ(ui->ShowMessageBox("Go?", "C", MessageButtons::kYesNo, MessageIcon::kNone),
            MessageAnswer::kNo);
  // "refuse" does not answer an input question.
  test::NoDigitsInputDialog wrong;
  EXPECT_EQ(ui->RunInputDialog(wrong), "");
  EXPECT_TRUE(wrong.changes.empty());
  // Nothing left.
  EXPECT_EQ(ui->ShowMessageBox("Go?", "C", MessageButtons::kOkCancel, MessageIcon::kNone),
            MessageAnswer::kCancel);
  FakeDistributionDialog dialog;
  EXPECT_EQ(ui->RunDistributionDialog(dialog), kDialogNotShown);
  EXPECT_TRUE(dialog.pressed.empty());
}

TEST_F(AnswersFileTest, UnreadableOrOversizedFilesGiveNoAnswers) {
  FakeDistributionDialog dialog;
  EXPECT_EQ(MakeAnswersFileUserInterface(dir_.path() + "/missing")->RunDistributionDialog(dialog),
            kDialogNotShown);
  std::string huge(1 << 20, '\n');
  huge = "accept\n" + huge;
  EXPECT_EQ(With(huge)->RunDistributionDialog(dialog), kDialogNotShown);
  // An input answer beyond 32 KiB is refused rather than checked.
  test::NoDigitsInputDialog input;
  EXPECT_EQ(With("input " + std::string(40000, 'x') + "\n")->RunInputDialog(input), "");
  EXPECT_TRUE(input.changes.empty());
}

TEST_F(AnswersFileTest, InputTextsAsWrittenOrQuoted) {
  struct Case {
    const char* line;
    const char* value;
  } cases[] = {
      {"input C:\\APPS  ", "C:\\APPS"},
      {"input \"  two blanks each side  \"", "  two blanks each side  "},
      {"input \"\"", ""},
      {"input \"", "\""},
      {"input say \"hi\" twice", "say \"hi\" twice"},
      {"input \"\"quoted\"\"", "\"quoted\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    test::NoDigitsInputDialog input;
    EXPECT_EQ(With(std::string(c.line) + "\n")->RunInputDialog(input), c.value);
  }
}

// The host and the component it loads each read the process's answers file
// with their own copy of the reader; the second goes on where the first
// stopped, and a new file, or another process, starts from the top.
TEST_F(AnswersFileTest, ModulesOfOneProcessShareTheirPlaceInTheFile) {
  const std::string file = dir_.path() + "/shared.txt";
  const std::string other = dir_.path() + "/other.txt";
  std::ofstream(file) << "yes\ninput first\nno\n";
  std::ofstream(other) << "cancel\n";
  std::unique_ptr<UserInterface> host = MakeProcessAnswersFileUserInterface(file);
  std::unique_ptr<UserInterface> component = MakeProcessAnswersFileUserInterface(file);
  EXPECT_EQ(component->ShowMessageBox("Go?", "C", MessageButtons::kYesNo, MessageIcon::kNone),
            MessageAnswer::kYes);
  test::NoDigitsInputDialog input;
  EXPECT_EQ(host->RunInputDialog(input), "first");
  EXPECT_EQ(MakeProcessAnswersFileUserInterface(other)->ShowMessageBox(
                "Go?", "C", MessageButtons::kOkCancel, MessageIcon::kNone),
            MessageAnswer::kCancel);
  // The other file's count is not this file's: the reader goes on from
  // its own place, and one made now from the shared count.
  EXPECT_EQ(component->ShowMessageBox("Go?", "C", MessageButtons::kYesNo, MessageIcon::kNone),
            MessageAnswer::kNo);
  test::NoDigitsInputDialog usedUp;
  EXPECT_EQ(MakeProcessAnswersFileUserInterface(file)->RunInputDialog(usedUp), "");
  EXPECT_TRUE(usedUp.changes.empty());
  // A count left by another process (inherited) is not this one's.
  test::SetVariable("PALIMAR_UI_ANSWERS_TAKEN", "1 2 " + file);
  EXPECT_EQ(MakeProcessAnswersFileUserInterface(file)->ShowMessageBox(
                "Go?", "C", MessageButtons::kYesNo, MessageIcon::kNone),
            MessageAnswer::kYes);
  test::UnsetVariable("PALIMAR_UI_ANSWERS_TAKEN");
}

TEST_F(AnswersFileTest, CurrentInterfaceFollowsTheVariable) {
  const std::string first = dir_.path() + "/first.txt";
  const std::string second = dir_.path() + "/second.txt";
  std::ofstream(first) << "refuse\npostpone\n";
  std::ofstream(second) << "accept\n";
  test::SetVariable("PALIMAR_UI_ANSWERS", first);
  FakeDistributionDialog dialog;
  EXPECT_STREQ(CurrentUserInterface().Name(), "answers");
  EXPECT_EQ(CurrentUserInterface().RunDistributionDialog(dialog), FakeDistributionDialog::kRefused);
  test::SetVariable("PALIMAR_UI_ANSWERS", second);
  EXPECT_EQ(CurrentUserInterface().RunDistributionDialog(dialog),
            FakeDistributionDialog::kAccepted);
  // Naming the first file again starts it again from its first line.
  test::SetVariable("PALIMAR_UI_ANSWERS", first);
  EXPECT_EQ(CurrentUserInterface().RunDistributionDialog(dialog), FakeDistributionDialog::kRefused);
  // A scoped interface wins over the variable.
  {
    ScopedUserInterface none(NoUserInterface());
    EXPECT_EQ(CurrentUserInterface().RunDistributionDialog(dialog), kDialogNotShown);
    EXPECT_EQ(
        CurrentUserInterface().ShowMessageBox("x", "y", MessageButtons::kYesNo, MessageIcon::kNone),
        MessageAnswer::kNo);
  }
  EXPECT_EQ(CurrentUserInterface().RunDistributionDialog(dialog),
            FakeDistributionDialog::kPostponed);
  test::UnsetVariable("PALIMAR_UI_ANSWERS");
}

}  // namespace
}  // namespace platform::ui
