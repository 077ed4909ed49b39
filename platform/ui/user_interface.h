// The user-interface seam: the questions a component puts to the person at
// the computer. What a dialog means (the countdown, what each button does,
// the input rules) stays with the component behind the small interfaces
// below; an implementation only shows, waits and reports. Texts are ANSI
// (Windows-1252); an implementation converts them for its display.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

// Milliseconds on a steady scale. Countdowns run on it, so that a test can
// let a minute pass at once.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowMilliseconds() = 0;
};

// The steady clock of the machine.
Clock& SystemClock();
// SystemClock() unless a ScopedClock is active.
Clock& CurrentClock();

class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// A result of the distribution question that says it could not be asked.
constexpr int kDialogNotShown = -1;
// The period of a countdown tick.
constexpr int64_t kTickMilliseconds = 1000;

enum class DistributionButton { kAccept, kRefuse, kPostpone, kEscape };

// The distribution question: a message, three buttons and a countdown.
class DistributionDialog {
 public:
  virtual ~DistributionDialog() = default;
  virtual std::string Caption() = 0;
  virtual std::string Message() = 0;
  virtual bool RefuseEnabled() = 0;
  virtual bool PostponeEnabled() = 0;
  // The countdown as shown ("1:00"); empty when the dialog has none.
  virtual std::string Countdown() = 0;
  // A second has passed; a result closes the dialog.
  virtual std::optional<int> Tick() = 0;
  // A button or the Escape key; a result closes the dialog. A disabled
  // button gives none.
  virtual std::optional<int> Press(DistributionButton button) = 0;
};

// What an input rule did to a value: the value to put back, and the message
// to show first (with the stop icon).
struct Correction {
  std::string value;
  std::string caption;
  std::string message;
};

// The input question: a prompt, a one-line edit box and OK.
class InputDialog {
 public:
  virtual ~InputDialog() = default;
  virtual std::string Caption() = 0;
  virtual std::string Prompt() = 0;
  // The edit box now holds `value`; a correction when it broke a rule. The
  // corrected value counts as a further change.
  virtual std::optional<Correction> Changed(const std::string& value) = 0;
};

enum class MessageButtons { kOk, kYesNo, kOkCancel };
enum class MessageIcon { kNone, kStop };
enum class MessageAnswer { kOk, kYes, kNo, kCancel };

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // "answers", "graphical", "console" or "none".
  virtual const char* Name() const = 0;
  // Shows `dialog` until it gives a result; kDialogNotShown when it cannot
  // be shown. Ticks come from CurrentClock().
  virtual int RunDistributionDialog(DistributionDialog& dialog) = 0;
  // The edit box's value when the dialog closes, however it closes; empty
  // when it cannot be shown.
  virtual std::string RunInputDialog(InputDialog& dialog) = 0;
  // The button chosen; the negative one (No, Cancel) when the box cannot be
  // shown.
  virtual MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                       MessageButtons buttons, MessageIcon icon) = 0;
};

// The answer a message box gives when it cannot be shown.
MessageAnswer NegativeAnswer(MessageButtons buttons);

// Tells the person running the program, on stderr, that a question was
// not shown and why ("the X display went away"): an implementation that
// answers a question as one that cannot be shown without saying so on its
// display calls it.
void ReportNotShown(const std::string& why);
// The same naming the question, as DescribeQuestion gives it: "palimar:
// the Yes/No question "Continue?" was not shown: WHY".
void ReportNotShown(const std::string& question, const std::string& why);

// A question as the person running the program knows it again: its kind
// and the start of its text (ANSI in, UTF-8 out): `the input question
// "Install where?"`.
std::string DescribeQuestion(std::string_view kind, std::string_view text);
std::string DescribeQuestion(DistributionDialog& dialog);
std::string DescribeQuestion(InputDialog& dialog);
std::string DescribeQuestion(MessageButtons buttons, std::string_view text);

// The implementations. Each may be made directly (tests); none of them
// exits the process or waits forever when its display goes away.
// Answers from a file, one line per question (see README.md).
std::unique_ptr<UserInterface> MakeAnswersFileUserInterface(const std::string& file);
// The same for the process's own answers file: every module of the process
// that makes one for `file` goes on from the answers the others took.
std::unique_ptr<UserInterface> MakeProcessAnswersFileUserInterface(const std::string& file);
// The same from the file's content; `file` names it in complaints.
std::unique_ptr<UserInterface> MakeAnswersTextUserInterface(const std::string& file,
                                                            std::string_view content);
// Dialogs: FLTK windows on the X display named by DISPLAY, null when it
// cannot be opened; on Windows the system's dialogs and message boxes.
std::unique_ptr<UserInterface> MakeGraphicalUserInterface();
// Text prompts on standard input and output; null unless both are a
// terminal (a console on Windows).
std::unique_ptr<UserInterface> MakeConsoleUserInterface();
// Shows nothing.
UserInterface& NoUserInterface();

// The interface the components use, unless a ScopedUserInterface is active:
// the answers file named by PALIMAR_UI_ANSWERS when set (a new name starts
// a new file from its first line), else the first of graphical, console and
// none that can be had, chosen once; PALIMAR_UI=console puts the console
// first.
UserInterface& CurrentUserInterface();

class ScopedUserInterface {
 public:
  explicit ScopedUserInterface(UserInterface& ui);
  ~ScopedUserInterface();
  ScopedUserInterface(const ScopedUserInterface&) = delete;
  ScopedUserInterface& operator=(const ScopedUserInterface&) = delete;

 private:
  UserInterface* previous_;
};

}  // namespace platform::ui
