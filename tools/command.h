// The subcommands of the palimar program: a table of (group, name) pairs,
// each with its help and its function. A command group lives in its own
// file and adds its rows to the table in commands.cpp.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace palimar_tool {

// Exit codes of the commands. Every command exits 0 on success; the
// "script" commands have codes of their own after that (the package
// runner's results, 5 for wrong arguments: script_commands.cpp), all other
// commands use these.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the command ran and found a failure
constexpr int kExitUsage = 2;   // wrong arguments

// Runs one subcommand with the arguments after its name. Results go to
// `out`, errors to `err`.
using CommandFunction = int (*)(const std::vector<std::string>& args, std::ostream& out,
                                std::ostream& err);

struct Subcommand {
  const char* group;     // "nodedb"
  const char* name;      // "check"; "" when the group is the whole command
                         // ("palimar unscramble TEXT"): its only row
  const char* synopsis;  // "SERVERDIR [--json]"
  const char* summary;   // one line for the command list
  const char* help;      // the rest of the --help text
  CommandFunction run;
};

struct CommandGroup {
  const char* name;
  const char* summary;
};

std::span<const CommandGroup> AllGroups();
std::span<const Subcommand> AllSubcommands();

// The whole program: argv without the program name.
int RunPalimar(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// True for "-h" and "--help".
bool IsHelpOption(const std::string& arg);

}  // namespace palimar_tool
