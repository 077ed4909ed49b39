// The console dialogs on a Windows console: text written with the console
// calls, lines read with the console's own editing, single keys read as key
// events. Text goes through UTF-16, so the console's code page does not
// matter.
#include "platform/win/windows_api.h"

#include <algorithm>
#include <string_view>

#include "platform/text.h"
#include "platform/ui/console_dialogs.h"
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

class WinConsoleTerminal final : public ConsoleTerminal {
 public:
  WinConsoleTerminal(HANDLE in, HANDLE out) : in_(in), out_(out) {}

  void Write(std::string_view ansi) override {
    rewritten_ = 0;
    // The console's line end is a carriage return and a line feed.
    std::string lines;
    for (char c : ansi) {
      if (c == '\n') lines.push_back('\r');
      lines.push_back(c);
    }
    WriteText(AnsiToUtf16(lines));
  }

  void RewriteLine(std::string_view ansi) override {
    // Back to the start of the line; blanks cover what a longer text before
    // left there.
    std::u16string text = AnsiToUtf16(ansi);
    const size_t length = text.size();
    if (length < rewritten_) text.append(rewritten_ - length, u' ');
    rewritten_ = length;
    WriteText(u"\r" + text);
  }

  bool ReadLine(std::string& line) override {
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

  void BeginKeys() override {
    keys_ = GetConsoleMode(in_, &saved_) && SetConsoleMode(in_, ENABLE_PROCESSED_INPUT);
  }
  void EndKeys() override {
    if (keys_) SetConsoleMode(in_, saved_);
    keys_ = false;
  }

  std::optional<std::string> WaitForKeys(int64_t milliseconds) override {
    const DWORD wait =
        milliseconds < 0 ? INFINITE : static_cast<DWORD>(std::min<int64_t>(milliseconds, 60000));
    const DWORD waited = WaitForSingleObject(in_, wait);
    if (waited == WAIT_TIMEOUT) return std::string();
    if (waited != WAIT_OBJECT_0) return std::nullopt;
    INPUT_RECORD records[16];
    DWORD count = 0;
    if (!ReadConsoleInputW(in_, records, 16, &count)) return std::nullopt;
    std::u16string typed;
    std::string keys;
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      if (record.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE) {
        keys += Utf16ToAnsi(typed) + kEscapeKey;
        typed.clear();
      } else if (const wchar_t c = record.Event.KeyEvent.uChar.UnicodeChar; c != 0) {
        typed.push_back(static_cast<char16_t>(c));
      }
    }
    return keys + Utf16ToAnsi(typed);
  }

  void FlushTypeahead() override { FlushConsoleInputBuffer(in_); }

 private:
  void WriteText(const std::u16string& text) {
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
  DWORD saved_ = 0;
  bool keys_ = false;
  // The length of the text RewriteLine last wrote on the current line.
  size_t rewritten_ = 0;
};

}  // namespace

std::unique_ptr<UserInterface> MakeConsoleUserInterfaceOn(void* input, void* output) {
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode) || !GetConsoleMode(output, &mode)) return nullptr;
  return MakeConsoleDialogs(std::make_unique<WinConsoleTerminal>(input, output));
}

std::unique_ptr<UserInterface> MakeConsoleUserInterface() {
  return MakeConsoleUserInterfaceOn(GetStdHandle(STD_INPUT_HANDLE),
                                    GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace platform::ui
