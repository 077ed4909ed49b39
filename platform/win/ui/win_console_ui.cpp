// The user interface on a Windows console: the questions written with the
// console calls, the answers read as key events. The distribution question
// reads single keys so that its countdown can tick on one line meanwhile;
// the other questions read whole lines with the console's own editing.
// Text goes through UTF-16, so the console's code page does not matter.
#include "platform/win/windows_api.h"

#include <algorithm>
#include <string_view>

#include "platform/text.h"
#include "platform/ui/user_interface.h"
#include "platform/win/ui/win_console.h"

namespace platform::ui {
namespace {

// Longer lines are cut: nobody types more at a prompt.
constexpr size_t kMaxLineLength = 32 * 1024;

// The console input in a mode while it lives; the previous mode after.
class InputMode {
 public:
  InputMode(HANDLE in, DWORD mode) : in_(in) {
    active_ = GetConsoleMode(in_, &saved_) && SetConsoleMode(in_, mode);
  }
  ~InputMode() {
    if (active_) SetConsoleMode(in_, saved_);
  }
  InputMode(const InputMode&) = delete;
  InputMode& operator=(const InputMode&) = delete;

 private:
  HANDLE in_;
  DWORD saved_ = 0;
  bool active_ = false;
};

class WinConsoleInterface final : public UserInterface {
 public:
  WinConsoleInterface(HANDLE in, HANDLE out) : in_(in), out_(out) {}

  const char* Name() const override { return "console"; }

  int RunDistributionDialog(DistributionDialog& dialog) override {
    Write("\r\n" + dialog.Caption() + "\r\n");
    if (!dialog.Message().empty()) Write(dialog.Message() + "\r\n");
    std::string keys = "[A]ccept";
    if (dialog.RefuseEnabled()) keys += "  [R]efuse";
    if (dialog.PostponeEnabled()) keys += "  [P]ostpone";
    Write(keys + "  (Enter accepts, Esc cancels)\r\n");

    InputMode mode(in_, ENABLE_PROCESSED_INPUT);
    Clock& clock = CurrentClock();
    const bool counting = !dialog.Countdown().empty();
    if (counting) ShowCountdown(dialog.Countdown());
    int64_t nextTick = clock.NowMilliseconds() + kTickMilliseconds;
    while (true) {
      const int64_t now = clock.NowMilliseconds();
      if (counting && now >= nextTick) {
        nextTick += kTickMilliseconds;
        if (std::optional<int> result = dialog.Tick()) return Closed(*result);
        ShowCountdown(dialog.Countdown());
        continue;
      }
      const DWORD wait =
          counting ? static_cast<DWORD>(std::clamp<int64_t>(nextTick - now, 0, kTickMilliseconds))
                   : INFINITE;
      const DWORD waited = WaitForSingleObject(in_, wait);
      if (waited == WAIT_TIMEOUT) continue;
      if (waited != WAIT_OBJECT_0) return Closed(kDialogNotShown);
      INPUT_RECORD records[16];
      DWORD count = 0;
      // A console that went away leaves nobody to answer.
      if (!ReadConsoleInputW(in_, records, 16, &count)) return Closed(kDialogNotShown);
      for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        std::optional<DistributionButton> button;
        if (record.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE) {
          button = DistributionButton::kEscape;
        } else {
          switch (record.Event.KeyEvent.uChar.UnicodeChar) {
            case L'a':
            case L'A':
            case L'\r':
            case L'\n': button = DistributionButton::kAccept; break;
            case L'r':
            case L'R': button = DistributionButton::kRefuse; break;
            case L'p':
            case L'P': button = DistributionButton::kPostpone; break;
            default: continue;
          }
        }
        if (std::optional<int> result = dialog.Press(*button)) return Closed(*result);
      }
    }
  }

  std::string RunInputDialog(InputDialog& dialog) override {
    Write("\r\n" + dialog.Caption() + "\r\n" + dialog.Prompt() + "\r\n> ");
    std::string value;
    bool offered = false;
    std::string line;
    while (ReadLine(line)) {
      // Enter alone keeps a corrected value that was offered.
      if (offered && line.empty()) return value;
      value = line;
      offered = false;
      while (std::optional<Correction> correction = dialog.Changed(value)) {
        Write(correction->caption + ": " + correction->message + "\r\n");
        if (correction->value == value) break;
        value = correction->value;
        offered = true;
      }
      if (!offered) return value;
      Write("Corrected: " + value + "  (Enter keeps it)\r\n> ");
    }
    // Closed without an answer: the value as it stands.
    Write("\r\n");
    return value;
  }

  MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                               MessageButtons buttons, MessageIcon) override {
    Write("\r\n" + caption + ": " + text + "\r\n");
    if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
    const bool yesNo = buttons == MessageButtons::kYesNo;
    std::string line;
    while (true) {
      Write(yesNo ? "[Y]es / [N]o: " : "[O]K / [C]ancel: ");
      if (!ReadLine(line)) return NegativeAnswer(buttons);
      const std::string word = ToLower1252(line);
      if (yesNo && (word == "y" || word == "yes")) return MessageAnswer::kYes;
      if (yesNo && (word == "n" || word == "no")) return MessageAnswer::kNo;
      if (!yesNo && (word == "o" || word == "ok")) return MessageAnswer::kOk;
      if (!yesNo && (word == "c" || word == "cancel")) return MessageAnswer::kCancel;
    }
  }

 private:
  void ShowCountdown(const std::string& countdown) {
    // Rewritten in place; the blanks cover a longer text before it.
    Write("\rTime remaining: " + countdown + "    ");
  }
  int Closed(int result) {
    Write("\r\n");
    return result;
  }
  // One line without its end, with the console's line editing and echo,
  // converted to ANSI; false at the end of input.
  bool ReadLine(std::string& line) {
    InputMode mode(in_, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    std::u16string text;
    while (true) {
      wchar_t buffer[256];
      DWORD count = 0;
      if (!ReadConsoleW(in_, buffer, 256, &count, nullptr) || count == 0) return false;
      for (DWORD i = 0; i < count; ++i) {
        if (buffer[i] == L'\n') {
          line = Utf16ToAnsi(text);
          return true;
        }
        if (buffer[i] != L'\r' && text.size() < kMaxLineLength) {
          text.push_back(static_cast<char16_t>(buffer[i]));
        }
      }
    }
  }
  void Write(std::string_view ansi) {
    const std::u16string text = AnsiToUtf16(ansi);
    size_t done = 0;
    while (done < text.size()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
      if (!WriteConsoleW(out_, reinterpret_cast<const wchar_t*>(text.data()) + done, chunk,
                         &written, nullptr) ||
          written == 0) {
        return;
      }
      done += written;
    }
  }

  HANDLE in_;
  HANDLE out_;
};

}  // namespace

std::unique_ptr<UserInterface> MakeConsoleUserInterfaceOn(void* input, void* output) {
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode) || !GetConsoleMode(output, &mode)) return nullptr;
  return std::make_unique<WinConsoleInterface>(input, output);
}

std::unique_ptr<UserInterface> MakeConsoleUserInterface() {
  return MakeConsoleUserInterfaceOn(GetStdHandle(STD_INPUT_HANDLE),
                                    GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace platform::ui
