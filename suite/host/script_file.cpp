/*
 * Reads a script file into memory within a size limit and splits it into numbered ScriptLine
 * records. ParseScript marks blank and ';' lines as no commands, and rejects lines that are too
 * long or hold a NUL or a byte Windows-1252 leaves unassigned. ParseCommand then splits the header
 * before the first '-' into its five fields and checks the length field against the parameters. A
 * line's problem goes into its error or warning, and parsing carries on with the next line.
 */
#include "suite/host/script_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/text_lines.h"

namespace suite_host {
namespace {

// The five byte values Windows-1252 leaves unassigned.
bool IsUnassigned1252(unsigned char c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Trims spaces and tabs from both ends, not other whitespace.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

void ParseCommand(ScriptLine& line) {
  // The first minus anywhere ends the header, so a minus inside a header field leaves too few
  // fields.
  const size_t minus = line.text.find('-');
  if (minus == std::string::npos) {
    line.error = "no \"-\" parameter field";
    return;
  }
  line.parameters = line.text.substr(minus + 1);
  std::vector<std::string_view> fields;
  std::string_view header = std::string_view(line.text).substr(0, minus);
  for (;;) {
    const size_t comma = header.find(',');
    fields.push_back(TrimBlanks(header.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  // Five fields, then the separator before the parameters.
  if (fields.size() != 6 || !fields[5].empty()) {
    line.error =
        "the header before \"-\" needs five fields (protocol, component, command, "
        "version, length), each followed by \", \"";
    return;
  }
  line.protocol = fields[0];
  line.component = fields[1];
  line.name = fields[2];
  line.version = fields[3];
  line.length = fields[4];
  if (line.name.empty()) {
    line.error = "no command name";
    return;
  }
  if (!line.length.empty()) {
    // The length is compared as text: "-ROOM, C:, 2048" has 14 parameter characters and matches
    // "14", while "014" does not. A mismatch is only a warning.
    const std::string actual = std::to_string(line.parameters.size());
    if (line.length != actual) {
      line.warning = "the length field says " + line.length + ", the parameters have " + actual +
                     " characters";
    }
  }
}

}  // namespace

std::vector<ScriptLine> ParseScript(std::string_view content) {
  std::vector<ScriptLine> lines;
  size_t number = 0;
  platform::TextLine textLine;
  for (size_t pos = 0; platform::NextLine(content, pos, textLine);) {
    const std::string_view text = textLine.text;
    ScriptLine& line = lines.emplace_back();
    line.number = ++number;
    // An over-long line is marked as a command so its error is reported, but its text is not kept.
    if (text.size() > kMaxScriptLine) {
      line.command = true;
      line.error = "the line has " + std::to_string(text.size()) + " characters, more than the " +
                   std::to_string(kMaxScriptLine) + " a command line may have";
      continue;
    }
    line.text = text;
    const std::string_view trimmed = TrimBlanks(text);
    // A line of only blanks or tabs, or one whose first non-blank character is ';', is no command.
    if (trimmed.empty() || trimmed.front() == ';') continue;
    line.command = true;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == 0 || IsUnassigned1252(c)) {
        char detail[96];
        if (c == 0) {
          // Columns are counted from 1, and only the first bad byte of a line is reported.
          std::snprintf(detail, sizeof detail, "a NUL byte at column %zu", i + 1);
        } else {
          std::snprintf(detail, sizeof detail,
                        "byte 0x%02X at column %zu, which Windows-1252 does not assign", c, i + 1);
        }
        line.error = detail;
        break;
      }
    }
    // ParseCommand runs only when the bytes passed, so each line carries one error.
    if (line.error.empty()) ParseCommand(line);
  }
  return lines;
}

std::optional<std::string> ReadScriptFile(const std::string& path, std::string& error) {
  std::error_code ec;
  // A directory is reported as such rather than as an open or read failure.
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot read '" + path + "': it is a directory";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open '" + path + "'";
    return std::nullopt;
  }
  std::string content;
  char block[65536];
  // The loop also takes the final partial block, whose size only gcount gives once read has failed
  // at end of file.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    // The limit is checked before appending, so a file of exactly kMaxScriptFile bytes is accepted
    // and one more byte is refused.
    if (content.size() + static_cast<size_t>(in.gcount()) > kMaxScriptFile) {
      error = "'" + path + "' is larger than " + std::to_string(kMaxScriptFile) + " bytes";
      return std::nullopt;
    }
    content.append(block, static_cast<size_t>(in.gcount()));
  }
  // Reaching end of file sets only eofbit and failbit, so only badbit marks a real read error.
  if (in.bad()) {
    error = "cannot read '" + path + "'";
    return std::nullopt;
  }
  return content;
}

}  // namespace suite_host
