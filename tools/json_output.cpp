#include "tools/json_output.h"

#include <ostream>

namespace palimar_tool {

void PrintJson(const JsonDocument& document, std::ostream& out) { out << document.dump() << "\n"; }

}  // namespace palimar_tool
