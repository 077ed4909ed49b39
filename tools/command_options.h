// The options each command documents, read from its synopsis and the
// "Options:" lines of its help, so that the manual page and the shell
// completion derive from the texts --help shows and cannot drift from them.
#pragma once

#include <string>
#include <vector>

#include "tools/command.h"

namespace palimar_tool {

struct DocumentedOption {
  std::string name;   // "--vars"
  std::string value;  // its placeholder ("FILE"), "" when it takes no value
};

// In order of first mention, each once, always ending with --help (which
// every command takes) when the texts do not name it.
std::vector<DocumentedOption> DocumentedOptions(const Subcommand& command);

// "nodedb check", or "unscramble" for a one-word command.
std::string CommandWords(const Subcommand& command);

}  // namespace palimar_tool
