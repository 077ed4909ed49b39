// The on-disk node record of "PEER\PLWNODE.DB", the flat node description
// handed to callers, the enumeration cursor and the type bits of both
// encodings. Records are packed little-endian; every offset is asserted.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace drbatch {

static_assert(std::endian::native == std::endian::little,
              "on-disk layouts are read and written in host byte order");

// Database file layout.
constexpr uint32_t kNodeDbVersion = 1;
constexpr uint32_t kNodeDbHeaderSize = 16;  // dwVersion, dwRecordCount, dwDataEnd, dwExtraCount
constexpr uint32_t kNodeRecordSize = 640;
constexpr uint32_t kRecordsPerBlock = 15;
constexpr uint32_t kScanBufferSize = kRecordsPerBlock * kNodeRecordSize;  // 9600

// dwNodeFlags bits.
constexpr uint32_t kNodeWindowsAgent = 0x00000001;
constexpr uint32_t kNodeBranchAgent = 0x00000002;
constexpr uint32_t kNodeServer = 0x00000004;
constexpr uint32_t kNodePerUser = 0x00000010;
constexpr uint32_t kNodeWin95 = 0x00000020;
constexpr uint32_t kNodeWinNT = 0x00000040;
constexpr uint32_t kNodeDos = 0x00000080;
constexpr uint32_t kNodeMac = 0x00000200;
constexpr uint32_t kNodeDirectory = 0x00000400;
constexpr uint32_t kNodeBanyanServer = 0x00010000;
constexpr uint32_t kNodePlus = 0x00020000;
constexpr uint32_t kNodeEnterprise = 0x00040000;
constexpr uint32_t kNodeWinNT4 = 0x00200000;

// wType bits of NodeInfo.
constexpr uint16_t kTypeBranchAgent = 0x0008;
constexpr uint16_t kTypePerUser = 0x0010;
constexpr uint16_t kTypeWin95 = 0x0020;
constexpr uint16_t kTypeWinNT = 0x0040;
constexpr uint16_t kTypeDos = 0x0080;
constexpr uint16_t kTypeWindowsAgent = 0x0100;
constexpr uint16_t kTypeMac = 0x0200;
constexpr uint16_t kTypePlus = 0x0400;
constexpr uint16_t kTypeEnterprise = 0x0800;
constexpr uint16_t kTypeWinNT4 = 0x1000;

// dwLogonFlags bits of a server record.
constexpr uint32_t kLogonNoPassword = 0x1;
constexpr uint32_t kLogonUnifiedLogon = 0x2;

#pragma pack(push, 1)

// Bytes 371-631 of a server record. The first byte stays zero.
struct NodeServerFields {
  char cUnused;
  char szUserName[66];
  char szPassword[128];
  uint32_t dwLogonFlags;
  char reserved[62];
};

struct NodeRecord {
  char szNodeName[32];
  char szNetworkName[9];
  char szNodeDir[261];
  uint32_t dwNodeFlags;
  char szServer[65];
  union {
    char szInstallDir[261];    // agent records
    NodeServerFields server;   // records with kNodeServer
  };
  uint32_t dwRecordPos;
  uint32_t dwReserved;
};

struct NodeInfo {
  char szNetworkName[9];
  char szNodeName[32];
  char szServer[65];
  char szInstallDir[261];
  uint16_t wType;
  char reserved[11];
};

#pragma pack(pop)

static_assert(sizeof(NodeServerFields) == 261);
static_assert(offsetof(NodeServerFields, szUserName) == 1);
static_assert(offsetof(NodeServerFields, szPassword) == 67);
static_assert(offsetof(NodeServerFields, dwLogonFlags) == 195);
static_assert(offsetof(NodeServerFields, reserved) == 199);

static_assert(sizeof(NodeRecord) == kNodeRecordSize);
static_assert(offsetof(NodeRecord, szNodeName) == 0);
static_assert(offsetof(NodeRecord, szNetworkName) == 32);
static_assert(offsetof(NodeRecord, szNodeDir) == 41);
static_assert(offsetof(NodeRecord, dwNodeFlags) == 302);
static_assert(offsetof(NodeRecord, szServer) == 306);
static_assert(offsetof(NodeRecord, szInstallDir) == 371);
static_assert(offsetof(NodeRecord, server) == 371);
static_assert(offsetof(NodeRecord, server) + offsetof(NodeServerFields, szUserName) == 372);
static_assert(offsetof(NodeRecord, server) + offsetof(NodeServerFields, szPassword) == 438);
static_assert(offsetof(NodeRecord, server) + offsetof(NodeServerFields, dwLogonFlags) == 566);
static_assert(offsetof(NodeRecord, server) + offsetof(NodeServerFields, reserved) == 570);
static_assert(offsetof(NodeRecord, dwRecordPos) == 632);
static_assert(offsetof(NodeRecord, dwReserved) == 636);

static_assert(sizeof(NodeInfo) == 380);
static_assert(offsetof(NodeInfo, szNetworkName) == 0);
static_assert(offsetof(NodeInfo, szNodeName) == 9);
static_assert(offsetof(NodeInfo, szServer) == 41);
static_assert(offsetof(NodeInfo, szInstallDir) == 106);
static_assert(offsetof(NodeInfo, wType) == 367);
static_assert(offsetof(NodeInfo, reserved) == 369);

// Key fields of the four indexes, as offsets into NodeRecord.
constexpr uint32_t kKeyOffsetNodeName = offsetof(NodeRecord, szNodeName);
constexpr uint32_t kKeyOffsetNetworkName = offsetof(NodeRecord, szNetworkName);
constexpr uint32_t kKeyOffsetServer = offsetof(NodeRecord, szServer);

// A node that is neither a server nor a directory is an agent.
inline bool IsAgentNode(const NodeRecord& record) {
  return (record.dwNodeFlags & (kNodeServer | kNodeDirectory)) == 0;
}
inline bool IsServerNode(const NodeRecord& record) {
  return (record.dwNodeFlags & kNodeServer) != 0;
}
inline bool IsDirectoryNode(const NodeRecord& record) {
  return (record.dwNodeFlags & (kNodeServer | kNodeDirectory)) == kNodeDirectory;
}
// Enumeration passes over a record whose name byte is 0.
inline bool IsEmptyRecord(const NodeRecord& record) { return record.szNodeName[0] == 0; }

// The text of a fixed field: up to its first NUL, never past its end (a
// damaged record may fill the field).
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// Sets a fixed field to `text` cut to fit beside its terminator, the rest of
// the field zeroed. False when the text had to be cut.
template <size_t N>
bool SetFieldText(char (&field)[N], std::string_view text) {
  const size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, N - length);
  return length == text.size();
}

// Whether a record describes a node, whatever enumeration makes of it. A
// server or directory is one by its flags: its settings need not name it. An
// agent always has a type bit (the agent's type, or the type number of an
// import-list line, sets 0x1 or 0x2), and an import-list line may leave its
// name empty. The full rebuild indexes every record it writes, nameless ones
// included; a record with no name and none of those bits is an empty slot.
inline bool HoldsNode(const NodeRecord& record) {
  constexpr uint32_t kKindBits =
      kNodeWindowsAgent | kNodeBranchAgent | kNodeServer | kNodeDirectory;
  return record.szNodeName[0] != 0 || (record.dwNodeFlags & kKindBits) != 0;
}

// The state of one enumeration of the database file. The cursor owns its
// read-ahead buffer from the first read until the enumeration ends.
struct NodeCursor {
  uint32_t dwPos = 0;                    // file offset of the next block to read
  std::unique_ptr<uint8_t[]> pBuffer;    // kScanBufferSize bytes while enumerating
  uint32_t nRecords = 0;                 // whole records in the buffer
  uint32_t nIndex = 0;                   // next record to hand out
};

}  // namespace drbatch
