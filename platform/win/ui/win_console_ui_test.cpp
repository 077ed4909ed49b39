// The console interface on a console of the test's own: keys are put into
// the console's input as key events, as a person's typing arrives, and the
// screen buffer is read back for what the question showed.
#include "platform/win/windows_api.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/testing/fake_dialogs.h"
#include "platform/win/ui/win_console.h"

namespace platform::ui {
namespace {

using test::FakeDistributionDialog;

class WinConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A console of the test's own: the one the process was started with, if
    // any, may be its parent's terminal.
    FreeConsole();
    if (!AllocConsole()) GTEST_SKIP() << "no console can be made (error " << GetLastError() << ")";
    in_ = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    out_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in_, INVALID_HANDLE_VALUE);
    ASSERT_NE(out_, INVALID_HANDLE_VALUE);
    ui_ = MakeConsoleUserInterfaceOn(in_, out_);
    if (ui_ == nullptr) {
      // Wine without a display makes the console (AllocConsole succeeds) but
      // its handles refuse every console call with error 6; Windows always
      // gives a working one.
      HMODULE ntdll = GetModuleHandleA("ntdll.dll");
      ASSERT_TRUE(ntdll && GetProcAddress(ntdll, "wine_get_version"))
          << "a console made by AllocConsole refuses console calls";
      GTEST_SKIP() << "Wine's console without a display refuses console calls (error 6)";
    }
    FlushConsoleInputBuffer(in_);
  }
  void TearDown() override {
    if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
    if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
  }

  // Puts key presses (down and up) into the console input.
  void Type(const std::wstring& keys) {
    std::vector<INPUT_RECORD> records;
    for (wchar_t key : keys) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      record.Event.KeyEvent.wRepeatCount = 1;
      record.Event.KeyEvent.uChar.UnicodeChar = key;
      record.Event.KeyEvent.wVirtualKeyCode =
          key == L'\x1b' ? VK_ESCAPE : key == L'\r' ? VK_RETURN : 0;
      record.Event.KeyEvent.bKeyDown = TRUE;
      records.push_back(record);
      record.Event.KeyEvent.bKeyDown = FALSE;
      records.push_back(record);
    }
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(in_, records.data(), static_cast<DWORD>(records.size()),
                                   &written));
    ASSERT_EQ(written, records.size());
  }
  // Types `keys` on a thread of its own once the question reads single
  // keys (the console's line input is off): the distribution question drops
  // what was typed before it.
  std::thread TypeOnceAsked(const std::wstring& keys) {
    return std::thread([this, keys] {
      DWORD mode = ENABLE_LINE_INPUT;
      // Generous; reached only when the question never reads keys.
      for (int i = 0; i < 20000 && GetConsoleMode(in_, &mode) && (mode & ENABLE_LINE_INPUT);
           ++i) {
        Sleep(1);
      }
      Type(keys);
    });
  }
  // The screen buffer's text, its lines joined by '|' without their blanks.
  std::string Screen() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return {};
    std::string text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
      std::vector<char> line(static_cast<size_t>(info.dwSize.X));
      DWORD read = 0;
      ReadConsoleOutputCharacterA(out_, line.data(), static_cast<DWORD>(line.size()), {0, row},
                                  &read);
      std::string row_text(line.data(), read);
      row_text.erase(row_text.find_last_not_of(' ') + 1);
      text += row_text + "|";
    }
    return text;
  }

  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<UserInterface> ui_;
};

TEST_F(WinConsoleTest, DistributionQuestionTakesAKey) {
  struct Case {
    std::wstring keys;
    bool refuseEnabled;
    int result;
  } cases[] = {
      {L"a", true, FakeDistributionDialog::kAccepted},
      {L"\r", true, FakeDistributionDialog::kAccepted},
      {L"R", true, FakeDistributionDialog::kRefused},
      {L"p", true, FakeDistributionDialog::kPostponed},
      {L"\x1b", true, FakeDistributionDialog::kPostponed},  // Escape gives its result
      {L"xr" L"a", false, FakeDistributionDialog::kAccepted},  // other keys and a disabled one pass
  };
  for (const Case& c : cases) {
    FakeDistributionDialog dialog;
    dialog.secondsLeft = 0;
    dialog.refuseEnabled = c.refuseEnabled;
    Type(L"r");  // typed ahead: no answer
    std::thread typist = TypeOnceAsked(c.keys);
    EXPECT_EQ(ui_->RunDistributionDialog(dialog), c.result);
    typist.join();
  }
  EXPECT_NE(Screen().find("[A]ccept  [R]efuse  [P]ostpone"), std::string::npos) << Screen();
}

TEST_F(WinConsoleTest, CountdownRunsOnTheClockAndTicksInPlace) {
  test::SteppingClock clock(kTickMilliseconds);
  ScopedClock scoped(clock);
  FakeDistributionDialog dialog;
  dialog.secondsLeft = 3;
  EXPECT_EQ(ui_->RunDistributionDialog(dialog), FakeDistributionDialog::kTimedOut);
  EXPECT_EQ(dialog.ticks, 3);
  // One line for the countdown, rewritten: the last value shows.
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Time remaining: 1s"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Time remaining: 3s"), std::string::npos) << screen;
}

TEST_F(WinConsoleTest, InputIsCorrectedAndOfferedAgainThenAMessageBoxAnswered) {
  test::NoDigitsInputDialog dialog;
  Type(L"ab1c\r\r");
  EXPECT_EQ(ui_->RunInputDialog(dialog), "abc");
  EXPECT_EQ(dialog.changes, (std::vector<std::string>{"ab1c", "abc"}));
  EXPECT_NE(Screen().find("Bad: No digits!"), std::string::npos) << Screen();

  Type(L"maybe\rY\r");
  EXPECT_EQ(ui_->ShowMessageBox("Go on?", "Question", MessageButtons::kYesNo, MessageIcon::kNone),
            MessageAnswer::kYes);
  Type(L"c\r");
  EXPECT_EQ(ui_->ShowMessageBox("Sure?", "Question", MessageButtons::kOkCancel,
                                MessageIcon::kNone),
            MessageAnswer::kCancel);
}

TEST(WinConsole, HandlesThatAreNoConsoleGiveNoInterface) {
  HANDLE file = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(MakeConsoleUserInterfaceOn(file, file), nullptr);
  CloseHandle(file);
}

}  // namespace
}  // namespace platform::ui
