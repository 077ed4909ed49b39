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

// Two agents, a server, a directory, an empty slot, and a second agent with
// the network name of the first in other letter case.
std::vector<NodeRecord> SampleRecords() {
  return {
      MakeRecord("ALPHA", "NETA"),
      MakeRecord("FS1", "NETS", kNodeServer | kNodeWinNT, "FILESRV1"),
      EmptyRecord(),
      MakeRecord("DIR1", "NETD", kNodeDirectory, "\\\\FILESRV1\\APPS"),
      MakeRecord("BETA", "NETB", kNodeBranchAgent | kNodeDos),
      MakeRecord("ALPHA2", "neta"),
  };
}

class NodeDbCheckTest : public NodeDbTest {
 protected:
  void SetUp() override {
    NodeDbTest::SetUp();
    positions_ = WriteNodeDatabase(ServerDir(), SampleRecords());
    ASSERT_EQ(positions_.size(), 6u);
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
  EXPECT_EQ(report.recordCount, 6u);
  EXPECT_EQ(report.dataEnd, 16u + 6 * 640);
  EXPECT_EQ(report.recordSlots, 6u);
  EXPECT_EQ(report.agentRecords, 3u);
  EXPECT_EQ(report.serverRecords, 1u);
  EXPECT_EQ(report.directoryRecords, 1u);
  EXPECT_EQ(report.emptyRecords, 1u);
  ASSERT_EQ(report.indexes.size(), 4u);
  EXPECT_EQ(report.indexes[0].name, "PEER\\NDBNET.HSH");
  EXPECT_EQ(report.indexes[0].usedSlots, 4u) << "NETA and neta share one slot";
  EXPECT_EQ(report.indexes[0].entries, 5u);
  EXPECT_EQ(report.indexes[1].usedSlots, 5u);
  EXPECT_EQ(report.indexes[2].usedSlots, 1u);
  EXPECT_EQ(report.indexes[3].usedSlots, 1u);
  // The later insertion of "neta" overwrote the slot of "NETA".
  ASSERT_EQ(report.duplicates.size(), 1u);
  EXPECT_EQ(report.duplicates[0].index, "PEER\\NDBNET.HSH");
  EXPECT_EQ(report.duplicates[0].recordPos, positions_[0]);
  EXPECT_EQ(report.duplicates[0].foundPos, positions_[5]);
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
  PatchU32(dir + kSvrIndexFileName, slot, 16 + 6 * 640);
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

}  // namespace
}  // namespace drbatch
