// The rebuild of a node database: regenerates "PEER\PLWNODE.DB" and its
// four hash indexes from what lies below the server directory (the import
// list PEER.LST, the six agent directories, the server tree), or the four
// indexes alone from an existing database file.
//
// A run never leaves a partial file under a name the node list opens. The
// new files are written under temporary names in PEER\, synced, and moved
// into place only when the run has finished: the indexes first and the
// database file last, each move synced with its directory. Whatever the
// run replaces is first moved aside, so a crash at any point leaves either
// the old files or a missing file that makes the next open rebuild. The
// temporary files of a crashed run are removed by the next one. Runs on one
// server directory are serialised by a lock file in PEER\ (CRebuildLock).
//
// Records are placed from offset 16 in the order their offsets are handed
// out, and each record's keys are entered in the indexes before it is
// written, so a key meets only the records written before it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "drbatch/nodedb/node_db_check.h"
#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/rebuild_lock.h"

namespace drbatch {

class CHugeMemFile;
class CNodeList;
class DriveSnapshot;

// Names the run writes before moving them into place, and the names it
// moves the files it replaces to; all below the server directory.
constexpr char kNewNodeDbFileName[] = "PEER\\PLWNODE.NEW";
constexpr char kNewNetIndexFileName[] = "PEER\\NDBNET.NEW";
constexpr char kNewNameIndexFileName[] = "PEER\\NDBNAME.NEW";
constexpr char kNewSvrIndexFileName[] = "PEER\\NDBSVR.NEW";
constexpr char kNewDirIndexFileName[] = "PEER\\NDBDIR.NEW";
constexpr char kOldNodeDbFileName[] = "PEER\\PLWNODE.OLD";
constexpr char kOldNetIndexFileName[] = "PEER\\NDBNET.OLD";
// An import list that was not imported is kept under the first free of
// these names, where no run reads it again.
constexpr const char* kSetAsidePeerListFileNames[] = {"PEER.BAD", "PEER.BA1", "PEER.BA2",
                                                       "PEER.BA3", "PEER.BA4", "PEER.BA5",
                                                       "PEER.BA6", "PEER.BA7", "PEER.BA8",
                                                       "PEER.BA9"};
// Log point of an import list set aside.
constexpr int kLogPointPeerListSetAside = 2301;

// Records are collected in memory and written in blocks of this size.
constexpr size_t kRebuildWriteBlock = 4096;

// What a run has done so far, for a progress display.
struct RebuildProgress {
  uint64_t entriesSeen = 0;     // directory entries and import-list lines looked at
  uint32_t recordsWritten = 0;  // records given their place in the database
  bool waiting = false;         // waiting for another process's rebuild
};
using RebuildProgressFn = std::function<void(const RebuildProgress&)>;

// How a run is asked for.
struct RebuildOptions {
  // Regenerate the four indexes from the existing database file.
  bool indexesOnly = false;
  // Re-decide under the lock what is missing (the open's use): another
  // process may have rebuilt the files while this one waited.
  bool onlyIfMissing = false;
  std::chrono::milliseconds lockWait = kRebuildLockWait;
  // Check the new files as 'check' does (a key out of reach counted as
  // damage) under the lock, before they are moved into place: a result
  // that does not check replaces nothing.
  bool checkBeforeCommit = false;
  // Called as the run goes; without it, the Env's message pump is.
  RebuildProgressFn progress;
};

// One run over the files of `list`'s server directory. The run builds its
// own database file object and four indexes and closes them before it ends;
// the list opens what the run put in place. What failed is said in the
// list's error text.
class CNodeRebuild {
 public:
  static constexpr uint32_t kStepRebuildAll = 0x401;
  static constexpr uint32_t kStepRebuildIndexes = 0x402;
  static constexpr int kRunFinished = 1;
  static constexpr int kRunNotFinished = 2;

  CNodeRebuild(CNodeList& list, RebuildOptions options);
  virtual ~CNodeRebuild();
  CNodeRebuild(const CNodeRebuild&) = delete;
  CNodeRebuild& operator=(const CNodeRebuild&) = delete;

  // Takes the server directory's lock, chooses the first step and runs the
  // steps; 1 when a step ended the run (successfully or not: Succeeded()
  // tells), 2 when none did (the lock was not had).
  int Run();

  // The run finished and its files are in place (or nothing was missing).
  bool Succeeded() const { return m_bSucceeded; }
  bool UsedPeerList() const { return m_bUsedPeerList; }
  const RebuildProgress& GetProgress() const { return m_progress; }
  // What became of an import list that was not imported; empty when there
  // was none or it was imported.
  const std::string& GetPeerListNote() const { return m_strPeerListNote; }
  // The check of the new files (checkBeforeCommit); null when none ran.
  const NodeDbCheckReport* GetCheckReport() const { return m_pCheckReport.get(); }

 private:
  struct Step {
    uint32_t code;
    void (CNodeRebuild::*handler)();
  };
  static const Step kSteps[];

  // Chooses the first step; always true.
  virtual bool Prepare();
  // The step handlers.
  void RebuildAll();
  void RebuildIndexes();
  void SetFinished() { m_bFinished = true; }
  // Ends a failed run: closes and removes what it wrote, releases the indexes.
  void Abandon();
  // A new index over this run's database file in one of its four
  // pointers, created at `fileName` below the server directory.
  bool CreateIndex(std::unique_ptr<CNodeIndex>& index, uint32_t keyOffset, const char* fileName);
  bool CreateIndexes(bool temporary);
  void ReleaseIndexes();
  // Enters the record's keys (network name, node name, and the server name
  // of a server or directory), stopping at the first failure, which marks
  // the run as one whose indexes are full.
  void IndexRecord(const NodeRecord& record, uint32_t position);
  // Adds the nodes of the subdirectories of `directory` (ending with a
  // backslash): one level with "WSAGENT.INI" (agent directories), or every
  // depth with "WSAGENT.IIN" (`recurse`, the server tree). The node
  // directories' drives are asked once a run, through `drives`.
  bool WalkDirectory(const std::string& directory, bool recurse, DriveSnapshot& drives);
  // Adds the nodes of the import list: kImported, kUnusable (the reason in
  // m_strPeerListProblem) or kFailed (a write error, the error text set).
  enum class PeerListResult { kImported, kUnusable, kFailed };
  PeerListResult ReadPeerList(const std::string& path);
  // Renames an import list that was not imported out of the way, says why
  // in the log and keeps the text for GetPeerListNote.
  void SetAsidePeerList(const std::string& why);
  // False with the error text set when an index could not take every key:
  // then nothing is to replace the files in place.
  bool AllIndexed();
  // The check of checkBeforeCommit over the new files; false with the
  // error text set when they do not check.
  bool CheckNewFiles(bool allNew);
  // Reports progress: to the callback when one is set, else to the Env's
  // message pump.
  void PumpMessages();
  // Appends the records collected in `records` to the database file and
  // empties it; false (with the node list's error text set) on a write error.
  bool FlushRecords(CHugeMemFile& records);
  // Gives `record` the next offset, enters its keys and collects it.
  void PlaceRecord(NodeRecord& record, CHugeMemFile& records);
  // Starts the database file and the indexes afresh.
  bool StartFiles();
  // Writes, syncs and closes the new indexes; false with the error text
  // set when one did not reach the disk.
  bool FinishIndexes();
  // Moves the finished files into place; false with the error text set.
  bool CommitAll();
  bool CommitIndexes();
  // kSynced returns once the directory is synced, so the move and every
  // move before it outlive a crash; kLater leaves that to a later kSynced
  // move in the same directory.
  enum class Durability { kSynced, kLater };
  bool MoveIntoPlace(const char* from, const char* to, Durability durability = Durability::kSynced);
  void RemoveTemporaryFiles();
  void RemovePeerList();
  bool Exists(const std::string& relativeName);
  std::string Path(const char* relativeName) const;
  void SetError(std::string text);
  void SetWriteError(const std::string& cause);

  uint32_t m_nState = 0;
  CNodeList* const m_pNodeList;
  uint32_t m_nRecords = 0;
  uint32_t m_nNextPos = kNodeDbHeaderSize;
  std::unique_ptr<CNodeDbFile> m_file;
  bool m_bFinished = false;
  bool m_bWriting = false;
  bool m_bPeerList = false;
  bool m_bIndexesOnly;
  std::unique_ptr<CNodeIndex> m_pNetIndex;
  std::unique_ptr<CNodeIndex> m_pNameIndex;
  std::unique_ptr<CNodeIndex> m_pSvrIndex;
  std::unique_ptr<CNodeIndex> m_pDirIndex;

  const RebuildOptions m_options;
  RebuildProgress m_progress;
  CRebuildLock m_lock;
  bool m_bSucceeded = false;
  bool m_bUsedPeerList = false;
  // An insertion failed: the nodes from then on are counted, not indexed
  // or written.
  bool m_bIndexFull = false;
  std::string m_strFullIndex;
  std::string m_strPeerListProblem;
  std::string m_strPeerListNote;
  std::unique_ptr<NodeDbCheckReport> m_pCheckReport;
};

}  // namespace drbatch
