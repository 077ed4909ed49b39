// Commands of the "path" group: the path services of the directory
// services on this machine.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace palimar_tool {

extern const char kPathNetworkSynopsis[];
extern const char kPathNetworkSummary[];
extern const char kPathNetworkHelp[];
int RunPathNetwork(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kPathLocalSynopsis[];
extern const char kPathLocalSummary[];
extern const char kPathLocalHelp[];
int RunPathLocal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kPathReleaseSynopsis[];
extern const char kPathReleaseSummary[];
extern const char kPathReleaseHelp[];
int RunPathRelease(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace palimar_tool
