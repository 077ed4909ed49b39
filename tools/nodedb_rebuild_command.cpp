// palimar nodedb rebuild SERVERDIR [--indexes-only] [--json]
// palimar nodedb make-tree DIR [--agents N] [--server-nodes N] [--peer-list N] [--seed N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "drbatch/nodedb/node_db_check.h"
#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_rebuild.h"
#include "drbatch/servertree/server_tree.h"
#include "platform/env.h"
#include "platform/text.h"
#include "tools/command.h"
#include "tools/command_line.h"
#include "tools/json_output.h"
#include "tools/nodedb_commands.h"
#include "tools/path_argument.h"

namespace palimar_tool {

// The synopsis is what CommandLine::Parse shows in usage messages for this command.
const char kNodedbRebuildSynopsis[] = "SERVERDIR [--indexes-only] [--json]";
const char kNodedbRebuildSummary[] =
    "Rebuild the node database and its four hash indexes from the server directory.";
const char kNodedbRebuildHelp[] =
    "SERVERDIR is a Windows-form path or a Linux directory below a drive or share of the\n"
    "machine. Writes PEER\\PLWNODE.DB and its indexes afresh from the import list\n"
    "PEER.LST (when it is there and usable; it is removed once imported), else from the six\n"
    "agent directories below WSAGENT, and from the server tree below SERVER. With\n"
    "--indexes-only, the four indexes are written from the database file in place,\n"
    "which is not changed. The new files are built beside the old ones and replace them\n"
    "only when the rebuild has finished; another rebuild of the same directory is\n"
    "waited for. The new files are checked as 'palimar nodedb check' checks them\n"
    "before they replace anything (a key a lookup cannot reach counts as damage), and\n"
    "a result that does not check replaces nothing; so does a database with more\n"
    "nodes than an index holds (40000 keys). An import list that is not imported (it\n"
    "is unusable, or only the indexes are rebuilt) is kept as PEER.BAD, and the tool\n"
    "says why. A missing PEER folder is made.\n"
    "On a terminal a progress line shows the entries seen, the records written and the\n"
    "rate.\n\n"
    "Options:\n"
    "  --indexes-only  rebuild only the indexes of the database file in place\n"
    "  --json          print a summary as JSON\n"
    "  --help          show this text\n\n"
    "Exit status: 0 rebuilt and consistent, 1 failed (the error text on stderr), 2 wrong\n"
    "arguments.\n";

// The same three texts for make-tree; its synopsis also appears in the message that rejects a
// Windows-form DIR.
const char kNodedbMakeTreeSynopsis[] =
    "DIR [--agents N] [--server-nodes N] [--peer-list N] [--seed N]";
const char kNodedbMakeTreeSummary[] =
    "Write a synthetic server directory for trying and measuring the rebuild.";
const char kNodedbMakeTreeHelp[] =
    "DIR is a Linux directory, created when missing. Writes agent directories with\n"
    "WSAGENT.INI below WSAGENT (about 70% Windows agents, the rest per-user, DOS, branch\n"
    "and Macintosh agents), a server tree with WSAGENT.IIN below SERVER (servers holding\n"
    "directory nodes, some below a directory that is no node), the PEER folder, and with\n"
    "--peer-list an import list PEER.LST. The same options give the same tree.\n\n"
    "Options:\n"
    "  --agents N        agent directories (default 100)\n"
    "  --server-nodes N  node directories below SERVER (default 10)\n"
    "  --peer-list N     lines of PEER.LST (default 0: none)\n"
    "  --seed N          varies the kinds of the agents (default 1)\n"
    "  --json            print the figures as JSON\n"
    "  --help            show this text\n\n"
    "Exit status: 0 written, 1 failed, 2 wrong arguments.\n";

namespace {

using Clock = std::chrono::steady_clock;

// Paths and messages from the library are ANSI text, so each one is converted before it is written
// out.
std::string Utf8(const std::string& ansi) { return platform::AnsiToUtf8(ansi); }

// The progress line on a terminal, redrawn a few times a second.
class ProgressLine {
 public:
  // `last_` starts at `start_`, so an Update within the first 250 ms draws nothing.
  explicit ProgressLine(std::ostream& err) : err_(err), start_(Clock::now()), last_(start_) {}

  // Redraws at most once per 250 ms. The rate is entries seen over the seconds since construction:
  // 5000 entries after 2 s gives "2500 entries/s", and 0 when no time has passed.
  void Update(const drbatch::RebuildProgress& p) {
    const auto now = Clock::now();
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // snprintf truncates to 159 characters, so a very large count cannot overrun the buffer.
    char line[160];
    if (p.waiting) {
      std::snprintf(line, sizeof line, "waiting for another rebuild of this directory (%.0f s)",
                    seconds);
    } else {
      std::snprintf(line, sizeof line, "%llu entries seen, %u records written, %.0f entries/s",
                    static_cast<unsigned long long>(p.entriesSeen), p.recordsWritten,
                    seconds > 0 ? static_cast<double>(p.entriesSeen) / seconds : 0.0);
    }
    // "\r" returns to the start of the line and the escape clears the rest of it, so a shorter
    // line leaves no characters from the one before.
    err_ << "\r" << line << "\x1b[K" << std::flush;
    shown_ = true;
  }
  // Writes only if a line was drawn, so stderr stays empty when no progress was shown.
  void Clear() {
    if (shown_) err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& err_;
  Clock::time_point start_;
  Clock::time_point last_;
  bool shown_ = false;
};

// Accepts 1 to 9 decimal digits only, so the value is at most 999999999, fits in uint32_t, and
// `stoul` cannot throw. "", "-1", "+5" and "1e3" fail and leave `value` unchanged; "0010" gives
// 10.
bool ParseCount(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = static_cast<uint32_t>(std::stoul(text));
  return true;
}

}  // namespace

// Makes the PEER folder, runs the library rebuild with a check before commit, then reports success
// or the errors. Exit 0 only when the check finds the result consistent.
int RunNodedbRebuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto line = CommandLine::Parse(args, {{"--json"}, {"--indexes-only"}},
                                       "palimar nodedb rebuild", {1, 1, kNodedbRebuildSynopsis},
                                       err);
  // Parse has already written its own message to `err`.
  if (!line) return kExitUsage;
  const bool asJson = line->Has("--json");
  const bool indexesOnly = line->Has("--indexes-only");
  const std::vector<std::string>& positional = line->operands();
  std::string error;
  // A directory that does not convert to a server path is a usage error (exit 2), not a failed
  // rebuild.
  const auto serverDir = DirectoryArgument(positional[0], error);
  if (!serverDir) {
    err << "palimar nodedb rebuild: " << error << "\n";
    return kExitUsage;
  }

  platform::Env& env = platform::CurrentEnv();
  // A new server has no PEER folder yet: the tool makes it (the library
  // leaves that to whoever sets up the server).
  const std::string peerDir =
      *serverDir + (serverDir->back() == '\\' ? "" : "\\") + "PEER";
  const platform::WinError made = env.CreateDirectory(peerDir);
  // An existing PEER folder is fine. Any other error, such as a missing server directory, fails
  // with exit 1 before the rebuild starts.
  if (made != platform::kErrorSuccess && made != platform::kErrorAlreadyExists) {
    err << "palimar nodedb rebuild: cannot make the folder PEER in " << Utf8(*serverDir)
        << " (error " << made << ")\n";
    return kExitFailed;
  }
  drbatch::CNodeList list(*serverDir, env.GetComputerName(), true, 0);
  list.ActAsLocal();
  // The progress line goes to stderr only when it is a terminal the user
  // watches; piped output stays clean.
  const bool showProgress = !asJson && &err == &std::cerr && isatty(STDERR_FILENO);
  ProgressLine progress(err);
  drbatch::RebuildOptions options;
  options.indexesOnly = indexesOnly;
  // Checked under the lock, before anything is replaced: another rebuild
  // committing meanwhile cannot make a good result look damaged.
  options.checkBeforeCommit = true;
  // The callback captures `progress` by reference, and `progress` lives until this function
  // returns, after `job.Run()`.
  if (showProgress) options.progress = [&](const drbatch::RebuildProgress& p) { progress.Update(p); };
  drbatch::CNodeRebuild job(list, std::move(options));

  // Only the rebuild itself is timed; setup and the final report are not.
  const auto start = Clock::now();
  const int result = job.Run();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Cleared before any message is printed, so error text starts on a clean line.
  progress.Clear();
  auto printProblems = [&](const drbatch::NodeDbCheckReport& report) {
    for (const auto& p : report.problems) {
      err << "palimar nodedb rebuild: damaged: " << Utf8(p.file) << " at offset " << p.offset
          << ": " << Utf8(p.message) << "\n";
    }
  };
  // The import-list note is printed on success too, for example when the list was kept as
  // PEER.BAD.
  if (!job.GetPeerListNote().empty()) {
    err << "palimar nodedb rebuild: " << Utf8(job.GetPeerListNote()) << "\n";
  }
  // When the rebuild failed, the reason is taken from the list, followed by any damage the
  // pre-commit check found.
  if (result != drbatch::CNodeRebuild::kRunFinished || !job.Succeeded()) {
    err << "palimar nodedb rebuild: " << Utf8(list.GetError()) << "\n";
    if (const drbatch::NodeDbCheckReport* checked = job.GetCheckReport()) printProblems(*checked);
    return kExitFailed;
  }

  // The job's own check report is reused when one was made; otherwise the database now on disk is
  // checked afresh, so the record count always comes from a check.
  const drbatch::NodeDbCheckReport report = job.GetCheckReport()
                                                ? *job.GetCheckReport()
                                                : drbatch::CheckNodeDatabase(list.GetServerDir());
  const drbatch::RebuildProgress& done = job.GetProgress();
  // Chosen in this order: indexes-only wins over the import list, and the agent directories are
  // the fallback.
  const char* source = indexesOnly          ? "the database file"
                       : job.UsedPeerList() ? "the import list and the server tree"
                                            : "the agent directories and the server tree";
  if (asJson) {
    PrintJson(JsonDocument{{"serverDir", Utf8(list.GetServerDir())},
                           {"database", Utf8(list.GetDbPath())},
                           {"mode", indexesOnly ? "indexes" : "all"},
                           {"importList", job.UsedPeerList()},
                           {"entriesSeen", done.entriesSeen},
                           {"records", report.recordCount},
                           {"seconds", seconds},
                           {"consistent", report.IsConsistent()}},
              out);
  } else {
    std::ostringstream line;
    // Three significant digits apply only to the seconds, the one floating value: 12.3456 s prints
    // as 12.3.
    line.precision(3);
    line << (indexesOnly ? "rebuilt the indexes of " : "rebuilt ") << Utf8(list.GetDbPath())
         << " from " << source << ": " << report.recordCount << " records, " << done.entriesSeen
         << " entries seen, " << seconds << " s\n";
    out << line.str();
  }
  // Problems are printed after the summary, and any problem turns the exit status into 1.
  printProblems(report);
  return report.IsConsistent() ? kExitOk : kExitFailed;
}

// Parses the shape options, writes a synthetic server directory at a Linux path and reports the
// figures. A write error thrown by the library becomes exit 1.
int RunNodedbMakeTree(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Options that are not given keep the shape's own default values.
  drbatch::servertree::ServerTreeShape shape;
  const auto line = CommandLine::Parse(args,
                                       {{"--agents", true},
                                        {"--server-nodes", true},
                                        {"--peer-list", true},
                                        {"--seed", true},
                                        {"--json"}},
                                       "palimar nodedb make-tree",
                                       {1, 1, kNodedbMakeTreeSynopsis}, err);
  if (!line) return kExitUsage;
  // --json has no target and is skipped here; it is read below.
  for (const auto& [name, value] : line->options()) {
    uint32_t* target = name == "--agents"         ? &shape.agents
                       : name == "--server-nodes" ? &shape.serverNodes
                       : name == "--peer-list"    ? &shape.peerLines
                       : name == "--seed"         ? &shape.seed
                                                  : nullptr;
    // "below 10^9" matches the nine-digit limit in ParseCount.
    if (target && !ParseCount(value, *target)) {
      err << "palimar nodedb make-tree: " << name << " needs a number below 10^9\n";
      return kExitUsage;
    }
  }
  const bool asJson = line->Has("--json");
  const std::vector<std::string>& positional = line->operands();
  // A Windows-form path such as "C:\T" is refused with exit 2, because DIR is a Linux directory.
  if (IsWindowsFormPath(positional[0])) {
    err << "usage: palimar nodedb make-tree " << kNodedbMakeTreeSynopsis
        << " (DIR is a Linux directory)\n";
    return kExitUsage;
  }
  drbatch::servertree::ServerTreeFigures figures;
  try {
    // Any std::exception from the writer is reported with its text and gives exit 1.
    figures = drbatch::servertree::WriteServerTree(positional[0], shape);
  } catch (const std::exception& e) {
    err << "palimar nodedb make-tree: " << e.what() << "\n";
    return kExitFailed;
  }
  if (asJson) {
    PrintJson(JsonDocument{{"directory", positional[0]},
                           {"agents", figures.agents},
                           {"servers", figures.servers},
                           {"directoryNodes", figures.directoryNodes},
                           {"plainDirectories", figures.plainDirectories},
                           {"importListLines", figures.peerLines},
                           {"settingsBytes", figures.settingsBytes}},
              out);
  } else {
    // The byte count of the settings files appears only in the JSON form.
    out << "wrote " << positional[0] << ": " << figures.agents << " agents, " << figures.servers
        << " servers, " << figures.directoryNodes << " directory nodes, "
        << figures.plainDirectories << " plain directories, " << figures.peerLines
        << " import-list lines\n";
  }
  return kExitOk;
}

}  // namespace palimar_tool
