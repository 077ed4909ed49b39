// Reading a hive file back with hivexregedit, an outside tool: what the
// store wrote is checked by something that shares none of our code.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>

namespace drbatch::test {

inline bool HaveHivexRegedit() { return system("command -v hivexregedit >/dev/null 2>&1") == 0; }

inline std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command; its standard output, or "" when it failed.
inline std::string RunCapture(const std::string& command, int* status = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return rc == 0 ? out : std::string();
}

// `hivexregedit --export` of the whole hive, as text.
inline std::string ExportHiveText(const std::string& linuxPath) {
  return RunCapture("hivexregedit --export " + Quote(linuxPath) + " '\\'");
}

// Key ("\GroupConfig") -> value name -> "sz:TEXT", "dword:N" or
// "hex(T):..." as the export shows it; "" for @. Keys without values are
// present with an empty map. ASCII text only, as the tests write.
using HiveValues = std::map<std::string, std::map<std::string, std::string>>;

inline HiveValues ParseHiveExport(const std::string& text) {
  HiveValues keys;
  std::string key;
  size_t start = 0;
  std::string pending;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    start = end + 1;
    while (!pending.empty() && !raw.empty() && raw[0] == ' ') raw.erase(0, 1);
    std::string line = pending + raw;
    pending.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      pending = line;
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == '[') {
      key = line.substr(1, line.size() - 2);
      keys[key];
      continue;
    }
    if (line[0] != '"' && line[0] != '@') continue;
    std::string name;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else {
      for (pos = 1; pos < line.size() && line[pos] != '"'; ++pos) {
        if (line[pos] == '\\') ++pos;
        name += line[pos];
      }
      ++pos;
    }
    std::string value = line.substr(pos + 1);
    if (value.compare(0, 7, "hex(1):") == 0) {
      std::string decoded;
      for (size_t i = 7; i + 1 < value.size(); i += 6) {
        const char c = static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16));
        if (c == 0) break;
        decoded += c;
      }
      value = "sz:" + decoded;
    } else if (value.compare(0, 6, "dword:") == 0) {
      value = "dword:" + std::to_string(std::stoul(value.substr(6), nullptr, 16));
    }
    keys[key][name] = value;
  }
  return keys;
}

}  // namespace drbatch::test
