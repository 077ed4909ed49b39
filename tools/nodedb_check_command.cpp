// palimar nodedb check SERVERDIR [--json]
#include <ostream>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_db_check.h"
#include "platform/text.h"
#include "tools/command.h"
#include "tools/command_line.h"
#include "tools/json_output.h"
#include "tools/nodedb_commands.h"
#include "tools/path_argument.h"

namespace palimar_tool {

// Also passed to CommandLine::Parse as the usage shown for wrong arguments.
const char kNodedbCheckSynopsis[] = "SERVERDIR [--json]";
const char kNodedbCheckSummary[] =
    "Check the node database and its four hash indexes below a server directory.";
// Its layout drives WriteHelp on the manual page: blank lines separate paragraphs, and the option
// lines start with two spaces so they are kept as they stand rather than filled.
const char kNodedbCheckHelp[] =
    "SERVERDIR is a Windows-form path (C:\\SRV, \\\\SERVER\\SHARE\\SRV) or a Linux directory\n"
    "below a drive or share of the machine. Reads PEER\\PLWNODE.DB and PEER\\NDBNET.HSH,\n"
    "PEER\\NDBNAME.HSH, PEER\\NDBSVR.HSH, PEER\\NDBDIR.HSH without changing them, prints the\n"
    "header figures, the records of each kind and each index's entries, and verifies\n"
    "that every used index slot points at a node whose key has the slot's check hash,\n"
    "at a slot where an insertion can have put it, and that every node is found by a\n"
    "lookup of each of its keys. A server or directory is a node by its flags, with\n"
    "or without a name. Not damage, but noted: a nameless node that no index holds (as\n"
    "after a rebuild of the indexes alone), and a key that wrapping around put out of\n"
    "reach of lookups as the index grew. Records found at another record with an equal\n"
    "key are listed as duplicates, which is not damage either.\n\n"
    "Options:\n"
    "  --json     print the report as JSON\n"
    "  --help     show this text\n\n"
    "Exit status: 0 consistent, 1 damaged (each problem is named on stderr with its\n"
    "file and offset), 2 wrong arguments.\n";

namespace {

using drbatch::NodeDbCheckReport;

// The report's names, paths and messages are in the ANSI code page and are converted only for
// output.
std::string Utf8(const std::string& ansi) { return platform::AnsiToUtf8(ansi); }

// Prints the report in fixed order: database header, one line per index, duplicates, notes,
// problems, then the overall result. Header figures appear only when the header could be read.
void PrintText(const NodeDbCheckReport& r, std::ostream& out) {
  out << "node database " << Utf8(r.dbPath) << "\n";
  if (r.headerRead) {
    out << "  file length    " << r.fileLength << "\n"
        << "  dwVersion      " << r.version << "\n"
        << "  dwRecordCount  " << r.recordCount << "\n"
        << "  dwDataEnd      " << r.dataEnd << "\n"
        << "  dwExtraCount   " << r.extraCount << "\n"
        << "  record slots   " << r.recordSlots << " (agents " << r.agentRecords << ", servers "
        << r.serverRecords << ", directories " << r.directoryRecords << ", empty " << r.emptyRecords
        << "; nameless nodes " << r.namelessRecords << ")\n";
  }
  for (const auto& index : r.indexes) {
    out << "index " << index.name << ": ";
    // An index that did not open gets no figures; its problems, if any, appear with the rest
    // below.
    if (!index.opened) {
      out << "not opened\n";
      continue;
    }
    out << "dwBuckets " << index.buckets << ", dwEntries " << index.entries << ", slots "
        << index.slots << ", used " << index.usedSlots << ", removed " << index.removedSlots
        << ", keys looked up " << index.keysLookedUp << "\n";
  }
  for (const auto& d : r.duplicates) {
    out << "duplicate: " << d.index << " key \"" << Utf8(d.key) << "\" of the record at "
        << d.recordPos << " finds the record at " << d.foundPos << "\n";
  }
  for (const auto& note : r.notes) out << "note: " << Utf8(note) << "\n";
  for (const auto& p : r.problems) {
    out << "damaged: " << Utf8(p.file) << " at offset " << p.offset << ": " << Utf8(p.message)
        << "\n";
  }
  // The verdict comes from IsConsistent alone, so duplicates and notes never change it.
  out << "result: " << (r.IsConsistent() ? "consistent" : "damaged") << "\n";
}

// Carries the same content as PrintText. Here the header figures and each index's figures are
// always present, with headerRead and opened telling a reader whether they mean anything.
JsonDocument ReportJson(const NodeDbCheckReport& r) {
  JsonDocument indexes = JsonDocument::array();
  for (const auto& index : r.indexes) {
    indexes.push_back(JsonDocument{{"name", Utf8(index.name)},
                                   {"path", Utf8(index.path)},
                                   {"opened", index.opened},
                                   {"dwBuckets", index.buckets},
                                   {"dwEntries", index.entries},
                                   {"slots", index.slots},
                                   {"usedSlots", index.usedSlots},
                                   {"removedSlots", index.removedSlots},
                                   {"keysLookedUp", index.keysLookedUp}});
  }
  JsonDocument duplicates = JsonDocument::array();
  for (const auto& d : r.duplicates) {
    duplicates.push_back(JsonDocument{{"index", Utf8(d.index)},
                                      {"key", Utf8(d.key)},
                                      {"recordPos", d.recordPos},
                                      {"foundPos", d.foundPos}});
  }
  JsonDocument notes = JsonDocument::array();
  for (const auto& note : r.notes) notes.push_back(Utf8(note));
  JsonDocument problems = JsonDocument::array();
  for (const auto& p : r.problems) {
    problems.push_back(JsonDocument{
        {"file", Utf8(p.file)}, {"offset", p.offset}, {"message", Utf8(p.message)}});
  }
  // The record counts are nested under database.records rather than flattened into the header
  // object.
  const JsonDocument records = {{"slots", r.recordSlots},     {"agents", r.agentRecords},
                                {"servers", r.serverRecords}, {"directories", r.directoryRecords},
                                {"empty", r.emptyRecords},    {"namelessNodes", r.namelessRecords}};
  const JsonDocument database = {{"path", Utf8(r.dbPath)},
                                 {"headerRead", r.headerRead},
                                 {"fileLength", r.fileLength},
                                 {"dwVersion", r.version},
                                 {"dwRecordCount", r.recordCount},
                                 {"dwDataEnd", r.dataEnd},
                                 {"dwExtraCount", r.extraCount},
                                 {"records", records}};
  // consistent repeats IsConsistent, so a JSON reader can use it without counting the problems.
  return {{"serverDir", Utf8(r.serverDir)},
          {"database", database},
          {"indexes", indexes},
          {"duplicates", duplicates},
          {"notes", notes},
          {"problems", problems},
          {"consistent", r.IsConsistent()}};
}

}  // namespace

int RunNodedbCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // --json is the only option accepted, and exactly one operand is required (minimum 1, maximum
  // 1). On a wrong call Parse has already written the message to err and returns nothing.
  const auto line = CommandLine::Parse(args, {{"--json"}}, "palimar nodedb check",
                                       {1, 1, kNodedbCheckSynopsis}, err);
  if (!line) return kExitUsage;
  const bool asJson = line->Has("--json");
  // Indexing is in range because Parse enforced exactly one operand.
  const std::vector<std::string>& positional = line->operands();
  std::string error;
  // An operand DirectoryArgument rejects, with its reason in error, is a usage error with exit 2,
  // and no file is read.
  const auto serverDir = DirectoryArgument(positional[0], error);
  if (!serverDir) {
    err << "palimar nodedb check: " << error << "\n";
    return kExitUsage;
  }

  // The report is built whole before anything is printed, so text and JSON describe the same run.
  const NodeDbCheckReport report = drbatch::CheckNodeDatabase(*serverDir);
  if (asJson) {
    PrintJson(ReportJson(report), out);
  } else {
    PrintText(report, out);
  }
  if (report.IsConsistent()) return kExitOk;
  // The report already went to standard output in either format. Problems are written again to
  // standard error with the command's prefix, so a caller parsing JSON from stdout still sees them
  // on stderr alongside exit status 1.
  for (const auto& p : report.problems) {
    err << "palimar nodedb check: damaged: " << Utf8(p.file) << " at offset " << p.offset << ": "
        << Utf8(p.message) << "\n";
  }
  return kExitFailed;
}

}  // namespace palimar_tool
