// Reads a parsed package script without running a command and says, by
// line, what would fail or surprise: what the runner refuses (a line that
// is no command line, an unknown command, a version not accepted), a
// length field that disagrees, too few parameters, a word of a command's
// fields in the wrong case or unknown, a field written without the blank
// that the command skips unread, a reference to a variable nothing defines
// before it, and a reference given to a command that does not expand it.
// Command names go through the component's own name lookup; the fields'
// rules come from its syntax table.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "suite/host/batch_object.h"
#include "suite/host/script_file.h"

namespace suite_host {

struct ScriptFinding {
  size_t line = 0;
  std::string message;  // ANSI
};

// Variable names, compared without regard to case (Windows-1252).
struct NameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using VariableNames = std::set<std::string, NameLess>;

// The findings for `lines`, in line order; `defined` holds the variables
// the host knows before the first line.
std::vector<ScriptFinding> CheckScript(const std::vector<ScriptLine>& lines, BatchObject& object,
                                       VariableNames defined);

}  // namespace suite_host
