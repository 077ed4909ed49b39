// A small reader of REGEDIT4 files for the tests and the fuzz target: it
// takes back exactly what the writer promises (CR LF lines, escaped quoted
// text, dword:, hex: and hex(N): with continued lines) and refuses the
// rest, so a writer fault shows as a refusal or as a different value.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace pobatch::test {

struct RegFileValue {
  std::string name;  // "" for @
  uint32_t type = 0;
  std::string data;
  bool operator==(const RegFileValue&) const = default;
};

inline void PrintTo(const RegFileValue& value, std::ostream* out) {
  *out << "{\"" << value.name << "\", type " << value.type << ", " << value.data.size()
       << " bytes}";
}

struct RegFileKey {
  std::string path;
  std::vector<RegFileValue> values;
  bool operator==(const RegFileKey&) const = default;
};

namespace detail {

// A quoted text at `pos`; `pos` ends after its closing quote.
inline bool ReadQuoted(const std::string& line, size_t& pos, std::string& text) {
  if (pos >= line.size() || line[pos] != '"') return false;
  text.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\') {
      if (++pos >= line.size() || (line[pos] != '\\' && line[pos] != '"')) return false;
      c = line[pos];
    }
    text += c;
  }
  return false;
}

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline bool ReadHexBytes(const std::string& list, std::string& data) {
  data.clear();
  if (list.empty()) return true;
  for (size_t pos = 0;; pos += 3) {
    if (pos + 2 > list.size()) return false;
    const int hi = HexDigit(list[pos]), lo = HexDigit(list[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    data += static_cast<char>(hi * 16 + lo);
    if (pos + 2 == list.size()) return true;
    if (list[pos + 2] != ',') return false;
  }
}

inline bool ReadValue(const std::string& line, RegFileValue& value) {
  size_t pos = 0;
  if (line.compare(0, 2, "@=") == 0) {
    value.name.clear();
    pos = 1;
  } else if (!ReadQuoted(line, pos, value.name) || value.name.empty()) {
    return false;  // an empty name is written as @
  }
  if (pos >= line.size() || line[pos++] != '=') return false;
  const std::string rest = line.substr(pos);
  if (!rest.empty() && rest[0] == '"') {
    size_t at = 0;
    if (!ReadQuoted(rest, at, value.data) || at != rest.size()) return false;
    value.type = 1;
    value.data += '\0';
    return true;
  }
  if (rest.compare(0, 6, "dword:") == 0) {
    if (rest.size() != 14) return false;
    uint32_t v = 0;
    for (size_t i = 6; i < 14; ++i) {
      const int d = HexDigit(rest[i]);
      if (d < 0) return false;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    value.type = 4;
    value.data.assign({static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)});
    return true;
  }
  if (rest.compare(0, 4, "hex:") == 0) {
    value.type = 3;
    return ReadHexBytes(rest.substr(4), value.data);
  }
  if (rest.compare(0, 4, "hex(") == 0) {
    const size_t close = rest.find("):");
    if (close == std::string::npos || close == 4 || close > 12) return false;
    uint32_t type = 0;
    for (size_t i = 4; i < close; ++i) {
      const int d = HexDigit(rest[i]);
      if (d < 0) return false;
      type = type << 4 | static_cast<uint32_t>(d);
    }
    // The short forms are the only ones written for these.
    if (type == 3) return false;
    value.type = type;
    return ReadHexBytes(rest.substr(close + 2), value.data);
  }
  return false;
}

}  // namespace detail

// The keys in file order; false (with `error`) for anything the writer
// does not write.
inline bool ReadRegFile(const std::string& text, std::vector<RegFileKey>& keys,
                        std::string& error) {
  keys.clear();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      error = "last line without CR LF";
      return false;
    }
    std::string line = text.substr(start, end - start);
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) {
      error = "bare CR or LF";
      return false;
    }
    lines.push_back(std::move(line));
    start = end + 2;
  }
  if (lines.size() < 2 || lines[0] != "REGEDIT4" || !lines[1].empty()) {
    error = "no REGEDIT4 header";
    return false;
  }
  bool blankSeen = true;  // a section starts after a blank line
  for (size_t i = 2; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (line.empty()) {
      blankSeen = true;
      continue;
    }
    if (line[0] == '[') {
      if (!blankSeen || line.back() != ']' || line.size() < 3) {
        error = "bad section line " + std::to_string(i + 1);
        return false;
      }
      keys.push_back(RegFileKey{line.substr(1, line.size() - 2), {}});
      blankSeen = false;
      continue;
    }
    if (keys.empty() || blankSeen) {
      error = "value outside a section at line " + std::to_string(i + 1);
      return false;
    }
    // Only hex lists continue: their lines end in a backslash after a comma.
    while (line.size() >= 2 && line.back() == '\\' && line[line.size() - 2] == ',' &&
           line.find("=hex") != std::string::npos) {
      if (++i >= lines.size() || lines[i].compare(0, 2, "  ") != 0) {
        error = "bad continuation at line " + std::to_string(i + 1);
        return false;
      }
      line.pop_back();
      line += lines[i].substr(2);
    }
    RegFileValue value;
    if (!detail::ReadValue(line, value)) {
      error = "bad value line " + std::to_string(i + 1) + ": " + line;
      return false;
    }
    keys.back().values.push_back(std::move(value));
  }
  if (!blankSeen) {
    error = "last section without its blank line";
    return false;
  }
  return true;
}

}  // namespace pobatch::test
