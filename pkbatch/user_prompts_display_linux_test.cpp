// The real FLTK dialogs on a virtual X display, driven with xdotool as a
// person would use them: a script in a second thread waits for the window,
// saves a screenshot and presses keys, while the member call waits for the
// dialog here. Screenshots go to the build tree's ui-screenshots folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "pkbatch/testing/batch_edit_fixture.h"
#include "platform/testing/display_script.h"
#include "platform/testing/fake_dialogs.h"
#include "platform/testing/xvfb_display.h"
#include "platform/ui/dialog_layout.h"
#include "platform/ui/user_interface.h"

// The X libraries and the toolkit keep caches (fonts, atoms, the display
// connection) that they never free; under the leak checker those are theirs,
// not ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libxcb.so\nleak:libfontconfig.so\nleak:libXft.so\n"
         "leak:libfltk.so\n";
}

namespace pkbatch::test {
namespace {

namespace ui = platform::ui;

// A file the script's `geometry` wrote, as numbers by name.
std::map<std::string, int> ReadGeometry(const std::string& name) {
  std::ifstream in(std::string(PALIMAR_SCREENSHOT_DIR) + "/" + name);
  return platform::test::ReadGeometry(in);
}

using platform::test::LongText;

class DisplayTest : public BatchEditFixture {
 protected:
  void SetUp() override {
    std::string missing = platform::test::XvfbDisplay::MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps)";
    platform::test::XvfbDisplay& display = platform::test::XvfbDisplay::Shared();
    ASSERT_TRUE(display.ok()) << display.name();
    graphical_ = ui::MakeGraphicalUserInterface();
    ASSERT_NE(graphical_, nullptr) << "cannot open " << display.name();
    scoped_.emplace(*graphical_);
    std::filesystem::create_directories(PALIMAR_SCREENSHOT_DIR);
    BatchEditFixture::SetUp();
  }

  // Runs `body` (xdotool commands) in a second thread while the caller
  // waits for the dialog; Finish() gives its exit status.
  void Drive(const std::string& body) {
    std::string script = std::string("SHOTS='") + PALIMAR_SCREENSHOT_DIR + "'\nset -e\n" +
                         platform::test::kDisplayScriptFunctions + body;
    driver_ = std::thread([this, script] { status_ = platform::test::RunShell(script); });
  }
  int Finish() {
    driver_.join();
    return status_;
  }
  void TearDown() override {
    // A failed check before Finish() still waits for the script, which
    // gives up on its own.
    if (driver_.joinable()) driver_.join();
    BatchEditFixture::TearDown();
  }

  std::unique_ptr<ui::UserInterface> graphical_;
  std::optional<ui::ScopedUserInterface> scoped_;
  std::thread driver_;
  int status_ = -1;
};

TEST_F(DisplayTest, DistributionDialogRefusedWithItsMnemonic) {
  EXPECT_STREQ(graphical_->Name(), "graphical");
  Drive(R"(
win=$(wait_window "Palimar Package Distribution")
shot "$win" distribution-dialog.png
xdotool windowfocus "$win"
xdotool key --clearmodifiers alt+r
)");
  Outcome o = Outcome::Of(
      edit->QueryUser("A new version of the accounts program is ready. Install it now?, Allow, 0"));
  ASSERT_EQ(Finish(), 0);
  EXPECT_EQ(o.code, BATCH_E_REFUSED);
  EXPECT_EQ(o.description, "The distribution was cancelled by the user");
  EXPECT_TRUE(
      std::filesystem::exists(std::string(PALIMAR_SCREENSHOT_DIR) + "/distribution-dialog.png"));
}

TEST_F(DisplayTest, InputDialogCorrectsTypingAndStoresTheValue) {
  Drive(R"(
win=$(wait_window "Palimar Package Distribution")
xdotool windowfocus "$win"
xdotool type --delay 30 'C:\A\\'
stop=$(wait_window "Invalid Character Entered")
shot "$stop" validation-message.png
xdotool windowfocus "$stop"
xdotool key --clearmodifiers Return
gone "Invalid Character Entered"
xdotool windowfocus "$win"
xdotool type --delay 30 'B'
shot "$win" input-dialog.png
xdotool key --clearmodifiers Return
)");
  Outcome o =
      Outcome::Of(edit->PromptUser("DIR, Where shall the program be installed?, Directory"));
  ASSERT_EQ(Finish(), 0);
  ASSERT_TRUE(o.ok());
  ASSERT_EQ(host.sets.size(), 1u);
  EXPECT_EQ(host.sets[0].name, "~DIR");
  EXPECT_EQ(host.sets[0].value, "C:\\A\\B");
}

TEST_F(DisplayTest, YesNoMessageBoxAnsweredNo) {
  Drive(R"(
win=$(wait_window "Palimar Package Distribution")
shot "$win" message-box.png
xdotool windowfocus "$win"
xdotool key --clearmodifiers alt+n
)");
  Outcome o = Outcome::Of(edit->PromptUser("ANS, Continue with the installation?, Yes/No"));
  ASSERT_EQ(Finish(), 0);
  ASSERT_TRUE(o.ok());
  ASSERT_EQ(host.sets.size(), 1u);
  EXPECT_EQ(host.sets[0].value, "No");
}

// The screen is 1,024 by 768 pixels. A long question wraps at five eighths
// of its width, so the box and both its buttons are on it; a long
// distribution message makes its window taller instead of running over the
// buttons, and the window still fits the screen.
TEST_F(DisplayTest, LongTextsStayInsideTheirWindowsOnTheScreen) {
  Drive(R"(
win=$(wait_window "Palimar Package Distribution")
geometry "$win" long-question.geometry
shot "$win" long-question-box.png
xdotool windowfocus "$win"
xdotool key --clearmodifiers alt+n
win=$(next_window "Palimar Package Distribution" "$win")
geometry "$win" long-distribution.geometry
shot "$win" long-distribution-dialog.png
xdotool windowfocus "$win"
xdotool key --clearmodifiers alt+r
)");
  Outcome question = Outcome::Of(edit->PromptUser("ANS, " + LongText(336) + ", Yes/No"));
  Outcome distribution = Outcome::Of(edit->QueryUser(LongText(1140) + ", Allow, 0"));
  ASSERT_EQ(Finish(), 0);
  ASSERT_TRUE(question.ok());
  ASSERT_EQ(host.sets.size(), 1u);
  EXPECT_EQ(host.sets[0].value, "No");
  EXPECT_EQ(distribution.code, BATCH_E_REFUSED);

  std::map<std::string, int> box = ReadGeometry("long-question.geometry");
  EXPECT_LE(box["WIDTH"], 640);
  EXPECT_GE(box["X"], 0);
  EXPECT_LE(box["X"] + box["WIDTH"], 1024);
  EXPECT_GT(box["HEIGHT"], 100) << "the question is on several lines";

  std::map<std::string, int> window = ReadGeometry("long-distribution.geometry");
  EXPECT_EQ(window["WIDTH"], ui::DialogUnitsToPixelsX(289));
  EXPECT_GT(window["HEIGHT"], ui::DialogUnitsToPixelsY(97) + 100)
      << "the message's lines have room above the buttons";
  EXPECT_LE(window["Y"] + window["HEIGHT"], 768);
}

TEST_F(DisplayTest, CountdownOnTheSeamsClockAccepts) {
  // A clock that moves a second each time it is read: the window's minute
  // passes at once, and nobody presses anything.
  platform::test::SteppingClock clock(ui::kTickMilliseconds);
  ui::ScopedClock scopedClock(clock);
  EXPECT_TRUE(Outcome::Of(edit->QueryUser("Install now?, Allow, 0")).ok());
}

}  // namespace
}  // namespace pkbatch::test
