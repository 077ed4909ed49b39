#include "suite/host/variable_prompt.h"

#include "platform/ui/user_interface.h"

namespace suite_host {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// GlobalVariablePrompt's "NAME" or "NAME, PROMPT".
VariableQuestion GlobalQuestion(std::string_view text) {
  VariableQuestion question;
  const size_t comma = text.find(',');
  const std::string_view name = TrimBlanks(text.substr(0, comma));
  if (name.empty() || name.find_first_of(" \t,%?[]=") != std::string_view::npos) {
    question.prompt = text;
    return question;
  }
  question.name = name;
  const std::string_view prompt =
      comma == std::string_view::npos ? std::string_view() : TrimBlanks(text.substr(comma + 1));
  question.prompt = prompt.empty() ? "Value of " + question.name + ":" : std::string(prompt);
  return question;
}

}  // namespace

std::optional<VariableQuestion> ParseVariableQuestion(std::string_view reference) {
  VariableQuestion question;
  if (reference.size() < 4 || reference.substr(0, 3) != "%[?" || reference.back() != ']') {
    return GlobalQuestion(reference);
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
  std::string Caption() override {
    return question_.type.empty() ? "Define Global Variable" : question_.name;
  }
  std::string Prompt() override { return question_.prompt; }
  std::optional<platform::ui::Correction> Changed(const std::string&) override {
    return std::nullopt;
  }

 private:
  const VariableQuestion& question_;
};

}  // namespace

std::optional<std::string> AskVariableQuestion(const VariableQuestion& question) {
  VariableInputDialog dialog(question);
  std::string answer = platform::ui::CurrentUserInterface().RunInputDialog(dialog);
  // An input dialog that could not be shown answers empty; an empty answer
  // leaves the reference unresolved rather than defining an empty value.
  if (answer.empty()) return std::nullopt;
  return answer;
}

}  // namespace suite_host
