// Opening a node list, finding and enumerating nodes, closing, and the
// faults of each step with their error texts and log lines.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_db_check.h"
#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "drbatch/nodedb/testing/node_list_test_fixture.h"
#include "platform/testing/fault_env.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

using platform::test::FaultEnv;
using platform::test::TestMachine;
using test::MakeRecord;
using test::WriteNodeDatabase;

// The texts below carry no cause. A failure with a known cause adds " (cause)" to them.
constexpr char kDb[] = "C:\\SRV\\PEER\\PLWNODE.DB";
constexpr char kReadText[] = "Unable to read source file C:\\SRV\\PEER\\PLWNODE.DB";
constexpr char kOpenText[] = "Unable to open 'C:\\SRV\\PEER\\PLWNODE.DB'";

// A Windows NT agent whose install directory is derived from the network name, so a lookup's
// result can be traced to its record.
NodeRecord Agent(const std::string& name, const std::string& net) {
  NodeRecord record = MakeRecord(name, net, kNodeWindowsAgent | kNodeWinNT, "INST");
  std::strcpy(record.szInstallDir, ("C:\\AGENTS\\" + net).c_str());
  return record;
}

// The stored password is encoded. A lookup through `ReadRecordByNetworkName` turns it into a
// different, clear-text value.
NodeRecord Server(const std::string& name, const std::string& net) {
  NodeRecord record = MakeRecord(name, net, kNodeServer, name);
  std::strcpy(record.server.szUserName, "ADMIN");
  std::strcpy(record.server.szPassword, "SCRAMBLED");
  return record;
}

NodeRecord Directory(const std::string& name, const std::string& net) {
  return MakeRecord(name, net, kNodeDirectory, "\\\\FS\\VOL\\" + name);
}

class NodeListOpenTest : public test::NodeListTest {
 protected:
  // The writer returns one entry per record written; a shorter result means some records were not
  // written.
  void WriteDb(const std::vector<NodeRecord>& records) {
    ASSERT_EQ(WriteNodeDatabase(ServerDir(), records).size(), records.size());
  }
  // Writes 40 records, more than one read-ahead block: a server every
  // seventh, with `withEmpty` an empty record every eleventh, agents
  // between. Returns the agents' network names in file order.
  std::vector<std::string> WriteMixedDb(bool withEmpty) {
    std::vector<NodeRecord> records;
    std::vector<std::string> agents;
    for (int k = 0; k < 40; ++k) {
      const std::string net = "N" + std::to_string(k);
      if (k % 7 == 3) {
        records.push_back(Server("S" + std::to_string(k), net));
      } else if (withEmpty && k % 11 == 5) {
        records.push_back(test::EmptyRecord());
      } else {
        records.push_back(Agent("Node " + std::to_string(k), net));
        agents.push_back(net);
      }
    }
    WriteDb(records);
    return agents;
  }
  // The network names of the agents an enumeration hands out.
  static std::vector<std::string> Enumerate(CNodeList& list, NodeCursor* cursor = nullptr) {
    std::vector<std::string> names;
    NodeInfo info;
    for (bool more = list.GetFirstNode(info, cursor); more; more = list.GetNextNode(info, cursor)) {
      names.push_back(info.szNetworkName);
    }
    return names;
  }
};

// A lookup ignores case ("a2") and finds any kind of node. The record count of 5 includes the
// empty record, yet enumeration returns only the two agents.
TEST_F(NodeListOpenTest, FindsNodesOfEveryKindAndEnumeratesOnlyAgents) {
  WriteDb({Server("FS1", "S1"), Agent("Alpha", "A1"), Directory("APPS", "D1"), test::EmptyRecord(),
           Agent("Beta", "A2")});
  CNodeList list("C:\\SRV", "PC1", true, 0);
  ASSERT_TRUE(list.Open()) << list.GetError();
  EXPECT_EQ(list.GetRecordCount(), 5u);

  NodeInfo info;
  for (const char* net : {"A1", "a2", "S1", "D1"}) {
    SCOPED_TRACE(net);
    EXPECT_TRUE(list.FindByNetworkName(info, net));
  }
  ASSERT_TRUE(list.FindByNetworkName(info, "A1"));
  EXPECT_STREQ(info.szNodeName, "Alpha");
  EXPECT_STREQ(info.szInstallDir, "C:\\AGENTS\\A1");
  EXPECT_EQ(uint16_t{info.wType}, kTypeWindowsAgent | kTypeWinNT);

  // A node that is not found returns false without setting an error text.
  EXPECT_FALSE(list.FindByNetworkName(info, "NOSUCH"));
  EXPECT_EQ(list.GetError(), "");

  EXPECT_EQ(Enumerate(list), (std::vector<std::string>{"A1", "A2"}));
}

// With no agents, `GetFirstNode` fails at once, while lookups of the other kinds still succeed.
TEST_F(NodeListOpenTest, ServersAndDirectoriesOnlyEnumerateNothingButAreFound) {
  WriteDb({Server("FS1", "S1"), Directory("APPS", "D1"), Server("FS2", "S2")});
  CNodeList list("C:\\SRV", "", true, 0);
  ASSERT_TRUE(list.Open());
  NodeInfo info;
  EXPECT_FALSE(list.GetFirstNode(info));
  EXPECT_TRUE(list.FindByNetworkName(info, "S2"));
  EXPECT_STREQ(info.szServer, "FS2");
  EXPECT_TRUE(list.FindByNetworkName(info, "D1"));
}

// Forty records span more than one read-ahead block, so each cursor crosses a block boundary with
// its own buffer. The second cursor, left after its first agent, then continues unaffected by the
// first. The list's own cursor is separate from both.
TEST_F(NodeListOpenTest, TwoCursorsEnumerateIndependentlyAcrossBlocks) {
  const std::vector<std::string> agents = WriteMixedDb(false);
  CNodeList list("C:\\SRV", "", true, 0);
  ASSERT_TRUE(list.Open());
  NodeCursor first, second;
  NodeInfo a, b;
  ASSERT_TRUE(list.GetFirstNode(a, &first));
  ASSERT_TRUE(list.GetFirstNode(b, &second));
  std::vector<std::string> seen{a.szNetworkName};
  while (list.GetNextNode(a, &first)) seen.push_back(a.szNetworkName);
  EXPECT_EQ(seen, agents);
  // At the end of the scan the cursor's read-ahead buffer has been freed.
  EXPECT_FALSE(first.pBuffer);  // released at the end
  ASSERT_TRUE(list.GetNextNode(b, &second));
  EXPECT_EQ(std::string(b.szNetworkName), agents[1]);
  EXPECT_EQ(Enumerate(list), agents);  // the list's own cursor
}

// Only the full record carries the account. The NodeInfo for the same server contains neither the
// decoded password nor the name.
TEST_F(NodeListOpenTest, FoundServerHasItsPasswordOnlyInTheRecord) {
  WriteDb({Server("FS1", "S1")});
  CNodeList list("C:\\SRV", "", true, 0);
  ASSERT_TRUE(list.Open());
  NodeRecord record;
  ASSERT_TRUE(list.ReadRecordByNetworkName(record, "S1"));
  EXPECT_STRNE(record.server.szPassword, "SCRAMBLED");  // turned into clear text
  EXPECT_STREQ(record.server.szUserName, "ADMIN");
  NodeInfo info;
  ASSERT_TRUE(list.FindByNetworkName(info, "S1"));
  const std::string bytes(reinterpret_cast<const char*>(&info), sizeof info);
  EXPECT_EQ(bytes.find(record.server.szPassword), std::string::npos);
  EXPECT_EQ(bytes.find("ADMIN"), std::string::npos);
}

// The stored directory uses mixed case, to show that the product-directory prefix is compared
// without regard to case.
TEST_F(NodeListOpenTest, StoredNodeDirectoriesAreRelocatedOnRead) {
  TestMachine::WriteFile(machine_.Linux("C:\\SRV\\PLCOMMON.INI"),
                         "[Palimar]\r\nProductDir=\\\\FS\\VOL\\PALIMAR\r\n");
  NodeRecord agent = Agent("Alpha", "A1");
  std::strcpy(agent.szNodeDir, "\\\\fs\\vol\\Palimar\\WSAGENT\\WINAGENT\\A1");
  WriteDb({agent});
  struct Case {
    const char* moduleDir;
    uint32_t options;
    const char* want;
  };
  // The first row is local, so both the lookup and the scan relocate. The second row is not local
  // and has 0x8, so both return the path unchanged.
  const Case cases[] = {
      {"C:\\SRV", 0, "C:\\SRV\\WSAGENT\\WINAGENT\\A1"},
      {"C:\\BIN", kNodeListKeepNodeDirs, "\\\\fs\\vol\\Palimar\\WSAGENT\\WINAGENT\\A1"},
  };
  for (const Case& c : cases) {
    SetModuleDir(c.moduleDir);
    CNodeList list("C:\\SRV", "", true, c.options);
    ASSERT_TRUE(list.Open());
    NodeRecord record;
    ASSERT_TRUE(list.ReadRecordByNetworkName(record, "A1"));
    EXPECT_STREQ(record.szNodeDir, c.want);
    NodeCursor cursor;
    ASSERT_TRUE(list.ReadFirstRecord(record, cursor));
    EXPECT_STREQ(record.szNodeDir, c.want);
  }
}

// NodeInfo holds no node directory, but a record handed out as NodeInfo
// still logs a stored directory whose relocated form would not fit, as
// reading the record does; servers passed over by an enumeration too.
TEST_F(NodeListOpenTest, HandingOutNodeInfoLogsADirectoryThatWouldNotFit) {
  // C:\SRV\ is one character longer than \\F\V\: 254 characters more do not fit.
  TestMachine::WriteFile(machine_.Linux("C:\\SRV\\PLCOMMON.INI"),
                         "[Palimar]\r\nProductDir=\\\\F\\V\r\n");
  // The two 254-character directories would grow to 261 characters if relocated. The one with 253
  // characters fits.
  NodeRecord longAgent = Agent("Long", "L1");
  std::strcpy(longAgent.szNodeDir, ("\\\\F\\V\\" + std::string(254, 'a')).c_str());
  NodeRecord longServer = Server("FS1", "S1");
  std::strcpy(longServer.szNodeDir, ("\\\\f\\v\\" + std::string(254, 's')).c_str());
  NodeRecord fits = Agent("Fits", "F1");
  std::strcpy(fits.szNodeDir, ("\\\\F\\V\\" + std::string(253, 'f')).c_str());
  WriteDb({longAgent, longServer, fits});
  EnableLog();
  const std::string logged = "NODELIST(1601):The node directory 'C:\\SRV\\";
  // An enumeration logs for the server it passes over as well as for the agent. A lookup logs only
  // for the record it returns.
  const struct {
    const char* name;
    uint32_t options;
    bool enumerate;  // else a lookup of `net`
    const char* net;
    std::string log;  // the first bytes of each line, one per line
  } cases[] = {
      {"lookup", 0, false, "L1", logged + "aaa"},
      {"lookup that fits", 0, false, "F1", ""},
      {"lookup of a server", 0, false, "S1", logged + "sss"},
      {"enumeration", 0, true, "", logged + "aaa" + logged + "sss"},
      {"directories kept as stored", kNodeListNotLocal | kNodeListKeepNodeDirs, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is deleted before each case, so `ReadLog` shows only that case's lines.
    std::remove(machine_.Linux("C:\\WINDOWS\\PLMRLOG.LOG").c_str());
    CNodeList list("C:\\SRV", "", true, c.options);
    ASSERT_TRUE(list.Open());
    if (c.enumerate) {
      EXPECT_EQ(Enumerate(list), (std::vector<std::string>{"L1", "F1"}));
    } else {
      NodeInfo info;
      EXPECT_TRUE(list.FindByNetworkName(info, c.net));
    }
    // Only a prefix of each CRLF-ended line is kept, so the expected text depends only on the
    // fixed text plus three characters of the directory. Those three characters show which record
    // was logged.
    std::string log = ReadLog();
    std::string starts;
    for (size_t at = 0; at < log.size();) {
      const size_t end = log.find("\r\n", at);
      starts += log.substr(at, logged.size() + 3);
      at = end == std::string::npos ? log.size() : end + 2;
    }
    EXPECT_EQ(starts, c.log) << log;
  }
}

// A second `Open` on an open list closes and reopens it, so the database is opened twice.
// `OpenFiles(false)` then puts the list in write mode.
TEST_F(NodeListOpenTest, OpeningTwiceReopensAndWriteModeWritesTheHeaderBetween) {
  WriteDb({Agent("Alpha", "A1")});
  FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  CNodeList list("C:\\SRV", "", false, 0);
  ASSERT_TRUE(list.Open());
  ASSERT_TRUE(list.Open());
  EXPECT_EQ(faults.OpenCount(kDb), 2);
  ASSERT_TRUE(list.OpenFiles(false));
  EXPECT_TRUE(list.IsWriteMode());

  // The header write of the reopen fails on a full disk, and so does the
  // reopen; the list stays open for writing.
  faults.FailWrites(kDb, platform::kCauseDiskFull);
  // Closing in write mode writes the header first. When that write fails, the reopen stops with
  // the write error and leaves the list open for writing.
  EXPECT_FALSE(list.OpenFiles(false));
  EXPECT_EQ(list.GetError(), "Unable to write to 'C:\\SRV\\PEER\\PLWNODE.DB'. (The disk is full.)");
  EXPECT_TRUE(list.IsWriteMode());
  faults.Reset();
  // After the faults are cleared, a read-only reopen succeeds, and lookups work again.
  ASSERT_TRUE(list.OpenFiles(true)) << list.GetError();
  NodeInfo info;
  EXPECT_TRUE(list.FindByNetworkName(info, "A1"));
}

// While one list holds the files in write mode, a second writer is refused with the sharing text,
// but a reader can still open them.
TEST_F(NodeListOpenTest, WriteModeDeniesAnotherWriterAndLeavesACheckableDatabase) {
  WriteDb({Agent("Alpha", "A1"), Server("FS1", "S1"), Directory("APPS", "D1")});
  {
    CNodeList writer("C:\\SRV", "", false, 0);
    ASSERT_TRUE(writer.OpenFiles(false)) << writer.GetError();
    CNodeList other("C:\\SRV", "", false, 0);
    EXPECT_FALSE(other.OpenFiles(false));
    EXPECT_EQ(other.GetError(), std::string(kOpenText) +
                                    " (SHARE.EXE was not loaded, or a shared region was locked.)");
    CNodeList reader("C:\\SRV", "", true, 0);
    EXPECT_TRUE(reader.Open());
  }
  // Once the scope closes, the writer's destructor has written the header. The check then finds a
  // consistent database.
  const NodeDbCheckReport report = CheckNodeDatabase(ServerDir());
  EXPECT_TRUE(report.problems.empty()) << report.problems.front().message;
}

// A list built read-only turns down write mode with the plain open text before it opens any file,
// as the zero open counts show.
TEST_F(NodeListOpenTest, ReadOnlyListRefusesWriteModeWithoutTouchingAFile) {
  WriteDb({Agent("Alpha", "A1")});
  FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  CNodeList list("C:\\SRV", "", true, 0);
  EXPECT_FALSE(list.OpenFiles(false));
  EXPECT_EQ(list.GetError(), kOpenText);
  EXPECT_FALSE(list.IsWriteMode());
  EXPECT_EQ(faults.OpenCount(kDb), 0);
  EXPECT_EQ(faults.OpenCount("C:\\SRV\\PEER\\NDBNET.HSH"), 0);
}

TEST_F(NodeListOpenTest, FailedOpensTheirTextsAndLogLines) {
  struct Case {
    const char* name;
    std::function<void(TestMachine&, FaultEnv&)> damage;
    std::string error;
    bool logged;
  };
  const std::string dbLinux = machine_.Linux(kDb);
  // The first five damages fail with an error text and a log line at 560. A missing or damaged
  // index makes `Open` fail with an empty text and no log line.
  const Case cases[] = {
      {"database missing", [&](TestMachine&, FaultEnv&) { std::remove(dbLinux.c_str()); },
       std::string(kOpenText) + " (The file could not be located.)", true},
      {"open refused",
       [](TestMachine&, FaultEnv& f) { f.FailOpen(kDb, platform::kCauseAccessDenied); },
       std::string(kOpenText) + " (The file could not be accessed.)", true},
      {"header read fails",
       [](TestMachine&, FaultEnv& f) { f.FailRead(kDb, platform::kCauseHardIO, 1); },
       std::string(kReadText) + " (There was a hardware error.)", true},
      {"short header", [&](TestMachine&, FaultEnv&) { test::TruncateFile(kDb, 10); }, kReadText,
       true},
      {"version 2", [&](TestMachine&, FaultEnv&) { test::PatchU32(kDb, 0, 2); },
       "Error:  Unsupported file format.  Unable to read from 'C:\\SRV\\PEER\\PLWNODE.DB'.", true},
      {"index missing",
       [&](TestMachine& m, FaultEnv&) {
         std::remove(m.Linux("C:\\SRV\\PEER\\NDBSVR.HSH").c_str());
       },
       "", false},
      {"index damaged",
       [&](TestMachine&, FaultEnv&) { test::PatchU32("C:\\SRV\\PEER\\NDBDIR.HSH", 0, 9); }, "",
       false},
  };
  // A list that is not local never regenerates indexes, so the damage reaches `Open`.
  SetModuleDir("C:\\BIN");  // not local: nothing is regenerated
  EnableLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDb({Agent("Alpha", "A1")});
    std::remove(machine_.Linux("C:\\WINDOWS\\PLMRLOG.LOG").c_str());
    // A new FaultEnv per case, installed for the case's scope, sees every file operation of that
    // case's list and starts with fresh counters.
    FaultEnv faults(platform::DefaultEnv());
    platform::ScopedEnv scoped(faults);
    c.damage(machine_, faults);
    CNodeList list("C:\\SRV", "", true, 0);
    EXPECT_FALSE(list.Open());
    EXPECT_EQ(list.GetError(), c.error);
    EXPECT_FALSE(list.IsOpen());
    NodeInfo info;
    // After a failed open, lookups and scans fail instead of reading closed files.
    EXPECT_FALSE(list.FindByNetworkName(info, "A1"));
    EXPECT_FALSE(list.GetFirstNode(info));
    EXPECT_EQ(ReadLog(), c.logged ? "NODELIST(560):" + c.error + "\r\n" : "");
  }
}

TEST_F(NodeListOpenTest, ReadFaultsInLookupAndEnumerationAreReportedAndLogged) {
  enum Op { kFind, kFirst, kNext };
  struct Case {
    const char* name;
    Op op;
    bool shortRead;
    int point;
  };
  const Case cases[] = {
      {"lookup short", kFind, true, 1315}, {"lookup error", kFind, false, 1323},
      {"first short", kFirst, true, 1489}, {"first error", kFirst, false, 1508},
      {"next short", kNext, true, 1563},   {"next error", kNext, false, 1582},
  };
  std::vector<NodeRecord> records;
  for (int k = 0; k < 20; ++k) records.push_back(Agent("Node", "N" + std::to_string(k)));
  WriteDb(records);
  EnableLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(machine_.Linux("C:\\WINDOWS\\PLMRLOG.LOG").c_str());
    FaultEnv faults(platform::DefaultEnv());
    platform::ScopedEnv scoped(faults);
    CNodeList list("C:\\SRV", "", true, 0);
    ASSERT_TRUE(list.Open());
    NodeInfo info;
    NodeCursor cursor;
    // The read that fails: the lookup's record read (the index reads the
    // record once, to check its key, and hands it over), the first block,
    // or the second block.
    const int nth = faults.ReadCount(kDb) + (c.op == kNext ? 2 : 1);
    if (c.shortRead) {
      faults.ShortRead(kDb, nth, 100);
    } else {
      faults.FailRead(kDb, platform::kCauseHardIO, nth);
    }
    bool result = false;
    if (c.op == kFind) {
      result = list.FindByNetworkName(info, "N5");
    } else if (c.op == kFirst) {
      result = list.GetFirstNode(info, &cursor);
    } else {
      ASSERT_TRUE(list.GetFirstNode(info, &cursor));
      // Together with the first call, this hands out 15 agents from the first block, so the next
      // call has to read the second block.
      for (int k = 1; k < 15; ++k) ASSERT_TRUE(list.GetNextNode(info, &cursor));
      result = list.GetNextNode(info, &cursor);
    }
    EXPECT_FALSE(result);
    const std::string error =
        std::string(kReadText) + (c.shortRead ? "" : " (There was a hardware error.)");
    EXPECT_EQ(list.GetError(), error);
    // A failed scan step also frees the cursor's read-ahead buffer.
    EXPECT_FALSE(cursor.pBuffer);
    EXPECT_EQ(ReadLog(), "NODELIST(" + std::to_string(c.point) + "):" + error + "\r\n");
  }
}

// The record read during the index's key check is handed over and not read again, so a lookup
// costs exactly one database read.
TEST_F(NodeListOpenTest, ALookupReadsItsRecordOnce) {
  WriteDb({Agent("Alpha", "A1"), Agent("Beta", "B2")});
  FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  CNodeList list("C:\\SRV", "", true, 0);
  ASSERT_TRUE(list.Open());
  const int before = faults.ReadCount(kDb);
  NodeInfo info;
  ASSERT_TRUE(list.FindByNetworkName(info, "b2"));
  EXPECT_STREQ(info.szNodeName, "Beta");
  EXPECT_EQ(faults.ReadCount(kDb), before + 1);
}

// A reader's lookups and enumerations take the database and the index from
// views of the files, without a read; where the files cannot be mapped they
// read them, with the same results. The fault tests above run on the reading
// path: the fault Env refuses views unless told otherwise.
TEST_F(NodeListOpenTest, ReadersUseViewsOfTheFilesOrReadThem) {
  const std::vector<std::string> agents = WriteMixedDb(true);
  const std::string index = "C:\\SRV\\PEER\\NDBNET.HSH";
  for (const bool mapped : {true, false}) {
    SCOPED_TRACE(mapped ? "mapped" : "read");
    FaultEnv faults(platform::DefaultEnv());
    if (mapped) faults.AllowMapping("");
    platform::ScopedEnv scoped(faults);
    CNodeList list("C:\\SRV", "", true, 0);
    ASSERT_TRUE(list.Open());
    const int reads = faults.ReadCount(kDb) + faults.ReadCount(index);

    NodeInfo info;
    for (int k = 0; k < 40; ++k) {
      const std::string net = "n" + std::to_string(k);
      // This applies the same precedence as `WriteMixedDb`: k = 38 is a server even though 38 % 11
      // == 5.
      const bool empty = k % 7 != 3 && k % 11 == 5;
      EXPECT_EQ(list.FindByNetworkName(info, net), !empty) << net;
    }
    ASSERT_TRUE(list.FindByNetworkName(info, "N10"));
    EXPECT_STREQ(info.szServer, "S10");
    EXPECT_FALSE(list.FindByNetworkName(info, "NOSUCH"));
    EXPECT_EQ(Enumerate(list), agents);

    const int readsAfter = faults.ReadCount(kDb) + faults.ReadCount(index);
    // When the files are mapped, the lookups and the enumeration add no reads, and each file is
    // mapped exactly once. The reading path does add reads.
    EXPECT_EQ(readsAfter == reads, mapped) << readsAfter - reads << " reads";
    EXPECT_EQ(faults.MapCount(kDb) == 1 && faults.MapCount(index) == 1, mapped);
  }
}

// The rebuild renames new index files over the ones a reader has mapped:
// the reader keeps reading the files it opened.
TEST_F(NodeListOpenTest, ARebuildReplacesFilesAReaderHasMapped) {
  // The reader opens its files before the rebuild starts.
  WriteDb({Agent("Alpha", "A1"), Server("FS1", "S1"), Agent("Beta", "B2")});
  CNodeList reader("C:\\SRV", "", true, 0);
  ASSERT_TRUE(reader.Open());
  NodeInfo info;
  ASSERT_TRUE(reader.FindByNetworkName(info, "B2"));

  // With the name index gone, the write-mode local list regenerates it when it opens.
  std::remove(machine_.Linux("C:\\SRV\\PEER\\NDBNAME.HSH").c_str());
  CNodeList rebuilding("C:\\SRV", "", false, 0);
  ASSERT_TRUE(rebuilding.Open()) << rebuilding.GetError();
  EXPECT_TRUE(rebuilding.FindByNetworkName(info, "A1"));

  // The reader still finds every kind of node and enumerates the agents from the files it opened
  // earlier.
  for (const char* net : {"A1", "S1", "B2"}) EXPECT_TRUE(reader.FindByNetworkName(info, net)) << net;
  EXPECT_EQ(Enumerate(reader), (std::vector<std::string>{"A1", "B2"}));
}

// The destructor writes the header. The failure is logged at 514, and the files are closed anyway.
TEST_F(NodeListOpenTest, HeaderWriteFailingAtDestructionIsLogged) {
  WriteDb({Agent("Alpha", "A1")});
  EnableLog();
  FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  {
    CNodeList list("C:\\SRV", "", false, 0);
    ASSERT_TRUE(list.OpenFiles(false));
    faults.FailWrites(kDb, platform::kCauseDiskFull);
  }
  EXPECT_EQ(
      ReadLog(),
      "NODELIST(514):Unable to write to 'C:\\SRV\\PEER\\PLWNODE.DB'. (The disk is full.)\r\n");
  // The files were closed: another writer may open them.
  faults.Reset();
  // A second writer can open the files, which it could not do if the first list had left them
  // open.
  CNodeList again("C:\\SRV", "", false, 0);
  EXPECT_TRUE(again.OpenFiles(false)) << again.GetError();
}

// The first list is destroyed, but the second still writes to the shared log, which stays open
// while any list is alive.
TEST_F(NodeListOpenTest, LogStaysOnUntilTheLastListGoes) {
  EnableLog();
  SetModuleDir("C:\\BIN");
  auto first = std::make_unique<CNodeList>("C:\\SRV", "", true, 0);
  CNodeList second("C:\\SRV", "", true, 0);
  first.reset();
  EXPECT_FALSE(second.Open());  // no database
  EXPECT_EQ(ReadLog(),
            "NODELIST(560):" + std::string(kOpenText) + " (The file could not be located.)\r\n");
}

// The log settings direct the log file into a directory that does not exist. Lines are dropped,
// and no file is created.
TEST_F(NodeListOpenTest, LogInAMissingDirectoryDropsLinesAndTheListWorks) {
  TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PLMRLOG.INI"),
                         "[NODELIST]\r\nLogLevel=2\r\nLogFile=C:\\NOWHERE\\NODE.LOG\r\n");
  SetModuleDir("C:\\BIN");
  CNodeList list("C:\\SRV", "", true, 0);
  // Nothing has been written yet, so the first open fails. After `WriteDb`, the same list opens
  // successfully.
  EXPECT_FALSE(list.Open());
  WriteDb({Agent("Alpha", "A1")});
  EXPECT_TRUE(list.Open());
  EXPECT_FALSE(TestMachine::ReadFile(machine_.Linux("C:\\NOWHERE\\NODE.LOG")).size());
}

// A local list opened for writing regenerates the missing directory index without changing a byte
// of the database, and the index file then exists.
TEST_F(NodeListOpenTest, LocalListRegeneratesAMissingIndexAtTheNextOpen) {
  WriteDb({Agent("Alpha", "A1"), Server("FS1", "S1")});
  const std::vector<uint8_t> before = test::ReadFileBytes(kDb);
  std::remove(machine_.Linux("C:\\SRV\\PEER\\NDBDIR.HSH").c_str());
  CNodeList list("C:\\SRV", "", false, 0);
  ASSERT_TRUE(list.IsLocal());
  ASSERT_TRUE(list.Open()) << list.GetError();
  EXPECT_EQ(test::ReadFileBytes(kDb), before);
  NodeInfo info;
  EXPECT_TRUE(list.FindByNetworkName(info, "S1"));
  platform::FileStatus status;
  EXPECT_TRUE(platform::CurrentEnv().GetFileStatus("C:\\SRV\\PEER\\NDBDIR.HSH", status));
}

}  // namespace
}  // namespace drbatch
