#include "drbatch/nodedb/node_db_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drbatch/nodedb/file_error_text.h"
#include "drbatch/nodedb/testing/node_db_test_fixture.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"

namespace drbatch {
namespace {

using namespace drbatch::test;

class NodeDbFileTest : public NodeDbTest {
 protected:
  std::string ReadError() const { return "Unable to read source file " + DbPath(); }

  // Enumerates the node names of the whole file with one cursor.
  std::vector<std::string> ScanNames(CNodeDbFile& db) {
    std::vector<std::string> names;
    NodeCursor cursor;
    NodeRecord record;
    for (auto status = db.ReadFirstRecord(record, cursor); status == NodeReadStatus::kRecord;
         status = db.ReadNextRecord(record, cursor)) {
      names.emplace_back(record.szNodeName);
    }
    EXPECT_EQ(cursor.pBuffer, nullptr) << "the buffer is released at the end";
    return names;
  }
};

TEST_F(NodeDbFileTest, ReadsHeaderAndTrailingTable) {
  WriteFileBytes(DbPath(), BuildDbImage({MakeRecord("A", "NA"), MakeRecord("B", "NB")},
                                        {7, 0xFFFFFFFF, 42}));
  CNodeDbFile db(DbPath());
  ASSERT_TRUE(db.OpenForReading()) << db.GetError();
  ASSERT_TRUE(db.ReadHeader()) << db.GetError();
  EXPECT_EQ(db.GetVersion(), 1u);
  EXPECT_EQ(db.GetRecordCount(), 2u);
  EXPECT_EQ(db.GetDataEnd(), 16u + 2 * 640);
  EXPECT_EQ(db.GetExtra(), (std::vector<uint32_t>{7, 0xFFFFFFFF, 42}));
}

// Each case damages a valid two-record file with a three-entry table.
struct HeaderCase {
  const char* name;
  void (*damage)(std::vector<uint8_t>& bytes);
  bool unsupported;  // the version text rather than the read text
};

const HeaderCase kBadHeaders[] = {
    {"version 2", [](auto& b) { PutU32(b, 0, 2); }, true},
    {"version 0", [](auto& b) { PutU32(b, 0, 0); }, true},
    {"header of 10 bytes", [](auto& b) { b.resize(10); }, false},
    {"header of 3 bytes", [](auto& b) { b.resize(3); }, false},
    {"empty file", [](auto& b) { b.clear(); }, false},
    {"dwDataEnd past the end", [](auto& b) { PutU32(b, 8, 100000); }, false},
    {"dwDataEnd inside the header", [](auto& b) { PutU32(b, 8, 8); }, false},
    {"trailing table one entry short", [](auto& b) { b.resize(b.size() - 4); }, false},
    // 4 x 0x40000001 wraps to 4 in 32 bits: must not read one entry.
    {"dwExtraCount wrapping 4 x count", [](auto& b) { PutU32(b, 12, 0x40000001); }, false},
    {"dwExtraCount huge", [](auto& b) { PutU32(b, 12, 0xFFFFFFFF); }, false},
};

TEST_F(NodeDbFileTest, RefusesDamagedHeaders) {
  for (const HeaderCase& c : kBadHeaders) {
    SCOPED_TRACE(c.name);
    auto bytes = BuildDbImage({MakeRecord("A", "NA"), MakeRecord("B", "NB")}, {1, 2, 3});
    c.damage(bytes);
    WriteFileBytes(DbPath(), bytes);
    CNodeDbFile db(DbPath());
    ASSERT_TRUE(db.OpenForReading());
    EXPECT_FALSE(db.ReadHeader());
    EXPECT_EQ(db.GetError(), c.unsupported ? "Error:  Unsupported file format.  Unable to read from '" +
                                                 DbPath() + "'."
                                           : ReadError());
    EXPECT_LE(db.GetExtra().size(), 3u);
  }
}

TEST_F(NodeDbFileTest, OpenOfMissingFileNamesTheCause) {
  CNodeDbFile db(DbPath());
  EXPECT_FALSE(db.OpenForReading());
  EXPECT_EQ(db.GetError(), "Unable to open '" + DbPath() + "' (The file could not be located.)");
  EXPECT_FALSE(db.OpenForWriting()) << "a writer needs an existing file";
}

TEST_F(NodeDbFileTest, EmptyCountEnumeratesNothing) {
  auto bytes = BuildDbImage({MakeRecord("A", "NA")});
  PutU32(bytes, 4, 0);
  WriteFileBytes(DbPath(), bytes);
  CNodeDbFile db(DbPath());
  ASSERT_TRUE(db.OpenForReading() && db.ReadHeader());
  NodeCursor cursor;
  NodeRecord record;
  EXPECT_EQ(db.ReadFirstRecord(record, cursor), NodeReadStatus::kEnd);
  EXPECT_EQ(cursor.pBuffer, nullptr);
}

TEST_F(NodeDbFileTest, ScanSkipsEmptySlotsAcrossWholeEmptyBlocks) {
  // Record 0 named; 1-29 empty (block 2, records 15-29, wholly empty);
  // 30 and 39 named; 40 records span three blocks.
  std::vector<NodeRecord> records(40, EmptyRecord());
  records[0] = MakeRecord("FIRST", "N1");
  records[30] = MakeRecord("MIDDLE", "N2");
  records[39] = MakeRecord("LAST", "N3");
  WriteFileBytes(DbPath(), BuildDbImage(records, {5}));
  CNodeDbFile db(DbPath());
  ASSERT_TRUE(db.OpenForReading() && db.ReadHeader());
  EXPECT_EQ(ScanNames(db), (std::vector<std::string>{"FIRST", "MIDDLE", "LAST"}));
}

TEST_F(NodeDbFileTest, RecordAreaEndsAtTheLastWholeRecord) {
  // 17 records, then 100 bytes of a partial record inside dwDataEnd, then
  // a trailing table whose bytes would make up a whole record if the scan
  // read past the area. Cases: the partial record in the first block and
  // after the first block.
  for (size_t count : {3u, 17u}) {
    SCOPED_TRACE(count);
    std::vector<NodeRecord> records;
    for (size_t i = 0; i < count; ++i) records.push_back(MakeRecord("R" + std::to_string(i), "N"));
    auto bytes = BuildDbImage(records);
    const uint32_t dataEnd = GetU32(bytes, 8) + 100;
    bytes.resize(dataEnd, 'X');
    std::vector<uint32_t> extra(200, 0x41414141);
    for (uint32_t v : extra) PutU32(bytes, bytes.size(), v);
    PutU32(bytes, 8, dataEnd);
    PutU32(bytes, 12, static_cast<uint32_t>(extra.size()));
    WriteFileBytes(DbPath(), bytes);

    CNodeDbFile db(DbPath());
    ASSERT_TRUE(db.OpenForReading() && db.ReadHeader()) << db.GetError();
    const auto names = ScanNames(db);
    ASSERT_EQ(names.size(), count);
    EXPECT_EQ(names.back(), "R" + std::to_string(count - 1));
  }
}

TEST_F(NodeDbFileTest, WriterRewritesOnlyTheHeaderAndTable) {
  std::vector<NodeRecord> records = {MakeRecord("A", "NA"), EmptyRecord(), MakeRecord("B", "NB")};
  auto bytes = BuildDbImage(records, {9, 8, 7});
  // Bytes that no writer produces: a stray record count and junk in a
  // record's reserved field stay as they are.
  PutU32(bytes, 4, 5);
  PutU32(bytes, 16 + 640 + 636, 0xDEADBEEF);
  WriteFileBytes(DbPath(), bytes);
  {
    CNodeDbFile db(DbPath());
    ASSERT_TRUE(db.OpenForWriting()) << db.GetError();
    ASSERT_TRUE(db.ReadHeader());
    ASSERT_TRUE(db.WriteHeader()) << db.GetError();
    db.Close();
  }
  EXPECT_EQ(ReadFileBytes(DbPath()), bytes);
}

TEST_F(NodeDbFileTest, ReaderCannotWriteTheHeader) {
  WriteFileBytes(DbPath(), BuildDbImage({MakeRecord("A", "NA")}));
  CNodeDbFile db(DbPath());
  ASSERT_TRUE(db.OpenForReading() && db.ReadHeader());
  EXPECT_FALSE(db.WriteHeader());
  EXPECT_EQ(db.GetError(), "Unable to write to '" + DbPath() + "'.");
}

TEST_F(NodeDbFileTest, ReadsRecordsOnlyInsideTheRecordArea) {
  NodeRecord server = MakeRecord("SRV", "SRVNET", kNodeServer, "FS1");
  CopyField(server.server.szUserName, sizeof server.server.szUserName, "ADMIN");
  CopyField(server.server.szPassword, sizeof server.server.szPassword, "SCRAMBLED");
  server.server.dwLogonFlags = kLogonUnifiedLogon;
  WriteFileBytes(DbPath(), BuildDbImage({MakeRecord("A", "NA"), server}, {1}));
  // The server variant sits at its fixed offsets in the file.
  const auto bytes = ReadFileBytes(DbPath());
  const size_t at = 16 + 640;
  EXPECT_EQ(bytes[at + 371], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[at + 372])), "ADMIN");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[at + 438])), "SCRAMBLED");
  EXPECT_EQ(GetU32(bytes, at + 566), kLogonUnifiedLogon);

  CNodeDbFile db(DbPath());
  ASSERT_TRUE(db.OpenForReading() && db.ReadHeader());
  NodeRecord record;
  ASSERT_EQ(db.ReadRecordAt(16 + 640, record), NodeReadStatus::kRecord);
  EXPECT_STREQ(record.server.szUserName, "ADMIN");
  EXPECT_EQ(record.dwRecordPos, 16u + 640);
  for (uint32_t pos : {0u, 8u, 15u, 17u, 16u + 320, 16u + 2 * 640, 0xFFFFFFFFu, 0xFFFFFF00u}) {
    SCOPED_TRACE(pos);
    EXPECT_EQ(db.ReadRecordAt(pos, record), NodeReadStatus::kOutOfArea);
    EXPECT_EQ(db.GetError(), ReadError());
  }
}

TEST_F(NodeDbFileTest, WritesANewFileTheWayTheRebuildDoes) {
  {
    CNodeDbFile db(DbPath());
    ASSERT_TRUE(db.Create()) << db.GetError();
    for (const char* name : {"A", "B", "C"}) {
      NodeRecord record = MakeRecord(name, name);
      uint32_t pos = 0;
      ASSERT_TRUE(db.AppendRecord(record, &pos));
      EXPECT_EQ(record.dwRecordPos, pos);
    }
    ASSERT_TRUE(db.FinishNewFile()) << db.GetError();
  }
  const auto bytes = ReadFileBytes(DbPath());
  ASSERT_EQ(bytes.size(), 16u + 3 * 640);
  EXPECT_EQ(GetU32(bytes, 0), 1u);
  EXPECT_EQ(GetU32(bytes, 4), 3u);
  EXPECT_EQ(GetU32(bytes, 8), 16u + 3 * 640);
  EXPECT_EQ(GetU32(bytes, 12), 0u);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(GetU32(bytes, 16 + 640 * k + 632), 16 + 640 * k);

  CNodeDbFile db(DbPath());
  ASSERT_TRUE(db.OpenForReading() && db.ReadHeader());
  EXPECT_EQ(ScanNames(db), (std::vector<std::string>{"A", "B", "C"}));
}

}  // namespace
}  // namespace drbatch
