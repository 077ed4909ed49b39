// Short reads and file errors injected through the Env during scans,
// record reads, lookups, insertions and header writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/testing/node_db_test_fixture.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "drbatch/nodedb/node_index.h"
#include "platform/testing/fault_env.h"

namespace drbatch {
namespace {

using namespace drbatch::test;
using platform::test::FaultEnv;

// The 20 records fill a first read-ahead block of 15 and leave 5 for a second, so a fault can be
// aimed at either block by its read number.
constexpr uint32_t kRecords = 20;  // two blocks: 15 + 5

// Each test starts from a 20-record database that is open for reading with its header read, and
// all file access goes through a FaultEnv that is installed as the current Env.
class NodeDbFaultTest : public NodeDbTest {
 protected:
  void SetUp() override {
    NodeDbTest::SetUp();
    std::vector<NodeRecord> records;
    for (uint32_t i = 0; i < kRecords; ++i)
      records.push_back(MakeRecord("R" + std::to_string(i), "N" + std::to_string(i)));
    positions_ = WriteNodeDatabase(ServerDir(), records);
    // The FaultEnv wraps the real Env and is installed before the database is opened, so the file
    // handle comes from it and later reads and writes of that file can be faulted.
    faults_ = std::make_unique<FaultEnv>(platform::CurrentEnv());
    scoped_ = std::make_unique<platform::ScopedEnv>(*faults_);
    db_ = std::make_unique<CNodeDbFile>(DbPath());
    ASSERT_TRUE(db_->OpenForReading() && db_->ReadHeader()) << db_->GetError();
  }
  // Resets run in dependency order: the index holds db_'s raw pointer, and db_ closes its file
  // while the FaultEnv is still the current Env.
  void TearDown() override {
    index_.reset();
    db_.reset();
    scoped_.reset();
  }

  // The number the next read of `path` will have.
  int NextRead(const std::string& path) { return faults_->ReadCount(path) + 1; }

  // A short read leaves this plain text; a file error adds the cause in parentheses, as the tests
  // below compare.
  std::string ReadError() const { return "Unable to read source file " + DbPath(); }

  // Scans until the scan stops; returns how it stopped and how many
  // records came before.
  std::pair<NodeReadStatus, uint32_t> Scan(NodeCursor& cursor) {
    NodeRecord record;
    uint32_t count = 0;
    auto status = db_->ReadFirstRecord(record, cursor);
    for (; status == NodeReadStatus::kRecord; status = db_->ReadNextRecord(record, cursor)) {
      // The records are written as R0 to R19 in order and none has an empty name, so the nth
      // record delivered must be named R<n>.
      EXPECT_EQ(std::string(record.szNodeName), "R" + std::to_string(count));
      ++count;
    }
    return {status, count};
  }

  std::vector<uint32_t> positions_;
  std::unique_ptr<FaultEnv> faults_;
  std::unique_ptr<platform::ScopedEnv> scoped_;
  std::unique_ptr<CNodeDbFile> db_;
  std::unique_ptr<CNodeIndex> index_;
};

TEST_F(NodeDbFaultTest, ScanFailsOnAShortOrFailedBlock) {
  const struct {
    const char* name;
    int block;      // 1 or 2
    bool error;     // a file error rather than a short read
    uint32_t before;  // records delivered before the failure
  } cases[] = {
      {"first block short", 1, false, 0},
      {"second block short", 2, false, 15},
      {"first block error", 1, true, 0},
      {"second block error", 2, true, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    faults_->Reset();
    // The first block is the next read of the file and the second block is the read after it, so
    // block 2 aims one read further.
    const int nth = NextRead(DbPath()) + c.block - 1;
    if (c.error) {
      faults_->FailRead(DbPath(), platform::kCauseHardIO, nth);
    } else {
      // 639 bytes is less than one record here, since a short first block delivers nothing, so the
      // block ends the scan as a short read.
      faults_->ShortRead(DbPath(), nth, 639);
    }
    NodeCursor cursor;
    const auto [status, count] = Scan(cursor);
    // A fault in block 2 still lets the 15 records of block 1 through.
    EXPECT_EQ(count, c.before);
    EXPECT_EQ(status, c.error ? NodeReadStatus::kFileError : NodeReadStatus::kShortRead);
    EXPECT_EQ(db_->GetError(),
              c.error ? ReadError() + " (There was a hardware error.)" : ReadError());
    // Every failure path of the scan releases the cursor's read-ahead buffer.
    EXPECT_EQ(cursor.pBuffer, nullptr) << "the buffer is released";
  }
}

TEST_F(NodeDbFaultTest, ScanCarriesOnAfterAShortReadOfWholeRecords) {
  // 1000 bytes: one whole record and part of the next, which is read again.
  faults_->ShortRead(DbPath(), NextRead(DbPath()), 1000);
  NodeCursor cursor;
  const auto [status, count] = Scan(cursor);
  // The second block's read starts again at record 1, so all 20 records arrive and the scan ends
  // normally.
  EXPECT_EQ(status, NodeReadStatus::kEnd);
  EXPECT_EQ(count, kRecords);
}

TEST_F(NodeDbFaultTest, RecordReadAtAPositionFails) {
  NodeRecord record;
  // 600 bytes is less than one record, so the read reports kShortRead with the plain text.
  faults_->ShortRead(DbPath(), NextRead(DbPath()), 600);
  EXPECT_EQ(db_->ReadRecordAt(positions_[3], record), NodeReadStatus::kShortRead);
  EXPECT_EQ(db_->GetError(), ReadError());
  faults_->FailRead(DbPath(), platform::kCauseHardIO, NextRead(DbPath()));
  EXPECT_EQ(db_->ReadRecordAt(positions_[3], record), NodeReadStatus::kFileError);
  EXPECT_EQ(db_->GetError(), ReadError() + " (There was a hardware error.)");
  // Each fault hits only its numbered read, so this unfaulted read returns record 3 again.
  EXPECT_EQ(db_->ReadRecordAt(positions_[3], record), NodeReadStatus::kRecord);
  EXPECT_STREQ(record.szNodeName, "R3");
}

TEST_F(NodeDbFaultTest, LookupFailsInsideAndRestoresThePosition) {
  index_ = std::make_unique<CNodeIndex>(db_.get(), kKeyOffsetNetworkName);
  ASSERT_TRUE(index_->Open(ServerDir() + kNetIndexFileName, false));
  const std::string indexPath = ServerDir() + kNetIndexFileName;
  const struct {
    const char* name;
    bool onIndex;  // the fault hits the slot read rather than the record read
    bool error;
    const char* errorText;   // "" when the lookup just finds nothing
    NodeReadStatus keyRead;  // how the key check's record read went
  } cases[] = {
      {"record read short", false, false, "", NodeReadStatus::kShortRead},
      {"record read error", false, true, "There was a hardware error.", NodeReadStatus::kFileError},
      {"slot read error", true, true, "There was a hardware error.", NodeReadStatus::kRecord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    faults_->Reset();
    // The lookup reads records through this same file, so it must leave the position as it found
    // it, and this is checked below even when the lookup fails.
    db_->GetFile()->Seek(4321, platform::SeekFrom::kBegin);
    const std::string& path = c.onIndex ? indexPath : DbPath();
    if (c.error) {
      faults_->FailRead(path, platform::kCauseHardIO, NextRead(path));
    } else {
      faults_->ShortRead(path, NextRead(path), 100);
    }
    // 99 is a sentinel: a failed lookup must zero the position.
    uint32_t pos = 99;
    EXPECT_FALSE(index_->Lookup("n7", pos));
    EXPECT_EQ(pos, 0u);
    // A short record read makes the lookup find nothing and leaves no error text, while a file
    // error in either file leaves text naming the cause.
    if (*c.errorText) {
      EXPECT_NE(index_->GetError().find(c.errorText), std::string::npos) << index_->GetError();
    } else {
      EXPECT_EQ(index_->GetError(), "");
    }
    EXPECT_EQ(index_->GetKeyReadStatus(), c.keyRead);
    EXPECT_EQ(index_->GetKeyReadCause(),
              c.keyRead == NodeReadStatus::kFileError ? platform::kCauseHardIO : 0);
    EXPECT_EQ(db_->GetFile()->GetPosition(), 4321u);
  }
  faults_->Reset();
  uint32_t pos = 0;
  // With the faults cleared, the same key finds record 7.
  EXPECT_TRUE(index_->Lookup("n7", pos));
  EXPECT_EQ(pos, positions_[7]);
  EXPECT_EQ(index_->GetKeyReadStatus(), NodeReadStatus::kRecord);
}

TEST_F(NodeDbFaultTest, InsertFailsOnAFullDisk) {
  // The index is rebuilt from scratch; the disk fills after the header.
  const std::string path = ServerDir() + "PEER\\NEW.HSH";
  index_ = std::make_unique<CNodeIndex>(db_.get(), kKeyOffsetNetworkName);
  // Writes to the new index fail with a full disk once kIndexHeaderSize bytes are written, so
  // Create can write its header but the first Insert cannot.
  faults_->FailWrites(path, platform::kCauseDiskFull, kIndexHeaderSize);
  ASSERT_TRUE(index_->Create(path));
  db_->GetFile()->Seek(777, platform::SeekFrom::kBegin);
  EXPECT_FALSE(index_->Insert("N1", positions_[1]));
  EXPECT_NE(index_->GetError().find("The disk is full."), std::string::npos);
  // A failed insert adds no entry and puts the database file back at its earlier offset.
  EXPECT_EQ(index_->GetEntryCount(), 0u);
  EXPECT_EQ(db_->GetFile()->GetPosition(), 777u);
}

TEST_F(NodeDbFaultTest, LookupBeyondTheEndReadsNoSlots) {
  const std::string path = ServerDir() + "PEER\\FRESH.HSH";
  index_ = std::make_unique<CNodeIndex>(db_.get(), kKeyOffsetNetworkName);
  ASSERT_TRUE(index_->Create(path));
  uint32_t pos = 5;
  EXPECT_FALSE(index_->Lookup("abc", pos));
  EXPECT_EQ(pos, 0u);
  // A freshly created index has no slots, so the lookup answers without reading the index file at
  // all.
  EXPECT_EQ(faults_->ReadCount(path), 0);
}

TEST_F(NodeDbFaultTest, OpenAndHeaderWriteNameTheCause) {
  db_.reset();
  faults_->FailOpen(DbPath(), platform::kCauseSharingViolation);
  CNodeDbFile refused(DbPath());
  EXPECT_FALSE(refused.OpenForWriting());
  EXPECT_EQ(refused.GetError(), "Unable to open '" + DbPath() +
                                    "' (SHARE.EXE was not loaded, or a shared region was locked.)");
  faults_->Reset();

  CNodeDbFile writer(DbPath());
  ASSERT_TRUE(writer.OpenForWriting() && writer.ReadHeader());
  // With no byte count given, every write to the file fails, so the header write raises the
  // disk-full error.
  faults_->FailWrites(DbPath(), platform::kCauseDiskFull);
  EXPECT_FALSE(writer.WriteHeader());
  EXPECT_EQ(writer.GetError(), "Unable to write to '" + DbPath() + "'. (The disk is full.)");
}

}  // namespace
}  // namespace drbatch
