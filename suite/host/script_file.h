// Package script files: one command line a line, CR LF or LF, in
// Windows-1252. A command line is
//
//   OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 14, -ROOM, C:, 2048
//   protocol component   command      version  length -parameters
//
// The header ends at the line's first minus sign; its fields are separated
// by commas (the blank after each is not part of the field). Blank lines
// and lines starting with ';' are no commands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite_host {

// Longest command line, line end excluded: what the component's working
// buffers hold.
constexpr size_t kMaxScriptLine = 4095;
// Largest script file read.
constexpr size_t kMaxScriptFile = 16 * 1024 * 1024;

struct ScriptLine {
  size_t number = 0;     // 1-based line number in the file
  std::string text;      // the line without its line end
  bool command = false;  // false for a blank or comment line
  std::string protocol, component, name, version, length;
  std::string parameters;  // the text after the first minus sign
  std::string error;       // set when the line cannot be a command line
  // Empty, or a note that the length field disagrees with the parameters.
  std::string warning;
};

// Splits the file's bytes into lines, each parsed; a line's own problem
// (NUL byte, a byte Windows-1252 does not assign, too long, no "-"
// parameters, a missing field) is in its `error`, so the lines before it
// can still run.
std::vector<ScriptLine> ParseScript(std::string_view content);

// Reads a script file; nullopt with `error` set when it cannot be read or
// is larger than kMaxScriptFile.
std::optional<std::string> ReadScriptFile(const std::string& path, std::string& error);

}  // namespace suite_host
