// Commands of the "nodedb" group.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace palimar_tool {

// Each command declares a synopsis, a one-line summary and a help text, plus a Run function. Run
// takes the arguments after the command words, writes results to out and messages to err, and
// returns the exit status (0 success, 2 wrong arguments).
extern const char kNodedbCheckSynopsis[];
extern const char kNodedbCheckSummary[];
extern const char kNodedbCheckHelp[];
int RunNodedbCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kNodedbMakeSampleSynopsis[];
extern const char kNodedbMakeSampleSummary[];
extern const char kNodedbMakeSampleHelp[];
int RunNodedbMakeSample(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err);

// find and list add exit status 3 for a database that cannot be opened or read. find also uses 1
// for a name that is not found.
extern const char kNodedbFindSynopsis[];
extern const char kNodedbFindSummary[];
extern const char kNodedbFindHelp[];
int RunNodedbFind(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kNodedbListSynopsis[];
extern const char kNodedbListSummary[];
extern const char kNodedbListHelp[];
int RunNodedbList(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kNodedbRebuildSynopsis[];
extern const char kNodedbRebuildSummary[];
extern const char kNodedbRebuildHelp[];
int RunNodedbRebuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kNodedbMakeTreeSynopsis[];
extern const char kNodedbMakeTreeSummary[];
extern const char kNodedbMakeTreeHelp[];
int RunNodedbMakeTree(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace palimar_tool
