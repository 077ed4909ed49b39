// Test helpers: node records, database images built byte by byte, raw file
// access through the Env, and a database with its four indexes written the
// way the rebuild writes them. Header-only; used by tests and by the fuzz
// seed generator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/node_record.h"
#include "platform/byte_order.h"
#include "platform/env.h"

namespace drbatch::test {

inline void CopyField(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

inline NodeRecord MakeRecord(const std::string& nodeName, const std::string& networkName,
                             uint32_t flags = kNodeWindowsAgent, const std::string& server = "") {
  NodeRecord record;
  std::memset(&record, 0, sizeof record);
  CopyField(record.szNodeName, sizeof record.szNodeName, nodeName);
  CopyField(record.szNetworkName, sizeof record.szNetworkName, networkName);
  CopyField(record.szServer, sizeof record.szServer, server);
  record.dwNodeFlags = flags;
  return record;
}

// No name and no kind bit: a slot that holds no node.
inline NodeRecord EmptyRecord() { return MakeRecord("", "", 0); }

// Bounds-checked forms of the little-endian helpers for images under test:
// a write past the end grows the image, and a read past the end gives
// 0xEEEEEEEE, which no test expects, instead of reading beyond the bytes.
inline void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4);
  platform::StoreLe32(bytes.data() + offset, value);
}

inline uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t offset) {
  if (offset + 4 > bytes.size()) return 0xEEEEEEEE;
  return platform::LoadLe32(bytes.data() + offset);
}

// A database file as the rebuild writes it, plus an optional trailing
// table; record k gets dwRecordPos 16 + 640k.
inline std::vector<uint8_t> BuildDbImage(std::vector<NodeRecord> records,
                                         const std::vector<uint32_t>& extra = {}) {
  std::vector<uint8_t> bytes(kNodeDbHeaderSize);
  const uint32_t dataEnd =
      kNodeDbHeaderSize + kNodeRecordSize * static_cast<uint32_t>(records.size());
  PutU32(bytes, 0, kNodeDbVersion);
  PutU32(bytes, 4, static_cast<uint32_t>(records.size()));
  PutU32(bytes, 8, dataEnd);
  PutU32(bytes, 12, static_cast<uint32_t>(extra.size()));
  for (size_t k = 0; k < records.size(); ++k) {
    records[k].dwRecordPos = kNodeDbHeaderSize + kNodeRecordSize * static_cast<uint32_t>(k);
    const auto* p = reinterpret_cast<const uint8_t*>(&records[k]);
    bytes.insert(bytes.end(), p, p + sizeof(NodeRecord));
  }
  for (uint32_t value : extra) PutU32(bytes, bytes.size(), value);
  return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  auto file = platform::CurrentEnv().OpenFile(
      path, platform::kModeCreate | platform::kModeReadWrite | platform::kShareDenyNone);
  if (!bytes.empty()) file->Write(bytes.data(), bytes.size());
  file->Close();
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  auto file = platform::CurrentEnv().OpenFile(path, platform::kModeRead | platform::kShareDenyNone);
  std::vector<uint8_t> bytes(file->GetLength());
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t got = file->Read(bytes.data() + done, bytes.size() - done);
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  file->Close();
  return bytes;
}

// Overwrites bytes of an existing file in place.
inline void PatchFile(const std::string& path, uint64_t offset, const void* data, size_t size) {
  auto file =
      platform::CurrentEnv().OpenFile(path, platform::kModeReadWrite | platform::kShareDenyNone);
  file->Seek(static_cast<int64_t>(offset), platform::SeekFrom::kBegin);
  file->Write(data, size);
  file->Close();
}

inline void PatchU32(const std::string& path, uint64_t offset, uint32_t value) {
  uint8_t bytes[4];
  platform::StoreLe32(bytes, value);
  PatchFile(path, offset, bytes, sizeof bytes);
}

inline void TruncateFile(const std::string& path, uint64_t length) {
  auto file =
      platform::CurrentEnv().OpenFile(path, platform::kModeReadWrite | platform::kShareDenyNone);
  file->SetLength(length);
  file->Close();
}

// The four indexes of a server directory, created empty over `db`. Index
// headers are written when the object goes.
class NodeIndexSet {
 public:
  NodeIndexSet(CNodeDbFile& db, const std::string& serverDir, uint32_t buckets = kIndexBuckets)
      : net_(&db, kKeyOffsetNetworkName, kNodeRecordSize, buckets),
        name_(&db, kKeyOffsetNodeName, kNodeRecordSize, buckets),
        svr_(&db, kKeyOffsetServer, kNodeRecordSize, buckets),
        dir_(&db, kKeyOffsetServer, kNodeRecordSize, buckets) {
    created_ = net_.Create(serverDir + kNetIndexFileName) &&
               name_.Create(serverDir + kNameIndexFileName) &&
               svr_.Create(serverDir + kSvrIndexFileName) &&
               dir_.Create(serverDir + kDirIndexFileName);
  }

  bool Created() const { return created_; }

  // The rebuild's keys of a record, name or no name: network name, node
  // name, then a server's name or a directory node's directory.
  void IndexRecord(const NodeRecord& record, uint32_t pos) {
    net_.Insert(record.szNetworkName, pos);
    name_.Insert(record.szNodeName, pos);
    if (IsServerNode(record)) {
      svr_.Insert(record.szServer, pos);
    } else if (IsDirectoryNode(record)) {
      dir_.Insert(record.szServer, pos);
    }
  }

 private:
  CNodeIndex net_, name_, svr_, dir_;
  bool created_ = false;
};

// Writes "PEER\PLWNODE.DB" and the four indexes below `serverDir` (ending
// with a backslash) the way the full rebuild does: each node's keys are
// entered with the position the record is about to take, then the record is
// written there, so a key meets only the records before it. Empty slots,
// which no rebuild writes, are written but not indexed. Returns the record
// positions.
inline std::vector<uint32_t> WriteNodeDatabase(const std::string& serverDir,
                                               std::vector<NodeRecord> records,
                                               uint32_t buckets = kIndexBuckets) {
  platform::WinError made = platform::CurrentEnv().CreateDirectory(serverDir + "PEER");
  if (made != platform::kErrorSuccess && made != platform::kErrorAlreadyExists) return {};
  CNodeDbFile db(serverDir + kNodeDbFileName);
  if (!db.Create()) return {};
  NodeIndexSet indexes(db, serverDir, buckets);
  if (!indexes.Created()) return {};
  std::vector<uint32_t> positions;
  for (NodeRecord& record : records) {
    const uint32_t pos = db.GetDataEnd();
    if (HoldsNode(record)) indexes.IndexRecord(record, pos);
    if (!db.AppendRecord(record)) return {};
    positions.push_back(pos);
  }
  db.FinishNewFile();
  return positions;
}

// Replaces the four indexes of an existing database the way the rebuild of
// the indexes alone does: it enters the records that have a name and passes
// over the others, nameless nodes included.
inline bool RebuildNodeIndexes(const std::string& serverDir) {
  CNodeDbFile db(serverDir + kNodeDbFileName);
  if (!db.OpenForReading() || !db.ReadHeader()) return false;
  NodeIndexSet indexes(db, serverDir);
  if (!indexes.Created()) return false;
  if (db.GetRecordCount() == 0) return true;
  for (uint32_t pos = kNodeDbHeaderSize; db.IsRecordPosition(pos); pos += kNodeRecordSize) {
    NodeRecord record;
    if (db.ReadRecordAt(pos, record) != NodeReadStatus::kRecord) return false;
    if (!IsEmptyRecord(record)) indexes.IndexRecord(record, pos);
  }
  return true;
}

}  // namespace drbatch::test
