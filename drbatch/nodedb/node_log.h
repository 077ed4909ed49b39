// The node database log: one text line for each failure the node list meets,
// appended to a file named in "PLMRLOG.INI" when "LogLevel" there is 2 or
// more. The log is process-wide and shared by every node list of the
// process; each list turns it on at construction and releases it at
// destruction, and it stays on until the last list of the process is gone.
#pragma once

#include <cstddef>
#include <string>

namespace drbatch {

constexpr char kLogSettingsFile[] = "PLMRLOG.INI";
constexpr char kLogSection[] = "NODELIST";
// The formatted line, its line feed and the terminator fit this many bytes.
constexpr size_t kLogLineBufferSize = 300;

// Reads the settings again and takes one reference on the log. The latest
// settings read decide whether lines are written and where.
void ReadLogSettings();
// Drops one reference; the last one switches the log off.
void EndLog();
// Appends "NODELIST(point):text" when the log is on; a file that cannot be
// opened or written drops the line. Never throws.
void LogLine(int point, const std::string& text);

// Whether lines are written now, and where (for tests and tools).
bool IsLogOn();
std::string LogFilePath();

// The line as it goes to the file: "NODELIST(%d):%s", cut so that it ends
// with its line end within kLogLineBufferSize bytes, every line feed written
// as carriage return and line feed.
std::string FormatLogLine(int point, const std::string& text);

}  // namespace drbatch
