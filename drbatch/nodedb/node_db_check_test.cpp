#include "drbatch/nodedb/node_db_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drbatch/nodedb/testing/node_db_test_fixture.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"

namespace drbatch {
namespace {

using namespace drbatch::test;

// Two agents, a server, a directory, an empty slot, a second agent with the
// network name of the first in other letter case, and a server without a
// name or network name.
std::vector<NodeRecord> SampleRecords() {
  return {
      MakeRecord("ALPHA", "NETA"),
      MakeRecord("FS1", "NETS", kNodeServer | kNodeWinNT, "FILESRV1"),
      EmptyRecord(),
      MakeRecord("DIR1", "NETD", kNodeDirectory, "\\\\FILESRV1\\APPS"),
      MakeRecord("BETA", "NETB", kNodeBranchAgent | kNodeDos),
      MakeRecord("ALPHA2", "neta"),
      MakeRecord("", "", kNodeServer, "FILESRV2"),
  };
}

class NodeDbCheckTest : public NodeDbTest {
 protected:
  void SetUp() override {
    NodeDbTest::SetUp();
    positions_ = WriteNodeDatabase(ServerDir(), SampleRecords());
    ASSERT_EQ(positions_.size(), 7u);
  }

  // Snapshots of the five files, to damage a fresh copy in each case.
  std::map<std::string, std::vector<uint8_t>> ReadAll() const {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const char* name : {kNodeDbFileName, kNetIndexFileName, kNameIndexFileName,
                             kSvrIndexFileName, kDirIndexFileName}) {
      files[ServerDir() + name] = ReadFileBytes(ServerDir() + name);
    }
    return files;
  }
  void Restore(const std::map<std::string, std::vector<uint8_t>>& files) const {
    for (const auto& [path, bytes] : files) WriteFileBytes(path, bytes);
  }

  std::vector<uint32_t> positions_;
};

TEST_F(NodeDbCheckTest, ConsistentDatabaseWithADuplicate) {
  const NodeDbCheckReport report = CheckNodeDatabase(ServerDir());
  for (const auto& p : report.problems) ADD_FAILURE() << p.file << " @" << p.offset << ": " << p.message;
  EXPECT_TRUE(report.IsConsistent());
  EXPECT_EQ(report.version, 1u);
  EXPECT_EQ(report.recordCount, 7u);
  EXPECT_EQ(report.dataEnd, 16u + 7 * 640);
  EXPECT_EQ(report.recordSlots, 7u);
  EXPECT_EQ(report.agentRecords, 3u);
  EXPECT_EQ(report.serverRecords, 2u);
  EXPECT_EQ(report.directoryRecords, 1u);
  EXPECT_EQ(report.emptyRecords, 1u);
  EXPECT_EQ(report.namelessRecords, 1u);
  ASSERT_EQ(report.indexes.size(), 4u);
  EXPECT_EQ(report.indexes[0].name, "PEER\\NDBNET.HSH");
  EXPECT_EQ(report.indexes[0].usedSlots, 5u) << "NETA and neta share one slot";
  EXPECT_EQ(report.indexes[0].entries, 6u);
  EXPECT_EQ(report.indexes[1].usedSlots, 6u);
  EXPECT_EQ(report.indexes[2].usedSlots, 2u);
  EXPECT_EQ(report.indexes[3].usedSlots, 1u);
  EXPECT_TRUE(report.notes.empty()) << report.notes[0];
  // The later insertion of "neta" overwrote the slot of "NETA".
  ASSERT_EQ(report.duplicates.size(), 1u);
  EXPECT_EQ(report.duplicates[0].index, "PEER\\NDBNET.HSH");
  EXPECT_EQ(report.duplicates[0].recordPos, positions_[0]);
  EXPECT_EQ(report.duplicates[0].foundPos, positions_[5]);
}

// Every kind of record, between two named agents: written as the full
// rebuild writes it, then with the indexes rebuilt alone (which pass over
// nameless records). Both must check consistent.
struct KindCounts {
  uint64_t agents, servers, directories, empty, nameless;
};

struct KindCase {
  const char* name;
  std::vector<NodeRecord> records;
  KindCounts counts;
  uint64_t usedSlots[4];  // NET, NAME, SVR, DIR after the full rebuild
  size_t duplicates;
};

const KindCase kKinds[] = {
    {"named agent", {MakeRecord("BETA", "NETB")}, {3, 0, 0, 0, 0}, {3, 3, 0, 0}, 0},
    // An import-list line may leave the node name empty.
    {"nameless agent",
     {MakeRecord("", "NETB", kNodeWindowsAgent | kNodeWin95, "INST")},
     {3, 0, 0, 0, 1},
     {3, 3, 0, 0},
     0},
    {"named server",
     {MakeRecord("FS1", "NETS", kNodeServer, "FILESRV1")},
     {2, 1, 0, 0, 0},
     {3, 3, 1, 0},
     0},
    {"nameless server",
     {MakeRecord("", "", kNodeServer, "FILESRV1")},
     {2, 1, 0, 0, 1},
     {3, 3, 1, 0},
     0},
    {"nameless server with a network name",
     {MakeRecord("", "NETS", kNodeServer | kNodeBanyanServer, "FILESRV1")},
     {2, 1, 0, 0, 1},
     {3, 3, 1, 0},
     0},
    {"named directory",
     {MakeRecord("DIR1", "NETD", kNodeDirectory, "C:\\APPS")},
     {2, 0, 1, 0, 0},
     {3, 3, 0, 1},
     0},
    {"nameless directory",
     {MakeRecord("", "", kNodeDirectory, "C:\\APPS")},
     {2, 0, 1, 0, 1},
     {3, 3, 0, 1},
     0},
    // Their empty keys are equal: the directory's entries replace the
    // server's, whose lookups then find the directory.
    {"nameless server and directory",
     {MakeRecord("", "", kNodeServer, "FILESRV1"), MakeRecord("", "", kNodeDirectory, "C:\\APPS")},
     {2, 1, 1, 0, 2},
     {3, 3, 1, 1},
     2},
    {"empty slot", {EmptyRecord()}, {2, 0, 0, 1, 0}, {2, 2, 0, 0}, 0},
};

TEST_F(NodeDbTest, EveryKindOfRecordChecksConsistent) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    std::vector<NodeRecord> records = {MakeRecord("ALPHA", "NETA")};
    records.insert(records.end(), c.records.begin(), c.records.end());
    records.push_back(MakeRecord("OMEGA", "NETO"));
    ASSERT_EQ(WriteNodeDatabase(ServerDir(), records).size(), records.size());

    NodeDbCheckReport report = CheckNodeDatabase(ServerDir());
    for (const auto& p : report.problems)
      ADD_FAILURE() << p.file << " @" << p.offset << ": " << p.message;
    EXPECT_EQ(report.agentRecords, c.counts.agents);
    EXPECT_EQ(report.serverRecords, c.counts.servers);
    EXPECT_EQ(report.directoryRecords, c.counts.directories);
    EXPECT_EQ(report.emptyRecords, c.counts.empty);
    EXPECT_EQ(report.namelessRecords, c.counts.nameless);
    ASSERT_EQ(report.indexes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(report.indexes[i].usedSlots, c.usedSlots[i]) << i;
    EXPECT_EQ(report.duplicates.size(), c.duplicates);
    EXPECT_TRUE(report.notes.empty());

    ASSERT_TRUE(RebuildNodeIndexes(ServerDir()));
    report = CheckNodeDatabase(ServerDir());
    for (const auto& p : report.problems)
      ADD_FAILURE() << p.file << " @" << p.offset << ": " << p.message;
    EXPECT_EQ(report.notes.size(), c.counts.nameless) << "one note a record in no index";
  }
}

struct Damage {
  const char* name;
  // Damages the database; returns the file (relative to the server
  // directory) and the offset the report must name.
  std::pair<std::string, uint64_t> (*apply)(const std::string& serverDir,
                                            const std::vector<uint32_t>& positions);
};

// The slot of `key` in an index of 40000 buckets (no key of the sample
// collides with another).
uint64_t SlotOf(const std::string& key) {
  return SlotOffset(StartBucket(HashIndexKey(key), kIndexBuckets));
}

std::pair<std::string, uint64_t> TruncateDb(const std::string& dir, const std::vector<uint32_t>&) {
  TruncateFile(dir + kNodeDbFileName, 16 + 3 * 640 + 100);
  return {kNodeDbFileName, 8};
}

std::pair<std::string, uint64_t> WrongVersion(const std::string& dir, const std::vector<uint32_t>&) {
  PatchU32(dir + kNodeDbFileName, 0, 2);
  return {kNodeDbFileName, 0};
}

std::pair<std::string, uint64_t> SlotIntoHeader(const std::string& dir, const std::vector<uint32_t>&) {
  const uint64_t slot = SlotOf("ALPHA");
  PatchU32(dir + kNameIndexFileName, slot, 4);
  return {kNameIndexFileName, slot};
}

std::pair<std::string, uint64_t> SlotPastEnd(const std::string& dir, const std::vector<uint32_t>&) {
  const uint64_t slot = SlotOf("FILESRV1");
  PatchU32(dir + kSvrIndexFileName, slot, 16 + 7 * 640);
  return {kSvrIndexFileName, slot};
}

std::pair<std::string, uint64_t> WrongCheck(const std::string& dir, const std::vector<uint32_t>&) {
  const uint64_t slot = SlotOf("NETB");
  PatchU32(dir + kNetIndexFileName, slot + 4, 12345);
  return {kNetIndexFileName, slot};
}

std::pair<std::string, uint64_t> SlotAtOtherKind(const std::string& dir,
                                                 const std::vector<uint32_t>& positions) {
  // The directory index points at an agent record.
  const uint64_t slot = SlotOf("\\\\FILESRV1\\APPS");
  PatchU32(dir + kDirIndexFileName, slot, positions[0]);
  return {kDirIndexFileName, slot};
}

std::pair<std::string, uint64_t> MissingFromIndex(const std::string& dir, const std::vector<uint32_t>&) {
  const uint64_t slot = SlotOf("BETA");
  PatchU32(dir + kNameIndexFileName, slot, 0);
  return {kNameIndexFileName, slot};
}

std::pair<std::string, uint64_t> SlotAtEmptySlot(const std::string& dir,
                                                 const std::vector<uint32_t>& positions) {
  const uint64_t slot = SlotOf("BETA");
  PatchU32(dir + kNameIndexFileName, slot, positions[2]);
  return {kNameIndexFileName, slot};
}

// The nameless server is in the network and name indexes, so it was indexed
// and its server name must be found too.
std::pair<std::string, uint64_t> NamelessPartlyIndexed(const std::string& dir,
                                                       const std::vector<uint32_t>&) {
  const uint64_t slot = SlotOf("FILESRV2");
  PatchU32(dir + kSvrIndexFileName, slot, 0);
  return {kSvrIndexFileName, slot};
}

std::pair<std::string, uint64_t> IndexWrongSlotSize(const std::string& dir,
                                                    const std::vector<uint32_t>&) {
  const uint8_t four[2] = {4, 0};
  PatchFile(dir + kSvrIndexFileName, 12, four, 2);
  return {kSvrIndexFileName, 12};
}

const Damage kDamages[] = {
    {"truncated database", TruncateDb},
    {"wrong version", WrongVersion},
    {"slot into the header", SlotIntoHeader},
    {"slot past the end", SlotPastEnd},
    {"check hash does not match", WrongCheck},
    {"slot at a record of another kind", SlotAtOtherKind},
    {"record missing from an index", MissingFromIndex},
    {"slot at an empty slot", SlotAtEmptySlot},
    {"nameless server in some indexes but not all", NamelessPartlyIndexed},
    {"index slot size 4", IndexWrongSlotSize},
};

TEST_F(NodeDbCheckTest, NamesTheFileAndOffsetOfDamage) {
  const auto pristine = ReadAll();
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    Restore(pristine);
    const auto [file, offset] = d.apply(ServerDir(), positions_);
    const NodeDbCheckReport report = CheckNodeDatabase(ServerDir());
    ASSERT_FALSE(report.IsConsistent());
    bool named = false;
    for (const auto& p : report.problems) named |= p.file == ServerDir() + file && p.offset == offset;
    EXPECT_TRUE(named) << "first problem: " << report.problems[0].file << " @"
                       << report.problems[0].offset << ": " << report.problems[0].message;
  }
}

// Placement of keys by linear probing, in indexes of 16 buckets so that
// probes wrap from the last slot to slot 0 within a few records.
constexpr uint32_t kSmallBuckets = 16;

// A key of at most 8 characters whose probe starts at `bucket`; `prefix`
// keeps the keys of different records apart.
std::string KeyInBucket(uint32_t bucket, char prefix) {
  for (int n = 0;; ++n) {
    const std::string key = prefix + std::to_string(n);
    if (StartBucket(HashIndexKey(key), kSmallBuckets) == bucket) return key;
  }
}

void CopySlot(const std::string& path, uint32_t from, uint32_t to) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  PatchFile(path, SlotOffset(to), bytes.data() + SlotOffset(from), kIndexSlotSize);
}

void MoveSlot(const std::string& path, uint32_t from, uint32_t to) {
  CopySlot(path, from, to);
  const uint8_t unused[kIndexSlotSize] = {};
  PatchFile(path, SlotOffset(from), unused, sizeof unused);
}

struct PlacementCase {
  const char* name;
  std::vector<uint32_t> buckets;  // where each record's keys start, in file order
  // Damage done to the name index afterwards, if any.
  void (*damage)(const std::string& nameIndex);
  int64_t damagedSlot;  // the name-index slot the report must name; -1: consistent
  size_t notes;
};

const PlacementCase kPlacements[] = {
    // The second key finds slot 15 taken and wraps to slot 0.
    {"wrapped around to slot 0", {15, 15}, nullptr, -1, 0},
    // The third insertion grows the index to 15 slots; a lookup of the
    // second key now stops at the unused slot 11 before it wraps. That is
    // how insertion works, not damage: one note for each of the two indexes.
    {"wrapped around, then out of reach as the index grew", {10, 10, 14}, nullptr, -1, 2},
    // The wrapped key moved to slot 2: an insertion would have taken slot 0.
    {"wrapped around past an unused slot",
     {15, 15},
     [](const std::string& path) { MoveSlot(path, 0, 2); },
     2,
     0},
    // A stray copy of the key of slot 3 at slot 6, past the unused slots 4
    // and 5. Lookups still find the key at slot 3.
    {"placed after its start past an unused slot",
     {3, 9},
     [](const std::string& path) { CopySlot(path, 3, 6); },
     6,
     0},
    // The index lost its last slot, where the wrapped key's probe starts.
    {"wrapped key whose start lies past the end",
     {15, 15},
     [](const std::string& path) { TruncateFile(path, SlotOffset(15)); },
     0,
     0},
};

TEST_F(NodeDbTest, TellsWrapAroundFromMisplacedKeys) {
  for (const PlacementCase& c : kPlacements) {
    SCOPED_TRACE(c.name);
    std::vector<NodeRecord> records;
    for (size_t k = 0; k < c.buckets.size(); ++k) {
      const std::string key = KeyInBucket(c.buckets[k], static_cast<char>('A' + k));
      records.push_back(MakeRecord(key, key));
    }
    ASSERT_EQ(WriteNodeDatabase(ServerDir(), records, kSmallBuckets).size(), records.size());
    const std::string nameIndex = ServerDir() + kNameIndexFileName;
    if (c.damage) c.damage(nameIndex);

    const NodeDbCheckReport report = CheckNodeDatabase(ServerDir());
    if (c.damagedSlot < 0) {
      for (const auto& p : report.problems)
        ADD_FAILURE() << p.file << " @" << p.offset << ": " << p.message;
      EXPECT_EQ(report.notes.size(), c.notes);
      for (const auto& note : report.notes) EXPECT_NE(note.find("out of reach"), std::string::npos);
      // A rebuild builds its indexes whole and so never leaves a key out of
      // reach: checking its own files, it counts one as damage.
      NodeDbCheckOptions strict;
      strict.outOfReachIsDamage = true;
      EXPECT_EQ(CheckNodeDatabase(ServerDir(), strict).problems.empty(), c.notes == 0);
      continue;
    }
    bool named = false;
    for (const auto& p : report.problems) {
      named |= p.file == nameIndex && p.offset == SlotOffset(c.damagedSlot);
    }
    EXPECT_TRUE(named) << (report.problems.empty() ? std::string("no problem")
                                                   : report.problems[0].message);
  }
}

}  // namespace
}  // namespace drbatch
