/*
 * Checks a parsed package script line by line without running any command. CheckScript feeds each
 * line in order to one Checker, which asks the component for the command's dispatch identifier and
 * whether it accepts the version. It then applies the syntax table's rules for that identifier to
 * the parameter fields. The set of defined variable names grows as lines are checked, from --var
 * style names given up front, variable fields, prompting references and answered questions, so
 * each reference is judged only against lines before it.
 */
#include "suite/host/script_check.h"

#include <string_view>

#include "pkbatch/script_syntax.h"
#include "platform/text.h"
#include "suite/host/script_runner.h"
#include "suite/host/variable_prompt.h"

namespace suite_host {

namespace syntax = pkbatch::script_syntax;

// Orders by Windows-1252 uppercase copies, so "Path" and "PATH" are one entry in a VariableNames
// set.
bool NameLess::operator()(const std::string& a, const std::string& b) const {
  return platform::ToUpper1252(a) < platform::ToUpper1252(b);
}

namespace {

// The syntax error's number and name, as the component reports it.
constexpr char kSyntaxError[] = "error -111 (BATCH_E_SYNTAX)";

// Splits at every comma without trimming: n commas give n+1 fields, and empty text gives one empty
// field. For example, "C:, 1" gives "C:" and " 1".
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// `text` with each reference cut to "%[]": its value is known only at run
// time, and a prompting reference's comma separates no fields.
std::string MaskReferences(std::string_view text) {
  // An unclosed "%[" leaves close at npos, so the rest of the text is appended unchanged. For
  // example, "A, %[?Q, X?N], B" becomes "A, %[], B".
  std::string masked;
  for (size_t at = 0;;) {
    const size_t open = text.find("%[", at);
    const size_t close = open == std::string_view::npos ? open : text.find(']', open);
    if (close == std::string_view::npos) return masked.append(text.substr(at));
    masked.append(text.substr(at, open - at)).append("%[]");
    at = close + 1;
  }
}

std::string WordList(std::span<const std::string_view> words) {
  std::string list;
  for (std::string_view word : words) {
    if (!list.empty()) list += ", ";
    list += word;
  }
  return list;
}

class Checker {
 public:
  Checker(BatchObject& object, VariableNames defined)
      : object_(object), defined_(std::move(defined)) {}

  void Check(const ScriptLine& line) {
    // Blank and comment lines give no findings. Line_ is set only for command lines, so Add
    // attributes each message to the line being checked.
    if (!line.command) return;
    line_ = line.number;
    if (!line.error.empty()) return Add(line.error);
    // Lines for another component are skipped unchecked.
    if (!platform::EqualsNoCase1252(line.component, kComponentName)) return;
    DISPID id = 0;
    if (platform::com::Failed(object_.IdOf(line.name, id))) {
      return Add(std::string(kComponentName) + " has no command '" + line.name + "'");
    }
    DISPID verify = 0;
    // Only S_OK from VerifyVersion accepts the version; S_FALSE or a failed call both count as
    // refused.
    if (platform::com::Failed(object_.IdOf("VerifyVersion", verify)) ||
        object_.Call(verify, line.version).status != platform::com::S_OK) {
      return Add("command version '" + line.version + "' is not one the component accepts");
    }
    if (!line.warning.empty()) Add(line.warning);
    const syntax::CommandSyntax* command = syntax::FindCommand(id);
    // A command with no syntax table entry gets only the checks above.
    if (command == nullptr) return;
    CheckReferences(*command, line.name, line.parameters);
    // For an expanding command, references are masked before fields are split, so a comma inside a
    // prompting reference does not split a field.
    const std::string fields =
        command->expands ? MaskReferences(line.parameters) : line.parameters;
    if (id == pkbatch::DISPID_DiscoveryVariable) {
      CheckDiscovery(*command, fields);
    } else if (id == pkbatch::DISPID_GlobalVariablePrompt) {
      // The question is parsed from the unmasked parameters, so its name and prompt text are
      // intact.
      const auto question = ParseVariableQuestion(line.parameters);
      if (question && question->name.empty()) {
        Add("GlobalVariablePrompt '" + line.parameters +
            "' names no variable (NAME or NAME, PROMPT): the host asks nothing");
      } else if (question) {
        defined_.insert(question->name);
      }
    } else {
      CheckFields(*command, line.name, fields);
    }
    // Prompted names are added only after the whole line is checked. A reference later on the same
    // line to a name its own prompt defines is therefore still reported.
    for (std::string& name : prompted_) defined_.insert(std::move(name));
    prompted_.clear();
  }

  std::vector<ScriptFinding> findings;

 private:
  void Add(std::string message) { findings.push_back({line_, std::move(message)}); }

  // Each "%[NAME]" must name a variable defined before this line, and
  // reach a command that expands it; "%[?...?NAME]" defines NAME.
  void CheckReferences(const syntax::CommandSyntax& command, const std::string& name,
                       std::string_view text) {
    // The scan resumes two characters past each "%[", and an unclosed one ends the scan for the
    // line.
    for (size_t at = text.find("%["); at != std::string_view::npos; at = text.find("%[", at + 2)) {
      const size_t close = text.find(']', at);
      if (close == std::string_view::npos) return;
      const std::string reference(text.substr(at, close + 1 - at));
      if (!command.expands) {
        Add(name + " does not expand references: " + reference + " reaches it as written");
        continue;
      }
      if (reference.rfind("%[?", 0) == 0) {
        if (auto question = ParseVariableQuestion(reference)) prompted_.push_back(question->name);
        continue;
      }
      // Strips "%[" and "]": "%[TARGET]" names TARGET.
      const std::string variable = reference.substr(2, reference.size() - 3);
      if (!defined_.contains(variable)) {
        Add(reference + " refers to a variable that no earlier line, --var or --vars defines");
      }
    }
  }

  void CheckDiscovery(const syntax::CommandSyntax& command, std::string_view text) {
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() < 2) {
      return Add("DiscoveryVariable needs a sub-command and its parameters; it fails with " +
                 std::string(kSyntaxError));
    }
    // The administrator's question, answered at translation.
    if (fields[0] == syntax::kPromptAdministrator) {
      // The answer's variable name is the second field with blanks trimmed from both ends.
      defined_.insert(std::string(WithoutTrailingBlanks(WithoutLeadingBlanks(fields[1]))));
      return;
    }
    // A wrong sub-command word already produced a finding, so its fields are not checked.
    if (!CheckWord(command.keywords[0], "DiscoveryVariable", fields[0])) return;
    for (size_t i = 0; i < std::size(syntax::kSubCommands); ++i) {
      if (syntax::kSubCommands[i] != fields[0]) continue;
      const syntax::CommandSyntax* sub = syntax::FindCommand(syntax::kSubCommandIds[i]);
      // Fields has at least two entries here, so a comma exists. The sub-command's own fields
      // start after it, with leading blanks dropped.
      const size_t comma = text.find(',');
      if (sub != nullptr) {
        CheckFields(*sub, std::string(fields[0]), WithoutLeadingBlanks(text.substr(comma + 1)));
      }
    }
  }

  void CheckFields(const syntax::CommandSyntax& command, const std::string& name,
                   std::string_view text) {
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() < static_cast<size_t>(command.minFields)) {
      return Add(name + " needs at least " + std::to_string(command.minFields) +
                 " parameters separated by commas; it fails with " + kSyntaxError);
    }
    for (size_t i = 1; i < fields.size(); ++i) {
      // Bit i of fromTwoAfterComma marks field i as read from two characters after its comma.
      // Without the blank, the field loses its first character: ",C:" reads as ":". The message
      // numbers the field from one.
      if ((command.fromTwoAfterComma >> i & 1) == 0) continue;
      const std::string_view field = fields[i];
      if (field.empty() || field.front() == ' ') continue;
      Add(name + " reads its parameter " + std::to_string(i + 1) +
          " from two characters after the comma: '," + std::string(field) + "' reads as '" +
          std::string(field.substr(1)) + "'; write ', " + std::string(field) + "'");
    }
    for (const syntax::KeywordField& keywords : command.keywords) {
      // A keyword position beyond the fields present is not checked.
      if (keywords.field < 0 || static_cast<size_t>(keywords.field) >= fields.size()) continue;
      // A keyword rule with whenOperation applies only when the third field, blanks dropped,
      // equals that word.
      if (!keywords.whenOperation.empty() &&
          (fields.size() <= 2 || WithoutLeadingBlanks(fields[2]) != keywords.whenOperation)) {
        continue;
      }
      CheckWord(keywords, name, fields[keywords.field]);
    }
    if (command.variableField >= 0 && static_cast<size_t>(command.variableField) < fields.size()) {
      // The variable name is defined as written in its field, leading blank included.
      defined_.insert(std::string(fields[command.variableField]));
    }
  }

  // False when the word is wrong.
  bool CheckWord(const syntax::KeywordField& keywords, const std::string& name,
                 std::string_view field) {
    // Field 0 is compared as written; later fields drop the blank after their comma first.
    std::string_view word = keywords.field == 0 ? field : WithoutLeadingBlanks(field);
    // For upToBackslash only the text before the first backslash is compared, so "C:\TEMP"
    // compares "C:".
    if (keywords.upToBackslash) word = word.substr(0, word.find('\\'));
    // What a reference gives is known at run time only.
    if (word.find("%[") != std::string_view::npos) return true;
    for (std::string_view known : keywords.words) {
      if (word == known) return true;
    }
    // A word that matches only without regard to case or outer blanks is reported as a near miss,
    // because the command compares exactly.
    for (std::string_view known : keywords.words) {
      if (platform::EqualsNoCase1252(WithoutTrailingBlanks(WithoutLeadingBlanks(word)), known)) {
        Add("'" + std::string(word) + "' is not '" + std::string(known) + "': " + name +
            " compares it exactly, case and blanks as written");
        return false;
      }
    }
    // An open word list accepts any other word without a finding.
    if (!keywords.closed) return true;
    Add("'" + std::string(word) + "' is none of the words " + name + " knows there (" +
        WordList(keywords.words) + ")");
    return false;
  }

  BatchObject& object_;
  VariableNames defined_;
  std::vector<std::string> prompted_;
  size_t line_ = 0;
};

}  // namespace

std::vector<ScriptFinding> CheckScript(const std::vector<ScriptLine>& lines, BatchObject& object,
                                       VariableNames defined) {
  Checker checker(object, std::move(defined));
  for (const ScriptLine& line : lines) checker.Check(line);
  // Moving out the checker's findings avoids copying them; the checker is not used after this.
  return std::move(checker.findings);
}

}  // namespace suite_host
