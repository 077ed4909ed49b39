// The manual page palimar(1), written at build time from the command table
// and the help texts --help shows, so that the two say the same.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace palimar_tool {

// `text` as roff input that prints it as it stands: backslashes and hyphens
// escaped, a line that would start with a control character ('.' or '\'')
// guarded. Lines stay lines.
std::string RoffText(std::string_view text);

// The whole page in man(7) macros; `version` goes in its title line.
void WriteManualPage(std::ostream& out, std::string_view version);

}  // namespace palimar_tool
