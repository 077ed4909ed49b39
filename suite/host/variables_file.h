// Variables a script run starts with: NAME=VALUE definitions, given one by
// one or as the lines of a variables file (Windows-1252, CR LF or LF; blank
// lines and lines whose first non-blank is ';' are passed over). A later
// definition of a name overrides an earlier one.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace suite_host {

// Names and values (ANSI) in the order they were defined.
using VariableDefinitions = std::vector<std::pair<std::string, std::string>>;

// Appends `ansi` ("NAME=VALUE" with a name); false when it is no definition.
bool AddVariableDefinition(std::string_view ansi, VariableDefinitions& variables);

// Appends the definitions of a variables file's content; false with `error`
// (UTF-8, naming `source` and the line) at the first line that is none.
bool ParseVariables(std::string_view content, const std::string& source,
                    VariableDefinitions& variables, std::string& error);

// The same for the file at `path`, also false when it cannot be read.
bool ReadVariablesFile(const std::string& path, VariableDefinitions& variables,
                       std::string& error);

}  // namespace suite_host
