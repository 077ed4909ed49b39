#include "drbatch/nodedb/node_rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/rebuild_lock.h"
#include "drbatch/nodedb/testing/rebuild_test_fixture.h"
#include "platform/testing/fault_env.h"

namespace drbatch {
namespace {

using platform::test::FaultEnv;
using test::MakeRecord;
using test::ReadFileBytes;

class NodeRebuildTest : public test::RebuildTest {
 protected:
  // Opens a local list of the server directory, which rebuilds what is missing.
  bool OpenList(std::string* error = nullptr) {
    CNodeList list("C:\\SRV", "PC1", true, 0);
    const bool opened = list.Open();
    if (error) *error = list.GetError();
    return opened;
  }
  // What a clean run leaves in PEER\: the five files and the lock file.
  const std::vector<std::string> kCleanPeer = {"NDBDIR.HSH", "NDBNAME.HSH", "NDBNET.HSH",
                                               "NDBSVR.HSH", "PLWNODE.DB",  "REBUILD.LCK"};
};

TEST_F(NodeRebuildTest, EmptyServerDirectoryGivesAnEmptyDatabase) {
  ASSERT_TRUE(OpenList());
  const std::vector<uint8_t> db = ReadFileBytes(Db());
  ASSERT_EQ(db.size(), 16u);
  EXPECT_EQ(test::GetU32(db, 0), 1u);
  EXPECT_EQ(test::GetU32(db, 4), 0u);
  EXPECT_EQ(test::GetU32(db, 8), 16u);
  EXPECT_EQ(test::GetU32(db, 12), 0u);
  for (const char* index :
       {kNetIndexFileName, kNameIndexFileName, kSvrIndexFileName, kDirIndexFileName}) {
    EXPECT_EQ(ReadFileBytes(ServerDir() + index).size(), kIndexHeaderSize) << index;
  }
  EXPECT_EQ(PeerFiles(), kCleanPeer);
  ExpectConsistent();
}

TEST_F(NodeRebuildTest, MissingIndexRewritesTheIndexesAndLeavesTheDatabaseAlone) {
  NodeRecord nameless = MakeRecord("", "NONAME", kNodeServer, "FS2");
  test::WriteNodeDatabase(ServerDir(), {MakeRecord("ALPHA", "A1"), test::EmptyRecord(), nameless,
                                        MakeRecord("FS1", "S1", kNodeServer, "FS1")});
  const std::vector<uint8_t> before = ReadFileBytes(Db());
  ASSERT_EQ(platform::CurrentEnv().DeleteFile(ServerDir() + kDirIndexFileName),
            platform::kErrorSuccess);
  // The stale network index must not survive: it points the nameless
  // server's key at its record.
  ASSERT_NE(LookupNet("NONAME"), 0u);

  ASSERT_TRUE(OpenList());
  EXPECT_EQ(ReadFileBytes(Db()), before);
  EXPECT_EQ(LookupNet("A1"), 16u);
  EXPECT_EQ(Lookup(kSvrIndexFileName, kKeyOffsetServer, "FS1"), 16u + 3 * 640);
  EXPECT_EQ(LookupNet("NONAME"), 0u);  // name byte 0: not indexed
  EXPECT_EQ(PeerFiles(), kCleanPeer);
  ExpectConsistent();
}

TEST_F(NodeRebuildTest, RecordCountZeroFinishesAtOnceAndKeepsTheImportList) {
  // Whatever lies in the record area, a count of 0 means no nodes.
  std::vector<uint8_t> image = test::BuildDbImage({MakeRecord("GHOST", "G1")});
  test::PutU32(image, 4, 0);
  test::WriteFileBytes(Db(), image);
  PeerList("PC1,N1,SRV,C:\\P,256\n");
  ASSERT_TRUE(OpenList());
  EXPECT_EQ(ReadFileBytes(Db()), image);
  for (const char* index :
       {kNetIndexFileName, kNameIndexFileName, kSvrIndexFileName, kDirIndexFileName}) {
    EXPECT_EQ(ReadFileBytes(ServerDir() + index).size(), kIndexHeaderSize) << index;
  }
  EXPECT_TRUE(Exists("PEER.LST"));
  // The check agrees: no nodes, so none missing from the indexes.
  ExpectConsistent();
}

TEST_F(NodeRebuildTest, ImportListGivesRecordsInLineOrderAndIsRemoved) {
  PeerList("PC1,N1,SRV,C:\\P,256\r\nPC2,N2,SRV,C:\\P,320\nPC3,N3,SRV,C:\\P,8\n");
  ASSERT_TRUE(OpenList());
  const std::vector<NodeRecord> records = Records();
  ASSERT_EQ(records.size(), 3u);
  const uint32_t expected[] = {16, 656, 1296};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(records[k].dwRecordPos, expected[k]);
    EXPECT_EQ(LookupNet("N" + std::to_string(k + 1)), expected[k]);
  }
  EXPECT_EQ(uint32_t{records[1].dwNodeFlags}, kNodeWindowsAgent | kNodeWinNT);
  EXPECT_EQ(uint32_t{records[2].dwNodeFlags}, kNodeBranchAgent);
  EXPECT_FALSE(Exists("PEER.LST"));
  ExpectConsistent();
}

// An import list that proves unusable part-way leaves no trace: the agent
// directories are walked into fresh files from offset 16.
TEST_F(NodeRebuildTest, UnusableImportListFallsBackToTheAgentDirectories) {
  const struct {
    const char* what;
    const char* list;
    size_t records;
  } cases[] = {
      {"type number 0 on the second line", "PC1,N1,S,D,256\nPC2,N2,S,D,0\nPC3,N3,S,D,256\n", 1},
      {"four fields on the second line", "PC1,N1,S,D,256\nPC2,N2,S,D\n", 1},
      {"a short line in the middle is skipped", "PC1,N1,S,D,256\nPC2,N2\nPC3,N3,S,D,256\n", 2},
  };
  Agent("WINAGENT", "A0000001", "AGENT-1", "A1");
  const char* keptAs[] = {"PEER.BAD", "PEER.BA1", nullptr};
  const char** kept = keptAs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {kNodeDbFileName, kNetIndexFileName}) {
      (void)platform::CurrentEnv().DeleteFile(ServerDir() + name);
    }
    PeerList(c.list);
    ASSERT_TRUE(OpenList());
    const std::vector<NodeRecord> records = Records();
    ASSERT_EQ(records.size(), c.records);
    if (c.records == 1) {
      EXPECT_STREQ(records[0].szNetworkName, "A1");
      EXPECT_EQ(LookupNet("N1"), 0u);
    } else {
      EXPECT_STREQ(records[1].szNetworkName, "N3");
    }
    EXPECT_EQ(records[0].dwRecordPos, 16u);
    EXPECT_FALSE(Exists("PEER.LST"));
    // A list that was not imported is kept where no run reads it, never
    // over one kept before.
    if (c.records == 1) {
      ASSERT_NE(*kept, nullptr);
      EXPECT_EQ(ReadFileBytes(ServerDir() + *kept),
                std::vector<uint8_t>(c.list, c.list + std::strlen(c.list)));
      ++kept;
    }
    ExpectConsistent();
  }
}

TEST_F(NodeRebuildTest, ServerTreeNodesAtEveryDepthAreFoundThroughTheIndexes) {
  servertree::WriteServerNode(LinuxServerDir(), "SRV1", servertree::ServerIin("FS1", "SERVER-1", "S1"));
  servertree::WriteServerNode(LinuxServerDir(), "SRV1/APPS",
                        servertree::DirectoryIin("\\\\FS1\\APPS", "", "D1"));
  // A directory that is no node still has its subdirectories searched.
  servertree::WriteServerNode(LinuxServerDir(), "SRV1/DATA/DEEP/TOOLS",
                        servertree::DirectoryIin("\\\\FS1\\TOOLS", "", "D2"));
  Agent("WINAGENT", "A0000001", "AGENT-1", "A1");
  ASSERT_TRUE(OpenList());
  const std::vector<NodeRecord> records = Records();
  ASSERT_EQ(records.size(), 4u);
  for (size_t k = 0; k < records.size(); ++k) {
    EXPECT_EQ(records[k].dwRecordPos, 16 + 640 * k);
    EXPECT_EQ(LookupNet(records[k].szNetworkName), records[k].dwRecordPos)
        << records[k].szNetworkName;
  }
  EXPECT_STREQ(records[1].szNetworkName, "S1");  // agents first, then the tree depth first
  EXPECT_EQ(Lookup(kSvrIndexFileName, kKeyOffsetServer, "FS1"), 656u);
  EXPECT_EQ(Lookup(kDirIndexFileName, kKeyOffsetServer, "\\\\FS1\\TOOLS"), records[3].dwRecordPos);
  ExpectConsistent();
}

TEST_F(NodeRebuildTest, DuplicateNamesFindTheRecordThePlacementOrderGives) {
  // In one agent directory the first record is still in memory when the
  // second is indexed: both are entered, and the name finds the first.
  Agent("WINAGENT", "A0000001", "TWIN", "A1");
  Agent("WINAGENT", "A0000002", "TWIN", "A2");
  // In two agent directories the first is in the file already, so the
  // second one's entry replaces it.
  Agent("WINAGENT", "A0000003", "SHARED", "A3");
  Agent("WINUSER", "U0000001", "SHARED", "U1");
  ASSERT_TRUE(OpenList());
  const std::vector<NodeRecord> records = Records();
  ASSERT_EQ(records.size(), 4u);
  std::map<std::string, uint32_t> at;
  for (const NodeRecord& r : records) at[r.szNetworkName] = r.dwRecordPos;
  EXPECT_EQ(LookupName("TWIN"), std::min(at["A1"], at["A2"]));
  EXPECT_EQ(LookupName("SHARED"), at["U1"]);
  EXPECT_EQ(LookupNet("A3"), at["A3"]);
  ExpectConsistent();
}

// A disk that fills up while the records or an index are written.
TEST_F(NodeRebuildTest, FullDiskFailsTheOpenAndLeavesNoDatabase) {
  for (int k = 1; k <= 12; ++k) {
    char dir[16];
    std::snprintf(dir, sizeof dir, "A%07d", k);
    Agent("WINAGENT", dir, std::string("PC-") + dir, dir);
  }
  const struct {
    const char* file;
    uint64_t okBytes;
    const char* error;
  } cases[] = {
      {kNewNodeDbFileName, 4 + 640,
       "Unable to write to 'C:\\SRV\\PEER\\PLWNODE.DB'. (The disk is full.)"},
      {kNewNameIndexFileName, 100,
       "Unable to write to 'C:\\SRV\\PEER\\NDBNAME.HSH'. (The disk is full.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    {
      FaultEnv faults(platform::CurrentEnv());
      platform::ScopedEnv scoped(faults);
      faults.FailWrites(ServerDir() + c.file, platform::kCauseDiskFull, c.okBytes);
      std::string error;
      EXPECT_FALSE(OpenList(&error));
      EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(Exists(kNodeDbFileName));
    EXPECT_EQ(PeerFiles(), std::vector<std::string>{"REBUILD.LCK"});
  }
  ASSERT_TRUE(OpenList());
  EXPECT_EQ(Records().size(), 12u);
  ExpectConsistent();
}

// A write error while the import list is read is no fault of the list: the
// run fails with it, and the list and the files in place stay.
TEST_F(NodeRebuildTest, FullDiskDuringTheImportListKeepsTheList) {
  test::WriteNodeDatabase(ServerDir(), {MakeRecord("OLD", "OLD1")});
  const std::vector<uint8_t> before = ReadFileBytes(Db());
  Agent("WINAGENT", "A0000001", "AGENT-1", "A1");
  std::string text;
  for (int k = 1; k <= 30; ++k) {
    text += "PC" + std::to_string(k) + ",N" + std::to_string(k) + ",S,D,256\n";
  }
  PeerList(text);
  CNodeList list("C:\\SRV", "PC1", true, 0);
  {
    FaultEnv faults(platform::CurrentEnv());
    platform::ScopedEnv scoped(faults);
    faults.FailWrites(ServerDir() + kNewNodeDbFileName, platform::kCauseDiskFull, 4 + 640);
    CNodeRebuild job(list, {});
    EXPECT_EQ(job.Run(), CNodeRebuild::kRunFinished);
    EXPECT_FALSE(job.Succeeded());
    EXPECT_EQ(job.GetPeerListNote(), "");
  }
  EXPECT_EQ(list.GetError(), "Unable to write to 'C:\\SRV\\PEER\\PLWNODE.DB'. (The disk is full.)");
  EXPECT_EQ(ReadFileBytes(Db()), before);
  EXPECT_EQ(ReadFileBytes(ServerDir() + "PEER.LST"),
            std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(PeerFiles(), kCleanPeer);
}

// A rebuild of the indexes alone never reads the import list: the list is
// kept for a rebuild of the whole database, out of the way, and the log
// and the run say so.
TEST_F(NodeRebuildTest, IndexesOnlyRunKeepsTheImportListItDidNotRead) {
  EnableLog();
  test::WriteNodeDatabase(ServerDir(), {MakeRecord("MACPC", "MAC1")});
  ASSERT_EQ(platform::CurrentEnv().DeleteFile(ServerDir() + kDirIndexFileName),
            platform::kErrorSuccess);
  PeerList("NEWPC1,NEW1,S,D,256\n");
  CNodeList list("C:\\SRV", "PC1", true, 0);
  RebuildOptions options;
  options.indexesOnly = true;
  CNodeRebuild job(list, std::move(options));
  EXPECT_EQ(job.Run(), CNodeRebuild::kRunFinished);
  EXPECT_TRUE(job.Succeeded()) << list.GetError();
  const std::string note =
      "The import list 'C:\\SRV\\PEER.LST' was not imported (only the indexes were rebuilt, "
      "from the database file in place); it is kept as 'C:\\SRV\\PEER.BAD'.";
  EXPECT_EQ(job.GetPeerListNote(), note);
  EXPECT_FALSE(Exists("PEER.LST"));
  EXPECT_TRUE(Exists("PEER.BAD"));
  EXPECT_NE(ReadLog().find(note), std::string::npos) << ReadLog();
  ExpectConsistent();
}

// The new files are checked under the lock before they replace anything:
// a result that does not check leaves the files in place.
TEST_F(NodeRebuildTest, ResultThatDoesNotCheckReplacesNothing) {
  test::WriteNodeDatabase(ServerDir(), {MakeRecord("OLD", "OLD1")});
  const std::vector<uint8_t> before = ReadFileBytes(Db());
  Agent("WINAGENT", "A0000001", "AGENT-1", "A1");
  servertree::WriteServerNode(LinuxServerDir(), "PLAIN/SRV1", servertree::ServerIin("SRV1"));
  CNodeList list("C:\\SRV", "PC1", true, 0);
  RebuildOptions options;
  options.checkBeforeCommit = true;
  // Once the agents' records are written, another writer changes the first
  // record's network name behind the run's back.
  const std::string newDb = machine_.Linux(ServerDir() + kNewNodeDbFileName);
  options.progress = [&](const RebuildProgress& p) {
    if (p.recordsWritten != 1) return;
    std::fstream file(newDb, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(16 + kKeyOffsetNetworkName);
    file.put('Z');
  };
  CNodeRebuild job(list, std::move(options));
  EXPECT_EQ(job.Run(), CNodeRebuild::kRunFinished);
  EXPECT_FALSE(job.Succeeded());
  EXPECT_EQ(list.GetError().rfind("The rebuilt node database does not check, so it replaced "
                                  "nothing: C:\\SRV\\PEER\\",
                                  0),
            0u)
      << list.GetError();
  ASSERT_NE(job.GetCheckReport(), nullptr);
  EXPECT_FALSE(job.GetCheckReport()->IsConsistent());
  EXPECT_EQ(ReadFileBytes(Db()), before);
  EXPECT_EQ(PeerFiles(), kCleanPeer);
}

// Without a PEER folder the open names the database file it could not open.
TEST_F(NodeRebuildTest, MissingPeerFolderNamesTheDatabaseFile) {
  std::filesystem::remove_all(LinuxServerDir() + "/PEER");
  std::string error;
  EXPECT_FALSE(OpenList(&error));
  EXPECT_EQ(error,
            "Unable to open 'C:\\SRV\\PEER\\PLWNODE.DB' (All or part of the path is invalid.)");
}

// The command's run: the files in place are replaced only by a finished
// run; a failed one leaves them as they were.
TEST_F(NodeRebuildTest, OnDemandRunReplacesTheFilesOnlyWhenItFinished) {
  test::WriteNodeDatabase(ServerDir(), {MakeRecord("OLD", "OLD1")});
  const std::vector<uint8_t> before = ReadFileBytes(Db());
  Agent("WINAGENT", "A0000001", "NEW-1", "N1");
  Agent("MACAGENT", "M0000001", "NEW-2", "N2");
  // Leftovers of a crashed run, one in another case, and a file of the
  // user's whose name only looks like one.
  for (const char* name :
       {kNewNodeDbFileName, kNewNetIndexFileName, kOldNodeDbFileName, "PEER\\ndbdir.new"}) {
    test::WriteFileBytes(ServerDir() + name, {1, 2, 3});
  }
  test::WriteFileBytes(ServerDir() + "PEER\\NOTES.NEW", {4});
  std::vector<std::string> cleanPeer = kCleanPeer;
  cleanPeer.insert(cleanPeer.begin() + 4, "NOTES.NEW");
  CNodeList list("C:\\SRV", "PC1", true, 0);
  {
    FaultEnv faults(platform::CurrentEnv());
    platform::ScopedEnv scoped(faults);
    faults.FailWrites(ServerDir() + kNewNodeDbFileName, platform::kCauseHardIO, 100);
    CNodeRebuild job(list, {});
    EXPECT_EQ(job.Run(), CNodeRebuild::kRunFinished);
    EXPECT_FALSE(job.Succeeded());
    EXPECT_EQ(list.GetError(),
              "Unable to write to 'C:\\SRV\\PEER\\PLWNODE.DB'. (There was a hardware error.)");
  }
  EXPECT_EQ(ReadFileBytes(Db()), before);
  EXPECT_EQ(PeerFiles(), cleanPeer);

  std::vector<RebuildProgress> seen;
  RebuildOptions watched;
  watched.progress = [&](const RebuildProgress& p) { seen.push_back(p); };
  CNodeRebuild job(list, std::move(watched));
  EXPECT_EQ(job.Run(), CNodeRebuild::kRunFinished);
  EXPECT_TRUE(job.Succeeded()) << list.GetError();
  EXPECT_EQ(PeerFiles(), cleanPeer);
  const std::vector<NodeRecord> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(LookupNet("OLD1"), 0u);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().recordsWritten, 2u);
  EXPECT_GE(seen.back().entriesSeen, 2u);
  for (size_t k = 1; k < seen.size(); ++k) EXPECT_GE(seen[k].entriesSeen, seen[k - 1].entriesSeen);
  ExpectConsistent();
}

// Two processes opening one server directory: the second waits for the
// first's lock, then finds the files it wrote and rebuilds nothing.
TEST_F(NodeRebuildTest, SecondRunWaitsForTheLockAndUsesTheFirstRunsFiles) {
  CNodeList list("C:\\SRV", "PC1", true, 0);
  auto holder = std::make_unique<CRebuildLock>();
  ASSERT_TRUE(holder->Acquire(ServerDir(), std::chrono::milliseconds(0)));

  RebuildOptions brief;
  brief.onlyIfMissing = true;
  brief.lockWait = std::chrono::milliseconds(100);
  CNodeRebuild timedOut(list, std::move(brief));
  EXPECT_EQ(timedOut.Run(), CNodeRebuild::kRunNotFinished);
  EXPECT_EQ(list.GetError(),
            "Another process is rebuilding the node database; its lock "
            "'C:\\SRV\\PEER\\REBUILD.LCK' was still held after 0.1 seconds.");

  test::WriteNodeDatabase(ServerDir(), {MakeRecord("FIRST", "F1")});
  const std::vector<uint8_t> written = ReadFileBytes(Db());
  Agent("WINAGENT", "A0000001", "OTHER", "O1");
  bool sawWaiting = false;
  RebuildOptions patient;
  patient.onlyIfMissing = true;
  patient.progress = [&](const RebuildProgress& p) {
    // The first process finishes while this one waits.
    sawWaiting |= p.waiting;
    holder.reset();
  };
  CNodeRebuild waiting(list, std::move(patient));
  EXPECT_EQ(waiting.Run(), CNodeRebuild::kRunFinished);
  EXPECT_TRUE(waiting.Succeeded());
  EXPECT_TRUE(sawWaiting);
  EXPECT_EQ(ReadFileBytes(Db()), written);
}

}  // namespace
}  // namespace drbatch
