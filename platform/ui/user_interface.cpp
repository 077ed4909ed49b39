#include "platform/ui/user_interface.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/text.h"

namespace platform::ui {
namespace {

class SteadyClock final : public Clock {
 public:
  int64_t NowMilliseconds() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// Why no interface could be had, said when a question comes.
std::string& NoInterfaceReason() {
  static std::string reason = "there is no user interface";
  return reason;
}

class NoInterface final : public UserInterface {
 public:
  const char* Name() const override { return "none"; }
  int RunDistributionDialog(DistributionDialog& dialog) override {
    ReportNotShown(DescribeQuestion(dialog), NoInterfaceReason());
    return kDialogNotShown;
  }
  std::string RunInputDialog(InputDialog& dialog) override {
    ReportNotShown(DescribeQuestion(dialog), NoInterfaceReason());
    return {};
  }
  MessageAnswer ShowMessageBox(const std::string& text, const std::string&,
                               MessageButtons buttons, MessageIcon) override {
    ReportNotShown(DescribeQuestion(buttons, text), NoInterfaceReason());
    return NegativeAnswer(buttons);
  }
};

Clock* g_clock = nullptr;
UserInterface* g_ui = nullptr;

// The interface of a run without an answers file: it does not change while
// the process lives.
UserInterface& InteractiveInterface() {
  // Never destroyed: a dialog may still be asked for from a static
  // destructor.
  static UserInterface* chosen = [] {
    // Text prompts when asked for, where there would be dialogs (always on
    // Windows, whose programs have a desktop).
    const char* asked = std::getenv("PALIMAR_UI");
    if (asked != nullptr && std::string_view(asked) == "console") {
      if (std::unique_ptr<UserInterface> ui = MakeConsoleUserInterface()) return ui.release();
    }
    if (std::unique_ptr<UserInterface> ui = MakeGraphicalUserInterface()) return ui.release();
    if (std::unique_ptr<UserInterface> ui = MakeConsoleUserInterface()) return ui.release();
    const char* display = std::getenv("DISPLAY");
    NoInterfaceReason() =
        std::string("there is no user interface: ") +
        (display == nullptr || *display == '\0'
             ? "DISPLAY is not set"
             : "the X display '" + std::string(display) + "' cannot be opened") +
        ", standard input and output are not both a terminal, and PALIMAR_UI_ANSWERS names no "
        "answers file";
    return &NoUserInterface();
  }();
  return *chosen;
}

}  // namespace

Clock& SystemClock() {
  static SteadyClock clock;
  return clock;
}

Clock& CurrentClock() { return g_clock ? *g_clock : SystemClock(); }

ScopedClock::ScopedClock(Clock& clock) : previous_(g_clock) { g_clock = &clock; }
ScopedClock::~ScopedClock() { g_clock = previous_; }

MessageAnswer NegativeAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kYesNo: return MessageAnswer::kNo;
    case MessageButtons::kOkCancel: return MessageAnswer::kCancel;
    case MessageButtons::kOk: break;
  }
  return MessageAnswer::kOk;
}

void ReportNotShown(const std::string& why) {
  std::fprintf(stderr, "palimar: a question was not shown: %s\n", why.c_str());
}

void ReportNotShown(const std::string& question, const std::string& why) {
  std::fprintf(stderr, "palimar: %s was not shown: %s\n", question.c_str(), why.c_str());
}

std::string DescribeQuestion(std::string_view kind, std::string_view text) {
  // Enough of the text to know the question again on one line.
  constexpr size_t kShown = 60;
  std::string shown = AnsiToUtf8(text.substr(0, kShown));
  for (char& c : shown) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (text.size() > kShown) shown += "...";
  return "the " + std::string(kind) + " \"" + shown + "\"";
}

std::string DescribeQuestion(DistributionDialog& dialog) {
  return DescribeQuestion("distribution question", dialog.Message());
}

std::string DescribeQuestion(InputDialog& dialog) {
  return DescribeQuestion("input question", dialog.Prompt());
}

std::string DescribeQuestion(MessageButtons buttons, std::string_view text) {
  switch (buttons) {
    case MessageButtons::kYesNo: return DescribeQuestion("Yes/No question", text);
    case MessageButtons::kOkCancel: return DescribeQuestion("OK/Cancel question", text);
    case MessageButtons::kOk: break;
  }
  return DescribeQuestion("message", text);
}

UserInterface& NoUserInterface() {
  static NoInterface none;
  return none;
}

UserInterface& CurrentUserInterface() {
  if (g_ui != nullptr) return *g_ui;
  const char* answers = std::getenv("PALIMAR_UI_ANSWERS");
  if (answers == nullptr || *answers == '\0') return InteractiveInterface();
  // One answers file at a time; it is read on from where the last question
  // left it until the variable names another.
  static std::mutex lock;
  static std::string file;
  static std::unique_ptr<UserInterface> fromFile;
  std::lock_guard<std::mutex> guard(lock);
  if (!fromFile || file != answers) {
    file = answers;
    fromFile = MakeProcessAnswersFileUserInterface(file);
  }
  return *fromFile;
}

ScopedUserInterface::ScopedUserInterface(UserInterface& ui) : previous_(g_ui) { g_ui = &ui; }
ScopedUserInterface::~ScopedUserInterface() { g_ui = previous_; }

}  // namespace platform::ui
