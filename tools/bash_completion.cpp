/*
 * Generates a bash script that completes palimar's arguments from the command table. The first
 * word offers the groups plus --help and --version. A case over the groups sets where a command's
 * arguments start (`first`) and, for a group with several commands, completes the command name. A
 * second case over "group command" fills in the options and value-taking options built by the two
 * helpers.
 */
#include "tools/bash_completion.h"

#include <ostream>
#include <string>

#include "tools/command.h"
#include "tools/command_options.h"

namespace palimar_tool {
namespace {

// The words are the table's own (letters, digits and '-'), safe to write
// unquoted into the script.
std::string OptionWords(const Subcommand& command) {
  std::string words;
  for (const DocumentedOption& option : DocumentedOptions(command)) {
    if (!words.empty()) words += ' ';
    words += option.name;
  }
  return words;
}

// Joins the value-taking options with '|' for the script's pattern test. For options --a and --b
// it gives "--a|--b", and a previous word of --b is found as "|--b|" inside "|--a|--b|".
std::string ValueOptions(const Subcommand& command) {
  std::string words;
  for (const DocumentedOption& option : DocumentedOptions(command)) {
    if (option.value.empty()) continue;
    if (!words.empty()) words += '|';
    words += option.name;
  }
  return words;
}

}  // namespace

void WriteBashCompletion(std::ostream& out) {
  std::string groups;
  for (const CommandGroup& group : AllGroups()) groups += std::string(group.name) + " ";
  out << "# bash completion for palimar, written by the build from its command table.\n"
         "_palimar() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  COMPREPLY=()\n"
         "  if ((COMP_CWORD == 1)); then\n"
         "    COMPREPLY=($(compgen -W '"
      << groups
      << "--help --version' -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  local group=${COMP_WORDS[1]} command= first=2\n"
         "  case $group in\n";
  // A group of commands names its command in the second word; a one-word
  // command takes its arguments from there.
  for (const CommandGroup& group : AllGroups()) {
    const Subcommand* oneWord = nullptr;
    std::string names;
    for (const Subcommand& command : AllSubcommands()) {
      if (std::string(command.group) != group.name) continue;
      // An empty name marks a one-word command. Its arguments start at word 1, so it gets first=1
      // and no command name is completed.
      if (!*command.name) oneWord = &command;
      names += std::string(command.name) + " ";
    }
    out << "    " << group.name << ")\n";
    if (oneWord) {
      out << "      first=1 ;;\n";
    } else {
      out << "      if ((COMP_CWORD == 2)); then\n"
             "        COMPREPLY=($(compgen -W '"
          << names
          << "--help' -- \"$cur\"))\n"
             "        return\n"
             "      fi\n"
             "      command=${COMP_WORDS[2]} first=3 ;;\n";
    }
  }
  out << "    *) return ;;\n"
         "  esac\n"
         "  local options= values=\n"
         "  case \"$group $command\" in\n";
  for (const Subcommand& command : AllSubcommands()) {
    // For a one-word command the case key is the group followed by a space, which matches "$group
    // $command" when command is left empty.
    out << "    '" << command.group << " " << command.name << "') options='" << OptionWords(command)
        << "' values='" << ValueOptions(command) << "' ;;\n";
  }
  out << "    *) return ;;\n"
         "  esac\n"
         "  # After \"--\" every word is an operand; an option's value is a file name\n"
         "  # or free text, left to bash.\n"
         "  local i\n"
         "  for ((i = first; i < COMP_CWORD; i++)); do\n"
         "    [[ ${COMP_WORDS[i]} == -- ]] && return\n"
         "  done\n"
         "  if ((COMP_CWORD > first)) && [[ -n $values && \"|$values|\" == *\"|$prev|\"* ]]; then\n"
         "    return\n"
         "  fi\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o bashdefault -o default -F _palimar palimar\n";
}

}  // namespace palimar_tool
