// The --json output of every command: one JSON document on one line, its
// fields in the order the command added them. Strings must be UTF-8, so
// ANSI text from the components goes through platform::AnsiToUtf8 first;
// anything else makes PrintJson throw.
#pragma once

#include <iosfwd>

#include <nlohmann/json.hpp>

namespace palimar_tool {

using JsonDocument = nlohmann::ordered_json;

void PrintJson(const JsonDocument& document, std::ostream& out);

}  // namespace palimar_tool
