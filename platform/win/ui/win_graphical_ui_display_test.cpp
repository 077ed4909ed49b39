// The Windows dialogs and message boxes on Wine's X display, driven with
// xdotool as a person would use them: a shell script, started beside the
// call (Wine runs a host program as it runs a Windows one), waits for the
// window, saves a screenshot and presses keys, while the call waits for the
// dialog here. The script's exit status comes back in a file. Screenshots
// go to the build tree's ui-screenshots folder. On Windows, and under Wine
// without a display or the X tools, the tests skip.
#include "platform/win/windows_api.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/testing/display_script.h"
#include "platform/testing/fake_dialogs.h"
#include "platform/testing/under_wine.h"
#include "platform/ui/user_interface.h"

namespace platform::ui {
namespace {

using test::FakeDistributionDialog;

// Generous bound on the script; reached only when a dialog never shows.
constexpr int kPatienceMilliseconds = 30000;

// A host path as Wine's Z: drive shows it.
std::string OnDriveZ(const std::string& hostPath) {
  std::string path = "Z:" + hostPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool HostFileExists(const std::string& hostPath) {
  return GetFileAttributesA(OnDriveZ(hostPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Variable(const char* name) {
  char value[512] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

class WinDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::test::UnderWine()) GTEST_SKIP() << "drives Wine's X display";
    display_ = Variable("DISPLAY");
    if (display_.empty()) GTEST_SKIP() << "DISPLAY is not set";
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/xwd", "/usr/bin/convert", "/bin/sh"}) {
      if (!HostFileExists(tool)) GTEST_SKIP() << "needs " << tool << " (scripts/install-deps)";
    }
    ui_ = MakeGraphicalUserInterface();
    ASSERT_NE(ui_, nullptr);
    CreateDirectoryA(OnDriveZ(kShots).c_str(), nullptr);
  }
  void TearDown() override {
    if (driving_) Finish();
  }

  // Starts `body` (xdotool commands) beside the call that follows.
  void Drive(const std::string& body) {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    script_ = kShots + "/" + name + ".sh";
    status_ = kShots + "/" + name + ".status";
    DeleteFileA(OnDriveZ(status_).c_str());
    std::ofstream(OnDriveZ(script_), std::ios::binary)
        << "export DISPLAY='" << display_ << "'\nSHOTS='" << kShots << "'\n"
        << platform::test::kDisplayScriptFunctions << "(\nset -e\n"
        << body << "\n) >'" << status_ << ".log' 2>&1\necho $? >'" << status_ << ".tmp'\n"
        << "mv '" << status_ << ".tmp' '" << status_ << "'\n";
    std::string command = "/bin/sh " + script_;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    driving_ = true;
    // A script that failed leaves its dialog open: the watchdog then closes
    // the dialogs of the calling thread, so that the test fails, not hangs.
    watchdog_ = std::thread([this, caller = GetCurrentThreadId()] {
      if (WaitForStatus() == "0") return;
      EnumThreadWindows(
          caller,
          [](HWND window, LPARAM) -> BOOL {
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            PostMessageW(window, WM_COMMAND, IDNO, 0);
            return TRUE;
          },
          0);
    });
  }
  // The script's exit status and what it said; waits for it to end.
  std::string Finish() {
    driving_ = false;
    if (watchdog_.joinable()) watchdog_.join();
    std::string result = WaitForStatus() + "\n";
    std::ifstream log(OnDriveZ(status_ + ".log"));
    std::stringstream text;
    text << log.rdbuf();
    return result + text.str();
  }
  // What the script's `geometry` saved in `name`.
  std::map<std::string, int> Geometry(const std::string& name) {
    std::ifstream in(OnDriveZ(kShots + "/" + name));
    return test::ReadGeometry(in);
  }
  // The script's exit status; "timed out" when it did not end in time.
  std::string WaitForStatus() {
    for (int waited = 0; waited < kPatienceMilliseconds && !HostFileExists(status_); waited += 50) {
      Sleep(50);
    }
    std::ifstream file(OnDriveZ(status_));
    std::string status;
    if (!std::getline(file, status)) return "timed out";
    return status;
  }

  const std::string kShots = PALIMAR_SCREENSHOT_DIR;
  std::string display_;
  std::string script_;
  std::string status_;
  bool driving_ = false;
  std::thread watchdog_;
  std::unique_ptr<UserInterface> ui_;
};

TEST_F(WinDisplayTest, DistributionDialogRefusedWithItsMnemonic) {
  EXPECT_STREQ(ui_->Name(), "graphical");
  Drive(R"(
win=$(wait_window "Test Caption")
shot "$win" win-distribution-dialog.png
xdotool windowfocus "$win"
xdotool key --clearmodifiers alt+r
)");
  FakeDistributionDialog dialog;
  EXPECT_EQ(ui_->RunDistributionDialog(dialog), FakeDistributionDialog::kRefused);
  EXPECT_EQ(Finish(), "0\n");
  EXPECT_EQ(dialog.pressed, std::vector<DistributionButton>{DistributionButton::kRefuse});
}

TEST_F(WinDisplayTest, EscapeGivesTheDialogsCancel) {
  Drive(R"(
win=$(wait_window "Test Caption")
xdotool windowfocus "$win"
xdotool key --clearmodifiers Escape
gone "Test Caption"
)");
  FakeDistributionDialog dialog;
  dialog.refuseEnabled = false;
  EXPECT_EQ(ui_->RunDistributionDialog(dialog), FakeDistributionDialog::kPostponed);
  EXPECT_EQ(Finish(), "0\n");
  EXPECT_EQ(dialog.pressed, std::vector<DistributionButton>{DistributionButton::kEscape});

  // The input line keeps what was typed when Escape closes it.
  Drive(R"(
win=$(wait_window "Test Caption")
xdotool windowfocus "$win"
xdotool type --delay 30 'xy'
xdotool key --clearmodifiers Escape
)");
  test::NoDigitsInputDialog input;
  EXPECT_EQ(ui_->RunInputDialog(input), "xy");
  EXPECT_EQ(Finish(), "0\n");
}

TEST_F(WinDisplayTest, InputIsCorrectedAsItIsTyped) {
  Drive(R"(
win=$(wait_window "Test Caption")
xdotool windowfocus "$win"
xdotool type --delay 30 'ab1'
stop=$(wait_window "Bad")
shot "$stop" win-validation-message.png
xdotool windowfocus "$stop"
xdotool key --clearmodifiers Return
gone "Bad"
xdotool windowfocus "$win"
xdotool type --delay 30 'c'
shot "$win" win-input-dialog.png
xdotool key --clearmodifiers Return
)");
  test::NoDigitsInputDialog dialog;
  EXPECT_EQ(ui_->RunInputDialog(dialog), "abc");
  EXPECT_EQ(Finish(), "0\n");
  // The corrected value is checked again, and typing goes on after it.
  EXPECT_EQ(dialog.changes, (std::vector<std::string>{"a", "ab", "ab1", "ab", "abc"}));
}

TEST_F(WinDisplayTest, YesNoMessageBoxAnsweredNo) {
  Drive(R"(
win=$(wait_window "Question")
shot "$win" win-message-box.png
xdotool windowfocus "$win"
xdotool key --clearmodifiers n
)");
  EXPECT_EQ(ui_->ShowMessageBox("Continue with the installation?", "Question",
                                MessageButtons::kYesNo, MessageIcon::kNone),
            MessageAnswer::kNo);
  EXPECT_EQ(Finish(), "0\n");
}

// A long question wraps into a box on the screen; a long distribution
// message makes its window taller than a short one's instead of running
// over the buttons, and the window stays on the screen.
TEST_F(WinDisplayTest, LongTextsStayInsideTheirWindowsOnTheScreen) {
  Drive(R"(
win=$(wait_window "Question")
geometry "$win" win-long-question.geometry
shot "$win" win-long-question-box.png
xdotool windowfocus "$win"
xdotool key --clearmodifiers n
win=$(wait_window "Test Caption")
geometry "$win" win-short-distribution.geometry
xdotool windowfocus "$win"
xdotool key --clearmodifiers alt+r
win=$(next_window "Test Caption" "$win")
geometry "$win" win-long-distribution.geometry
shot "$win" win-long-distribution-dialog.png
xdotool windowfocus "$win"
xdotool key --clearmodifiers alt+r
)");
  EXPECT_EQ(ui_->ShowMessageBox(test::LongText(336), "Question", MessageButtons::kYesNo,
                                MessageIcon::kNone),
            MessageAnswer::kNo);
  FakeDistributionDialog shortMessage;
  EXPECT_EQ(ui_->RunDistributionDialog(shortMessage), FakeDistributionDialog::kRefused);
  FakeDistributionDialog longMessage;
  longMessage.message = test::LongText(1140);
  EXPECT_EQ(ui_->RunDistributionDialog(longMessage), FakeDistributionDialog::kRefused);
  ASSERT_EQ(Finish(), "0\n");

  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  std::map<std::string, int> box = Geometry("win-long-question.geometry");
  EXPECT_GE(box["X"], 0);
  EXPECT_LE(box["X"] + box["WIDTH"], screenWidth);
  EXPECT_LE(box["Y"] + box["HEIGHT"], screenHeight);
  EXPECT_GT(box["HEIGHT"], 100) << "the question is on several lines";

  std::map<std::string, int> before = Geometry("win-short-distribution.geometry");
  std::map<std::string, int> window = Geometry("win-long-distribution.geometry");
  EXPECT_EQ(window["WIDTH"], before["WIDTH"]);
  EXPECT_GT(window["HEIGHT"], before["HEIGHT"] + 100)
      << "the message's lines have room above the buttons";
  EXPECT_GE(window["Y"], 0);
  EXPECT_LE(window["Y"] + window["HEIGHT"], screenHeight);
}

TEST_F(WinDisplayTest, CountdownOnTheSeamsClockRunsOut) {
  // A clock that moves a second each time it is read: the dialog's timer
  // fires as soon as the next tick is due on it, so the minute passes at
  // once and nobody presses anything.
  test::SteppingClock clock(kTickMilliseconds);
  ScopedClock scoped(clock);
  FakeDistributionDialog dialog;
  EXPECT_EQ(ui_->RunDistributionDialog(dialog), FakeDistributionDialog::kTimedOut);
  EXPECT_EQ(dialog.ticks, 60);
  EXPECT_TRUE(dialog.pressed.empty());
}

}  // namespace
}  // namespace platform::ui
