// The one place where the host asks a person for a variable's value: the
// prompting references "%[?TYPE,PROMPT?NAME]" that translation hands over,
// and the free text of GlobalVariablePrompt. The platform's user interface
// asks it; with none available, or an empty answer, the reference is left
// unresolved, which the component treats as "the host does not know".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace suite_host {

struct VariableQuestion {
  std::string name;    // the variable to define; empty when the text names none
  std::string prompt;  // the question as shown, question marks undoubled
  std::string type;    // "Directory", "Text", ... ; empty for GlobalVariablePrompt's text
};

// Splits "%[?TYPE,PROMPT?NAME]" (the prompt's own question marks doubled).
// Any other text is GlobalVariablePrompt's: "NAME" or "NAME, PROMPT" asks
// for the global variable NAME (a name without blanks, commas, "%", "?",
// "[", "]" or "="); a text that names no variable is a question with an
// empty name and the whole text as its prompt, which the host does not
// ask (its answer would have nowhere to go). nullopt for a prompting
// reference without its separating "?".
std::optional<VariableQuestion> ParseVariableQuestion(std::string_view reference);

// Asks the question; nullopt when nobody answers (a question that cannot be
// shown is said on stderr by the user interface). Texts are ANSI.
std::optional<std::string> AskVariableQuestion(const VariableQuestion& question);

}  // namespace suite_host
