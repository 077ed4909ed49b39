// Commands of the "groups" group: the group precedence store.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace palimar_tool {

extern const char kGroupsPrecedenceSynopsis[];
extern const char kGroupsPrecedenceSummary[];
extern const char kGroupsPrecedenceHelp[];
int RunGroupsPrecedence(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kGroupsMemberSynopsis[];
extern const char kGroupsMemberSummary[];
extern const char kGroupsMemberHelp[];
int RunGroupsMember(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace palimar_tool
