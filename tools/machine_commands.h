// "palimar register" and "palimar machine init": the first steps on a new
// machine, so that package scripts can run.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace palimar_tool {

extern const char kRegisterSynopsis[];
extern const char kRegisterSummary[];
extern const char kRegisterHelp[];
int RunRegister(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kMachineInitSynopsis[];
extern const char kMachineInitSummary[];
extern const char kMachineInitHelp[];
int RunMachineInit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace palimar_tool
