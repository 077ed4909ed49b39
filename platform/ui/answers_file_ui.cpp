// The unattended user interface: every question takes the next line of an
// answers file. The file is UTF-8 text; blank lines and lines beginning
// with "#" are passed over.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/process_variable.h"
#include "platform/text.h"
#include "platform/text_lines.h"
#include "platform/ui/user_interface.h"

namespace platform::ui {
namespace {

// An answers file is written by hand or by a test; anything larger is not
// one.
constexpr std::streamsize kMaxFileSize = 1 << 20;
// Every character of an input answer may cost a pass of the input rules.
constexpr size_t kMaxInputLength = 32 * 1024;

// The process's own answers file is read by every module that asks (the
// host and each component it loads hold their own copy of this code), so
// the number of answers taken is kept where all of them see it: in the
// process environment, as "PID COUNT FILE". Another process (a child that
// inherits the variable) or another file starts from the first line.
constexpr char kTakenVariable[] = "PALIMAR_UI_ANSWERS_TAKEN";

size_t SharedTaken(const std::string& file) {
  std::string value;
  if (!CurrentEnv().GetEnvironmentVariable(kTakenVariable, value)) return 0;
  unsigned long pid = 0;
  size_t count = 0;
  int used = 0;
  if (std::sscanf(value.c_str(), "%lu %zu %n", &pid, &count, &used) != 2 ||
      pid != CurrentProcessId() || file != value.c_str() + used) {
    return 0;
  }
  return count;
}

void ShareTaken(const std::string& file, size_t count) {
  (void)SetProcessVariable(kTakenVariable, std::to_string(CurrentProcessId()) + " " +
                                               std::to_string(count) + " " + file);
}

// An input answer's text: as written, or between double quotes when it
// must keep blanks at its ends (`input "  two leading"`); the first and
// last quote are taken off, nothing else.
std::string InputText(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return std::string(text);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

class AnswersFileInterface final : public UserInterface {
 public:
  explicit AnswersFileInterface(const std::string& file) : file_(file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      Complain("cannot read the answers file");
      return;
    }
    std::string content(static_cast<size_t>(kMaxFileSize) + 1, '\0');
    in.read(content.data(), kMaxFileSize + 1);
    content.resize(static_cast<size_t>(in.gcount()));
    Take(content);
  }
  AnswersFileInterface(const std::string& file, std::string_view content) : file_(file) {
    Take(content);
  }
  // Keeps the count of answers taken where the other modules of the
  // process see it.
  void ShareWithTheProcess() { shared_ = true; }

  const char* Name() const override { return "answers"; }

  int RunDistributionDialog(DistributionDialog& dialog) override {
    std::string answer;
    if (!Next(DescribeQuestion(dialog), answer)) return kDialogNotShown;
    std::optional<int> result;
    if (answer == "timeout") {
      // The countdown runs out at once: no answer file waits a minute.
      if (dialog.Countdown().empty()) return NotFitting(answer, "it has no countdown");
      for (int ticks = 0; !result; ++ticks) {
        if (ticks > 24 * 60 * 60) return NotFitting(answer, "its countdown never ends");
        result = dialog.Tick();
      }
      return *result;
    }
    if (answer == "accept") {
      result = dialog.Press(DistributionButton::kAccept);
    } else if (answer == "refuse") {
      result = dialog.Press(DistributionButton::kRefuse);
    } else if (answer == "postpone") {
      result = dialog.Press(DistributionButton::kPostpone);
    } else if (answer == "escape") {
      result = dialog.Press(DistributionButton::kEscape);
    } else {
      return NotFitting(answer, "a distribution question");
    }
    if (!result) return NotFitting(answer, "its button is disabled");
    return *result;
  }

  std::string RunInputDialog(InputDialog& dialog) override {
    std::string answer;
    if (!Next(DescribeQuestion(dialog), answer)) return {};
    if (answer != "input" && answer.rfind("input ", 0) != 0) {
      NotFitting(answer, "an input question");
      return {};
    }
    std::string value = Utf8ToAnsi(answer.size() > 6 ? InputText(answer.substr(6)) : std::string());
    if (value.size() > kMaxInputLength) {
      NotFitting("input ...", "longer than 32 KiB");
      return {};
    }
    // The whole text arrives as one change, as if pasted; each correction
    // is a change again.
    while (std::optional<Correction> correction = dialog.Changed(value)) {
      std::fprintf(stderr, "palimar: %s: %s\n", AnsiToUtf8(correction->caption).c_str(),
                   AnsiToUtf8(correction->message).c_str());
      if (correction->value == value) break;  // a rule that cannot be met stops here
      value = correction->value;
    }
    return value;
  }

  MessageAnswer ShowMessageBox(const std::string& text, const std::string&, MessageButtons buttons,
                               MessageIcon) override {
    if (buttons == MessageButtons::kOk) {
      // A notice needs no answer.
      std::fprintf(stderr, "palimar: %s\n", AnsiToUtf8(text).c_str());
      return MessageAnswer::kOk;
    }
    std::string answer;
    if (!Next(DescribeQuestion(buttons, text), answer)) return NegativeAnswer(buttons);
    if (buttons == MessageButtons::kYesNo) {
      if (answer == "yes") return MessageAnswer::kYes;
      if (answer == "no") return MessageAnswer::kNo;
    } else {
      if (answer == "ok") return MessageAnswer::kOk;
      if (answer == "cancel") return MessageAnswer::kCancel;
    }
    NotFitting(answer, "the buttons of the message box");
    return NegativeAnswer(buttons);
  }

 private:
  void Take(std::string_view content) {
    if (content.size() > static_cast<size_t>(kMaxFileSize)) {
      Complain("the answers file is larger than 1 MiB; no answers taken from it");
      return;
    }
    TextLine textLine;
    for (size_t pos = 0; NextLine(content, pos, textLine);) {
      const std::string_view line = Trimmed(textLine.text);
      if (line.empty() || line.front() == '#') continue;
      answers_.emplace_back(line);
    }
  }
  bool Next(const std::string& question, std::string& answer) {
    if (shared_) taken_ = std::max(taken_, SharedTaken(file_));
    if (taken_ >= answers_.size()) {
      Complain("no answer left for " + question);
      return false;
    }
    answer = answers_[taken_++];
    if (shared_) ShareTaken(file_, taken_);
    // The word is not case-sensitive; the text of an input answer is.
    for (size_t i = 0; i < answer.size() && answer[i] != ' '; ++i) {
      if (answer[i] >= 'A' && answer[i] <= 'Z') answer[i] = static_cast<char>(answer[i] + 32);
    }
    return true;
  }
  int NotFitting(const std::string& answer, const std::string& why) {
    Complain("answer \"" + answer + "\" does not fit: " + why);
    return kDialogNotShown;
  }
  void Complain(const std::string& what) {
    std::fprintf(stderr, "palimar: %s: %s\n", file_.c_str(), what.c_str());
  }

  std::string file_;
  std::vector<std::string> answers_;
  size_t taken_ = 0;
  bool shared_ = false;
};

}  // namespace

std::unique_ptr<UserInterface> MakeAnswersFileUserInterface(const std::string& file) {
  return std::make_unique<AnswersFileInterface>(file);
}

std::unique_ptr<UserInterface> MakeProcessAnswersFileUserInterface(const std::string& file) {
  auto ui = std::make_unique<AnswersFileInterface>(file);
  ui->ShareWithTheProcess();
  return ui;
}

std::unique_ptr<UserInterface> MakeAnswersTextUserInterface(const std::string& file,
                                                            std::string_view content) {
  return std::make_unique<AnswersFileInterface>(file, content);
}

}  // namespace platform::ui
