#include "drbatch/nodedb/node_index.h"

#include <algorithm>
#include <cstring>

#include "drbatch/nodedb/file_error_text.h"
#include "drbatch/nodedb/index_slot_scan.h"
#include "drbatch/nodedb/node_db_file.h"
#include "platform/byte_order.h"
#include "platform/env.h"
#include "platform/text.h"

namespace drbatch {

using platform::FileException;
using platform::SeekFrom;

// Notes the database file's position before the first record read of an
// operation and puts it back on every way out, so that an enumeration in
// progress is not disturbed by a probe. A probe that reads no record costs
// the file nothing.
class RecordPositionKeeper {
 public:
  explicit RecordPositionKeeper(CNodeDbFile* recordFile)
      : file_(recordFile ? recordFile->GetFile() : nullptr) {}
  ~RecordPositionKeeper() {
    if (!noted_) return;
    try {
      file_->Seek(static_cast<int64_t>(position_), SeekFrom::kBegin);
    } catch (const FileException&) {
      // The operation has failed or finished already; nothing to report to.
    }
  }
  RecordPositionKeeper(const RecordPositionKeeper&) = delete;
  RecordPositionKeeper& operator=(const RecordPositionKeeper&) = delete;

  // Called before reading a record; throws as the file does.
  void Note() {
    if (noted_ || !file_) return;
    position_ = file_->GetPosition();
    noted_ = true;
  }

 private:
  platform::File* file_;
  uint64_t position_ = 0;
  bool noted_ = false;
};

namespace {

// Slots read by a probe's first block.
constexpr uint64_t kFirstProbeSlots = 8;

// How far past a lookup's first candidate slot further candidates are
// gathered (32 cache lines of slots), and at most how many.
constexpr size_t kCandidateLookahead = 256;
constexpr size_t kMaxCandidates = 4;

// Bucket hashes an index built in memory remembers having seen, by their
// remainder: enough that few new keys of a full index share one.
constexpr size_t kSeenHashBits = size_t{1} << 20;

std::string ErrorText(const FileException& e) {
  return std::string("file error") +
         CauseSuffix(e.cause() == 0 ? platform::kCauseGeneric : e.cause());
}

}  // namespace

CNodeIndex::CNodeIndex(CNodeDbFile* recordFile, uint32_t keyOffset, uint32_t recordSize,
                       uint32_t buckets)
    : m_dwBuckets(buckets),
      m_nRecordSize(recordSize),
      m_nKeyOffset(keyOffset),
      m_pRecordFile(recordFile) {}

CNodeIndex::~CNodeIndex() {
  try {
    // An index kept in memory and not finished belongs to a run that
    // failed: writing and syncing it would only delay its removal.
    if (IsWritable() && m_pFile && !m_bSlotsInMemory) WriteOut();
  } catch (const FileException&) {
    // Destruction cannot report; the next open finds whatever was written.
  }
  CloseFile();
}

void CNodeIndex::WriteOut() {
  if (m_bSlotsInMemory) {
    size_t used = m_memorySlots.size();
    while (used > 0 && m_memorySlots[used - 1].dwRecordPos == kSlotUnused) --used;
    if (used > 0) {
      m_pFile->Seek(static_cast<int64_t>(SlotOffset(0)), SeekFrom::kBegin);
      m_pFile->Write(m_memorySlots.data(), used * kIndexSlotSize);
    }
  }
  IndexHeader header{};
  platform::StoreLe32(&header.dwBuckets, m_dwBuckets);
  platform::StoreLe32(&header.dwEntries, m_dwEntries);
  platform::StoreLe16(&header.wSlotSize, static_cast<uint16_t>(m_nSlotSize));
  m_pFile->Seek(4, SeekFrom::kBegin);
  m_pFile->Write(reinterpret_cast<const uint8_t*>(&header) + 4, kIndexHeaderSize - 4);
  m_pFile->Flush();
}

bool CNodeIndex::Finish() {
  m_strError.clear();
  if (!IsWritable() || !m_pFile) {
    m_strError = "index not open for writing";
    return false;
  }
  try {
    WriteOut();
    m_pFile->Close();
    m_pFile.reset();
  } catch (const FileException& e) {
    m_strError = ErrorText(e);
    CloseFile();
    return false;
  }
  CloseFile();
  return true;
}

void CNodeIndex::MapSlots() {
  try {
    m_pView = m_pFile->MapView();
  } catch (const FileException&) {
    return;  // probes read what the view does not hold
  }
  const uint64_t size = m_pView->size();
  m_nViewSlots = size < kIndexHeaderSize ? 0 : (size - kIndexHeaderSize) / kIndexSlotSize;
}

void CNodeIndex::CloseFile() {
  m_pView.reset();
  m_nViewSlots = 0;
  if (m_pFile) {
    try {
      m_pFile->Close();
    } catch (const FileException&) {
    }
    m_pFile.reset();
  }
  m_memorySlots = {};
  m_memoryHashes = {};
  m_memoryNextFree = {};
  m_memorySeen = {};
  m_nMemoryUsed = 0;
  m_bOpen = false;
}

bool CNodeIndex::Create(const std::string& path, bool slotsInMemory) {
  m_strError.clear();
  if (m_bOpen) {
    m_strError = "index already open";
    return false;
  }
  m_strPath = path;
  if (m_dwBuckets == 0 || m_dwBuckets > kMaxIndexBuckets || m_nRecordSize != kNodeRecordSize ||
      m_nKeyOffset >= m_nRecordSize) {
    m_strError = "unusable index parameters";
    return false;
  }
  try {
    m_pFile = platform::CurrentEnv().OpenFile(
        path, platform::kModeCreate | platform::kModeReadWrite | platform::kShareDenyWrite);
    IndexHeader header{};
    platform::StoreLe32(&header.dwVersion, kIndexVersion);
    platform::StoreLe32(&header.dwBuckets, m_dwBuckets);
    platform::StoreLe32(&header.dwEntries, 0);
    platform::StoreLe16(&header.wSlotSize, kIndexSlotSize);
    m_pFile->Write(&header, sizeof header);
  } catch (const FileException& e) {
    m_strError = ErrorText(e);
    CloseFile();
    return false;
  }
  m_dwEntries = 0;
  m_nSlotCount = 0;
  m_bSlotsInMemory = slotsInMemory;
  m_memorySlots.clear();
  m_memoryHashes.clear();
  m_memoryNextFree.clear();
  m_memorySeen.clear();
  m_nMemoryUsed = 0;
  m_bOpen = true;
  m_bWritable = true;
  return true;
}

bool CNodeIndex::Open(const std::string& path, bool forWriting) {
  m_strError.clear();
  if (m_bOpen) {
    m_strError = "index already open";
    return false;
  }
  m_strPath = path;
  m_errorOffset = 0;
  if (m_nRecordSize != kNodeRecordSize || m_nKeyOffset >= m_nRecordSize) {
    m_strError = "unusable index parameters";
    return false;
  }
  platform::FileStatus status;
  if (!platform::CurrentEnv().GetFileStatus(path, status)) {
    m_strError = "missing";
    return false;
  }
  try {
    const unsigned flags = forWriting ? platform::kModeReadWrite | platform::kShareDenyWrite
                                      : platform::kModeRead | platform::kShareDenyNone;
    m_pFile = platform::CurrentEnv().OpenFile(path, flags);
    uint8_t version[4];
    if (m_pFile->Read(version, sizeof version) != sizeof version) {
      m_strError = "header shorter than 14 bytes at offset 0";
    } else if (platform::LoadLe32(version) != kIndexVersion) {
      m_strError =
          "version " + std::to_string(platform::LoadLe32(version)) + " at offset 0 is not 1";
    } else {
      uint8_t rest[kIndexHeaderSize - 4];
      m_errorOffset = 4;
      if (m_pFile->Read(rest, sizeof rest) != sizeof rest) {
        m_strError = "header shorter than 14 bytes at offset 4";
      } else {
        const uint32_t buckets = platform::LoadLe32(rest);
        const uint32_t entries = platform::LoadLe32(rest + 4);
        const int16_t slotSize = static_cast<int16_t>(platform::LoadLe16(rest + 8));
        // The slot area must be whole slots and no more of them than the
        // bucket count allows; a bucket count of 0 would divide by zero and
        // a huge one would let an insertion grow the file without bound.
        const uint64_t length = m_pFile->GetLength();
        const uint64_t slotBytes = length - kIndexHeaderSize;
        if (slotSize != static_cast<int16_t>(kIndexSlotSize)) {
          m_errorOffset = 12;
          m_strError = "slot size " + std::to_string(slotSize) + " at offset 12 is not 8";
        } else if (buckets == 0 || buckets > kMaxIndexBuckets) {
          m_strError = "bucket count " + std::to_string(buckets) + " at offset 4 is out of range";
        } else if (slotBytes % kIndexSlotSize != 0) {
          m_errorOffset = kIndexHeaderSize;
          m_strError = "slot area of " + std::to_string(slotBytes) +
                       " bytes at offset 14 is not whole slots";
        } else if (slotBytes / kIndexSlotSize > buckets) {
          m_errorOffset = SlotOffset(buckets);
          m_strError = "slot area holds " + std::to_string(slotBytes / kIndexSlotSize) +
                       " slots, more than its " + std::to_string(buckets) + " buckets";
        } else {
          m_dwBuckets = buckets;
          m_dwEntries = entries;
          m_nSlotCount = slotBytes / kIndexSlotSize;
        }
      }
    }
  } catch (const FileException& e) {
    m_strError = ErrorText(e);
  }
  if (!m_strError.empty()) {
    CloseFile();
    return false;
  }
  m_bOpen = true;
  m_bWritable = forWriting;
  // A writer's own insertions grow the file all the time; only a reader maps.
  if (!forWriting) MapSlots();
  return true;
}

uint64_t CNodeIndex::SlotCountOrThrow() const {
  if (m_bSlotsInMemory) return m_memorySlots.size();
  const uint64_t length = m_pFile->GetLength();
  return length < kIndexHeaderSize ? 0 : (length - kIndexHeaderSize) / kIndexSlotSize;
}

uint64_t CNodeIndex::GetSlotCount() {
  if (!m_pFile) return 0;
  try {
    m_nSlotCount = SlotCountOrThrow();
    return m_nSlotCount;
  } catch (const FileException& e) {
    m_strError = ErrorText(e);
    return 0;
  }
}

bool CNodeIndex::ReadSlots(uint32_t first, uint32_t count, std::vector<IndexSlot>& slots) {
  slots.clear();
  m_strError.clear();
  if (!m_pFile) return false;
  try {
    const uint64_t total = SlotCountOrThrow();
    if (first >= total) return true;
    const uint64_t n = std::min<uint64_t>(count, total - first);
    if (m_bSlotsInMemory) {
      slots.assign(m_memorySlots.begin() + first, m_memorySlots.begin() + first + n);
      return true;
    }
    slots.resize(n);
    m_pFile->Seek(static_cast<int64_t>(SlotOffset(first)), SeekFrom::kBegin);
    const size_t got = m_pFile->Read(slots.data(), n * kIndexSlotSize);
    slots.resize(got / kIndexSlotSize);
  } catch (const FileException& e) {
    m_strError = ErrorText(e);
    slots.clear();
    return false;
  }
  return true;
}

const NodeRecord* CNodeIndex::KeyMatches(uint32_t recordPos, std::string_view key,
                                         NodeRecord& scratch) {
  platform::File* file = m_pRecordFile ? m_pRecordFile->GetFile() : nullptr;
  // A slot may point anywhere; only whole records of the record area are
  // read, and anything else is a slot that does not match.
  if (!file || !m_pRecordFile->IsRecordPosition(recordPos)) return nullptr;
  if (const NodeRecord* mapped = m_pRecordFile->MappedRecord(recordPos)) {
    // The lines a NodeInfo takes besides the key's, asked for at once
    // rather than one miss after another.
    const char* bytes = reinterpret_cast<const char*>(mapped);
    __builtin_prefetch(bytes + offsetof(NodeRecord, dwNodeFlags));
    __builtin_prefetch(bytes + offsetof(NodeRecord, szServer) + sizeof mapped->szServer);
    return RecordKeyEquals(*mapped, key) ? mapped : nullptr;
  }
  size_t got = 0;
  try {
    file->Seek(recordPos, SeekFrom::kBegin);
    got = file->Read(&scratch, sizeof scratch);
  } catch (const FileException& e) {
    if (m_keyReadStatus == NodeReadStatus::kRecord) {
      m_keyReadStatus = NodeReadStatus::kFileError;
      m_nKeyReadCause = e.cause();
    }
    throw;
  }
  if (got != sizeof scratch) {
    if (m_keyReadStatus == NodeReadStatus::kRecord) m_keyReadStatus = NodeReadStatus::kShortRead;
    return nullptr;
  }
  return RecordKeyEquals(scratch, key) ? &scratch : nullptr;
}

bool CNodeIndex::RecordKeyEquals(const NodeRecord& record, std::string_view key) const {
  // The key runs to its terminator, which may lie past its field.
  const char* field = reinterpret_cast<const char*>(&record) + m_nKeyOffset;
  const size_t length = strnlen(field, m_nRecordSize - m_nKeyOffset);
  return platform::EqualsNoCase1252(std::string_view(field, length), key);
}

const IndexSlot* CNodeIndex::SlotsAt(uint64_t slot, uint64_t to, uint64_t& blockSlots,
                                     size_t& got) {
  if (m_bSlotsInMemory) {
    got = static_cast<size_t>(to - slot);
    return m_memorySlots.data() + slot;
  }
  if (slot < m_nViewSlots) {
    got = static_cast<size_t>(std::min(to, m_nViewSlots) - slot);
    return reinterpret_cast<const IndexSlot*>(m_pView->data() + SlotOffset(slot));
  }
  m_slotBlock.resize(kSlotsPerBlock);
  // Seeking before every block keeps a short read from shifting the slot
  // boundaries.
  m_pFile->Seek(static_cast<int64_t>(SlotOffset(slot)), SeekFrom::kBegin);
  const uint64_t want = std::min<uint64_t>(blockSlots, to - slot);
  blockSlots = std::min<uint64_t>(blockSlots * 2, kSlotsPerBlock);
  got = m_pFile->Read(m_slotBlock.data(), want * kIndexSlotSize) / kIndexSlotSize;
  return m_slotBlock.data();
}

// Visits the slots (each with its number) from `start` to the end of the
// file, then from 0 to start - 1. Returns the slot the visitor took, or -1
// when it stopped or every slot was passed over.
template <typename Visit>
int64_t CNodeIndex::Probe(uint32_t start, uint64_t slotCount, Visit&& visit) {
  uint64_t blockSlots = kFirstProbeSlots;
  auto pass = [&](uint64_t from, uint64_t to) -> std::pair<bool, int64_t> {
    uint64_t slot = from;
    while (slot < to) {
      size_t got = 0;
      const IndexSlot* slots = SlotsAt(slot, to, blockSlots, got);
      if (got == 0) break;
      for (size_t i = 0; i < got; ++i, ++slot) {
        switch (visit(slots[i], slot)) {
          case ProbeStep::kTake: return {true, static_cast<int64_t>(slot)};
          case ProbeStep::kStop: return {true, -1};
          case ProbeStep::kNext: break;
        }
      }
    }
    return {false, -1};
  };
  auto [done, taken] = pass(start, slotCount);
  if (done) return taken;
  if (start > 0) return pass(0, std::min<uint64_t>(start, slotCount)).second;
  return -1;
}

int64_t CNodeIndex::FirstFreeMemorySlot(uint32_t start) {
  if (m_nMemoryUsed >= m_memoryNextFree.size()) return -1;
  // Each taken slot points at the one after it (the last at the first):
  // following the pointers from `start` reaches the first free slot in the
  // probe's order, and the path is pointed at it for the next time.
  uint32_t free = start;
  while (m_memoryNextFree[free] != free) free = m_memoryNextFree[free];
  for (uint32_t slot = start; m_memoryNextFree[slot] != free;) {
    const uint32_t next = m_memoryNextFree[slot];
    m_memoryNextFree[slot] = free;
    slot = next;
  }
  return free;
}

void CNodeIndex::TakeMemorySlot(uint32_t slot) {
  m_memoryNextFree[slot] = static_cast<uint32_t>((slot + 1) % m_memoryNextFree.size());
  ++m_nMemoryUsed;
}

bool CNodeIndex::Insert(std::string_view key, uint32_t recordPos) {
  m_strError.clear();
  if (!IsWritable()) {
    m_strError = "index not open for writing";
    return false;
  }
  // 0 and 0xFFFFFFFF mark unused and removed slots; no record lies there.
  if (recordPos == kSlotUnused || recordPos == kSlotRemoved) {
    m_strError = "not a record position";
    return false;
  }
  const NodeKeyHash hash = HashIndexKey(key);
  const uint32_t start = StartBucket(hash, m_dwBuckets);
  try {
    RecordPositionKeeper keeper(m_pRecordFile);
    uint64_t slotCount = SlotCountOrThrow();
    m_nSlotCount = slotCount;
    if (m_bSlotsInMemory && slotCount < m_dwBuckets) {
      // Kept in memory, the slot area is probed at its full bucket count,
      // so no insertion wraps around before the last bucket and every key
      // stays reachable; the file gets the slots up to the last used one,
      // and a key that wrapped used the last bucket too.
      m_memorySlots.resize(m_dwBuckets);  // IndexSlot{}: unused
      m_memoryHashes.resize(m_memorySlots.size());
      m_memoryNextFree.resize(m_memorySlots.size());
      for (size_t i = 0; i < m_memoryNextFree.size(); ++i)
        m_memoryNextFree[i] = static_cast<uint32_t>(i);
      m_memorySeen.assign(kSeenHashBits, false);
      m_nMemoryUsed = 0;
      slotCount = m_nSlotCount = m_memorySlots.size();
    } else if (slotCount < uint64_t{start} + 1) {
      // Grow lazily: zero slots up to and including the start bucket.
      static const std::vector<uint8_t> zeros(kSlotsPerBlock * kIndexSlotSize, 0);
      m_pFile->Seek(static_cast<int64_t>(SlotOffset(slotCount)), SeekFrom::kBegin);
      uint64_t missing = (uint64_t{start} + 1 - slotCount) * kIndexSlotSize;
      while (missing > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(missing, zeros.size()));
        m_pFile->Write(zeros.data(), chunk);
        missing -= chunk;
      }
      slotCount = uint64_t{start} + 1;
      m_nSlotCount = slotCount;
    }
    NodeRecord record;
    int64_t taken = -1;
    bool probe = true;
    if (m_bSlotsInMemory) {
      // No key of this bucket hash in the index means no equal key: the
      // probe would pass over every slot up to the first free one, which a
      // full index makes hundreds of slots a key. Only a key whose hash may
      // have been seen is probed.
      const size_t seen = hash.bucketHash % kSeenHashBits;
      probe = m_memorySeen[seen];
      m_memorySeen[seen] = true;
      if (!probe) taken = FirstFreeMemorySlot(start);
    }
    if (probe)
      taken = Probe(start, slotCount, [&](const IndexSlot& slot, uint64_t number) {
        if (slot.dwRecordPos == kSlotUnused || slot.dwRecordPos == kSlotRemoved)
          return ProbeStep::kTake;
        if (slot.dwCheck != hash.check) return ProbeStep::kNext;
        // Equal keys hash alike, so a slot whose key hashed otherwise holds
        // another key: its record need not be read.
        if (m_bSlotsInMemory && m_memoryHashes[static_cast<size_t>(number)] != hash.bucketHash)
          return ProbeStep::kNext;
        keeper.Note();
        if (KeyMatches(slot.dwRecordPos, key, record) != nullptr) return ProbeStep::kTake;
        return ProbeStep::kNext;
      });
    if (taken < 0) {
      m_strError = "no free slot";
      return false;
    }
    const IndexSlot slot{recordPos, hash.check};
    if (m_bSlotsInMemory) {
      if (m_memorySlots[static_cast<size_t>(taken)].dwRecordPos == kSlotUnused)
        TakeMemorySlot(static_cast<uint32_t>(taken));
      m_memorySlots[static_cast<size_t>(taken)] = slot;
      m_memoryHashes[static_cast<size_t>(taken)] = hash.bucketHash;
    } else {
      m_pFile->Seek(static_cast<int64_t>(SlotOffset(static_cast<uint64_t>(taken))),
                    SeekFrom::kBegin);
      m_pFile->Write(&slot, sizeof slot);
    }
  } catch (const FileException& e) {
    m_strError = ErrorText(e);
    return false;
  }
  ++m_dwEntries;
  return true;
}

CNodeIndex::ScanStop CNodeIndex::ScanForKey(const IndexSlot* slots, size_t count,
                                            std::string_view key, uint32_t check,
                                            NodeRecord& scratch, RecordPositionKeeper& keeper) {
  size_t next = 0;  // the first slot not looked at yet
  while (next < count) {
    const size_t first = next + FindStopSlot(slots + next, count - next, check);
    if (first == count) break;
    // A full index puts other keys with the same check in most runs, and
    // each costs a record read that misses the caches. The candidates a
    // short stretch holds have their records asked for together, so that
    // those misses overlap; they are still compared in probe order.
    const size_t limit = std::min(count, first + kCandidateLookahead);
    size_t candidates[kMaxCandidates];
    size_t taken = 0;
    size_t at = first;
    bool unused = false;
    while (at < limit) {
      if (slots[at].dwRecordPos == kSlotUnused) {
        unused = true;
        break;
      }
      candidates[taken++] = at;
      PrefetchRecordKey(slots[at].dwRecordPos);
      if (taken == kMaxCandidates) break;
      at += 1 + FindStopSlot(slots + at + 1, limit - at - 1, check);
    }
    for (size_t k = 0; k < taken; ++k) {
      keeper.Note();
      if (const NodeRecord* match = KeyMatches(slots[candidates[k]].dwRecordPos, key, scratch))
        return {true, candidates[k], match};
    }
    if (unused) return {true, at, nullptr};
    next = taken == kMaxCandidates ? candidates[taken - 1] + 1 : limit;
  }
  return {false, count, nullptr};
}

void CNodeIndex::PrefetchRecordKey(uint32_t recordPos) const {
  if (!m_pRecordFile) return;
  if (const NodeRecord* mapped = m_pRecordFile->MappedRecord(recordPos))
    __builtin_prefetch(reinterpret_cast<const char*>(mapped) + m_nKeyOffset);
}

bool CNodeIndex::Lookup(std::string_view key, uint32_t& recordPos, NodeRecord* record) {
  NodeRecord scratch;
  const NodeRecord* found = Find(key, recordPos, scratch);
  if (found && record) std::memcpy(record, found, sizeof *record);
  return found != nullptr;
}

const NodeRecord* CNodeIndex::Find(std::string_view key, uint32_t& recordPos, NodeRecord& scratch) {
  m_strError.clear();
  m_keyReadStatus = NodeReadStatus::kRecord;
  m_nKeyReadCause = 0;
  if (!IsOpen()) {
    m_strError = "index not open";
    return nullptr;
  }
  recordPos = 0;
  const NodeKeyHash hash = HashIndexKey(key);
  const uint32_t start = StartBucket(hash, m_dwBuckets);
  const NodeRecord* foundRecord = nullptr;
  try {
    RecordPositionKeeper keeper(m_pRecordFile);
    uint64_t slotCount = m_nSlotCount;
    bool measured = false;
    auto measure = [&] {
      measured = true;
      const uint64_t now = SlotCountOrThrow();
      const bool changed = now != slotCount;
      slotCount = m_nSlotCount = now;
      // The file has grown past the view: a view of it as it is now.
      if (m_pView && now > m_nViewSlots) MapSlots();
      return changed;
    };
    if (slotCount < uint64_t{start} + 1) measure();
    for (;;) {
      if (slotCount < uint64_t{start} + 1) return nullptr;
      uint32_t found = 0;
      foundRecord = nullptr;
      bool stoppedInFirstPass = false;
      uint64_t blockSlots = kFirstProbeSlots;
      auto pass = [&](uint64_t from, uint64_t to) {
        for (uint64_t slot = from; slot < to;) {
          size_t got = 0;
          const IndexSlot* slots = SlotsAt(slot, to, blockSlots, got);
          if (got == 0) break;
          const ScanStop stop = ScanForKey(slots, got, key, hash.check, scratch, keeper);
          if (stop.stopped) {
            if (stop.record) {
              found = slots[stop.at].dwRecordPos;
              foundRecord = stop.record;
            }
            return true;
          }
          slot += got;
        }
        return false;
      };
      if (pass(start, slotCount)) {
        stoppedInFirstPass = true;
      } else if (start > 0) {
        pass(0, std::min<uint64_t>(start, slotCount));
      }
      recordPos = found;
      // A probe that reached the end of the slots as last measured depends
      // on the file's length: when that has changed, it runs again.
      if (stoppedInFirstPass || measured || !measure()) break;
      m_keyReadStatus = NodeReadStatus::kRecord;
      m_nKeyReadCause = 0;
    }
  } catch (const FileException& e) {
    m_strError = ErrorText(e);
    recordPos = 0;
    return nullptr;
  }
  return recordPos != 0 ? foundRecord : nullptr;
}

}  // namespace drbatch
