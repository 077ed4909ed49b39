#include "drbatch/nodedb/node_rebuild.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drbatch/base/file_calls.h"
#include "drbatch/base/find_file.h"
#include "drbatch/base/huge_mem_file.h"
#include "drbatch/netsvc/path_services.h"
#include "drbatch/nodedb/file_error_text.h"
#include "drbatch/nodedb/install_record.h"
#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_log.h"
#include "drbatch/nodedb/peer_list.h"
#include "platform/env.h"
#include "platform/text.h"

namespace drbatch {
namespace {

// Every name a run writes under, for the removal of a crashed run's files.
constexpr const char* kTemporaryFileNames[] = {
    kNewNodeDbFileName,   kNewNetIndexFileName, kNewNameIndexFileName, kNewSvrIndexFileName,
    kNewDirIndexFileName, kOldNodeDbFileName,   kOldNetIndexFileName};

// Directory search mask: directories are reported, hidden and system
// entries are not.
constexpr uint32_t kWalkAttributeMask = platform::kAttrReadOnly | platform::kAttrDirectory;

constexpr const char* kAgentDirectories[] = {"WINAGENT\\", "WINUSER\\",  "DOSAGENT\\",
                                             "BRAGENT\\",  "MACAGENT\\", "MACUSER\\"};

// Records read back from the database per read while the indexes are rebuilt.
constexpr uint32_t kRecordsPerRead = 100;

// The cause suffix that a file object appended to the text it set for
// `path`, so the text can be said again about another path.
std::string SuffixAfter(const std::string& error, const char* format, const std::string& path) {
  const std::string prefix = FormatWithPath(format, path);
  return error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : "";
}

}  // namespace

const CNodeRebuild::Step CNodeRebuild::kSteps[] = {
    {kStepRebuildAll, &CNodeRebuild::RebuildAll},
    {kStepRebuildIndexes, &CNodeRebuild::RebuildIndexes},
    {0, nullptr},
};

CNodeRebuild::CNodeRebuild(CNodeList& list, RebuildOptions options)
    : m_pNodeList(&list), m_bIndexesOnly(options.indexesOnly), m_options(std::move(options)) {}

CNodeRebuild::~CNodeRebuild() {
  ReleaseIndexes();
  m_file.reset();
}

std::string CNodeRebuild::Path(const char* relativeName) const {
  return m_pNodeList->GetServerDir() + relativeName;
}

bool CNodeRebuild::Exists(const std::string& relativeName) {
  platform::FileStatus status;
  return GetFileStatus(m_pNodeList->GetServerDir() + relativeName, status);
}

int CNodeRebuild::Run() {
  auto waiting = [this] {
    m_progress.waiting = true;
    PumpMessages();
  };
  if (!m_lock.Acquire(m_pNodeList->GetServerDir(), m_options.lockWait, waiting)) {
    SetError(m_lock.GetError());
    return kRunNotFinished;
  }
  m_progress.waiting = false;
  if (!Prepare()) {
    m_lock.Release();
    return kRunNotFinished;
  }
  try {
    while (!m_bFinished && m_nState != 0) {
      const Step* step = kSteps;
      while (step->code != 0 && step->code != m_nState) ++step;
      if (step->code == 0) break;
      m_nState = 0;
      (this->*step->handler)();
    }
  } catch (const std::exception& e) {
    // Nothing the steps call should throw; an allocation failure still
    // must not leave the lock or half-made files behind.
    SetError(std::string("The node database rebuild failed: ") + e.what());
    Abandon();
  }
  ReleaseIndexes();
  m_lock.Release();
  return m_bFinished ? kRunFinished : kRunNotFinished;
}

bool CNodeRebuild::Prepare() {
  if (m_options.onlyIfMissing) {
    const bool indexMissing = !Exists(kNetIndexFileName) || !Exists(kNameIndexFileName) ||
                              !Exists(kSvrIndexFileName) || !Exists(kDirIndexFileName);
    const bool dbMissing = !Exists(kNodeDbFileName);
    if (!indexMissing && !dbMissing) {
      // Another process rebuilt them while this one waited for the lock.
      m_nState = 0;
      m_bSucceeded = true;
      SetFinished();
      return true;
    }
    m_bIndexesOnly = !dbMissing;
  }
  if (m_bIndexesOnly) {
    m_nState = kStepRebuildIndexes;
  } else {
    m_nState = kStepRebuildAll;
    m_bPeerList = Exists(kPeerListFileName);
  }
  return true;
}

void CNodeRebuild::PumpMessages() {
  m_progress.recordsWritten = m_nRecords;
  if (m_options.progress) {
    m_options.progress(m_progress);
  } else {
    platform::CurrentEnv().PumpMessages();
  }
}

void CNodeRebuild::SetError(std::string text) { m_pNodeList->SetError(std::move(text)); }

void CNodeRebuild::SetWriteError(const std::string& cause) {
  SetError(FormatWithPath(kTextUnableToWrite, m_pNodeList->GetDbPath()) + cause);
}

void CNodeRebuild::ReleaseIndexes() {
  // A writable index writes its header and syncs as it goes.
  m_pNetIndex.reset();
  m_pNameIndex.reset();
  m_pSvrIndex.reset();
  m_pDirIndex.reset();
}

void CNodeRebuild::IndexRecord(const NodeRecord& record, uint32_t position) {
  if (m_bIndexFull) return;
  // A key an index cannot take would leave its node unfindable: the run
  // counts the rest and then fails (AllIndexed).
  auto insert = [&](std::unique_ptr<CNodeIndex>& index, std::string_view key, const char* name) {
    if (index && index->Insert(key, position)) return true;
    m_bIndexFull = true;
    m_strFullIndex = name;
    return false;
  };
  if (!insert(m_pNetIndex, FieldText(record.szNetworkName), kNetIndexFileName)) return;
  if (!insert(m_pNameIndex, FieldText(record.szNodeName), kNameIndexFileName)) return;
  if (record.dwNodeFlags & kNodeServer) {
    (void)insert(m_pSvrIndex, FieldText(record.szServer), kSvrIndexFileName);
  } else if (record.dwNodeFlags & kNodeDirectory) {
    (void)insert(m_pDirIndex, FieldText(record.szServer), kDirIndexFileName);
  }
}

bool CNodeRebuild::AllIndexed() {
  if (!m_bIndexFull) return true;
  SetError("Unable to index the node database: " + Path(m_strFullIndex.c_str()) +
           " holds at most " + std::to_string(kIndexBuckets) + " keys, and the rebuild found " +
           std::to_string(m_nRecords) + " nodes. The files in place were left as they were.");
  return false;
}

bool CNodeRebuild::CheckNewFiles(bool allNew) {
  if (!m_options.checkBeforeCommit) return true;
  NodeDbCheckOptions options;
  options.dbFile = allNew ? kNewNodeDbFileName : kNodeDbFileName;
  options.indexFiles = {kNewNetIndexFileName, kNewNameIndexFileName, kNewSvrIndexFileName,
                        kNewDirIndexFileName};
  options.outOfReachIsDamage = true;
  m_pCheckReport = std::make_unique<NodeDbCheckReport>(
      CheckNodeDatabase(m_pNodeList->GetServerDir(), options));
  if (m_pCheckReport->IsConsistent()) return true;
  const NodeDbProblem& first = m_pCheckReport->problems.front();
  SetError("The rebuilt node database does not check, so it replaced nothing: " + first.file +
           " at offset " + std::to_string(first.offset) + ": " + first.message);
  return false;
}

void CNodeRebuild::SetAsidePeerList(const std::string& why) {
  const std::string list = Path(kPeerListFileName);
  std::string kept;
  for (const char* name : kSetAsidePeerListFileNames) {
    if (Exists(name)) continue;
    // Never over another list kept before.
    if (platform::CurrentEnv().MoveFileEx(list, Path(name), platform::kMoveFileWriteThrough) ==
        platform::kErrorSuccess) {
      kept = Path(name);
    }
    break;
  }
  m_strPeerListNote = "The import list '" + list + "' was not imported (" + why + "); " +
                      (kept.empty() ? std::string("it could not be renamed and stays where it is.")
                                    : "it is kept as '" + kept + "'.");
  LogLine(kLogPointPeerListSetAside, m_strPeerListNote);
}

bool CNodeRebuild::CreateIndex(std::unique_ptr<CNodeIndex>& index, uint32_t keyOffset,
                               const char* fileName) {
  index.reset();
  auto made = std::make_unique<CNodeIndex>(m_file.get(), keyOffset, kNodeRecordSize, kIndexBuckets);
  // Built whole and read by no one until it is in place: its slots are
  // kept in memory and written once.
  if (!made->Create(Path(fileName), true) || !made->IsWritable()) {
    SetError(FormatWithPath(kTextUnableToWrite, Path(fileName)) +
             SuffixAfter(made->GetError(), "file error", ""));
    return false;
  }
  index = std::move(made);
  return true;
}

bool CNodeRebuild::CreateIndexes(bool temporary) {
  return CreateIndex(m_pNetIndex, kKeyOffsetNetworkName,
                     temporary ? kNewNetIndexFileName : kNetIndexFileName) &&
         CreateIndex(m_pNameIndex, kKeyOffsetNodeName,
                     temporary ? kNewNameIndexFileName : kNameIndexFileName) &&
         CreateIndex(m_pSvrIndex, kKeyOffsetServer,
                     temporary ? kNewSvrIndexFileName : kSvrIndexFileName) &&
         CreateIndex(m_pDirIndex, kKeyOffsetServer,
                     temporary ? kNewDirIndexFileName : kDirIndexFileName);
}

void CNodeRebuild::RemoveTemporaryFiles() {
  // One look at PEER instead of a delete per name: a delete of a name that
  // is not there reads the directory to look for it in another case, and
  // usually none of them is there.
  platform::Env& env = platform::CurrentEnv();
  platform::WinError error = platform::kErrorSuccess;
  std::unique_ptr<platform::DirHandle> peer = env.OpenDirectory(Path("PEER"), error);
  if (!peer) return;
  std::vector<std::string> leftovers;
  for (const char* pattern : {"*.NEW", "*.OLD"}) {
    platform::FindData entry;
    std::unique_ptr<platform::DirSearch> search =
        peer->FindFirst(pattern, platform::FindSearchOp::kNameMatch, entry, error);
    for (bool more = search != nullptr; more; more = search->Next(entry)) {
      std::string name = "PEER\\" + entry.name;
      if (std::any_of(
              std::begin(kTemporaryFileNames), std::end(kTemporaryFileNames),
              [&](const char* temporary) { return platform::EqualsNoCase1252(name, temporary); })) {
        leftovers.push_back(std::move(name));
      }
    }
  }
  peer.reset();
  for (const std::string& name : leftovers) (void)env.DeleteFile(Path(name.c_str()));
}

void CNodeRebuild::RemovePeerList() {
  try {
    RemoveFile(Path(kPeerListFileName));
  } catch (const platform::FileException&) {
    // Usually there is none; a list that stays is read again next time.
  }
}

bool CNodeRebuild::StartFiles() {
  ReleaseIndexes();
  m_file = std::make_unique<CNodeDbFile>(Path(kNewNodeDbFileName));
  if (!m_file->Create()) {
    SetError(FormatWithPath(kTextUnableToOpen, m_pNodeList->GetDbPath()) +
             SuffixAfter(m_file->GetError(), kTextUnableToOpen, m_file->GetPath()) +
             SuffixAfter(m_file->GetError(), kTextUnableToWrite, m_file->GetPath()));
    return false;
  }
  if (!CreateIndexes(true)) return false;
  m_nRecords = 0;
  m_nNextPos = kNodeDbHeaderSize;
  m_bIndexFull = false;
  m_strFullIndex.clear();
  return true;
}

void CNodeRebuild::RebuildAll() {
  RemoveTemporaryFiles();
  if (!StartFiles()) {
    Abandon();
    return;
  }
  m_bWriting = true;

  bool fromPeerList = false;
  if (m_bPeerList) {
    // A write error is no fault of the list: the run ends with it, and the
    // list stays for the next one.
    const PeerListResult result = ReadPeerList(Path(kPeerListFileName));
    if (result == PeerListResult::kFailed) {
      Abandon();
      return;
    }
    fromPeerList = result == PeerListResult::kImported;
    // Lines read before the list proved unusable have offsets and index
    // entries already: the agent directories start from fresh files, so no
    // entry points at a discarded record.
    if (!fromPeerList && m_nRecords != 0 && !StartFiles()) {
      Abandon();
      return;
    }
  }
  m_bUsedPeerList = fromPeerList;
  DriveSnapshot drives;
  if (!fromPeerList) {
    for (const char* agentDir : kAgentDirectories) {
      if (!WalkDirectory(Path("WSAGENT\\") + agentDir, false, drives)) {
        Abandon();
        return;
      }
    }
  }
  if (!WalkDirectory(Path("SERVER\\"), true, drives) || !AllIndexed()) {
    Abandon();
    return;
  }

  if (m_file->GetRecordCount() != m_nRecords || m_file->GetDataEnd() != m_nNextPos) {
    SetWriteError(" (records and offsets disagree)");
    Abandon();
    return;
  }
  if (!m_file->FinishNewFile()) {
    SetWriteError(SuffixAfter(m_file->GetError(), kTextUnableToWrite, m_file->GetPath()));
    Abandon();
    return;
  }
  m_bWriting = false;
  if (!FinishIndexes()) {
    Abandon();
    return;
  }
  m_file.reset();
  if (!CheckNewFiles(true) || !CommitAll()) {
    Abandon();
    return;
  }
  SetFinished();
  m_bSucceeded = true;
  if (fromPeerList) {
    RemovePeerList();
  } else if (m_bPeerList) {
    SetAsidePeerList(m_strPeerListProblem + "; the agent directories were read instead");
  }
}

void CNodeRebuild::RebuildIndexes() {
  const std::string& dbPath = m_pNodeList->GetDbPath();
  RemoveTemporaryFiles();
  m_file = std::make_unique<CNodeDbFile>(dbPath);
  if (!m_file->OpenForReading()) {
    SetError(m_file->GetError());
    Abandon();
    return;
  }
  if (!CreateIndexes(true)) {
    Abandon();
    return;
  }
  if (!m_file->ReadHeader()) {
    SetError(m_file->GetError());
    Abandon();
    return;
  }
  const uint32_t count = m_file->GetRecordCount();
  if (count != 0) {
    // Whole records up to the end of the record area, read a block at a
    // time into one buffer (a fresh mapping or copy of the whole file costs
    // a page fault a page); a record cut short by the end of the file fails
    // the run.
    platform::File& file = *m_file->GetFile();
    const uint32_t dataEnd = m_file->GetDataEnd();
    std::vector<NodeRecord> block(kRecordsPerRead);
    uint32_t pos = kNodeDbHeaderSize;
    try {
      while (pos < dataEnd) {
        const uint64_t wanted =
            std::min<uint64_t>(block.size() * kNodeRecordSize,
                               uint64_t{dataEnd - pos + kNodeRecordSize - 1} / kNodeRecordSize *
                                   kNodeRecordSize);
        auto* bytes = reinterpret_cast<uint8_t*>(block.data());
        file.Seek(pos, platform::SeekFrom::kBegin);
        size_t got = 0;
        while (got < wanted) {
          const size_t n = file.Read(bytes + got, static_cast<size_t>(wanted - got));
          if (n == 0) break;
          got += n;
        }
        if (got < kNodeRecordSize) {
          SetError(FormatWithPath(kTextUnableToReadSource, dbPath));
          Abandon();
          return;
        }
        const uint32_t records = static_cast<uint32_t>(got / kNodeRecordSize);
        for (uint32_t k = 0; k < records && pos < dataEnd; ++k, pos += kNodeRecordSize) {
          // Deleted or empty records hold no node.
          if (block[k].szNodeName[0] != 0) IndexRecord(block[k], pos);
          ++m_progress.entriesSeen;
          ++m_nRecords;
        }
        PumpMessages();
        // The probes of the indexes moved the file; the next block is sought.
      }
    } catch (const platform::FileException& e) {
      SetError(FormatWithPath(kTextUnableToReadSource, dbPath) + CauseSuffix(e));
      Abandon();
      return;
    }
  }
  if (!AllIndexed() || !FinishIndexes()) {
    Abandon();
    return;
  }
  m_file.reset();
  if (!CheckNewFiles(false) || !CommitIndexes()) {
    Abandon();
    return;
  }
  SetFinished();
  m_bSucceeded = true;
  // The list was never read: a later run of the whole database may import
  // it, so it is kept out of the way rather than removed.
  if (count != 0 && Exists(kPeerListFileName)) {
    SetAsidePeerList("only the indexes were rebuilt, from the database file in place");
  }
}

void CNodeRebuild::Abandon() {
  SetFinished();
  if (m_file) m_file->Close();
  m_file.reset();
  ReleaseIndexes();
  // Only files under the run's own temporary names: the files in place
  // are those of the last finished run, or none.
  RemoveTemporaryFiles();
  m_bWriting = false;
}

void CNodeRebuild::PlaceRecord(NodeRecord& record, CHugeMemFile& records) {
  IndexRecord(record, m_nNextPos);
  if (m_bIndexFull) {
    ++m_nRecords;  // the run fails; the rest is only counted for its text
    return;
  }
  record.dwReserved = 0;
  record.dwRecordPos = m_nNextPos;
  records.Write(&record, sizeof record);
  m_nNextPos += kNodeRecordSize;
  ++m_nRecords;
}

bool CNodeRebuild::FlushRecords(CHugeMemFile& records) {
  const uint64_t length = records.GetLength();
  if (length == 0) return true;
  const uint32_t count = static_cast<uint32_t>(length / kNodeRecordSize);
  const bool written = m_file->AppendRecords(records.GetData(), count, kRebuildWriteBlock);
  if (!written) {
    SetWriteError(SuffixAfter(m_file->GetError(), kTextUnableToWrite, m_file->GetPath()));
  }
  records.SetLength(0);
  records.Seek(0, platform::SeekFrom::kBegin);
  return written;
}

bool CNodeRebuild::WalkDirectory(const std::string& directory, bool recurse,
                                 DriveSnapshot& drives) {
  // An explicit stack instead of recursion: a deep tree costs heap, not
  // the caller's stack. Each level holds its open search, as a recursive
  // walk would.
  struct Level {
    std::string dir;
    FINDRECORD find;
    bool started = false;
  };
  std::vector<Level> stack;
  stack.push_back(Level{directory, {}, false});
  CHugeMemFile records(CHugeMemFile::kGrowBytes);
  try {
    while (!stack.empty()) {
      Level& level = stack.back();
      const bool found = level.started
                             ? FindNext(level.find)
                             : FindFirst(level.dir + "*.*", kWalkAttributeMask, level.find);
      level.started = true;
      if (!found) {
        // The level's records precede everything after it in the file.
        if (!FlushRecords(records)) return false;
        stack.pop_back();
        continue;
      }
      ++m_progress.entriesSeen;
      const std::string name = level.find.szName;
      if (name[0] != '.' && (level.find.bAttrib & platform::kAttrDirectory)) {
        NodeRecord record;
        if (ReadInstallRecord(level.dir, name, record, !recurse, &drives)) {
          if (!recurse) {
            FixAgentRecord(record, m_pNodeList->GetComputer(), m_pNodeList->GetServerDir(),
                           (m_pNodeList->GetOptions() & kNodeListNoConnect) == 0);
          }
          PlaceRecord(record, records);
        }
        if (recurse) {
          // Written before the subdirectory's records, so every record
          // lands at the offset it was given.
          if (!FlushRecords(records)) return false;
          std::string sub = level.dir + name + "\\";
          PumpMessages();
          stack.push_back(Level{std::move(sub), {}, false});
          continue;
        }
      }
      PumpMessages();
    }
  } catch (const platform::FileException& e) {
    // The memory file could not grow.
    SetWriteError(CauseSuffix(e));
    return false;
  }
  return true;
}

CNodeRebuild::PeerListResult CNodeRebuild::ReadPeerList(const std::string& path) {
  CHugeMemFile text(CHugeMemFile::kGrowBytes);
  if (!text.LoadFromFile(path)) {
    m_strPeerListProblem = "it could not be read";
    return PeerListResult::kUnusable;
  }
  CHugeMemFile records(CHugeMemFile::kGrowBytes);
  try {
    NodeInfo info;
    uint32_t lines = 0;
    for (bool more = ReadFirstPeerLine(info, text); more; more = ReadNextPeerLine(info, text)) {
      ++m_progress.entriesSeen;
      ++lines;
      if (info.wType == 0) {
        m_strPeerListProblem = "its node line " + std::to_string(lines) +
                               " has no type number, or the type number 0";
        return PeerListResult::kUnusable;
      }
      NodeRecord record;
      std::memset(&record, 0, sizeof record);
      m_pNodeList->InfoToRecord(info, record, nullptr);
      PlaceRecord(record, records);
      PumpMessages();
    }
  } catch (const platform::FileException& e) {
    SetWriteError(CauseSuffix(e));
    return PeerListResult::kFailed;
  }
  return FlushRecords(records) ? PeerListResult::kImported : PeerListResult::kFailed;
}

bool CNodeRebuild::MoveIntoPlace(const char* from, const char* to, Durability durability) {
  uint32_t flags = platform::kMoveFileReplaceExisting;
  if (durability == Durability::kSynced) flags |= platform::kMoveFileWriteThrough;
  const platform::WinError error = platform::CurrentEnv().MoveFileEx(Path(from), Path(to), flags);
  if (error == platform::kErrorSuccess) return true;
  SetError(FormatWithPath(kTextUnableToWrite, Path(to)) +
           CauseSuffix(platform::CauseFromWinError(error)));
  return false;
}

bool CNodeRebuild::FinishIndexes() {
  // A failure is said of the index the file was to become.
  const std::pair<std::unique_ptr<CNodeIndex>*, const char*> indexes[] = {
      {&m_pNetIndex, kNetIndexFileName},
      {&m_pNameIndex, kNameIndexFileName},
      {&m_pSvrIndex, kSvrIndexFileName},
      {&m_pDirIndex, kDirIndexFileName}};
  for (const auto& [index, inPlace] : indexes) {
    if (!*index || !(*index)->Finish()) {
      SetError(FormatWithPath(kTextUnableToWrite, Path(inPlace)) +
               (*index ? SuffixAfter((*index)->GetError(), "file error", "") : ""));
      return false;
    }
    index->reset();
  }
  return true;
}

bool CNodeRebuild::CommitAll() {
  // The database in place goes aside first: from then until the new one is
  // in place, an open finds none and rebuilds rather than pairing it with
  // new indexes.
  // The indexes may reach the disk in any order among themselves, so only
  // the last of them waits for the directory's sync.
  if (Exists(kNodeDbFileName) && !MoveIntoPlace(kNodeDbFileName, kOldNodeDbFileName)) return false;
  if (!MoveIntoPlace(kNewNetIndexFileName, kNetIndexFileName, Durability::kLater) ||
      !MoveIntoPlace(kNewNameIndexFileName, kNameIndexFileName, Durability::kLater) ||
      !MoveIntoPlace(kNewSvrIndexFileName, kSvrIndexFileName, Durability::kLater) ||
      !MoveIntoPlace(kNewDirIndexFileName, kDirIndexFileName) ||
      !MoveIntoPlace(kNewNodeDbFileName, kNodeDbFileName)) {
    return false;
  }
  (void)platform::CurrentEnv().DeleteFile(Path(kOldNodeDbFileName));
  return true;
}

bool CNodeRebuild::CommitIndexes() {
  // As above with the first index an open looks for: while it is missing,
  // an open rebuilds the indexes rather than using a mixed set.
  if (Exists(kNetIndexFileName) && !MoveIntoPlace(kNetIndexFileName, kOldNetIndexFileName)) {
    return false;
  }
  if (!MoveIntoPlace(kNewNameIndexFileName, kNameIndexFileName, Durability::kLater) ||
      !MoveIntoPlace(kNewSvrIndexFileName, kSvrIndexFileName, Durability::kLater) ||
      !MoveIntoPlace(kNewDirIndexFileName, kDirIndexFileName) ||
      !MoveIntoPlace(kNewNetIndexFileName, kNetIndexFileName)) {
    return false;
  }
  (void)platform::CurrentEnv().DeleteFile(Path(kOldNetIndexFileName));
  return true;
}

}  // namespace drbatch
