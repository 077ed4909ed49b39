#include <algorithm>
#include <exception>
#include <ostream>
#include <string>

#include "tools/command.h"
#include "tools/version_command.h"

namespace palimar_tool {
namespace {

// "nodedb check" or, for a one-word command, "unscramble".
std::string CommandName(const Subcommand& command) {
  std::string name = command.group;
  if (*command.name) name += std::string(" ") + command.name;
  return name;
}

std::string CommandLine(const Subcommand& command) {
  std::string line = "palimar " + CommandName(command);
  if (*command.synopsis) line += std::string(" ") + command.synopsis;
  return line;
}

void PrintProgramHelp(std::ostream& out) {
  out << "usage: palimar GROUP COMMAND [ARGS...]\n"
         "       palimar GROUP --help | palimar GROUP COMMAND --help\n"
         "       palimar --version\n\n"
         "Command groups:\n";
  size_t width = 0;
  for (const CommandGroup& group : AllGroups()) width = std::max(width, std::string(group.name).size());
  for (const CommandGroup& group : AllGroups()) {
    const std::string name = group.name;
    out << "  " << name << std::string(width - name.size() + 2, ' ') << group.summary << "\n";
  }
  out << "\nCommands:\n";
  for (const Subcommand& command : AllSubcommands()) {
    out << "  " << CommandLine(command) << "\n"
        << "      " << command.summary << "\n";
  }
}

void PrintGroupHelp(const CommandGroup& group, std::ostream& out) {
  out << "usage: palimar " << group.name << " COMMAND [ARGS...]\n\n"
      << group.summary << ".\n\nCommands:\n";
  for (const Subcommand& command : AllSubcommands()) {
    if (std::string(command.group) != group.name) continue;
    out << "  " << command.name << " " << command.synopsis << "\n      " << command.summary << "\n";
  }
}

void PrintCommandHelp(const Subcommand& command, std::ostream& out) {
  out << "usage: " << CommandLine(command) << "\n\n"
      << command.summary << "\n\n"
      << command.help;
}

// The row of a group that is a command by itself, or null.
const Subcommand* FindOneWordCommand(const CommandGroup& group) {
  for (const Subcommand& command : AllSubcommands()) {
    if (std::string(command.group) == group.name && !*command.name) return &command;
  }
  return nullptr;
}

int RunCommand(const Subcommand& command, const std::vector<std::string>& rest, std::ostream& out,
               std::ostream& err) {
  for (const std::string& arg : rest) {
    if (arg == "--") break;  // what follows is an argument, whatever it looks like
    if (IsHelpOption(arg)) {
      PrintCommandHelp(command, out);
      return kExitOk;
    }
  }
  try {
    return command.run(rest, out, err);
  } catch (const std::exception& e) {
    err << "palimar: " << CommandName(command) << ": " << e.what() << "\n";
    return kExitFailed;
  }
}

const CommandGroup* FindGroup(const std::string& name) {
  for (const CommandGroup& group : AllGroups()) {
    if (name == group.name) return &group;
  }
  return nullptr;
}

}  // namespace

bool IsHelpOption(const std::string& arg) { return arg == "-h" || arg == "--help"; }

int RunPalimar(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    PrintProgramHelp(err);
    return kExitUsage;
  }
  if (IsHelpOption(args[0]) || args[0] == "help") {
    PrintProgramHelp(out);
    return kExitOk;
  }
  if (args[0] == "--version") return RunVersion({args.begin() + 1, args.end()}, out, err);
  const CommandGroup* group = FindGroup(args[0]);
  if (!group) {
    err << "palimar: unknown command group '" << args[0] << "' (see palimar --help)\n";
    return kExitUsage;
  }
  if (const Subcommand* command = FindOneWordCommand(*group)) {
    return RunCommand(*command, std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  }
  if (args.size() < 2) {
    PrintGroupHelp(*group, err);
    return kExitUsage;
  }
  if (IsHelpOption(args[1])) {
    PrintGroupHelp(*group, out);
    return kExitOk;
  }
  for (const Subcommand& command : AllSubcommands()) {
    if (args[0] != command.group || args[1] != command.name) continue;
    return RunCommand(command, std::vector<std::string>(args.begin() + 2, args.end()), out, err);
  }
  err << "palimar: unknown command '" << args[0] << " " << args[1] << "' (see palimar " << args[0]
      << " --help)\n";
  return kExitUsage;
}

}  // namespace palimar_tool
