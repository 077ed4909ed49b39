/*
 * Turns NAME=VALUE text into an ordered list of name and value pairs. ParseVariables walks the
 * lines and hands each meaningful one to AddVariableDefinition, and ReadVariablesFile reads the
 * file before parsing it. All three append to the caller's list, so a later pair for a name just
 * follows the earlier one.
 */
#include "suite/host/variables_file.h"

#include "platform/text.h"
#include "platform/text_lines.h"
#include "suite/host/script_file.h"

namespace suite_host {

bool AddVariableDefinition(std::string_view ansi, VariableDefinitions& variables) {
  // Splitting at the first '=' keeps any later '=' in the value, so "B=x=y" gives "B" and "x=y".
  // An '=' at position 0 would give an empty name and is refused.
  const size_t equals = ansi.find('=');
  if (equals == std::string_view::npos || equals == 0) return false;
  variables.emplace_back(ansi.substr(0, equals), ansi.substr(equals + 1));
  return true;
}

bool ParseVariables(std::string_view content, const std::string& source,
                    VariableDefinitions& variables, std::string& error) {
  size_t number = 0;
  platform::TextLine line;
  for (size_t pos = 0; platform::NextLine(content, pos, line);) {
    ++number;
    const size_t first = line.text.find_first_not_of(" \t");
    if (first == std::string_view::npos || line.text[first] == ';') continue;
    const std::string_view definition = line.text.substr(first);
    // On failure, definitions from earlier lines stay appended to `variables`.
    if (!AddVariableDefinition(definition, variables)) {
      error = source + " line " + std::to_string(number) + ": '" +
              platform::AnsiToUtf8(definition) + "' is not NAME=VALUE";
      return false;
    }
  }
  return true;
}

bool ReadVariablesFile(const std::string& path, VariableDefinitions& variables,
                       std::string& error) {
  // Read as a script is: the same size limit and the same errors.
  const auto content = ReadScriptFile(path, error);
  return content && ParseVariables(*content, path, variables, error);
}

}  // namespace suite_host
