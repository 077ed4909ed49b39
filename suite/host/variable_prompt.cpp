#include "suite/host/variable_prompt.h"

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

std::optional<std::string> AskVariableQuestion(const VariableQuestion&) {
  // No user-interface seam yet: nobody to ask.
  return std::nullopt;
}

}  // namespace suite_host
