// The one-word command "palimar version", which "palimar --version" runs
// too: the release and the commit the program was built from.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace palimar_tool {

// The commit of the source tree at build time ("1a2b3c4d5e6f", with
// "-dirty" when files differed from it; "unknown" outside a git checkout),
// written by the build into a file of its own so that a new commit
// recompiles only that file.
extern const char kBuildCommit[];

// "palimar 1.2.0 (commit 1a2b3c4d5e6f)"
std::string VersionLine();
// "1.2.0", the project's version in the top CMakeLists.txt.
std::string VersionNumber();

extern const char kVersionSynopsis[];
extern const char kVersionSummary[];
extern const char kVersionHelp[];
int RunVersion(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace palimar_tool
