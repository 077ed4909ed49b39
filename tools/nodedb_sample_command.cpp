// palimar nodedb make-sample SERVERDIR [--force]: writes the node database
// of examples/server from the table of sample nodes below.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "drbatch/nodedb/node_db_check.h"
#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/node_record.h"
#include "platform/env.h"
#include "platform/text.h"
#include "tools/command.h"
#include "tools/command_line.h"
#include "tools/nodedb_commands.h"
#include "tools/path_argument.h"

namespace palimar_tool {

const char kNodedbMakeSampleSynopsis[] = "SERVERDIR [--force]";
const char kNodedbMakeSampleSummary[] =
    "Write the sample node database and its four hash indexes below a server directory.";
const char kNodedbMakeSampleHelp[] =
    "SERVERDIR is a Windows-form path or a Linux directory below a drive or share of the\n"
    "machine; a Linux directory is created when missing. Writes PEER\\PLWNODE.DB and\n"
    "PEER\\NDBNET.HSH, PEER\\NDBNAME.HSH, PEER\\NDBSVR.HSH, PEER\\NDBDIR.HSH from the\n"
    "built-in sample nodes the way a rebuild writes them: records follow each other\n"
    "from offset 16 and the keys of each node, named or not, are entered in the\n"
    "indexes before its record is written; the empty slot is not entered. The result\n"
    "is checked as 'palimar nodedb check' checks it. examples/server is this command's\n"
    "output.\n\n"
    "Options:\n"
    "  --force    replace a node database or index files that exist already\n"
    "  --help     show this text\n\n"
    "Exit status: 0 written, 1 failed or refused (the cause on stderr), 2 wrong\n"
    "arguments.\n";

namespace {

using namespace drbatch;

// One node of the sample, in ANSI; fields its kind does not use stay empty.
struct SampleNode {
  const char* nodeName = "";  // servers and directories need none
  const char* networkName = "";
  uint32_t flags = 0;
  const char* nodeDir = "";
  const char* server = "";      // an agent's server, a server's name, a directory's path
  const char* installDir = "";  // agents
  const char* userName = "";    // servers
  uint32_t logonFlags = 0;      // servers
};

// The sample, in file order.
const SampleNode kSampleNodes[] = {
    {.nodeName = "RECEPTION-PC",
     .networkName = "RECEPT01",
     .flags = kNodeWindowsAgent | kNodeWinNT | kNodeWinNT4,
     .nodeDir = "C:\\PALIMAR\\AGENTS\\RECEPT01",
     .server = "SRV1",
     .installDir = "C:\\PALIMAR"},
    {.nodeName = "ACCOUNTS-1",
     .networkName = "ACCT0001",
     .flags = kNodeWindowsAgent | kNodeWin95,
     .nodeDir = "C:\\PALIMAR\\AGENTS\\ACCT0001",
     .server = "SRV1",
     .installDir = "C:\\PALIMAR"},
    {.nodeName = "ACCOUNTS-2",
     .networkName = "ACCT0002",
     .flags = kNodeWindowsAgent | kNodeWin95 | kNodePerUser,
     .nodeDir = "C:\\PALIMAR\\AGENTS\\ACCT0002",
     .server = "SRV1",
     .installDir = "C:\\PALIMAR"},
    {.nodeName = "BRANCH-OSLO",
     .networkName = "OSLO0001",
     .flags = kNodeBranchAgent,
     .nodeDir = "C:\\PALIMAR\\AGENTS\\OSLO0001",
     .server = "SRV1",
     .installDir = "C:\\PALIMAR"},
    {.nodeName = "DESIGN-MAC",
     .networkName = "MAC00001",
     .flags = kNodeWindowsAgent | kNodeMac,
     .nodeDir = "C:\\PALIMAR\\AGENTS\\MAC00001",
     .server = "SRV1",
     .installDir = "C:\\PALIMAR"},
    // An empty slot: no name and no kind bit. No rebuild writes one, but a
    // reader must pass over it.
    {},
    {.nodeName = "SRV1",
     .networkName = "SRV1",
     .flags = kNodeServer,
     .nodeDir = "C:\\PALIMAR\\SERVERS\\SRV1",
     .server = "SRV1",
     .userName = "PALIMAR",
     .logonFlags = kLogonNoPassword},
    {.nodeName = "APPS",
     .networkName = "APPS",
     .flags = kNodeDirectory,
     .nodeDir = "C:\\APPS",
     .server = "C:\\APPS"},
    // A server and a directory whose settings give neither a node name nor a
    // network name: nodes by their flags, indexed under empty keys like any
    // other, so enumeration passes over them but a lookup finds them. Their
    // empty keys are equal, so the directory's entries replace the server's.
    {.flags = kNodeServer,
     .nodeDir = "C:\\PALIMAR\\SERVERS\\SRV2",
     .server = "SRV2",
     .userName = "PALIMAR"},
    {.flags = kNodeDirectory, .nodeDir = "C:\\DATA", .server = "C:\\DATA"},
};

const char* const kSampleFiles[] = {kNodeDbFileName, kNetIndexFileName, kNameIndexFileName,
                                    kSvrIndexFileName, kDirIndexFileName};

template <size_t N>
bool PutText(char (&field)[N], const char* text, std::string& error) {
  if (SetFieldText(field, text)) return true;
  error = "the sample text '" + platform::AnsiToUtf8(text) + "' does not fit its " +
          std::to_string(N) + "-byte field";
  return false;
}

bool MakeRecord(const SampleNode& node, NodeRecord& record, std::string& error) {
  std::memset(&record, 0, sizeof record);
  record.dwNodeFlags = node.flags;
  if (IsServerNode(record)) {
    record.server.dwLogonFlags = node.logonFlags;
    if (!PutText(record.server.szUserName, node.userName, error)) return false;
  } else if (!PutText(record.szInstallDir, node.installDir, error)) {
    return false;
  }
  return PutText(record.szNodeName, node.nodeName, error) &&
         PutText(record.szNetworkName, node.networkName, error) &&
         PutText(record.szNodeDir, node.nodeDir, error) &&
         PutText(record.szServer, node.server, error);
}

// `serverDir` ends with a backslash. Index headers are written when the
// index objects go, so the result is only complete after this returns.
bool WriteSample(const std::string& serverDir, std::string& error) {
  CNodeDbFile db(serverDir + kNodeDbFileName);
  if (!db.Create()) {
    error = db.GetError();
    return false;
  }
  CNodeIndex net(&db, kKeyOffsetNetworkName), name(&db, kKeyOffsetNodeName),
      svr(&db, kKeyOffsetServer), dir(&db, kKeyOffsetServer);
  const std::pair<CNodeIndex*, const char*> indexes[] = {
      {&net, kNetIndexFileName}, {&name, kNameIndexFileName},
      {&svr, kSvrIndexFileName}, {&dir, kDirIndexFileName}};
  for (const auto& [index, file] : indexes) {
    if (!index->Create(serverDir + file)) {
      error = serverDir + file + ": " + index->GetError();
      return false;
    }
  }
  for (const SampleNode& node : kSampleNodes) {
    NodeRecord record;
    if (!MakeRecord(node, record, error)) return false;
    // As in the rebuild, a record's keys are entered with the position it
    // is about to take, then it is appended there.
    const uint32_t pos = db.GetDataEnd();
    auto enter = [&](CNodeIndex* index, const char* key) {
      if (!index || index->Insert(key, pos)) return true;
      error = index->GetPath() + ": " + index->GetError();
      return false;
    };
    if (HoldsNode(record)) {
      CNodeIndex* third = IsServerNode(record) ? &svr : IsDirectoryNode(record) ? &dir : nullptr;
      if (!enter(&net, record.szNetworkName) || !enter(&name, record.szNodeName) ||
          !enter(third, record.szServer)) {
        return false;
      }
    }
    if (!db.AppendRecord(record)) {
      error = db.GetError();
      return false;
    }
  }
  if (!db.FinishNewFile()) {
    error = db.GetError();
    return false;
  }
  return true;
}

}  // namespace

int RunNodedbMakeSample(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
  const auto line = CommandLine::Parse(args, {{"--force"}}, "palimar nodedb make-sample",
                                       {1, 1, kNodedbMakeSampleSynopsis}, err);
  if (!line) return kExitUsage;
  const bool force = line->Has("--force");
  const std::vector<std::string>& positional = line->operands();
  if (!positional[0].empty() && !IsWindowsFormPath(positional[0])) {
    std::error_code ec;
    std::filesystem::create_directories(positional[0], ec);
  }
  std::string error;
  const auto dirArgument = DirectoryArgument(positional[0], error);
  if (!dirArgument) {
    err << "palimar nodedb make-sample: " << error << "\n";
    return kExitUsage;
  }
  std::string serverDir = *dirArgument;
  if (serverDir.back() != '\\') serverDir += '\\';

  platform::Env& env = platform::CurrentEnv();
  for (const char* file : kSampleFiles) {
    platform::FileStatus status;
    if (!force && env.GetFileStatus(serverDir + file, status)) {
      err << "palimar nodedb make-sample: " << platform::AnsiToUtf8(serverDir + file)
          << " exists (--force replaces it)\n";
      return kExitFailed;
    }
  }
  const uint32_t made = env.CreateDirectory(serverDir + "PEER");
  if (made != platform::kErrorSuccess && made != platform::kErrorAlreadyExists) {
    err << "palimar nodedb make-sample: cannot create " << platform::AnsiToUtf8(serverDir)
        << "PEER (error " << made << ")\n";
    return kExitFailed;
  }
  if (!WriteSample(serverDir, error)) {
    err << "palimar nodedb make-sample: " << platform::AnsiToUtf8(error) << "\n";
    return kExitFailed;
  }
  const NodeDbCheckReport report = CheckNodeDatabase(serverDir);
  for (const auto& p : report.problems) {
    err << "palimar nodedb make-sample: damaged: " << platform::AnsiToUtf8(p.file) << " at offset "
        << p.offset << ": " << platform::AnsiToUtf8(p.message) << "\n";
  }
  if (!report.IsConsistent()) return kExitFailed;
  out << "wrote the sample node database below " << platform::AnsiToUtf8(serverDir) << "\n";
  return kExitOk;
}

}  // namespace palimar_tool
