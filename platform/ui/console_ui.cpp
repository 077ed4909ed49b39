// The console dialogs on a POSIX terminal: text on standard output in
// UTF-8, lines and keys from standard input. Single keys come with line
// editing and echo switched off, so that a countdown can tick on one line
// meanwhile.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/text.h"
#include "platform/ui/console_dialogs.h"

namespace platform::ui {
namespace {

// Longer lines are cut: nobody types more at a prompt.
constexpr size_t kMaxLineLength = 32 * 1024;

class PosixTerminal final : public ConsoleTerminal {
 public:
  PosixTerminal(int in, int out) : in_(in), out_(out) {}

  void Write(std::string_view ansi) override {
    const std::string text = AnsiToUtf8(ansi);
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(out_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  void RewriteLine(std::string_view ansi) override {
    // Carriage return, the text, and clear to the end of the line.
    Write("\r" + std::string(ansi) + "\x1b[K");
  }

  bool ReadLine(std::string& line) override {
    std::string utf8;
    char c;
    while (true) {
      const ssize_t n = read(in_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      if (c == '\n') break;
      if (c != '\r' && utf8.size() < kMaxLineLength) utf8.push_back(c);
    }
    line = Utf8ToAnsi(utf8);
    return true;
  }

  void BeginKeys() override {
    if (tcgetattr(in_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    keys_ = tcsetattr(in_, TCSANOW, &raw) == 0;
  }
  void EndKeys() override {
    if (keys_) tcsetattr(in_, TCSANOW, &saved_);
    keys_ = false;
  }

  std::optional<std::string> WaitForKeys(int64_t milliseconds) override {
    pollfd fd{in_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(milliseconds < 0 ? -1 : milliseconds));
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) return std::string();
    char buffer[64];
    const ssize_t n = read(in_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return std::string();
    // Without line editing a read may find nothing; a hang-up or an error
    // means the terminal went away.
    if (n == 0 && (fd.revents & POLLHUP) == 0) return std::string();
    if (n <= 0) return std::nullopt;
    std::string keys;
    for (ssize_t i = 0; i < n; ++i) {
      // An Escape that starts a key's sequence (an arrow, a function key)
      // is that key, no Escape; the rest of the read goes with it.
      if (buffer[i] == kEscapeKey && i + 1 < n) break;
      keys.push_back(buffer[i] == '\n' ? '\r' : buffer[i]);
    }
    return keys;
  }

  void FlushTypeahead() override { tcflush(in_, TCIFLUSH); }

 private:
  int in_;
  int out_;
  termios saved_{};
  bool keys_ = false;
};

}  // namespace

std::unique_ptr<UserInterface> MakeConsoleUserInterface() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  return MakeConsoleDialogs(std::make_unique<PosixTerminal>(STDIN_FILENO, STDOUT_FILENO));
}

}  // namespace platform::ui
