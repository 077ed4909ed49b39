// A hash index file beside the node database: fixed 8-byte slots addressed
// by open addressing with linear probing. A slot holds the position of the
// record that carries the key and a check hash; the key itself is compared
// against the record in the database file.
//
// CNodeIndex owns its open index file (composition rather than deriving
// from a file class: our files are interfaces handed out by the Env) and
// reads records through the database file object it is given, which it
// does not own. Nothing here throws: file errors are caught inside each
// operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/node_key_hash.h"
#include "drbatch/nodedb/node_record.h"
#include "platform/file.h"

namespace drbatch {

class RecordPositionKeeper;

// File names below the server directory.
constexpr const char* kNodeDbFileName = "PEER\\PLWNODE.DB";
constexpr const char* kNetIndexFileName = "PEER\\NDBNET.HSH";
constexpr const char* kNameIndexFileName = "PEER\\NDBNAME.HSH";
constexpr const char* kSvrIndexFileName = "PEER\\NDBSVR.HSH";
constexpr const char* kDirIndexFileName = "PEER\\NDBDIR.HSH";

constexpr uint32_t kIndexVersion = 1;
constexpr uint32_t kIndexBuckets = 40000;  // every index the system creates
constexpr uint32_t kIndexHeaderSize = 14;  // dwVersion, dwBuckets, dwEntries, wSlotSize
constexpr uint32_t kIndexSlotSize = 8;
constexpr uint32_t kSlotsPerBlock = 1000;
constexpr uint32_t kSlotUnused = 0;
constexpr uint32_t kSlotRemoved = 0xFFFFFFFF;
// A damaged header must not make an insertion grow the file without bound:
// bucket counts above this are refused (slot offsets stay far below 4 GiB).
constexpr uint32_t kMaxIndexBuckets = 1u << 24;

#pragma pack(push, 1)
struct IndexSlot {
  uint32_t dwRecordPos;
  uint32_t dwCheck;
};
struct IndexHeader {
  uint32_t dwVersion;
  uint32_t dwBuckets;
  uint32_t dwEntries;
  int16_t wSlotSize;
};
#pragma pack(pop)
static_assert(sizeof(IndexSlot) == kIndexSlotSize);
static_assert(offsetof(IndexSlot, dwRecordPos) == 0);
static_assert(offsetof(IndexSlot, dwCheck) == 4);
static_assert(sizeof(IndexHeader) == kIndexHeaderSize);
static_assert(offsetof(IndexHeader, dwVersion) == 0);
static_assert(offsetof(IndexHeader, dwBuckets) == 4);
static_assert(offsetof(IndexHeader, dwEntries) == 8);
static_assert(offsetof(IndexHeader, wSlotSize) == 12);

inline uint64_t SlotOffset(uint64_t slot) { return kIndexHeaderSize + kIndexSlotSize * slot; }

class CNodeIndex {
 public:
  // Nothing is opened. `recordFile` is the database whose records the
  // slots point at.
  CNodeIndex(CNodeDbFile* recordFile, uint32_t keyOffset, uint32_t recordSize = kNodeRecordSize,
             uint32_t buckets = kIndexBuckets);
  // Writes the header of a writable index, then closes; errors are
  // dropped. Slots kept in memory are dropped too: only Finish writes them.
  ~CNodeIndex();
  CNodeIndex(const CNodeIndex&) = delete;
  CNodeIndex& operator=(const CNodeIndex&) = delete;

  // Creates (or truncates) the file with a header and no slots. With
  // `slotsInMemory` (an index built whole, as a rebuild does) the slots live
  // in memory, where an insertion costs no file call, and reach the file
  // in one write when the index is finished; destroyed unfinished (a
  // rebuild that failed), it leaves the file with an empty index's header.
  // Such an index reads a slot's record to compare
  // keys only when the slot's key hashed as the new one does, so the keys
  // it is given must be the texts its records hold (cut to their fields),
  // as a rebuild's are.
  bool Create(const std::string& path, bool slotsInMemory = false);
  // Writes the header (and slots kept in memory) of a writable index,
  // syncs the file and closes it. False with the error when any of that
  // failed; the index is closed either way.
  bool Finish();
  // Opens an existing index; fails for a missing file without trying to
  // open it, and for a header or slot area that is not an index's.
  bool Open(const std::string& path, bool forWriting);

  // Enters a key; an equal key (case-insensitively) has its slot
  // overwritten. Fails when the index is not writable or has no free slot.
  bool Insert(std::string_view key, uint32_t recordPos);
  // True when the key is indexed; `recordPos` becomes its record position,
  // or 0 (left untouched when the index is not open). With `record`, a
  // found key's record is copied there as its key check read it, so the
  // caller need not read it again.
  bool Lookup(std::string_view key, uint32_t& recordPos, NodeRecord* record = nullptr);
  // Lookup without the copy: the found key's record as its key check saw
  // it, where it lies in the database's view, or read into `scratch`; null
  // when the key is not found (then as Lookup).
  const NodeRecord* Find(std::string_view key, uint32_t& recordPos, NodeRecord& scratch);
  // How the record reads of the last lookup's key checks went: kRecord when
  // none failed, otherwise the first failure, kShortRead or kFileError
  // (with GetKeyReadCause the file exception's cause).
  NodeReadStatus GetKeyReadStatus() const { return m_keyReadStatus; }
  int GetKeyReadCause() const { return m_nKeyReadCause; }

  bool IsOpen() const { return m_bOpen; }
  bool IsWritable() const { return m_bOpen && m_bWritable; }

  // For inspection: the header values, the slots the file holds, and the
  // reason of the last failed operation ("" after success).
  uint32_t GetBucketCount() const { return m_dwBuckets; }
  uint32_t GetEntryCount() const { return m_dwEntries; }
  const std::string& GetPath() const { return m_strPath; }
  const std::string& GetError() const { return m_strError; }
  // File offset of the header field or slot area that made Open fail.
  uint64_t GetErrorOffset() const { return m_errorOffset; }
  // Number of whole slots in the file; 0 when it cannot be measured.
  uint64_t GetSlotCount();
  // Reads up to `count` slots starting at `first`; false on a file error.
  bool ReadSlots(uint32_t first, uint32_t count, std::vector<IndexSlot>& slots);

 private:
  enum class ProbeStep { kNext, kTake, kStop };
  template <typename Visit>
  int64_t Probe(uint32_t start, uint64_t slotCount, Visit&& visit);
  // Where a lookup's pass over `count` slots in memory ended: at the slot
  // whose record holds the key (`record`, as KeyMatches gives it), at an
  // unused slot (no record), or not at all.
  struct ScanStop {
    bool stopped;
    size_t at;
    const NodeRecord* record;
  };
  ScanStop ScanForKey(const IndexSlot* slots, size_t count, std::string_view key, uint32_t check,
                      NodeRecord& scratch, RecordPositionKeeper& keeper);
  // Asks for the line of the record's key when the record lies in the view.
  void PrefetchRecordKey(uint32_t recordPos) const;
  // The slots from `slot` on (short of `to`) that lie together in memory,
  // `got` of them: in the index's memory, in the view, or read into the
  // probe's buffer, `blockSlots` at a time (doubling up to a block).
  const IndexSlot* SlotsAt(uint64_t slot, uint64_t to, uint64_t& blockSlots, size_t& got);
  // Whether the key text `record` holds equals `key`, case-insensitively.
  bool RecordKeyEquals(const NodeRecord& record, std::string_view key) const;
  // The record at `recordPos` (in the view, or read into `scratch`) when
  // its key equals `key`, else null.
  const NodeRecord* KeyMatches(uint32_t recordPos, std::string_view key, NodeRecord& scratch);
  uint64_t SlotCountOrThrow() const;
  // The first free slot from `start` on, wrapping around, of an index kept
  // in memory; -1 when none is free. TakeMemorySlot marks one taken.
  int64_t FirstFreeMemorySlot(uint32_t start);
  void TakeMemorySlot(uint32_t slot);
  // Maps the file anew for a reader (keeping the old view when that fails),
  // so that probes read the slots in memory; without a view they read.
  void MapSlots();
  void CloseFile();
  // The header and the slots kept in memory, written and synced; throws as
  // the file does.
  void WriteOut();

  uint32_t m_dwBuckets;
  uint32_t m_dwEntries = 0;
  uint32_t m_nSlotSize = kIndexSlotSize;
  // Slots the file held when last measured. A lookup trusts it while its
  // probe stops inside it and measures again otherwise, so that a file
  // grown or cut by another process is still probed as it is now.
  uint64_t m_nSlotCount = 0;
  std::vector<IndexSlot> m_slotBlock;  // the probe's read buffer, kept between lookups
  // An index created with its slots in memory: all of them, the file holds
  // only the header until the index is finished.
  bool m_bSlotsInMemory = false;
  std::vector<IndexSlot> m_memorySlots;
  // The full hash of the key each of those slots took. The slot's check
  // alone often agrees for different keys, and telling them apart by the
  // record means reading it.
  std::vector<uint32_t> m_memoryHashes;
  // For each of those slots, itself when free, else a slot at or before the
  // first free one after it in probe order; slots are never freed again.
  std::vector<uint32_t> m_memoryNextFree;
  size_t m_nMemoryUsed = 0;
  // Bucket hashes (by remainder) of the keys entered so far.
  std::vector<bool> m_memorySeen;
  // A reader's view of the file and the whole slots it holds; slots past
  // them (the file has grown since) are read.
  std::unique_ptr<platform::FileView> m_pView;
  uint64_t m_nViewSlots = 0;
  NodeReadStatus m_keyReadStatus = NodeReadStatus::kRecord;
  int m_nKeyReadCause = 0;
  bool m_bOpen = false;
  bool m_bWritable = false;
  std::string m_strPath;
  uint32_t m_nRecordSize;
  uint32_t m_nKeyOffset;
  CNodeDbFile* m_pRecordFile;
  std::unique_ptr<platform::File> m_pFile;
  std::string m_strError;
  uint64_t m_errorOffset = 0;
};

}  // namespace drbatch
