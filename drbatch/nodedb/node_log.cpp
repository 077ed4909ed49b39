#include "drbatch/nodedb/node_log.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/env.h"
#include "platform/file.h"

namespace drbatch {
namespace {

// The log lock lives as long as the process, so that a list destroyed while
// another still logs cannot pull it away from under the other.
struct LogState {
  std::mutex lock;
  int references = 0;
  bool on = false;
  std::string path;
};

LogState& State() {
  static LogState* state = new LogState;  // never destroyed: lists may outlive static teardown
  return *state;
}

constexpr size_t kPathBufferSize = 260;

}  // namespace

void ReadLogSettings() {
  platform::Env& env = platform::CurrentEnv();
  // The level is signed: a negative one is off.
  bool on =
      static_cast<int>(env.GetPrivateProfileInt(kLogSection, "LogLevel", 1, kLogSettingsFile)) >= 2;
  std::string path;
  if (on) {
    std::string defaultPath = env.GetWindowsDirectory();
    if (!defaultPath.empty() && defaultPath.back() == '\\') defaultPath.pop_back();
    defaultPath += "\\PLMRLOG.LOG";
    char buffer[kPathBufferSize] = {};
    env.GetPrivateProfileString(kLogSection, "LogFile", defaultPath.c_str(), buffer, sizeof buffer,
                                kLogSettingsFile);
    path = buffer;
  }
  LogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  ++state.references;
  state.on = on;
  state.path = std::move(path);
}

void EndLog() {
  LogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.references > 0 && --state.references == 0) {
    state.on = false;
    state.path.clear();
  }
}

bool IsLogOn() {
  LogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.on;
}

std::string LogFilePath() {
  LogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.path;
}

std::string FormatLogLine(int point, const std::string& text) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "NODELIST(%d):", point);
  // Room for the line feed and the terminator; a cut line keeps its end so
  // that the next line does not run into it.
  std::string line = prefix;
  line += text;
  if (line.size() > kLogLineBufferSize - 2) line.resize(kLogLineBufferSize - 2);
  line += '\n';
  // The file is written in text mode.
  std::string out;
  out.reserve(line.size() + 8);
  for (char c : line) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void LogLine(int point, const std::string& text) {
  LogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.on) return;
  try {
    std::string line = FormatLogLine(point, text);
    // Appending in one write is what keeps lines of several processes whole.
    auto file = platform::CurrentEnv().OpenFile(
        state.path, platform::kModeCreate | platform::kModeNoTruncate | platform::kModeWrite |
                        platform::kShareDenyNone | platform::kModeAppend);
    file->Write(line.data(), line.size());
    file->Close();
  } catch (const std::exception&) {
    // A log that cannot be written never stops the node list.
  }
}

}  // namespace drbatch
