#include "tools/command_options.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>

namespace palimar_tool {
namespace {

bool IsNameChar(char c) {
  return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
         c == '-';
}

bool IsPlaceholderChar(char c) {
  return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
         c == '_' || c == '=';
}

void Add(std::vector<DocumentedOption>& options, DocumentedOption option) {
  const bool known = std::any_of(options.begin(), options.end(),
                                 [&](const DocumentedOption& o) { return o.name == option.name; });
  if (!known) options.push_back(std::move(option));
}

// The option starting at `text[at]` ("--name", then " PLACEHOLDER" when one
// follows after one space); `at` moves past it. Empty name for "--" alone.
DocumentedOption ReadOption(std::string_view text, size_t& at) {
  size_t end = at + 2;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  DocumentedOption option{std::string(text.substr(at, end - at)), ""};
  if (option.name.size() == 2 || !std::islower(static_cast<unsigned char>(option.name[2]))) {
    option.name.clear();
  }
  if (end + 1 < text.size() && text[end] == ' ' && std::isupper(static_cast<unsigned char>(text[end + 1]))) {
    size_t valueEnd = end + 1;
    while (valueEnd < text.size() && IsPlaceholderChar(text[valueEnd])) ++valueEnd;
    option.value = std::string(text.substr(end + 1, valueEnd - end - 1));
    end = valueEnd;
  }
  at = end;
  return option;
}

}  // namespace

std::vector<DocumentedOption> DocumentedOptions(const Subcommand& command) {
  std::vector<DocumentedOption> options;
  const std::string_view synopsis = command.synopsis;
  for (size_t at = synopsis.find("--"); at != std::string_view::npos; at = synopsis.find("--", at)) {
    // Only at the start of a word: "[--json]", "--json".
    if (at > 0 && synopsis[at - 1] != '[' && synopsis[at - 1] != ' ') {
      at += 2;
      continue;
    }
    DocumentedOption option = ReadOption(synopsis, at);
    if (!option.name.empty()) Add(options, std::move(option));
  }
  // The "Options:" table: lines "  --name [PLACEHOLDER]  what it does" up to
  // the next blank line.
  std::istringstream help(command.help);
  bool inTable = false;
  for (std::string line; std::getline(help, line);) {
    if (line == "Options:") {
      inTable = true;
    } else if (line.empty()) {
      inTable = false;
    } else if (inTable && line.rfind("  --", 0) == 0) {
      size_t at = 2;
      DocumentedOption option = ReadOption(line, at);
      if (!option.name.empty()) Add(options, std::move(option));
    }
  }
  Add(options, {"--help", ""});
  return options;
}

std::string CommandWords(const Subcommand& command) {
  std::string words = command.group;
  if (*command.name) words += std::string(" ") + command.name;
  return words;
}

}  // namespace palimar_tool
