#include "drbatch/nodedb/node_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/testing/node_db_test_fixture.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "platform/byte_order.h"
#include "platform/host_path.h"
#include "platform/testing/fault_env.h"

namespace drbatch {
namespace {

using namespace drbatch::test;

// A database of the given records, open for reading, and one network-name
// index over it.
class NodeIndexTest : public NodeDbTest {
 protected:
  std::string IndexPath() const {
    std::string path = ServerDir();  // built in place: GCC 12 misreads a moved short string
    path += kNetIndexFileName;
    return path;
  }

  void WriteDb(const std::vector<NodeRecord>& records) {
    WriteFileBytes(DbPath(), BuildDbImage(records));
    db_ = std::make_unique<CNodeDbFile>(DbPath());
    ASSERT_TRUE(db_->OpenForReading() && db_->ReadHeader()) << db_->GetError();
  }

  std::unique_ptr<CNodeIndex> NewIndex(uint32_t buckets = kIndexBuckets) {
    return std::make_unique<CNodeIndex>(db_.get(), kKeyOffsetNetworkName, kNodeRecordSize, buckets);
  }

  uint32_t LookupPos(CNodeIndex& index, const std::string& key) {
    uint32_t pos = 0xBADu;
    index.Lookup(key, pos);
    return pos;
  }

  // The first names "K0", "K1", ... whose start bucket is `bucket`.
  static std::vector<std::string> KeysInBucket(uint32_t bucket, uint32_t buckets, size_t count) {
    std::vector<std::string> keys;
    for (int i = 0; keys.size() < count; ++i) {
      const std::string key = "K" + std::to_string(i);
      if (StartBucket(HashIndexKey(key), buckets) == bucket) keys.push_back(key);
    }
    return keys;
  }

  // A two-character key other than `key` with its check and start bucket.
  static std::string CheckTwin(const std::string& key, uint32_t buckets) {
    const NodeKeyHash target = HashIndexKey(key);
    for (char a = '!'; a <= '~'; ++a) {
      for (char b = '!'; b <= '~'; ++b) {
        const std::string twin{a, b};
        const NodeKeyHash hash = HashIndexKey(twin);
        if (hash.check == target.check &&
            StartBucket(hash, buckets) == StartBucket(target, buckets) &&
            !platform::EqualsNoCase1252(twin, key)) {
          return twin;
        }
      }
    }
    return {};
  }

  static uint32_t Pos(size_t k) {
    return kNodeDbHeaderSize + kNodeRecordSize * static_cast<uint32_t>(k);
  }

  std::unique_ptr<CNodeDbFile> db_;
};

TEST_F(NodeIndexTest, FreshIndexGrowsToTheFirstStartBucket) {
  WriteDb({MakeRecord("NODE", "abc")});
  auto index = NewIndex();
  ASSERT_TRUE(index->Create(IndexPath()));
  EXPECT_TRUE(index->IsOpen() && index->IsWritable());
  EXPECT_EQ(ReadFileBytes(IndexPath()).size(), 14u);
  EXPECT_EQ(LookupPos(*index, "abc"), 0u) << "nothing found, without reading slots";

  ASSERT_TRUE(index->Insert("abc", Pos(0))) << index->GetError();
  auto bytes = ReadFileBytes(IndexPath());
  ASSERT_EQ(bytes.size(), 14u + 8 * (33030 + 1));
  EXPECT_EQ(GetU32(bytes, SlotOffset(33030)), Pos(0));
  EXPECT_EQ(GetU32(bytes, SlotOffset(33030) + 4), 398u);
  EXPECT_EQ(LookupPos(*index, "ABC"), Pos(0));

  // A key with a lower start bucket does not grow the file.
  const auto low = KeysInBucket(5, kIndexBuckets, 1);
  ASSERT_TRUE(index->Insert(low[0], Pos(0)));
  EXPECT_EQ(ReadFileBytes(IndexPath()).size(), 14u + 8 * (33030 + 1));

  // The header reaches the file when the index goes.
  index.reset();
  bytes = ReadFileBytes(IndexPath());
  EXPECT_EQ(GetU32(bytes, 0), 1u);
  EXPECT_EQ(GetU32(bytes, 4), 40000u);
  EXPECT_EQ(GetU32(bytes, 8), 2u);
  EXPECT_EQ(platform::LoadLe16(&bytes[12]), 8);
}

TEST_F(NodeIndexTest, OverwritesAKeyInOtherLetterCase) {
  WriteDb({MakeRecord("ONE", "abc"), MakeRecord("TWO", "ABC")});
  auto index = NewIndex();
  ASSERT_TRUE(index->Create(IndexPath()));
  ASSERT_TRUE(index->Insert("abc", Pos(0)));
  ASSERT_TRUE(index->Insert("ABC", Pos(1)));
  EXPECT_EQ(index->GetEntryCount(), 2u) << "an overwrite counts as an insertion";
  EXPECT_EQ(LookupPos(*index, "aBc"), Pos(1));
  const auto bytes = ReadFileBytes(IndexPath());
  // Without the overwrite the probe would have wrapped to slot 0.
  ASSERT_EQ(bytes.size(), SlotOffset(33031));
  EXPECT_EQ(GetU32(bytes, SlotOffset(0)), 0u) << "no second slot was taken";
  EXPECT_EQ(GetU32(bytes, SlotOffset(33030)), Pos(1));
}

TEST_F(NodeIndexTest, KeysWithHighBytesUseTheCodePageAndSignedBytes) {
  // e-acute (0xE9) upper-cases to E-acute (0xC9), which counts as -55.
  WriteDb({MakeRecord("CAFE", "caf\xE9"), MakeRecord("PLAIN", "CAFE")});
  auto index = NewIndex();
  ASSERT_TRUE(index->Create(IndexPath()));
  ASSERT_TRUE(index->Insert("caf\xE9", Pos(0)));
  ASSERT_TRUE(index->Insert("CAFE", Pos(1)));
  EXPECT_EQ(LookupPos(*index, "CAF\xC9"), Pos(0));
  EXPECT_EQ(LookupPos(*index, "cafe"), Pos(1));

  const NodeKeyHash hash = HashIndexKey("caf\xE9");
  EXPECT_EQ(hash.bucketHash, HashUpperCasedKey("CAF\xC9").bucketHash);
  // "CAF" = 67, 65, 70, then -55.
  EXPECT_EQ(hash.bucketHash, static_cast<uint32_t>(((67 * 33 + 65) * 33 + 70) * 33 - 55));
  EXPECT_EQ(hash.check, static_cast<uint32_t>(67 + 65 * 2 + 70 * 3 - 55 * 4));
  const auto bytes = ReadFileBytes(IndexPath());
  EXPECT_EQ(GetU32(bytes, SlotOffset(StartBucket(hash, kIndexBuckets)) + 4), hash.check);
}

TEST_F(NodeIndexTest, ProbesWrapAtTheEndOfTheFile) {
  // Eight buckets; five keys start at bucket 3, so the file holds slots
  // 0-3: the second key wraps to slot 0, the fourth ends at slot 2 (b - 1),
  // and the fifth finds no free slot.
  constexpr uint32_t kBuckets = 8;
  const auto keys = KeysInBucket(3, kBuckets, 5);
  const auto zero = KeysInBucket(0, kBuckets, 1);
  std::vector<NodeRecord> records;
  for (const auto& key : keys) records.push_back(MakeRecord("N" + key, key));
  records.push_back(MakeRecord("NZ", zero[0]));
  WriteDb(records);
  auto index = NewIndex(kBuckets);
  ASSERT_TRUE(index->Create(IndexPath()));
  for (size_t i = 0; i < 4; ++i) ASSERT_TRUE(index->Insert(keys[i], Pos(i))) << i;
  const auto bytes = ReadFileBytes(IndexPath());
  ASSERT_EQ(bytes.size(), 14u + 8 * 4);
  EXPECT_EQ(GetU32(bytes, SlotOffset(3)), Pos(0));
  EXPECT_EQ(GetU32(bytes, SlotOffset(0)), Pos(1));
  EXPECT_EQ(GetU32(bytes, SlotOffset(1)), Pos(2));
  EXPECT_EQ(GetU32(bytes, SlotOffset(2)), Pos(3));
  EXPECT_FALSE(index->Insert(keys[4], Pos(4))) << "both passes end without a slot";
  // Start bucket 0 has no second pass: the full file refuses it too.
  EXPECT_FALSE(index->Insert(zero[0], Pos(5)));
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(LookupPos(*index, keys[i]), Pos(i)) << i;
  EXPECT_EQ(LookupPos(*index, keys[4]), 0u);

  // Growing past bucket 3 puts an empty slot after it: the wrapped keys
  // are then no longer found.
  const auto high = KeysInBucket(6, kBuckets, 1);
  ASSERT_TRUE(index->Insert(high[0], Pos(0)));
  EXPECT_EQ(LookupPos(*index, keys[0]), Pos(0));
  EXPECT_EQ(LookupPos(*index, keys[1]), 0u);
}

TEST_F(NodeIndexTest, SlotsKeptInMemoryKeepEveryKeyReachable) {
  // The same insertions into an index on the file and one whose slots stay
  // in memory until it is finished. The file's index wraps at its end as it
  // is so far, and a key it wraps goes out of reach once the file grows; the
  // index in memory is probed at its full bucket count, so every key it
  // took stays reachable, in memory and in the file it writes.
  constexpr uint32_t kBuckets = 8;
  const auto keys = KeysInBucket(3, kBuckets, 5);
  const auto zero = KeysInBucket(0, kBuckets, 1);
  const auto high = KeysInBucket(6, kBuckets, 1);
  std::vector<NodeRecord> records;
  for (const auto& key : keys) records.push_back(MakeRecord("N" + key, key));
  // Another key with the first one's check and start bucket: only the
  // record's text tells the two apart.
  const std::string twin = CheckTwin(keys[0], kBuckets);
  ASSERT_FALSE(twin.empty());
  records.push_back(MakeRecord("N" + twin, twin));
  records.push_back(MakeRecord("N" + zero[0], zero[0]));
  records.push_back(MakeRecord("N" + high[0], high[0]));
  WriteDb(records);
  const std::string memoryPath = ServerDir() + kNameIndexFileName;
  auto onFile = NewIndex(kBuckets);
  auto inMemory = NewIndex(kBuckets);
  ASSERT_TRUE(onFile->Create(IndexPath()));
  ASSERT_TRUE(inMemory->Create(memoryPath, true));
  struct Step {
    std::string key;
    uint32_t pos;
  };
  std::vector<Step> steps;
  for (size_t i = 0; i < keys.size(); ++i) steps.push_back({keys[i], Pos(i)});
  steps.push_back({zero[0], Pos(keys.size() + 1)});
  steps.push_back({high[0], Pos(keys.size() + 2)});
  steps.push_back({"k" + keys[2].substr(1), Pos(2)});  // the same key in other case
  steps.push_back({twin, Pos(keys.size())});
  bool fileLostOne = false;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].key);
    (void)onFile->Insert(steps[i].key, steps[i].pos);
    ASSERT_TRUE(inMemory->Insert(steps[i].key, steps[i].pos)) << inMemory->GetError();
    EXPECT_EQ(inMemory->GetEntryCount(), i + 1);
    for (size_t j = 0; j <= i; ++j) {
      EXPECT_EQ(LookupPos(*inMemory, steps[j].key), steps[j].pos) << steps[j].key;
      fileLostOne |= LookupPos(*onFile, steps[j].key) != steps[j].pos;
    }
  }
  EXPECT_TRUE(fileLostOne) << "the steps no longer show what the file's index loses";
  EXPECT_EQ(LookupPos(*inMemory, keys[0]), Pos(0));
  EXPECT_EQ(LookupPos(*inMemory, twin), Pos(keys.size()));
  EXPECT_EQ(ReadFileBytes(memoryPath).size(), kIndexHeaderSize) << "nothing written before the end";
  onFile.reset();
  EXPECT_TRUE(inMemory->Finish()) << inMemory->GetError();
  EXPECT_FALSE(inMemory->Finish()) << "finished once";
  // Eight keys in eight buckets: the file holds every slot.
  EXPECT_EQ(ReadFileBytes(memoryPath).size(), SlotOffset(kBuckets));
  auto reader = NewIndex(kBuckets);
  ASSERT_TRUE(reader->Open(memoryPath, false));
  for (const Step& step : steps) EXPECT_EQ(LookupPos(*reader, step.key), step.pos) << step.key;

  reader.reset();
  // The file ends after the last slot in use.
  auto few = NewIndex(kBuckets);
  ASSERT_TRUE(few->Create(memoryPath, true));
  ASSERT_TRUE(few->Insert(keys[0], Pos(0)));
  ASSERT_TRUE(few->Insert(keys[1], Pos(1)));
  ASSERT_TRUE(few->Finish());
  EXPECT_EQ(ReadFileBytes(memoryPath).size(), SlotOffset(5));

  // One destroyed unfinished (its rebuild failed) writes nothing more.
  auto abandoned = NewIndex(kBuckets);
  ASSERT_TRUE(abandoned->Create(memoryPath, true));
  ASSERT_TRUE(abandoned->Insert(keys[0], Pos(0)));
  abandoned.reset();
  const std::vector<uint8_t> left = ReadFileBytes(memoryPath);
  ASSERT_EQ(left.size(), kIndexHeaderSize);
  EXPECT_EQ(GetU32(left, 8), 0u) << "no entries";
}

TEST_F(NodeIndexTest, IndexFilledInMemoryHoldsTheSlotsOfALinearProbe) {
  // Filled to the last bucket, with keys entered again in other case: every
  // key lands where a probe from its start bucket, wrapping at the end,
  // finds the first free slot or its equal key; one key more finds none.
  constexpr uint32_t kBuckets = 64;
  std::vector<NodeRecord> records;
  std::vector<std::string> keys;
  for (uint32_t i = 0; i < kBuckets + 1; ++i) {
    keys.push_back("K" + std::to_string(i * 7));
    records.push_back(MakeRecord("N" + keys.back(), keys.back()));
  }
  WriteDb(records);
  struct Entry {
    std::string key;
    uint32_t pos;
  };
  std::vector<Entry> order;
  for (uint32_t i = 0; i < kBuckets; ++i) {
    order.push_back({keys[i], Pos(i)});
    if (i % 9 == 4) order.push_back({"k" + keys[i / 2].substr(1), Pos(i / 2)});
  }
  std::vector<uint32_t> expected(kBuckets, kSlotUnused);
  std::vector<std::string> held(kBuckets);
  for (const Entry& entry : order) {
    uint32_t slot = StartBucket(HashIndexKey(entry.key), kBuckets);
    while (expected[slot] != kSlotUnused && !platform::EqualsNoCase1252(held[slot], entry.key))
      slot = (slot + 1) % kBuckets;
    expected[slot] = entry.pos;
    held[slot] = entry.key;
  }
  const std::string path = ServerDir() + kNameIndexFileName;
  auto index = NewIndex(kBuckets);
  ASSERT_TRUE(index->Create(path, true));
  for (const Entry& entry : order) {
    ASSERT_TRUE(index->Insert(entry.key, entry.pos)) << entry.key << ": " << index->GetError();
  }
  EXPECT_FALSE(index->Insert(keys[kBuckets], Pos(kBuckets)));
  EXPECT_EQ(index->GetError(), "no free slot");
  ASSERT_TRUE(index->Finish()) << index->GetError();
  auto reader = NewIndex(kBuckets);
  ASSERT_TRUE(reader->Open(path, false));
  std::vector<IndexSlot> slots;
  ASSERT_TRUE(reader->ReadSlots(0, kBuckets, slots));
  ASSERT_EQ(slots.size(), kBuckets);
  for (uint32_t i = 0; i < kBuckets; ++i) EXPECT_EQ(slots[i].dwRecordPos, expected[i]) << i;
  for (const Entry& entry : order) EXPECT_EQ(LookupPos(*reader, entry.key), entry.pos) << entry.key;
}

TEST_F(NodeIndexTest, LongChainsAcrossReadBlocksAndTheWrap) {
  // A probe reads its slots in blocks of growing size: chains that cross
  // several block boundaries, one of them after the wrap, place and find
  // every key in probe order.
  constexpr uint32_t kBuckets = 100;
  const auto last = KeysInBucket(99, kBuckets, 1);  // grows the file to 100 slots
  const auto mid = KeysInBucket(10, kBuckets, 60);
  const auto tail = KeysInBucket(95, kBuckets, 15);
  std::vector<std::string> keys = last;
  keys.insert(keys.end(), mid.begin(), mid.end());
  keys.insert(keys.end(), tail.begin(), tail.end());
  std::vector<NodeRecord> records;
  for (const auto& key : keys) records.push_back(MakeRecord("N" + key, key));
  WriteDb(records);
  auto index = NewIndex(kBuckets);
  ASSERT_TRUE(index->Create(IndexPath()));
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(index->Insert(keys[i], Pos(i))) << i;
  const auto bytes = ReadFileBytes(IndexPath());
  ASSERT_EQ(bytes.size(), 14u + 8 * kBuckets);
  EXPECT_EQ(GetU32(bytes, SlotOffset(99)), Pos(0));
  for (size_t k = 0; k < mid.size(); ++k) EXPECT_EQ(GetU32(bytes, SlotOffset(10 + k)), Pos(1 + k));
  // The tail fills 95-98, then 0-9, then the first free slots after the
  // middle chain.
  std::vector<uint32_t> tailSlots = {95, 96, 97, 98, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 70};
  for (size_t k = 0; k < tail.size(); ++k) {
    EXPECT_EQ(GetU32(bytes, SlotOffset(tailSlots[k])), Pos(1 + mid.size() + k)) << k;
  }
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(LookupPos(*index, keys[i]), Pos(i)) << i;
  EXPECT_EQ(LookupPos(*index, KeysInBucket(10, kBuckets, 61).back()), 0u);
}

TEST_F(NodeIndexTest, RemovedSlotIsPassedOverAndReused) {
  constexpr uint32_t kBuckets = 8;
  const auto keys = KeysInBucket(2, kBuckets, 3);
  WriteDb({MakeRecord("A", keys[0]), MakeRecord("B", keys[1]), MakeRecord("C", keys[2])});
  auto index = NewIndex(kBuckets);
  ASSERT_TRUE(index->Create(IndexPath()));
  ASSERT_TRUE(index->Insert(keys[0], Pos(0)));  // slot 2
  ASSERT_TRUE(index->Insert(keys[1], Pos(1)));  // slot 0 (wrapped)
  index.reset();
  PatchU32(IndexPath(), SlotOffset(2), kSlotRemoved);

  index = NewIndex(kBuckets);
  ASSERT_TRUE(index->Open(IndexPath(), true)) << index->GetError();
  EXPECT_EQ(LookupPos(*index, keys[1]), Pos(1)) << "the removed slot does not end the search";
  EXPECT_EQ(LookupPos(*index, keys[0]), 0u);
  ASSERT_TRUE(index->Insert(keys[2], Pos(2)));
  EXPECT_EQ(GetU32(ReadFileBytes(IndexPath()), SlotOffset(2)), Pos(2))
      << "the removed slot is reused";
}

TEST_F(NodeIndexTest, SlotsPointingOutsideTheRecordAreaNeverMatch) {
  WriteDb({MakeRecord("A", "abc")});
  auto index = NewIndex();
  ASSERT_TRUE(index->Create(IndexPath()));
  ASSERT_TRUE(index->Insert("abc", Pos(0)));
  index.reset();
  // Same check hash, positions that are no record: the header, the middle
  // of a record, the record area's end, far beyond it.
  for (uint32_t pos : {8u, 16u + 100, Pos(1), 0xFFFFFF00u}) {
    SCOPED_TRACE(pos);
    PatchU32(IndexPath(), SlotOffset(33030), pos);
    auto reader = NewIndex();
    ASSERT_TRUE(reader->Open(IndexPath(), false));
    EXPECT_EQ(LookupPos(*reader, "abc"), 0u);
    EXPECT_TRUE(reader->GetError().empty());
  }
}

TEST_F(NodeIndexTest, ProbesRestoreTheRecordFilePosition) {
  WriteDb({MakeRecord("A", "abc"), MakeRecord("B", "xyz")});
  auto index = NewIndex();
  ASSERT_TRUE(index->Create(IndexPath()));
  db_->GetFile()->Seek(1234, platform::SeekFrom::kBegin);
  ASSERT_TRUE(index->Insert("abc", Pos(0)));
  ASSERT_TRUE(index->Insert("ABC", Pos(0)));  // reads the record to compare
  EXPECT_EQ(LookupPos(*index, "abc"), Pos(0));
  EXPECT_EQ(LookupPos(*index, "nothing"), 0u);
  EXPECT_EQ(db_->GetFile()->GetPosition(), 1234u);
}

// A probe that meets no slot with the key's check hash reads no record, so
// it leaves the database file alone: with that file closed, such probes
// still work and only one that must compare a record fails.
TEST_F(NodeIndexTest, OnlyProbesThatCompareARecordTouchTheRecordFile) {
  WriteDb({MakeRecord("A", "abc")});
  auto index = NewIndex();
  ASSERT_TRUE(index->Create(IndexPath()));
  ASSERT_TRUE(index->Insert("abc", Pos(0)));
  db_->GetFile()->Close();
  EXPECT_TRUE(index->Insert("xyz", Pos(0))) << index->GetError();
  EXPECT_EQ(LookupPos(*index, "nothing"), 0u);
  EXPECT_TRUE(index->GetError().empty()) << index->GetError();
  EXPECT_FALSE(index->Insert("ABC", Pos(0)));
  EXPECT_NE(index->GetError().find("file error"), std::string::npos) << index->GetError();
}

TEST_F(NodeIndexTest, LookupsDoNotDisturbAnEnumeration) {
  std::vector<NodeRecord> records;
  for (int i = 0; i < 20; ++i)
    records.push_back(MakeRecord("R" + std::to_string(i), "N" + std::to_string(i)));
  WriteDb(records);
  auto index = NewIndex();
  ASSERT_TRUE(index->Create(IndexPath()));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(index->Insert("N" + std::to_string(i), Pos(i)));
  NodeCursor cursor;
  NodeRecord record;
  int seen = 0;
  for (auto status = db_->ReadFirstRecord(record, cursor); status == NodeReadStatus::kRecord;
       status = db_->ReadNextRecord(record, cursor)) {
    EXPECT_EQ(std::string(record.szNodeName), "R" + std::to_string(seen));
    EXPECT_EQ(LookupPos(*index, "n" + std::to_string(19 - seen)), Pos(19 - seen));
    ++seen;
  }
  EXPECT_EQ(seen, 20);
}

TEST_F(NodeIndexTest, LookupHandsOverTheRecordItsKeyCheckRead) {
  WriteDb({MakeRecord("Alpha", "abc"), MakeRecord("Beta", "xyz")});
  auto index = NewIndex();
  ASSERT_TRUE(index->Create(IndexPath()));
  ASSERT_TRUE(index->Insert("abc", Pos(0)));
  ASSERT_TRUE(index->Insert("xyz", Pos(1)));
  NodeRecord record = MakeRecord("untouched", "u");
  uint32_t pos = 0;
  ASSERT_TRUE(index->Lookup("XYZ", pos, &record));
  EXPECT_EQ(pos, Pos(1));
  EXPECT_STREQ(record.szNodeName, "Beta");
  EXPECT_EQ(index->GetKeyReadStatus(), NodeReadStatus::kRecord);
  EXPECT_FALSE(index->Lookup("nothing", pos, &record));
  EXPECT_STREQ(record.szNodeName, "Beta") << "a key not found leaves the record alone";
}

// A reader measures the index when it opens and probes that many slots
// while its probes end inside them; a writer at work beside it grows the
// file, or another process cuts it after, and the reader sees the file as
// it is.
TEST_F(NodeIndexTest, AReaderProbesTheIndexAsItIsNow) {
  constexpr uint32_t kBuckets = 8;
  const auto keys = KeysInBucket(3, kBuckets, 2);
  const auto high = KeysInBucket(6, kBuckets, 1);
  const auto fresh = KeysInBucket(1, kBuckets, 1);
  WriteDb({MakeRecord("A", keys[0]), MakeRecord("B", keys[1]), MakeRecord("H", high[0]),
           MakeRecord("F", fresh[0])});
  auto writer = NewIndex(kBuckets);
  ASSERT_TRUE(writer->Create(IndexPath()));
  auto reader = NewIndex(kBuckets);
  ASSERT_TRUE(reader->Open(IndexPath(), false)) << reader->GetError();
  ASSERT_TRUE(writer->Insert(fresh[0], Pos(3)));  // slots 0-1
  EXPECT_EQ(LookupPos(*reader, fresh[0]), Pos(3)) << "the start bucket lay beyond the slots";

  ASSERT_TRUE(writer->Insert(keys[0], Pos(0)));  // slot 3, 4 slots
  EXPECT_EQ(LookupPos(*reader, keys[0]), Pos(0));
  ASSERT_TRUE(writer->Insert(high[0], Pos(2)));  // slot 6, 7 slots
  ASSERT_TRUE(writer->Insert(keys[1], Pos(1)));  // slot 4
  EXPECT_EQ(LookupPos(*reader, keys[1]), Pos(1)) << "the probe ran past the slots it knew of";

  // A program outside the system cuts the file once the writer has gone.
  // Windows refuses to while the reader has a view of it; a Linux program
  // does not, and the reader must then not read beyond the end.
  writer.reset();
  std::error_code cut;
  std::filesystem::resize_file(platform::HostPathFromWindows(IndexPath()).value(), SlotOffset(2),
                               cut);
  if (cut) {
    EXPECT_EQ(LookupPos(*reader, keys[0]), Pos(0)) << cut.message();
    return;
  }
  EXPECT_EQ(LookupPos(*reader, keys[0]), 0u) << "the start bucket is no longer in the file";
  EXPECT_EQ(LookupPos(*reader, fresh[0]), Pos(3));
  EXPECT_TRUE(reader->GetError().empty()) << reader->GetError();
}

// A reader probes the slots in its view of the index and reads none; when a
// writer has grown the file past the view, the probe that reaches past it
// maps the file again, or, when that fails, reads the slots past the view.
TEST_F(NodeIndexTest, AReaderMapsTheIndexAgainWhenItHasGrown) {
  constexpr uint32_t kBuckets = 8;
  const auto low = KeysInBucket(1, kBuckets, 1);
  const auto high = KeysInBucket(6, kBuckets, 1);
  WriteDb({MakeRecord("L", low[0]), MakeRecord("H", high[0])});
  for (const bool remaps : {true, false}) {
    SCOPED_TRACE(remaps ? "mapped again" : "mapping refused");
    platform::test::FaultEnv faults(platform::CurrentEnv());
    faults.AllowMapping("");
    platform::ScopedEnv scoped(faults);
    auto writer = NewIndex(kBuckets);
    ASSERT_TRUE(writer->Create(IndexPath()));
    ASSERT_TRUE(writer->Insert(low[0], Pos(0)));  // slots 0-1
    auto reader = NewIndex(kBuckets);
    ASSERT_TRUE(reader->Open(IndexPath(), false));
    EXPECT_EQ(faults.MapCount(IndexPath()), 1);

    int reads = faults.ReadCount(IndexPath());
    EXPECT_EQ(LookupPos(*reader, low[0]), Pos(0));
    EXPECT_EQ(faults.ReadCount(IndexPath()), reads);
    if (!remaps) faults.Reset();  // forgets the permission: further views are refused
    ASSERT_TRUE(writer->Insert(high[0], Pos(1)));  // slots 0-6
    reads = faults.ReadCount(IndexPath());
    EXPECT_EQ(LookupPos(*reader, high[0]), Pos(1));
    EXPECT_EQ(LookupPos(*reader, low[0]), Pos(0)) << "the first view still serves";
    EXPECT_EQ(faults.MapCount(IndexPath()), remaps ? 2 : 0);
    EXPECT_EQ(faults.ReadCount(IndexPath()) > reads, !remaps);
  }
}

// A reader's lookup at full load: past removed slots and more keys of the
// same check than it gathers at once, some of them farther on than it looks
// ahead, and around the end of the slots, the first slot whose record holds
// the key answers (a later equal key is never seen) unless a free slot
// comes first; the same whether the slots are in a view or read.
TEST_F(NodeIndexTest, AReaderComparesCrowdedCandidatesInProbeOrder) {
  constexpr uint32_t kBuckets = 600;
  std::string key;
  for (int i = 0; key.empty(); ++i) {
    const std::string name = "T" + std::to_string(i);
    if (StartBucket(HashIndexKey(name), kBuckets) >= 500) key = name;
  }
  const uint32_t check = HashIndexKey(key).check;
  const uint32_t start = StartBucket(HashIndexKey(key), kBuckets);
  struct Layout {
    const char* name;
    uint32_t freeAt;  // after `start`; 0 for none before the keys
    uint32_t expected;
  };
  const Layout layouts[] = {
      {"found past the end", 0, Pos(0)},
      {"a free slot between the candidates", 200, 0},
      {"a free slot right after the first key", 421, Pos(0)},
  };
  for (const Layout& layout : layouts) {
    std::vector<IndexSlot> slots(kBuckets, IndexSlot{Pos(2), check + 1});
    auto at = [&](uint32_t offset) -> IndexSlot& { return slots[(start + offset) % kBuckets]; };
    at(0) = {kSlotRemoved, check};
    for (uint32_t offset : {3, 5, 7, 9, 11, 300, 419}) at(offset) = {Pos(2), check};
    at(420) = {Pos(0), check};
    at(421) = {Pos(1), check};
    if (layout.freeAt != 0) at(layout.freeAt) = {kSlotUnused, 0};
    std::vector<uint8_t> bytes(SlotOffset(kBuckets));
    PutU32(bytes, 0, kIndexVersion);
    PutU32(bytes, 4, kBuckets);
    PutU32(bytes, 8, 9);
    bytes[12] = kIndexSlotSize;
    for (uint32_t slot = 0; slot < kBuckets; ++slot) {
      PutU32(bytes, SlotOffset(slot), slots[slot].dwRecordPos);
      PutU32(bytes, SlotOffset(slot) + 4, slots[slot].dwCheck);
    }
    WriteFileBytes(IndexPath(), bytes);
    for (const bool mapped : {true, false}) {
      SCOPED_TRACE(std::string(layout.name) + (mapped ? ", mapped" : ", read"));
      platform::test::FaultEnv faults(platform::CurrentEnv());
      if (mapped) faults.AllowMapping("");
      platform::ScopedEnv scoped(faults);
      db_.reset();  // its view would refuse the database's rewrite
      WriteDb({MakeRecord("KEY", key), MakeRecord("AGAIN", "t" + key.substr(1)),
               MakeRecord("OTHER", "W")});
      auto reader = NewIndex(kBuckets);
      ASSERT_TRUE(reader->Open(IndexPath(), false)) << reader->GetError();
      EXPECT_EQ(faults.MapCount(IndexPath()), mapped ? 1 : 0);
      EXPECT_EQ(LookupPos(*reader, key), layout.expected);
      EXPECT_EQ(LookupPos(*reader, "NOPE"), 0u);
      EXPECT_TRUE(reader->GetError().empty()) << reader->GetError();
    }
  }
}

struct OpenCase {
  const char* name;
  void (*damage)(std::vector<uint8_t>& bytes);
};

const OpenCase kBadIndexes[] = {
    {"version 2", [](auto& b) { PutU32(b, 0, 2); }},
    {"slot size 4", [](auto& b) { b[12] = 4; }},
    {"slot size -8",
     [](auto& b) {
       b[12] = 0xF8;
       b[13] = 0xFF;
     }},
    {"zero buckets", [](auto& b) { PutU32(b, 4, 0); }},
    {"huge bucket count", [](auto& b) { PutU32(b, 4, 0xFFFFFFFF); }},
    {"partial slot", [](auto& b) { b.push_back(0); }},
    {"more slots than buckets", [](auto& b) { PutU32(b, 4, 2); }},
    {"header of 13 bytes", [](auto& b) { b.resize(13); }},
    {"header of 2 bytes", [](auto& b) { b.resize(2); }},
};

TEST_F(NodeIndexTest, RefusesDamagedIndexFiles) {
  WriteDb({MakeRecord("A", "abc")});
  {
    auto index = NewIndex(8);
    ASSERT_TRUE(index->Create(IndexPath()));
    ASSERT_TRUE(index->Insert(KeysInBucket(4, 8, 1)[0], Pos(0)));  // five slots
  }
  const auto good = ReadFileBytes(IndexPath());
  for (const OpenCase& c : kBadIndexes) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.damage(bytes);
    WriteFileBytes(IndexPath(), bytes);
    auto index = NewIndex();
    EXPECT_FALSE(index->Open(IndexPath(), false));
    EXPECT_FALSE(index->IsOpen());
    uint32_t pos = 77;
    EXPECT_FALSE(index->Lookup("abc", pos));
    EXPECT_EQ(pos, 77u) << "a closed index leaves the output alone";
  }
  auto missing = NewIndex();
  EXPECT_FALSE(missing->Open(ServerDir() + "PEER\\NONE.HSH", false));
}

TEST_F(NodeIndexTest, UsesTheBucketCountOfTheFile) {
  WriteDb({MakeRecord("A", "abc")});
  {
    auto index = NewIndex(1000);
    ASSERT_TRUE(index->Create(IndexPath()));
    ASSERT_TRUE(index->Insert("abc", Pos(0)));
  }
  auto index = NewIndex();  // constructed with 40000
  ASSERT_TRUE(index->Open(IndexPath(), false));
  EXPECT_EQ(index->GetBucketCount(), 1000u);
  EXPECT_EQ(LookupPos(*index, "abc"), Pos(0));
  EXPECT_FALSE(index->Insert("abc", Pos(0))) << "opened for reading";
  EXPECT_FALSE(index->IsWritable());
}

}  // namespace
}  // namespace drbatch
