// The bash completion of palimar, written at build time from the command
// table and the options each command documents: a new command or option is
// offered without an edit here.
#pragma once

#include <iosfwd>

namespace palimar_tool {

// A script for bash-completion's completions directory: it defines
// _palimar and binds it to "palimar". Command groups complete first, then a
// group's commands, then the command's options where a word starts with
// '-'; other words (and the values of options) complete as file names.
void WriteBashCompletion(std::ostream& out);

}  // namespace palimar_tool
