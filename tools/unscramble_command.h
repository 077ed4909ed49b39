// The one-word command "palimar unscramble".
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace palimar_tool {

extern const char kUnscrambleSynopsis[];
extern const char kUnscrambleSummary[];
extern const char kUnscrambleHelp[];
int RunUnscramble(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace palimar_tool
