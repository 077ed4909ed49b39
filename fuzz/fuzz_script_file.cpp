// Hostile package scripts: every line is split or refused with a message,
// the parts of a command line are pieces of the line, and the line numbers
// count the file's lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "suite/host/script_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto lines = suite_host::ParseScript(content);
  size_t expected = 0;
  for (const suite_host::ScriptLine& line : lines) {
    if (line.number != ++expected) __builtin_trap();
    if (line.text.size() > suite_host::kMaxScriptLine) __builtin_trap();
    if (!line.command || !line.error.empty()) continue;
    if (line.text.find(line.parameters) == std::string_view::npos) __builtin_trap();
    if (line.text.find(line.name) == std::string_view::npos || line.name.empty()) __builtin_trap();
  }
  return 0;
}
