#include "platform/ui/console_dialogs.h"

#include <algorithm>

#include "platform/text.h"

namespace platform::ui {
namespace {

// The terminal in single-key mode while it lives.
class SingleKeys {
 public:
  explicit SingleKeys(ConsoleTerminal& terminal) : terminal_(terminal) { terminal_.BeginKeys(); }
  ~SingleKeys() { terminal_.EndKeys(); }
  SingleKeys(const SingleKeys&) = delete;
  SingleKeys& operator=(const SingleKeys&) = delete;

 private:
  ConsoleTerminal& terminal_;
};

std::optional<DistributionButton> ButtonOfKey(char key) {
  switch (key) {
    case 'a':
    case 'A':
    case '\r':
    case '\n': return DistributionButton::kAccept;
    case 'r':
    case 'R': return DistributionButton::kRefuse;
    case 'p':
    case 'P': return DistributionButton::kPostpone;
    case kEscapeKey: return DistributionButton::kEscape;
    default: return std::nullopt;
  }
}

class ConsoleDialogs final : public UserInterface {
 public:
  explicit ConsoleDialogs(std::unique_ptr<ConsoleTerminal> terminal)
      : terminal_(std::move(terminal)) {}

  const char* Name() const override { return "console"; }

  int RunDistributionDialog(DistributionDialog& dialog) override {
    // Keys typed before the question (an Enter meant for an earlier one)
    // are no answer to it.
    terminal_->FlushTypeahead();
    Write("\n" + dialog.Caption() + "\n");
    if (!dialog.Message().empty()) Write(dialog.Message() + "\n");
    std::string keys = "[A]ccept";
    if (dialog.RefuseEnabled()) keys += "  [R]efuse";
    if (dialog.PostponeEnabled()) keys += "  [P]ostpone";
    // Escape postpones while it can, else it accepts.
    Write(keys + (dialog.PostponeEnabled() ? "  (Enter accepts, Esc postpones)\n"
                                           : "  (Enter and Esc accept)\n"));

    SingleKeys mode(*terminal_);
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
      const int64_t wait =
          counting ? std::clamp<int64_t>(nextTick - now, 0, kTickMilliseconds) : -1;
      // A terminal that went away leaves nobody to answer.
      std::optional<std::string> typed = terminal_->WaitForKeys(wait);
      if (!typed) return Closed(kDialogNotShown);
      for (char key : *typed) {
        std::optional<DistributionButton> button = ButtonOfKey(key);
        if (!button) continue;
        if (std::optional<int> result = dialog.Press(*button)) return Closed(*result);
      }
    }
  }

  std::string RunInputDialog(InputDialog& dialog) override {
    Write("\n" + dialog.Caption() + "\n" + dialog.Prompt() + "\n> ");
    std::string value;
    bool offered = false;
    std::string line;
    while (terminal_->ReadLine(line)) {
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
      if (!terminal_->ReadLine(line)) return NegativeAnswer(buttons);
      const std::string word = ToLower1252(line);
      if (yesNo && (word == "y" || word == "yes")) return MessageAnswer::kYes;
      if (yesNo && (word == "n" || word == "no")) return MessageAnswer::kNo;
      if (!yesNo && (word == "o" || word == "ok")) return MessageAnswer::kOk;
      if (!yesNo && (word == "c" || word == "cancel")) return MessageAnswer::kCancel;
    }
  }

 private:
  void Write(std::string_view ansi) { terminal_->Write(ansi); }
  void ShowCountdown(const std::string& countdown) {
    terminal_->RewriteLine("Time remaining: " + countdown);
  }
  int Closed(int result) {
    Write("\n");
    return result;
  }

  std::unique_ptr<ConsoleTerminal> terminal_;
};

}  // namespace

std::unique_ptr<UserInterface> MakeConsoleDialogs(std::unique_ptr<ConsoleTerminal> terminal) {
  return std::make_unique<ConsoleDialogs>(std::move(terminal));
}

}  // namespace platform::ui
