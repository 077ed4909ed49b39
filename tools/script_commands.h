// Commands of the "script" group: package scripts run and translated
// through the package-script component, with this tool as their host.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace palimar_tool {

extern const char kScriptRunSynopsis[];
extern const char kScriptRunSummary[];
extern const char kScriptRunHelp[];
int RunScriptRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kScriptTranslateSynopsis[];
extern const char kScriptTranslateSummary[];
extern const char kScriptTranslateHelp[];
int RunScriptTranslate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kScriptCheckSynopsis[];
extern const char kScriptCheckSummary[];
extern const char kScriptCheckHelp[];
int RunScriptCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace palimar_tool
