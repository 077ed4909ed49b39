#include "drbatch/nodedb/node_db_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/node_key_hash.h"
#include "drbatch/nodedb/node_record.h"
#include "platform/env.h"

namespace drbatch {
namespace {

enum class IndexKind { kNet, kName, kSvr, kDir };

struct IndexFile {
  IndexKind kind;
  const char* name;
  uint32_t keyOffset;
};

const IndexFile kIndexFiles[] = {
    {IndexKind::kNet, kNetIndexFileName, kKeyOffsetNetworkName},
    {IndexKind::kName, kNameIndexFileName, kKeyOffsetNodeName},
    {IndexKind::kSvr, kSvrIndexFileName, kKeyOffsetServer},
    {IndexKind::kDir, kDirIndexFileName, kKeyOffsetServer},
};

// The index holds a key of this record.
bool IndexApplies(IndexKind kind, const NodeRecord& record) {
  switch (kind) {
    case IndexKind::kNet:
    case IndexKind::kName: return true;
    case IndexKind::kSvr: return IsServerNode(record);
    case IndexKind::kDir: return IsDirectoryNode(record);
  }
  return false;
}

std::string_view KeyOf(const NodeRecord& record, uint32_t keyOffset) {
  const char* field = reinterpret_cast<const char*>(&record) + keyOffset;
  return std::string_view(field, strnlen(field, sizeof(NodeRecord) - keyOffset));
}

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

struct RecordEntry {
  uint32_t pos;
  NodeRecord record;
  bool pointedAt = false;  // a slot of some index holds its key
};

// One index while it is checked; the figures go to the report at the end.
struct CheckedIndex {
  const IndexFile* file = nullptr;
  NodeIndexFigures figures;
  std::unique_ptr<CNodeIndex> index;
  // Records whose key an insertion legitimately placed where a lookup no
  // longer reaches it (noted when the slot was checked), in slot order.
  std::vector<uint32_t> outOfReach;
};

// Which slots of an index are unused (dwRecordPos 0); an insertion never
// passes one, and no slot becomes unused again.
struct UnusedSlots {
  std::vector<bool> unused;  // one a slot: at most 2 MiB for the largest index
  int64_t first = -1;        // the first unused slot, -1 when none
  int64_t last = -1;         // the last unused slot, -1 when none
};

// Where the insertion of a key left it, judged from the slots around it.
enum class Placement { kReachable, kOutOfReach, kImpossible };

class Checker {
 public:
  Checker(NodeDbCheckReport& report, const NodeDbCheckOptions& options)
      : report_(report), options_(options) {}

  void Run() {
    CNodeDbFile db(report_.dbPath);
    platform::FileStatus status;
    if (!platform::CurrentEnv().GetFileStatus(report_.dbPath, status)) {
      Problem(report_.dbPath, 0, "the node database file does not exist");
      return;
    }
    report_.fileLength = status.size;
    if (!db.OpenForReading()) {
      Problem(report_.dbPath, 0, db.GetError());
      return;
    }
    if (!db.ReadHeader()) {
      report_.version = db.GetVersion();
      Problem(report_.dbPath, db.GetErrorOffset(), DescribeHeaderFailure(db));
      return;
    }
    report_.headerRead = true;
    report_.version = db.GetVersion();
    report_.recordCount = db.GetRecordCount();
    report_.dataEnd = db.GetDataEnd();
    report_.extraCount = static_cast<uint32_t>(db.GetExtra().size());
    if (!ReadRecords(db)) return;
    // All slots first: whether any index holds a nameless record decides
    // what the lookups must find.
    std::vector<CheckedIndex> indexes;
    for (const IndexFile& indexFile : kIndexFiles)
      indexes.push_back(OpenAndCheckSlots(db, indexFile));
    for (CheckedIndex& checked : indexes) {
      if (checked.index) CheckRecordsFound(checked);
      NodeIndexFigures& figures = checked.figures;
      if (figures.opened && figures.entries < figures.usedSlots) {
        report_.notes.push_back(figures.name + ": dwEntries " + std::to_string(figures.entries) +
                                " is below the " + std::to_string(figures.usedSlots) +
                                " used slots");
      }
      report_.indexes.push_back(figures);
    }
    NoteUnindexedRecords();
  }

 private:
  std::string IndexFileName(const IndexFile& indexFile) const {
    const size_t i = static_cast<size_t>(&indexFile - kIndexFiles);
    return i < options_.indexFiles.size() ? options_.indexFiles[i] : indexFile.name;
  }

  void Problem(const std::string& file, uint64_t offset, std::string message) {
    report_.problems.push_back({file, offset, std::move(message)});
  }

  std::string DescribeHeaderFailure(const CNodeDbFile& db) {
    std::string text = db.GetError();
    switch (db.GetErrorOffset()) {
      case 8: text += ": dwDataEnd does not fit the file"; break;
      case 12: text += ": the trailing table (dwExtraCount) does not fit the file"; break;
      default:
        if (db.GetVersion() == kNodeDbVersion && report_.fileLength < kNodeDbHeaderSize)
          text += ": the header is shorter than 16 bytes";
        break;
    }
    return text;
  }

  bool ReadRecords(CNodeDbFile& db) {
    const uint64_t area = report_.dataEnd - uint64_t{kNodeDbHeaderSize};
    report_.recordSlots = area / kNodeRecordSize;
    if (area % kNodeRecordSize != 0) {
      report_.notes.push_back("the record area of " + std::to_string(area) +
                              " bytes ends in a partial record, which is not read");
    }
    if (uint64_t{kNodeDbHeaderSize} + uint64_t{kNodeRecordSize} * report_.recordCount !=
        report_.dataEnd) {
      report_.notes.push_back("dwRecordCount " + std::to_string(report_.recordCount) +
                              " does not match dwDataEnd " + std::to_string(report_.dataEnd));
    }
    // A count of 0 means no nodes, whatever lies in the record area: an
    // enumeration ends at once, and a rebuild of the indexes enters none.
    if (report_.recordCount == 0 && report_.recordSlots != 0) {
      report_.notes.push_back("dwRecordCount is 0: the " + std::to_string(report_.recordSlots) +
                              " records of the record area hold no nodes");
      return true;
    }
    for (uint64_t k = 0; k < report_.recordSlots; ++k) {
      const uint32_t pos = static_cast<uint32_t>(kNodeDbHeaderSize + k * kNodeRecordSize);
      RecordEntry entry{pos, {}};
      if (db.ReadRecordAt(pos, entry.record) != NodeReadStatus::kRecord) {
        Problem(report_.dbPath, pos, db.GetError() + ": the record cannot be read");
        return false;
      }
      const NodeRecord& r = entry.record;
      if (!HoldsNode(r)) {
        ++report_.emptyRecords;
        continue;
      }
      if (IsEmptyRecord(r)) ++report_.namelessRecords;
      if (IsServerNode(r)) {
        ++report_.serverRecords;
      } else if (IsDirectoryNode(r)) {
        ++report_.directoryRecords;
      } else {
        ++report_.agentRecords;
      }
      if (r.dwRecordPos != pos) {
        report_.notes.push_back("the record at offset " + std::to_string(pos) +
                                " stores dwRecordPos " + std::to_string(r.dwRecordPos));
      }
      records_.push_back(entry);
    }
    return true;
  }

  CheckedIndex OpenAndCheckSlots(CNodeDbFile& db, const IndexFile& indexFile) {
    CheckedIndex checked;
    checked.file = &indexFile;
    checked.index = std::make_unique<CNodeIndex>(&db, indexFile.keyOffset);
    NodeIndexFigures& figures = checked.figures;
    figures.name = IndexFileName(indexFile);
    figures.path = report_.serverDir + figures.name;
    if (!checked.index->Open(figures.path, false)) {
      const std::string& error = checked.index->GetError();
      Problem(figures.path, checked.index->GetErrorOffset(),
              error == "missing" ? "the index file does not exist"
                                 : "the index cannot be opened: " + error);
      checked.index.reset();
      return checked;
    }
    figures.opened = true;
    figures.buckets = checked.index->GetBucketCount();
    figures.entries = checked.index->GetEntryCount();
    figures.slots = checked.index->GetSlotCount();
    CheckSlots(db, checked);
    return checked;
  }

  // Reads the slots in blocks and hands each to `visit(slot, entry)`; false
  // after reporting a read failure.
  template <typename Visit>
  bool VisitSlots(CNodeIndex& index, const NodeIndexFigures& figures, Visit&& visit) {
    std::vector<IndexSlot> block;
    for (uint64_t first = 0; first < figures.slots; first += kSlotsPerBlock) {
      if (!index.ReadSlots(static_cast<uint32_t>(first), kSlotsPerBlock, block) || block.empty()) {
        Problem(figures.path, SlotOffset(first), "the slots cannot be read: " + index.GetError());
        return false;
      }
      for (size_t i = 0; i < block.size() && first + i < figures.slots; ++i)
        visit(first + i, block[i]);
    }
    return true;
  }

  // Direction one: every used slot points at a record that carries a key
  // with the slot's check hash, at a slot where an insertion can have put it.
  void CheckSlots(CNodeDbFile& db, CheckedIndex& checked) {
    NodeIndexFigures& figures = checked.figures;
    UnusedSlots map;
    map.unused.assign(figures.slots, false);
    const bool read =
        VisitSlots(*checked.index, figures, [&](uint64_t slot, const IndexSlot& entry) {
          if (entry.dwRecordPos != kSlotUnused) return;
          map.unused[slot] = true;
          if (map.first < 0) map.first = static_cast<int64_t>(slot);
          map.last = static_cast<int64_t>(slot);
        });
    if (!read) return;
    int64_t lastUnused = -1;  // the last unused slot before the one visited
    VisitSlots(*checked.index, figures, [&](uint64_t slot, const IndexSlot& entry) {
      const uint32_t pos = entry.dwRecordPos;
      if (pos == kSlotUnused) {
        lastUnused = static_cast<int64_t>(slot);
        return;
      }
      if (pos == kSlotRemoved) {
        ++figures.removedSlots;
        return;
      }
      ++figures.usedSlots;
      CheckSlot(db, checked, map, lastUnused, slot, entry);
    });
  }

  void CheckSlot(CNodeDbFile& db, CheckedIndex& checked, const UnusedSlots& map, int64_t lastUnused,
                 uint64_t slot, const IndexSlot& entry) {
    const IndexFile& indexFile = *checked.file;
    const NodeIndexFigures& figures = checked.figures;
    const uint32_t pos = entry.dwRecordPos;
    const std::string where = "slot " + std::to_string(slot) + " ";
    const uint64_t offset = SlotOffset(slot);
    if (pos < kNodeDbHeaderSize) {
      Problem(figures.path, offset,
              where + "points into the database header (position " + std::to_string(pos) + ")");
      return;
    }
    if (uint64_t{pos} + kNodeRecordSize > report_.dataEnd) {
      Problem(figures.path, offset,
              where + "points past the record area (position " + std::to_string(pos) +
                  ", record area ends at " + std::to_string(report_.dataEnd) + ")");
      return;
    }
    if (!db.IsRecordPosition(pos)) {
      Problem(figures.path, offset,
              where + "points into the middle of a record (position " + std::to_string(pos) + ")");
      return;
    }
    RecordEntry* target = RecordAt(pos);
    if (!target) {
      Problem(figures.path, offset,
              where + "points at the empty slot at position " + std::to_string(pos));
      return;
    }
    if (!IndexApplies(indexFile.kind, target->record)) {
      Problem(figures.path, offset,
              where + "points at the record at position " + std::to_string(pos) +
                  ", whose kind does not belong in this index");
      return;
    }
    const std::string_view key = KeyOf(target->record, indexFile.keyOffset);
    const NodeKeyHash hash = HashIndexKey(key);
    if (hash.check != entry.dwCheck) {
      Problem(figures.path, offset,
              where + "has check hash " + std::to_string(entry.dwCheck) + " but the key " +
                  Quoted(key) + " of the record at position " + std::to_string(pos) +
                  " hashes to " + std::to_string(hash.check));
      return;
    }
    const uint64_t start = StartBucket(hash, figures.buckets);
    const std::string what = "the key " + Quoted(key) + " of the record at position " +
                             std::to_string(pos) + ", whose probe starts at slot " +
                             std::to_string(start);
    switch (JudgePlacement(checked, map, lastUnused, slot, start, what)) {
      case Placement::kImpossible: return;
      case Placement::kOutOfReach: checked.outOfReach.push_back(pos); break;
      case Placement::kReachable: break;
    }
    target->pointedAt = true;
  }

  // An insertion probes from the key's start slot b to the end the file has
  // at that moment, then from slot 0, and takes the first slot that is
  // unused or removed (or holds an equal key). Every slot it passed was in
  // use then and is still: nothing clears a slot, and a slot removed now is
  // taken to have held its entry when it was passed (removing marks a used
  // slot). So a key at slot i needs:
  // - b to be a slot of the file, which an insertion grows to b + 1 slots
  //   before it probes;
  // - for i >= b, the slots b to i - 1 in use;
  // - for i < b (the probe wrapped), slot b and the slots 0 to i - 1 in use.
  //   The slots after b were in use up to the end the file had then, which
  //   may lie anywhere after b: later insertions grow the file with unused
  //   slots. An unused slot after b now ends a lookup before it wraps, so the
  //   key is out of reach, yet the insert sequence was legitimate: a note.
  // `what` names the key, its record and its start slot.
  Placement JudgePlacement(const CheckedIndex& checked, const UnusedSlots& map, int64_t lastUnused,
                           uint64_t slot, uint64_t start, const std::string& what) {
    const NodeIndexFigures& figures = checked.figures;
    const uint64_t offset = SlotOffset(slot);
    const std::string at = "slot " + std::to_string(slot) + " holds " + what;
    if (start >= figures.slots) {
      Problem(figures.path, offset,
              at + ", past the last slot of the index: an insertion grows the index to its "
                   "start slot first");
      return Placement::kImpossible;
    }
    if (slot >= start) {
      if (lastUnused >= static_cast<int64_t>(start)) {
        Problem(figures.path, offset,
                at + ", but the unused slot " + std::to_string(lastUnused) +
                    " lies on the way from there");
        return Placement::kImpossible;
      }
      return Placement::kReachable;
    }
    if (map.unused[start]) {
      Problem(figures.path, offset,
              at + ", which is unused: no insertion wrapped around from there to slot " +
                  std::to_string(slot));
      return Placement::kImpossible;
    }
    if (map.first >= 0 && map.first < static_cast<int64_t>(slot)) {
      Problem(figures.path, offset,
              at + ": an insertion reaches slot " + std::to_string(slot) +
                  " only by wrapping around, and would have taken the unused slot " +
                  std::to_string(map.first) + " first");
      return Placement::kImpossible;
    }
    if (map.last > static_cast<int64_t>(start) && options_.outOfReachIsDamage) {
      Problem(figures.path, offset,
              at + ", where wrapping around put it, and out of reach: a lookup meets the unused "
                   "slot " + std::to_string(map.last) + " before it wraps");
      return Placement::kImpossible;
    }
    if (map.last > static_cast<int64_t>(start)) {
      report_.notes.push_back(figures.name + ": " + what + ", is at slot " + std::to_string(slot) +
                              ", where wrapping around put it, and out of reach: the index has "
                              "grown since, and a lookup meets an unused slot (such as slot " +
                              std::to_string(map.last) + ") before it wraps");
      return Placement::kOutOfReach;
    }
    return Placement::kReachable;
  }

  // A record without a name is indexed by the full rebuild, but the rebuild
  // of the indexes alone passes over it: no key of it in any index is
  // consistent, and so is every key of it, but not some of them.
  static bool MustBeFound(const RecordEntry& entry) {
    return !IsEmptyRecord(entry.record) || entry.pointedAt;
  }

  // Direction two: each key of each record leads back to the record, or to
  // another record with an equal key.
  void CheckRecordsFound(CheckedIndex& checked) {
    CNodeIndex& index = *checked.index;
    const IndexFile& indexFile = *checked.file;
    NodeIndexFigures& figures = checked.figures;
    std::sort(checked.outOfReach.begin(), checked.outOfReach.end());
    for (const RecordEntry& entry : records_) {
      if (!IndexApplies(indexFile.kind, entry.record) || !MustBeFound(entry)) continue;
      const std::string_view key = KeyOf(entry.record, indexFile.keyOffset);
      ++figures.keysLookedUp;
      uint32_t found = 0;
      const bool hit = index.Lookup(key, found);
      if (hit && found == entry.pos) continue;
      if (hit) {
        report_.duplicates.push_back({figures.name, std::string(key), entry.pos, found});
        continue;
      }
      if (index.GetError().empty() &&
          std::binary_search(checked.outOfReach.begin(), checked.outOfReach.end(), entry.pos)) {
        continue;
      }
      const uint32_t start = StartBucket(HashIndexKey(key), index.GetBucketCount());
      if (!index.GetError().empty()) {
        Problem(figures.path, SlotOffset(start),
                "the lookup of " + Quoted(key) + " failed: " + index.GetError());
      } else {
        Problem(figures.path, SlotOffset(start),
                "the key " + Quoted(key) + " of the record at position " +
                    std::to_string(entry.pos) + " is not found (its probe starts at slot " +
                    std::to_string(start) + ")");
      }
    }
  }

  void NoteUnindexedRecords() {
    for (const RecordEntry& entry : records_) {
      if (MustBeFound(entry)) continue;
      report_.notes.push_back("the record at offset " + std::to_string(entry.pos) +
                              " has no name and is in no index, as after a rebuild of the "
                              "indexes alone");
    }
  }

  // records_ is in position order; a missing position is an empty slot.
  RecordEntry* RecordAt(uint32_t pos) {
    auto it = std::lower_bound(records_.begin(), records_.end(), pos,
                               [](const RecordEntry& e, uint32_t p) { return e.pos < p; });
    return it != records_.end() && it->pos == pos ? &*it : nullptr;
  }

  NodeDbCheckReport& report_;
  const NodeDbCheckOptions& options_;
  std::vector<RecordEntry> records_;
};

}  // namespace

NodeDbCheckReport CheckNodeDatabase(const std::string& serverDir,
                                    const NodeDbCheckOptions& options) {
  NodeDbCheckReport report;
  report.serverDir = serverDir;
  if (report.serverDir.empty() || report.serverDir.back() != '\\') report.serverDir += '\\';
  report.dbPath = report.serverDir + (options.dbFile.empty() ? kNodeDbFileName : options.dbFile);
  Checker(report, options).Run();
  return report;
}

}  // namespace drbatch
