// The node list: the node database of one server directory as the rest of
// the system sees it. It finds "PEER\PLWNODE.DB" and its four hash indexes
// below the server directory, opens them (on a local list after having the
// missing ones regenerated), finds a node by network name, enumerates the
// agent nodes, and hands out NodeInfo descriptions whose node directories
// are rewritten into this computer's view of the network.
//
// Every operation leaves an error text for its caller (meaningful only
// after a failure: a step sets the text it would report before it runs) and
// writes its failures to the node database log. A list is used from one
// thread; the log it shares with other lists is reference-counted, so any
// number of lists may live in a process at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/node_record.h"

namespace drbatch {

// Option bits of a node list.
constexpr uint32_t kNodeListNetworkProductDir = 0x1;  // product dir = network form of server dir
constexpr uint32_t kNodeListNotLocal = 0x4;           // set at construction; never rebuilds
constexpr uint32_t kNodeListKeepNodeDirs = 0x8;       // with 0x4: node dirs handed out as stored
// For readers that must not change the machine: relocation uses only drives
// already connected (else the network form stays), and a rebuild releases
// the drives it connected to try install directories.
constexpr uint32_t kNodeListNoConnect = 0x10;

// Log points of the node list.
constexpr int kLogPointDestroy = 514;
constexpr int kLogPointOpen = 560;
constexpr int kLogPointLookupShort = 1315;
constexpr int kLogPointLookupError = 1323;
constexpr int kLogPointFirstShort = 1489;
constexpr int kLogPointFirstError = 1508;
constexpr int kLogPointNextShort = 1563;
constexpr int kLogPointNextError = 1582;
// A node directory that would not fit the record's field is refused, never
// cut (a cut path names another place); these points report it.
constexpr int kLogPointRelocateTooLong = 1601;
constexpr int kLogPointBuildTooLong = 1602;

// The agent subdirectory of a node directory built below the product
// directory, for a record's flags (the first of DOS, branch, per-user Mac,
// per-user, Mac, other).
const char* AgentSubdirectoryOfNodeDir(uint32_t nodeFlags);

class CNodeList {
 public:
  // Reads the log settings and derives the directories; opens nothing.
  CNodeList(const std::string& serverDir, const std::string& computerName, bool readOnly,
            uint32_t options);
  // Closes the files (writing the header in write mode) and releases the log.
  ~CNodeList();
  CNodeList(const CNodeList&) = delete;
  CNodeList& operator=(const CNodeList&) = delete;

  // ---- for users of the node database ----
  // Opens the database and index files read-only; a failure is logged.
  bool Open();
  // A node of any kind (agent, server, directory) by its network name.
  bool FindByNetworkName(NodeInfo& info, const std::string& networkName);
  // The agent nodes in file order; without a cursor the list's own is used.
  bool GetFirstNode(NodeInfo& info, NodeCursor* cursor = nullptr);
  bool GetNextNode(NodeInfo& info, NodeCursor* cursor = nullptr);
  // Error text of the last failed operation.
  const std::string& GetError() const { return m_strError; }

  // ---- for the rebuild and inside the list ----
  bool OpenFiles(bool readOnly);
  bool IsLocal() const { return (m_dwOptions & kNodeListNotLocal) == 0; }
  // `directory` null: the node directory is built below the product
  // directory; otherwise it is the directory's network form.
  void InfoToRecord(const NodeInfo& info, NodeRecord& record, const char* directory);
  void RecordToInfo(const NodeRecord& record, NodeInfo& info);
  bool ReadRecordByNetworkName(NodeRecord& record, const std::string& networkName);
  bool ReadFirstRecord(NodeRecord& record, NodeCursor& cursor);
  bool ReadNextRecord(NodeRecord& record, NodeCursor& cursor);
  // `nodeDir` is a record's szNodeDir (261 bytes), rewritten in place.
  void RelocatePath(char* nodeDir);
  bool OpenIndex(std::unique_ptr<CNodeIndex>& index, uint32_t keyOffset, const char* fileName,
                 bool readOnly);
  // The record position of the key, 0 when it is not indexed; with
  // `record`, a found key's record as the index's key check read it.
  uint32_t LookupIndex(std::unique_ptr<CNodeIndex>& index, uint32_t keyOffset, const char* fileName,
                       std::string_view key, NodeRecord* record = nullptr);
  bool ReadHeader();
  bool WriteHeader();

  void SetError(std::string text) { m_strError = std::move(text); }
  // From now on the list acts as the server's own copy of the component
  // would, wherever this one lies: a rebuild asked for by name (a tool's)
  // writes what the open of a local list would.
  void ActAsLocal() { m_dwOptions &= ~kNodeListNotLocal; }

  const std::string& GetServerDir() const { return m_strServerDir; }
  const std::string& GetProductDir() const { return m_strProductDir; }
  const std::string& GetDbPath() const { return m_strDbPath; }
  const std::string& GetComputer() const { return m_strComputer; }
  uint32_t GetOptions() const { return m_dwOptions; }
  bool IsOpen() const { return m_bOpen; }
  bool IsWriteMode() const { return m_bWriteMode; }
  uint32_t GetRecordCount() const { return dwRecordCount; }

 private:
  // Closing steps shared by a reopen and the destruction: writes the header
  // in write mode (false when that failed), then closes and releases the
  // file and the indexes.
  bool CloseFiles();
  void ReleaseFiles();
  // Log points of a failed scan step: short block, file error.
  bool FinishScanStep(NodeReadStatus status, NodeRecord& record, int shortPoint, int errorPoint);
  void ReportScanFailure(NodeReadStatus status, int shortPoint, int errorPoint);
  void PostProcess(NodeRecord& record);
  // The lookup of ReadRecordByNetworkName without rewriting the record.
  bool LookupRecord(NodeRecord& record, const std::string& networkName);
  // The same lookup without the copy: the record where the index's key
  // check saw it (the database's view, or `scratch`), null when not found.
  const NodeRecord* FindRecord(NodeRecord& scratch, const std::string& networkName);
  // The next agent of a scan as NodeInfo, taken from the read-ahead.
  bool NextAgentInfo(NodeInfo& info, NodeCursor& cursor, bool first);
  // What PostProcess does to a record besides rewriting it, for a record
  // handed out as NodeInfo, which holds neither the node directory nor the
  // password.
  void RelocateUnseen(const NodeRecord& record);
  bool KeepsNodeDirs() const;
  bool InProductDir(const char* nodeDir, size_t length) const;
  // False (and logged) when the relocated form of `nodeDir` does not fit.
  bool RelocatedFits(const char* nodeDir, size_t length) const;

  uint32_t dwRecordCount = 0;
  bool m_bWriteMode = false;
  bool m_bCanWrite = false;
  std::string m_strError;
  std::string m_strServerDir;   // short form, upper case, ends with a backslash
  std::string m_strProductDir;  // as the server's settings name it, ends with a backslash
  std::string m_strDbPath;      // m_strServerDir + "PEER\PLWNODE.DB"
  std::string m_strReadError;   // "Unable to read source file" text of m_strDbPath
  std::string m_strComputer;
  std::unique_ptr<CNodeDbFile> m_pFile;
  std::vector<uint32_t> m_extra;  // trailing table of the open file, as read
  bool m_bOpen = false;
  uint32_t dwDataEnd = 0;
  uint32_t dwVersion = 0;
  NodeCursor m_cursor;
  uint32_t m_dwOptions = 0;
  std::unique_ptr<CNodeIndex> m_pNetIndex;
  std::unique_ptr<CNodeIndex> m_pNameIndex;
  std::unique_ptr<CNodeIndex> m_pSvrIndex;
  std::unique_ptr<CNodeIndex> m_pDirIndex;
};

}  // namespace drbatch
