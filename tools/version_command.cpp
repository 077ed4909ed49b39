#include "tools/version_command.h"

#include <ostream>

#include "tools/command.h"

#ifndef PALIMAR_VERSION
#error "the build passes the project's version as PALIMAR_VERSION"
#endif

namespace palimar_tool {

const char kVersionSynopsis[] = "";
const char kVersionSummary[] = "Print the version of palimar and the commit it was built from.";
const char kVersionHelp[] =
    "Prints one line, \"palimar VERSION (commit COMMIT)\". COMMIT ends in \"-dirty\"\n"
    "when the source tree had uncommitted changes, and is \"unknown\" for a build\n"
    "outside a git checkout. 'palimar --version' prints the same line.\n\n"
    "Exit status: 0 printed, 2 wrong arguments.\n";

std::string VersionNumber() { return PALIMAR_VERSION; }

std::string VersionLine() {
  return "palimar " + VersionNumber() + " (commit " + kBuildCommit + ")";
}

int RunVersion(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty()) {
    err << "usage: palimar version\n";
    return kExitUsage;
  }
  out << VersionLine() << "\n";
  return kExitOk;
}

}  // namespace palimar_tool
