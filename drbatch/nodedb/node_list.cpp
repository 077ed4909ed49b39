#include "drbatch/nodedb/node_list.h"

#include <cstring>

#include "drbatch/base/file_calls.h"
#include "drbatch/netsvc/path_services.h"
#include "drbatch/netsvc/scrambler.h"
#include "drbatch/nodedb/file_error_text.h"
#include "drbatch/nodedb/node_log.h"
#include "drbatch/nodedb/node_rebuild.h"
#include "platform/env.h"
#include "platform/text.h"

namespace drbatch {
namespace {

// The text of a record's field into the same field of a NodeInfo that is
// all zero, cut to leave its terminator. Only the text is written: zeroing
// each field's rest again cost a lookup more than the copy.
template <size_t N>
void CopyIntoZeroedField(char (&to)[N], const char (&from)[N]) {
  std::memcpy(to, from, strnlen(from, N - 1));
}

constexpr char kCommonSettingsFile[] = "PLCOMMON.INI";
constexpr char kCommonSection[] = "Palimar";
constexpr char kProductDirKey[] = "ProductDir";

// An address inside this library, so that the module's file can be asked.
constexpr char kModuleAnchor = 0;

void AddBackslash(std::string& dir) {
  if (dir.empty() || dir.back() != '\\') dir += '\\';
}

// The network form of a directory; unchanged when it has none or when it
// does not fit a path buffer.
std::string NetworkForm(const std::string& dir) {
  if (dir.size() >= platform::kMaxPath) return dir;
  char buffer[platform::kMaxPath] = {};
  std::memcpy(buffer, dir.data(), dir.size());
  MakeNetworkPath(buffer, nullptr);
  return buffer;
}

// Directory of the module's own file, short form, upper case, ending with a
// backslash.
std::string ModuleDirectory() {
  std::string path = GetShortPath(platform::CurrentEnv().GetModuleFileName(&kModuleAnchor));
  const size_t slash = path.rfind('\\');
  path.erase(slash == std::string::npos ? 0 : slash + 1);
  return platform::ToUpper1252(path);
}

}  // namespace

const char* AgentSubdirectoryOfNodeDir(uint32_t nodeFlags) {
  if (nodeFlags & kNodeDos) return "WSAGENT\\DOSAGENT\\";
  if (nodeFlags & kNodeBranchAgent) return "WSAGENT\\BRAGENT\\";
  if ((nodeFlags & kNodePerUser) && (nodeFlags & kNodeMac)) return "WSAGENT\\MACUSER\\";
  if (nodeFlags & kNodePerUser) return "WSAGENT\\WINUSER\\";
  if (nodeFlags & kNodeMac) return "WSAGENT\\MACAGENT\\";
  return "WSAGENT\\WINAGENT\\";
}

CNodeList::CNodeList(const std::string& serverDir, const std::string& computerName, bool readOnly,
                     uint32_t options)
    : m_bCanWrite(!readOnly),
      m_strServerDir(serverDir),
      m_strComputer(computerName),
      m_dwOptions(options) {
  ReadLogSettings();
  platform::Env& env = platform::CurrentEnv();

  if ((m_dwOptions & kNodeListNetworkProductDir) == 0) {
    std::string settings = GetShortPath(m_strServerDir);
    AddBackslash(settings);
    settings += kCommonSettingsFile;
    char productDir[platform::kMaxPath] = {};
    env.GetPrivateProfileString(kCommonSection, kProductDirKey, "", productDir, sizeof productDir,
                                settings.c_str());
    m_strProductDir = productDir;
  }
  if (m_strProductDir.empty()) m_strProductDir = NetworkForm(m_strServerDir);
  AddBackslash(m_strProductDir);

  m_strServerDir = GetShortPath(m_strServerDir);
  AddBackslash(m_strServerDir);
  m_strServerDir = platform::ToUpper1252(m_strServerDir);

  // A list opened from anywhere but the server's own copy of the component
  // must not regenerate that server's files.
  if (ModuleDirectory() != m_strServerDir) m_dwOptions |= kNodeListNotLocal;

  m_strDbPath = m_strServerDir + kNodeDbFileName;
  // Every lookup sets this text before its read; it is formatted once.
  m_strReadError = FormatWithPath(kTextUnableToReadSource, m_strDbPath);
}

CNodeList::~CNodeList() {
  if (m_bOpen && m_bWriteMode && !WriteHeader()) LogLine(kLogPointDestroy, m_strError);
  ReleaseFiles();
  m_extra.clear();
  EndLog();
}

bool CNodeList::CloseFiles() {
  if (m_bOpen && m_bWriteMode && !WriteHeader()) return false;
  ReleaseFiles();
  return true;
}

void CNodeList::ReleaseFiles() {
  if (!m_bOpen) return;
  // Indexes first: they read records through the file object.
  m_pNetIndex.reset();
  m_pNameIndex.reset();
  m_pSvrIndex.reset();
  m_pDirIndex.reset();
  if (m_pFile) m_pFile->Close();
  m_pFile.reset();
  m_bOpen = false;
  m_bWriteMode = false;
}

bool CNodeList::Open() {
  m_strError.clear();
  const bool opened = OpenFiles(true);
  if (!opened && !m_strError.empty()) LogLine(kLogPointOpen, m_strError);
  return opened;
}

bool CNodeList::OpenFiles(bool readOnly) {
  m_strError.clear();
  if (m_strDbPath.empty()) return false;
  const std::string openError = FormatWithPath(kTextUnableToOpen, m_strDbPath);
  m_strError = openError;

  if (m_bOpen) {
    if (!CloseFiles()) return false;
    m_strError = openError;  // the header write left its own text
  }
  if (!readOnly) {
    if (!m_bCanWrite) return false;
    m_bWriteMode = true;
  }
  m_pFile = std::make_unique<CNodeDbFile>(m_strDbPath);

  bool missing = false;
  platform::FileStatus status;
  for (const char* name :
       {kNetIndexFileName, kNameIndexFileName, kSvrIndexFileName, kDirIndexFileName}) {
    if (!GetFileStatus(m_strServerDir + name, status)) {
      missing = true;
      break;
    }
  }
  const bool dbExists = GetFileStatus(m_strDbPath, status);
  if ((missing || !dbExists) && IsLocal()) {
    // The open saw a file missing before the run had the lock; what is
    // missing is decided again once it has it.
    RebuildOptions options;
    options.indexesOnly = dbExists;
    options.onlyIfMissing = true;
    CNodeRebuild rebuild(*this, std::move(options));
    // A run that ended without its files in place fails the open with the
    // run's own error text; the open would otherwise replace it with that
    // of the file it then cannot find.
    if (rebuild.Run() != CNodeRebuild::kRunFinished || !rebuild.Succeeded()) {
      m_bWriteMode = false;
      m_pFile.reset();
      return false;
    }
  }

  m_bOpen = false;
  const bool fileOpened = m_bWriteMode ? m_pFile->OpenForWriting() : m_pFile->OpenForReading();
  if (!fileOpened) {
    m_strError = m_pFile->GetError();
    m_bWriteMode = false;
    m_pFile.reset();
    return false;
  }

  m_bOpen = true;
  if (!ReadHeader()) {
    ReleaseFiles();
    return false;
  }

  const bool indexReadOnly = !m_bWriteMode;
  if (OpenIndex(m_pNetIndex, kKeyOffsetNetworkName, kNetIndexFileName, indexReadOnly) &&
      OpenIndex(m_pNameIndex, kKeyOffsetNodeName, kNameIndexFileName, indexReadOnly) &&
      OpenIndex(m_pSvrIndex, kKeyOffsetServer, kSvrIndexFileName, indexReadOnly) &&
      OpenIndex(m_pDirIndex, kKeyOffsetServer, kDirIndexFileName, indexReadOnly)) {
    return true;
  }
  ReleaseFiles();
  return false;
}

bool CNodeList::ReadHeader() {
  if (!m_pFile) {
    m_strError = FormatWithPath(kTextUnableToReadSource, m_strDbPath);
    return false;
  }
  const bool read = m_pFile->ReadHeader();
  m_strError = m_pFile->GetError();
  dwVersion = m_pFile->GetVersion();
  dwRecordCount = m_pFile->GetRecordCount();
  dwDataEnd = m_pFile->GetDataEnd();
  m_extra = m_pFile->GetExtra();
  return read;
}

bool CNodeList::WriteHeader() {
  if (!m_pFile) {
    m_strError = FormatWithPath(kTextUnableToWrite, m_strDbPath);
    return false;
  }
  const bool written = m_pFile->WriteHeader();
  m_strError = m_pFile->GetError();
  return written;
}

bool CNodeList::OpenIndex(std::unique_ptr<CNodeIndex>& index, uint32_t keyOffset,
                          const char* fileName, bool readOnly) {
  m_strError.clear();
  index.reset();
  if (!m_bOpen || !m_pFile || readOnly == m_bWriteMode) return false;
  index = std::make_unique<CNodeIndex>(m_pFile.get(), keyOffset, kNodeRecordSize, kIndexBuckets);
  const bool opened = index->Open(m_strServerDir + fileName, !readOnly);
  if (opened && (readOnly ? index->IsOpen() : index->IsWritable())) return true;
  index.reset();
  return false;
}

uint32_t CNodeList::LookupIndex(std::unique_ptr<CNodeIndex>& index, uint32_t /*keyOffset*/,
                                const char* /*fileName*/, std::string_view key,
                                NodeRecord* record) {
  m_strError.clear();
  if (!index) return 0;
  uint32_t position = 0;
  if (!index->Lookup(key, position, record)) return 0;
  return position;
}

void CNodeList::PostProcess(NodeRecord& record) {
  if (record.dwNodeFlags & kNodeServer) {
    // A damaged record may fill the field; the text ends inside it.
    record.server.szPassword[sizeof record.server.szPassword - 1] = 0;
    UnscrambleText(record.server.szPassword, nullptr);
  }
  record.szNodeDir[sizeof record.szNodeDir - 1] = 0;
  RelocatePath(record.szNodeDir);
}

const NodeRecord* CNodeList::FindRecord(NodeRecord& scratch, const std::string& networkName) {
  m_strError.clear();
  if (!m_bOpen || !m_pFile || !m_pNetIndex) return nullptr;
  // The index reads the record to check its key and hands it over: that
  // read is the lookup's record read, and its failure is reported as one.
  uint32_t position = 0;
  const NodeRecord* record = m_pNetIndex->Find(networkName, position, scratch);
  if (!record) {
    const NodeReadStatus status = m_pNetIndex->GetKeyReadStatus();
    if (status == NodeReadStatus::kFileError) {
      m_strError = m_strReadError + CauseSuffix(m_pNetIndex->GetKeyReadCause());
      LogLine(kLogPointLookupError, m_strError);
    } else if (status == NodeReadStatus::kShortRead) {
      m_strError = m_strReadError;
      LogLine(kLogPointLookupShort, m_strError);
    }
    return nullptr;
  }
  m_strError = m_strReadError;
  return record;
}

bool CNodeList::LookupRecord(NodeRecord& record, const std::string& networkName) {
  NodeRecord scratch;
  const NodeRecord* found = FindRecord(scratch, networkName);
  if (!found) return false;
  std::memcpy(&record, found, sizeof record);
  return true;
}

bool CNodeList::ReadRecordByNetworkName(NodeRecord& record, const std::string& networkName) {
  if (!LookupRecord(record, networkName)) return false;
  PostProcess(record);
  return true;
}

void CNodeList::ReportScanFailure(NodeReadStatus status, int shortPoint, int errorPoint) {
  if (status == NodeReadStatus::kShortRead) {
    m_strError = m_pFile->GetError();
    LogLine(shortPoint, m_strError);
  } else if (status == NodeReadStatus::kFileError) {
    m_strError = m_pFile->GetError();
    LogLine(errorPoint, m_strError);
  }
}

bool CNodeList::FinishScanStep(NodeReadStatus status, NodeRecord& record, int shortPoint,
                               int errorPoint) {
  if (status == NodeReadStatus::kRecord) {
    PostProcess(record);
    return true;
  }
  ReportScanFailure(status, shortPoint, errorPoint);
  return false;
}

bool CNodeList::ReadFirstRecord(NodeRecord& record, NodeCursor& cursor) {
  if (!m_bOpen || !m_pFile) {
    std::memset(&record, 0, sizeof record);
    return false;
  }
  return FinishScanStep(m_pFile->ReadFirstRecord(record, cursor), record, kLogPointFirstShort,
                        kLogPointFirstError);
}

bool CNodeList::ReadNextRecord(NodeRecord& record, NodeCursor& cursor) {
  if (!m_bOpen || !m_pFile) {
    std::memset(&record, 0, sizeof record);
    cursor.pBuffer.reset();
    return false;
  }
  return FinishScanStep(m_pFile->ReadNextRecord(record, cursor), record, kLogPointNextShort,
                        kLogPointNextError);
}

bool CNodeList::FindByNetworkName(NodeInfo& info, const std::string& networkName) {
  m_strError.clear();
  // NodeInfo takes a few fields where the record lies (in the database's
  // view) instead of from a copy of all of it.
  NodeRecord scratch;
  const NodeRecord* record = FindRecord(scratch, networkName);
  if (!record) return false;
  RelocateUnseen(*record);
  RecordToInfo(*record, info);
  return true;
}

// Each step is what ReadFirstRecord or ReadNextRecord and PostProcess would
// do, but the record stays in the read-ahead: NodeInfo takes a few fields of
// it, and servers and directories are passed over where they lie.
bool CNodeList::NextAgentInfo(NodeInfo& info, NodeCursor& cursor, bool first) {
  for (;; first = false) {
    if (!m_bOpen || !m_pFile) {
      if (!first) cursor.pBuffer.reset();
      return false;
    }
    const NodeRecord* record = nullptr;
    const NodeReadStatus status =
        first ? m_pFile->PeekFirstRecord(record, cursor) : m_pFile->PeekNextRecord(record, cursor);
    if (status != NodeReadStatus::kRecord) {
      ReportScanFailure(status, first ? kLogPointFirstShort : kLogPointNextShort,
                        first ? kLogPointFirstError : kLogPointNextError);
      return false;
    }
    RelocateUnseen(*record);
    if (IsAgentNode(*record)) {
      RecordToInfo(*record, info);
      return true;
    }
  }
}

bool CNodeList::GetFirstNode(NodeInfo& info, NodeCursor* cursor) {
  m_strError.clear();
  return NextAgentInfo(info, cursor ? *cursor : m_cursor, true);
}

bool CNodeList::GetNextNode(NodeInfo& info, NodeCursor* cursor) {
  m_strError.clear();
  return NextAgentInfo(info, cursor ? *cursor : m_cursor, false);
}

bool CNodeList::KeepsNodeDirs() const {
  return (m_dwOptions & (kNodeListNotLocal | kNodeListKeepNodeDirs)) ==
         (kNodeListNotLocal | kNodeListKeepNodeDirs);
}

bool CNodeList::InProductDir(const char* nodeDir, size_t length) const {
  const size_t prefix = m_strProductDir.size();
  // Stored directories usually spell the product directory as the server
  // does, so the bytes are compared before the letter case is folded.
  return length >= prefix &&
         (std::memcmp(nodeDir, m_strProductDir.data(), prefix) == 0 ||
          platform::EqualsNoCase1252(std::string_view(nodeDir, prefix), m_strProductDir));
}

bool CNodeList::RelocatedFits(const char* nodeDir, size_t length) const {
  const size_t prefix = m_strProductDir.size();
  if (m_strServerDir.size() + (length - prefix) < sizeof(NodeRecord::szNodeDir)) return true;
  // Cut short it would name another directory.
  const std::string stored(nodeDir, length);
  LogLine(kLogPointRelocateTooLong, "The node directory '" + m_strServerDir +
                                        stored.substr(prefix) + "' does not fit; '" + stored +
                                        "' is kept.");
  return false;
}

void CNodeList::RelocateUnseen(const NodeRecord& record) {
  constexpr size_t kFieldSize = sizeof(NodeRecord::szNodeDir);
  if (KeepsNodeDirs()) return;
  const size_t length = strnlen(record.szNodeDir, kFieldSize - 1);
  if (InProductDir(record.szNodeDir, length)) {
    RelocatedFits(record.szNodeDir, length);
    return;
  }
  // The local form of another directory may connect a drive: that runs in
  // full, on a copy.
  char nodeDir[kFieldSize];
  std::memcpy(nodeDir, record.szNodeDir, length);
  nodeDir[length] = 0;
  RelocatePath(nodeDir);
}

void CNodeList::RelocatePath(char* nodeDir) {
  constexpr size_t kFieldSize = sizeof(NodeRecord::szNodeDir);
  if (KeepsNodeDirs()) return;
  // The common case rewrites the field in place without building strings.
  const size_t length = strnlen(nodeDir, kFieldSize - 1);
  nodeDir[length] = 0;
  const size_t prefix = m_strProductDir.size();
  if (InProductDir(nodeDir, length)) {
    if (!RelocatedFits(nodeDir, length)) return;
    const size_t serverLength = m_strServerDir.size();
    std::memmove(nodeDir + serverLength, nodeDir + prefix, length - prefix + 1);
    std::memcpy(nodeDir, m_strServerDir.data(), serverLength);
    return;
  }
  // The local form needs a path buffer; a longer stored directory has none
  // and stays as it is.
  if (length >= platform::kMaxPath) {
    LogLine(kLogPointRelocateTooLong, "The node directory '" + std::string(nodeDir, length) +
                                          "' has no local form; it is kept.");
    return;
  }
  char buffer[platform::kMaxPath] = {};
  std::memcpy(buffer, nodeDir, length);
  const bool connect = (m_dwOptions & kNodeListNoConnect) == 0;
  if (MakeLocalPath(buffer, nullptr, connect)) std::memcpy(nodeDir, buffer, sizeof buffer);
}

void CNodeList::RecordToInfo(const NodeRecord& record, NodeInfo& info) {
  std::memset(&info, 0, sizeof info);
  CopyIntoZeroedField(info.szNodeName, record.szNodeName);
  CopyIntoZeroedField(info.szNetworkName, record.szNetworkName);
  CopyIntoZeroedField(info.szServer, record.szServer);
  // A server record keeps its logon account where an agent keeps its
  // install directory: that area never leaves the list.
  if ((record.dwNodeFlags & kNodeServer) == 0)
    CopyIntoZeroedField(info.szInstallDir, record.szInstallDir);

  const uint32_t flags = record.dwNodeFlags;
  uint16_t type = 0;
  if (flags & kNodeBranchAgent) {
    type |= kTypeBranchAgent;
    if (flags & kNodeWindowsAgent) type |= kTypeWindowsAgent;
  } else {
    type |= kTypeWindowsAgent;
  }
  if (flags & kNodePerUser) type |= kTypePerUser;
  if (flags & kNodeWin95) {
    type |= kTypeWin95;
  } else if (flags & kNodeWinNT) {
    type |= kTypeWinNT;
    if (flags & kNodeWinNT4) type |= kTypeWinNT4;
  } else if (flags & kNodeDos) {
    type |= kTypeDos;
  } else if (flags & kNodeMac) {
    type |= kTypeMac;
  }
  if (flags & kNodePlus) {
    type |= kTypePlus;
  } else if (flags & kNodeEnterprise) {
    type |= kTypeEnterprise;
  }
  info.wType = type;
}

void CNodeList::InfoToRecord(const NodeInfo& info, NodeRecord& record, const char* directory) {
  std::memset(&record, 0, sizeof record);
  SetFieldText(record.szNodeName, FieldText(info.szNodeName));
  SetFieldText(record.szNetworkName, FieldText(info.szNetworkName));
  SetFieldText(record.szServer, FieldText(info.szServer));
  SetFieldText(record.szInstallDir, FieldText(info.szInstallDir));

  const uint16_t type = info.wType;
  uint32_t flags = 0;
  if (type & kTypeBranchAgent) {
    flags |= kNodeBranchAgent;
    if (type & kTypeWindowsAgent) flags |= kNodeWindowsAgent;
  } else {
    flags |= kNodeWindowsAgent;
  }
  if (type & kTypePerUser) flags |= kNodePerUser;
  if (type & kTypeDos) {
    flags |= kNodeDos;
  } else if (type & kTypeMac) {
    flags |= kNodeMac;
  } else if (type & kTypeWinNT) {
    flags |= kNodeWinNT;
    if (type & kTypeWinNT4) flags |= kNodeWinNT4;
  } else if (type & kTypeWin95) {
    flags |= kNodeWin95;
  }
  if (type & kTypePlus) {
    flags |= kNodePlus;
  } else if (type & kTypeEnterprise) {
    flags |= kNodeEnterprise;
  }
  record.dwNodeFlags = flags;

  std::string nodeDir;
  if (directory != nullptr) {
    nodeDir = NetworkForm(directory);
  } else {
    nodeDir = m_strProductDir;
    if (IsLocal()) nodeDir += AgentSubdirectoryOfNodeDir(flags);
    nodeDir += FieldText(record.szNetworkName);
  }
  if (nodeDir.size() >= sizeof record.szNodeDir) {
    // Cut short it would name another directory; the record gets none.
    LogLine(kLogPointBuildTooLong, "The node directory '" + nodeDir + "' does not fit; the node '" +
                                       std::string(FieldText(record.szNodeName)) +
                                       "' is written without one.");
    return;
  }
  std::memcpy(record.szNodeDir, nodeDir.c_str(), nodeDir.size() + 1);
}

}  // namespace drbatch
