#include "suite/host/variable_prompt.h"

#include "platform/ui/user_interface.h"

namespace suite_host {

std::optional<VariableQuestion> ParseVariableQuestion(std::string_view reference) {
  VariableQuestion question;
  if (reference.size() < 4 || reference.substr(0, 3) != "%[?" || reference.back() != ']') {
    question.prompt = reference;
    return question;
  }
  const std::string_view inner = reference.substr(3, reference.size() - 4);
  const size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  question.type = inner.substr(0, comma);
  // In the prompt every "?" is doubled; the first single one ends it.
  for (size_t i = comma + 1; i < inner.size(); ++i) {
    if (inner[i] != '?') {
      question.prompt += inner[i];
    } else if (i + 1 < inner.size() && inner[i + 1] == '?') {
      question.prompt += '?';
      ++i;
    } else {
      question.name = inner.substr(i + 1);
      return question.name.empty() ? std::nullopt : std::optional(question);
    }
  }
  return std::nullopt;
}

namespace {

// The host's own input question: its prompt, and no input rules (the kind
// of value is the script author's business, not the host's).
class VariableInputDialog final : public platform::ui::InputDialog {
 public:
  explicit VariableInputDialog(const VariableQuestion& question) : question_(question) {}
  std::string Caption() override { return question_.name.empty() ? "Palimar" : question_.name; }
  std::string Prompt() override { return question_.prompt; }
  std::optional<platform::ui::Correction> Changed(const std::string&) override {
    return std::nullopt;
  }

 private:
  const VariableQuestion& question_;
};

}  // namespace

std::optional<std::string> AskVariableQuestion(const VariableQuestion& question) {
  platform::ui::UserInterface& ui = platform::ui::CurrentUserInterface();
  if (&ui == &platform::ui::NoUserInterface()) return std::nullopt;
  VariableInputDialog dialog(question);
  std::string answer = ui.RunInputDialog(dialog);
  // An input dialog that could not be shown answers empty; an empty answer
  // leaves the reference unresolved rather than defining an empty value.
  if (answer.empty()) return std::nullopt;
  return answer;
}

}  // namespace suite_host
