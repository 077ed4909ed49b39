// The user interface on a terminal: the questions as text on standard
// output, the answers from standard input. The distribution question reads
// single keys so that its countdown can tick on one line meanwhile; the
// other questions read whole lines.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/text.h"
#include "platform/ui/user_interface.h"

namespace platform::ui {
namespace {

// Longer lines are cut: nobody types more at a prompt.
constexpr size_t kMaxLineLength = 32 * 1024;
constexpr char kEscape = '\x1b';

// The terminal without line editing and echo while it lives.
class SingleKeyMode {
 public:
  explicit SingleKeyMode(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~SingleKeyMode() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  SingleKeyMode(const SingleKeyMode&) = delete;
  SingleKeyMode& operator=(const SingleKeyMode&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

class ConsoleInterface final : public UserInterface {
 public:
  ConsoleInterface(int in, int out) : in_(in), out_(out) {}

  const char* Name() const override { return "console"; }

  int RunDistributionDialog(DistributionDialog& dialog) override {
    // Keys typed before the question (an Enter meant for an earlier one)
    // are no answer to it.
    tcflush(in_, TCIFLUSH);
    Write("\n" + dialog.Caption() + "\n");
    if (!dialog.Message().empty()) Write(dialog.Message() + "\n");
    std::string keys = "[A]ccept";
    if (dialog.RefuseEnabled()) keys += "  [R]efuse";
    if (dialog.PostponeEnabled()) keys += "  [P]ostpone";
    // Escape postpones while it can, else it accepts.
    Write(keys + (dialog.PostponeEnabled() ? "  (Enter accepts, Esc postpones)\n"
                                           : "  (Enter and Esc accept)\n"));

    SingleKeyMode mode(in_);
    Clock& clock = CurrentClock();
    const bool counting = !dialog.Countdown().empty();
    if (counting) ShowCountdown(dialog.Countdown());
    int64_t nextTick = clock.NowMilliseconds() + kTickMilliseconds;
    while (true) {
      int64_t now = clock.NowMilliseconds();
      if (counting && now >= nextTick) {
        nextTick += kTickMilliseconds;
        if (std::optional<int> result = dialog.Tick()) return Closed(*result);
        ShowCountdown(dialog.Countdown());
        continue;
      }
      const int wait =
          counting ? static_cast<int>(std::clamp<int64_t>(nextTick - now, 0, kTickMilliseconds))
                   : -1;
      pollfd fd{in_, POLLIN, 0};
      int ready = poll(&fd, 1, wait);
      if (ready < 0 && errno != EINTR) return Closed(kDialogNotShown);
      if (ready <= 0) continue;
      char buffer[64];
      ssize_t n = read(in_, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // Without line editing a read may find nothing; a hang-up or an error
      // means the terminal went away and nobody is left to answer.
      if (n == 0 && (fd.revents & POLLHUP) == 0) continue;
      if (n <= 0) return Closed(kDialogNotShown);
      for (ssize_t i = 0; i < n; ++i) {
        std::optional<DistributionButton> button;
        switch (buffer[i]) {
          case 'a':
          case 'A':
          case '\r':
          case '\n': button = DistributionButton::kAccept; break;
          case 'r':
          case 'R': button = DistributionButton::kRefuse; break;
          case 'p':
          case 'P': button = DistributionButton::kPostpone; break;
          case kEscape:
            // A lone Escape; one that starts a key's sequence is that key.
            if (i + 1 < n) {
              i = n;
              continue;
            }
            button = DistributionButton::kEscape;
            break;
          default: continue;
        }
        if (std::optional<int> result = dialog.Press(*button)) return Closed(*result);
      }
    }
  }

  std::string RunInputDialog(InputDialog& dialog) override {
    Write("\n" + dialog.Caption() + "\n" + dialog.Prompt() + "\n> ");
    std::string value;
    bool offered = false;
    std::string line;
    while (ReadLine(line)) {
      // Enter alone keeps a corrected value that was offered.
      if (offered && line.empty()) return value;
      value = line;
      offered = false;
      while (std::optional<Correction> correction = dialog.Changed(value)) {
        Write(correction->caption + ": " + correction->message + "\n");
        if (correction->value == value) break;
        value = correction->value;
        offered = true;
      }
      if (!offered) return value;
      Write("Corrected: " + value + "  (Enter keeps it)\n> ");
    }
    // Closed without an answer: the value as it stands.
    Write("\n");
    return value;
  }

  MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                               MessageButtons buttons, MessageIcon) override {
    Write("\n" + caption + ": " + text + "\n");
    if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
    const bool yesNo = buttons == MessageButtons::kYesNo;
    std::string line;
    while (true) {
      Write(yesNo ? "[Y]es / [N]o: " : "[O]K / [C]ancel: ");
      if (!ReadLine(line)) return NegativeAnswer(buttons);
      std::string word = ToLower1252(line);
      if (yesNo && (word == "y" || word == "yes")) return MessageAnswer::kYes;
      if (yesNo && (word == "n" || word == "no")) return MessageAnswer::kNo;
      if (!yesNo && (word == "o" || word == "ok")) return MessageAnswer::kOk;
      if (!yesNo && (word == "c" || word == "cancel")) return MessageAnswer::kCancel;
    }
  }

 private:
  void ShowCountdown(const std::string& countdown) {
    // Carriage return and clear to the end: the line is rewritten in place.
    Write("\rTime remaining: " + countdown + "\x1b[K");
  }
  int Closed(int result) {
    Write("\n");
    return result;
  }
  // One line without its end, converted to ANSI; false at the end of input.
  bool ReadLine(std::string& line) {
    std::string utf8;
    char c;
    while (true) {
      ssize_t n = read(in_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      if (c == '\n') break;
      if (c != '\r' && utf8.size() < kMaxLineLength) utf8.push_back(c);
    }
    line = Utf8ToAnsi(utf8);
    return true;
  }
  void Write(std::string_view ansi) {
    std::string text = AnsiToUtf8(ansi);
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(out_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  int in_;
  int out_;
};

}  // namespace

std::unique_ptr<UserInterface> MakeConsoleUserInterface() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  return std::make_unique<ConsoleInterface>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace platform::ui
