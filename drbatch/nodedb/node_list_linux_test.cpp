/*
 * Tests the construction of a node list and its record conversions, without opening a database.
 * The fixture maps drive S: to the share, whose UNC form is \\TESTSRV\SHARE, and `WriteProductDir`
 * writes the product directory setting that a list on C:\SRV reads when it is built. Each test
 * picks a module directory and options, builds lists, and checks several things: the derived
 * directories and locality; how `RelocatePath` rewrites a node directory in place; how
 * `RecordToInfo` and `InfoToRecord` map flags and types; and how the 261-byte node directory field
 * limits and logs (points 1601 and 1602) what is written into it.
 */
#include "drbatch/nodedb/node_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "drbatch/nodedb/testing/node_list_test_fixture.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

using platform::test::TestMachine;
using test::CopyField;
using test::MakeRecord;

class NodeListSetupTest : public test::NodeListTest {
 protected:
  void SetUp() override {
    test::NodeListTest::SetUp();
    // S: is a network drive on the share; its directories have a UNC form.
    machine_.SetDrive('S', machine_.ShareDir(), "remote", "\\\\TESTSRV\\SHARE");
    TestMachine::MakeDir(machine_.ShareDir() + "/SRV/PEER");
  }
  // The file ends its lines with CRLF. The constructor of a list on C:\SRV takes its product
  // directory from this file's ProductDir value and adds a trailing backslash.
  void WriteProductDir(const std::string& value) {
    TestMachine::WriteFile(machine_.Linux("C:\\SRV\\PLCOMMON.INI"),
                           "[Palimar]\r\nProductDir=" + value + "\r\n");
  }
};

// Locality follows from comparing the module directory with the server directory. A UNC server
// directory does not match a module directory on the mapped drive, even though both name the same
// place. Without a setting, or with option 0x1, the product directory becomes the network form of
// the server directory.
TEST_F(NodeListSetupTest, ConstructionDerivesTheDirectoriesAndLocality) {
  struct Case {
    const char* name;
    const char* serverDir;
    const char* moduleDir;
    const char* productSetting;  // nullptr: no PLCOMMON.INI
    uint32_t options;
    const char* wantServerDir;
    const char* wantProductDir;
    bool wantLocal;
  };
  const Case cases[] = {
      {"own directory", "C:\\SRV\\", "C:\\SRV", "\\\\FS\\VOL\\PALIMAR", 0, "C:\\SRV\\",
       "\\\\FS\\VOL\\PALIMAR\\", true},
      {"lower case, no backslash", "c:\\srv", "C:\\SRV", "\\\\FS\\VOL\\PALIMAR\\", 0, "C:\\SRV\\",
       "\\\\FS\\VOL\\PALIMAR\\", true},
      {"module elsewhere", "C:\\SRV\\", "C:\\BIN", "\\\\FS\\VOL\\PALIMAR", 0, "C:\\SRV\\",
       "\\\\FS\\VOL\\PALIMAR\\", false},
      {"same server by UNC", "\\\\TESTSRV\\SHARE\\SRV", "S:\\SRV", nullptr, 0,
       "\\\\TESTSRV\\SHARE\\SRV\\", "\\\\TESTSRV\\SHARE\\SRV\\", false},
      {"no product setting", "S:\\SRV\\", "S:\\SRV", nullptr, 0, "S:\\SRV\\",
       "\\\\TESTSRV\\SHARE\\SRV\\", true},
      {"option 0x1 ignores the setting", "S:\\SRV", "S:\\SRV", "\\\\FS\\VOL\\PALIMAR",
       kNodeListNetworkProductDir, "S:\\SRV\\", "\\\\TESTSRV\\SHARE\\SRV\\", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both settings files are removed first, so a row without a setting does not see one left by
    // an earlier row. Removing a file that is absent just fails.
    std::remove(machine_.Linux("C:\\SRV\\PLCOMMON.INI").c_str());
    std::remove((machine_.ShareDir() + "/SRV/PLCOMMON.INI").c_str());
    if (c.productSetting) {
      const std::string settings = "[Palimar]\r\nProductDir=" + std::string(c.productSetting);
      // The setting is written below both server directories used by the rows, C:\SRV and the
      // share's SRV.
      TestMachine::WriteFile(machine_.Linux("C:\\SRV\\PLCOMMON.INI"), settings);
      TestMachine::WriteFile(machine_.ShareDir() + "/SRV/PLCOMMON.INI", settings);
    }
    // The module directory set here is the one the constructor compares against, so it must be set
    // before the list is built.
    SetModuleDir(c.moduleDir);
    CNodeList list(c.serverDir, "PC1", true, c.options);
    EXPECT_EQ(list.GetServerDir(), c.wantServerDir);
    EXPECT_EQ(list.GetProductDir(), c.wantProductDir);
    EXPECT_EQ(list.IsLocal(), c.wantLocal);
    // The NotLocal option bit is set at construction exactly when the list is not local.
    EXPECT_EQ((list.GetOptions() & kNodeListNotLocal) != 0, !c.wantLocal);
    EXPECT_EQ(list.GetDbPath(), std::string(c.wantServerDir) + "PEER\\PLWNODE.DB");
    EXPECT_EQ(list.GetComputer(), "PC1");
    EXPECT_FALSE(list.IsOpen());
    // Construction opens nothing, so there is no error text yet.
    EXPECT_EQ(list.GetError(), "");
  }
}

// The long name and the module directory differ as strings. They match only after the server
// directory is reduced to its upper-case 8.3 form.
TEST_F(NodeListSetupTest, ServerDirectoryIsComparedInItsShortForm) {
  // A long directory name has an 8.3 alias; the module directory given in
  // that alias makes the list local.
  TestMachine::MakeDir(machine_.Linux("C:\\PALIMAR SERVER\\PEER"));
  SetModuleDir("C:\\PALIMA~1");
  CNodeList list("C:\\Palimar Server", "", true, 0);
  EXPECT_EQ(list.GetServerDir(), "C:\\PALIMA~1\\");
  EXPECT_TRUE(list.IsLocal());
  EXPECT_EQ(list.GetDbPath(), "C:\\PALIMA~1\\PEER\\PLWNODE.DB");
}

// A stored directory that starts with the product directory (compared without regard to case) gets
// that prefix replaced by the server directory. A UNC path on a connected share becomes a path on
// the drive letter, which comes out in lower case, as "s:" shows. A drive path is left unchanged.
// Option 0x8 has an effect only together with 0x4, so on its own it changes nothing here.
TEST_F(NodeListSetupTest, RelocatePathRewritesStoredDirectories) {
  struct Case {
    const char* name;
    uint32_t options;
    const char* stored;
    const char* want;
  };
  const Case cases[] = {
      {"below the product directory", 0, "\\\\FS\\VOL\\PALIMAR\\WSAGENT\\WINAGENT\\A1",
       "C:\\SRV\\WSAGENT\\WINAGENT\\A1"},
      {"product directory in other case", 0, "\\\\fs\\Vol\\palimar\\WSAGENT\\X",
       "C:\\SRV\\WSAGENT\\X"},
      {"0x8 alone still relocates", kNodeListKeepNodeDirs, "\\\\FS\\VOL\\PALIMAR\\D", "C:\\SRV\\D"},
      {"elsewhere on a connected share", 0, "\\\\TESTSRV\\SHARE\\APPS", "s:\\APPS"},
      {"a drive path stays", 0, "C:\\LOCAL\\DIR", "C:\\LOCAL\\DIR"},
  };
  WriteProductDir("\\\\FS\\VOL\\PALIMAR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNodeList list("C:\\SRV", "", true, c.options);
    // The buffer has the size of the record's field, so `RelocatePath` works within the same 261
    // bytes it has when handed a record.
    char nodeDir[sizeof(NodeRecord::szNodeDir)] = {};
    std::strcpy(nodeDir, c.stored);
    list.RelocatePath(nodeDir);
    EXPECT_STREQ(nodeDir, c.want);
  }
}

// With 0x1 the product directory is \\TESTSRV\SHARE\SRV\, the network form of S:\SRV. A stored
// path below it, in any case, is therefore mapped back to S:\SRV.
TEST_F(NodeListSetupTest, Option1RelocatesTheServerDirectorysNetworkForm) {
  // The setting names another place; with 0x1 it is not read.
  TestMachine::WriteFile(machine_.ShareDir() + "/SRV/PLCOMMON.INI",
                         "[Palimar]\r\nProductDir=\\\\FS\\VOL\\PALIMAR\r\n");
  CNodeList list("S:\\SRV", "", true, kNodeListNetworkProductDir);
  char nodeDir[sizeof(NodeRecord::szNodeDir)] = {};
  std::strcpy(nodeDir, "\\\\testsrv\\share\\srv\\WSAGENT\\WINAGENT\\A1");
  list.RelocatePath(nodeDir);
  EXPECT_STREQ(nodeDir, "S:\\SRV\\WSAGENT\\WINAGENT\\A1");
}

// Because the module directory is C:\BIN, the list is not local and gets 0x4. Together with 0x8,
// both the product-directory path and the share path come back byte for byte as stored.
TEST_F(NodeListSetupTest, NotLocalWithOption8HandsOutDirectoriesAsStored) {
  WriteProductDir("\\\\FS\\VOL\\PALIMAR");
  SetModuleDir("C:\\BIN");
  for (const char* stored : {"\\\\FS\\VOL\\PALIMAR\\WSAGENT\\A1", "\\\\TESTSRV\\SHARE\\APPS"}) {
    CNodeList list("C:\\SRV", "", true, kNodeListKeepNodeDirs);
    char nodeDir[sizeof(NodeRecord::szNodeDir)] = {};
    std::strcpy(nodeDir, stored);
    list.RelocatePath(nodeDir);
    EXPECT_STREQ(nodeDir, stored);
  }
}

// Worked numbers: the stored value is 6 + 254 = 260 characters, which fits the field with its
// terminator. Relocated, it would be 7 + 254 = 261 characters, leaving no room for the terminator.
// The path is therefore left unchanged and logged at 1601.
TEST_F(NodeListSetupTest, RelocationThatWouldNotFitKeepsTheStoredDirectoryAndIsLogged) {
  // The server directory C:\SRV\ is one character longer than the product
  // directory \\F\V\, so a stored directory of 260 characters grows to 261.
  EnableLog();
  WriteProductDir("\\\\F\\V");
  CNodeList list("C:\\SRV", "", true, 0);
  ASSERT_EQ(list.GetProductDir(), "\\\\F\\V\\");
  char nodeDir[sizeof(NodeRecord::szNodeDir)] = {};
  const std::string stored = "\\\\F\\V\\" + std::string(254, 'D');
  std::strcpy(nodeDir, stored.c_str());
  list.RelocatePath(nodeDir);
  EXPECT_EQ(nodeDir, stored);
  EXPECT_NE(ReadLog().find("NODELIST(1601):"), std::string::npos) << ReadLog();

  // One character less fits exactly (260 characters) and is relocated.
  const std::string fits = "\\\\F\\V\\" + std::string(253, 'E');
  std::strcpy(nodeDir, fits.c_str());
  list.RelocatePath(nodeDir);
  // With 253 characters the result is 7 + 253 = 260, so the relocation is applied.
  EXPECT_EQ(std::string(nodeDir), "C:\\SRV\\" + std::string(253, 'E'));
}

// For each row the platform bit is the first set bit in the order noted below, and extra platform
// bits are dropped; for example, Win95|WinNT|Mac gives only Win95. WinNT4 is kept only together
// with WinNT. Of the two editions, only the first set one is kept. A server record maps to the
// Windows agent type.
TEST_F(NodeListSetupTest, RecordToInfoMapsTheFlags) {
  struct Case {
    uint32_t flags;
    uint16_t want;
  };
  const Case cases[] = {
      {kNodeWindowsAgent, kTypeWindowsAgent},
      {kNodeBranchAgent, kTypeBranchAgent},
      {kNodeBranchAgent | kNodeWindowsAgent, kTypeBranchAgent | kTypeWindowsAgent},
      {kNodeServer, kTypeWindowsAgent},
      {kNodeWindowsAgent | kNodePerUser | kNodeWin95,
       kTypeWindowsAgent | kTypePerUser | kTypeWin95},
      // Platform: the first of 0x20, 0x40, 0x80, 0x200.
      {kNodeWindowsAgent | kNodeWin95 | kNodeWinNT | kNodeMac, kTypeWindowsAgent | kTypeWin95},
      {kNodeWindowsAgent | kNodeWinNT | kNodeWinNT4, kTypeWindowsAgent | kTypeWinNT | kTypeWinNT4},
      {kNodeWindowsAgent | kNodeWinNT4, kTypeWindowsAgent},
      {kNodeWindowsAgent | kNodeDos | kNodeMac, kTypeWindowsAgent | kTypeDos},
      {kNodeWindowsAgent | kNodeMac, kTypeWindowsAgent | kTypeMac},
      // Edition: the first of Plus, Enterprise.
      {kNodeWindowsAgent | kNodePlus | kNodeEnterprise, kTypeWindowsAgent | kTypePlus},
      {kNodeWindowsAgent | kNodeEnterprise, kTypeWindowsAgent | kTypeEnterprise},
  };
  CNodeList list("C:\\SRV", "", true, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    NodeRecord record = MakeRecord("NODE", "NET", c.flags, "SRV1");
    NodeInfo info;
    // Filling the struct with 0x5A shows which bytes `RecordToInfo` writes. For example,
    // reserved[10] must come out as zero rather than 0x5A.
    std::memset(&info, 0x5A, sizeof info);
    list.RecordToInfo(record, info);
    EXPECT_EQ(uint16_t{info.wType}, c.want);
    EXPECT_STREQ(info.szNodeName, "NODE");
    EXPECT_STREQ(info.szNetworkName, "NET");
    EXPECT_STREQ(info.szServer, "SRV1");
    EXPECT_EQ(info.reserved[10], 0);
  }
}

// Each row maps a NodeInfo type to record flags and to an agent subdirectory below the product
// directory. Type 0 gives a Windows agent. Per-user plus Mac gives MACUSER, and branch plus DOS
// gives DOSAGENT.
TEST_F(NodeListSetupTest, InfoToRecordMapsTheTypeAndBuildsTheNodeDirectory) {
  struct Case {
    uint16_t type;
    uint32_t wantFlags;
    const char* wantLocalDir;  // product dir + this + network name
  };
  const Case cases[] = {
      {0, kNodeWindowsAgent, "WSAGENT\\WINAGENT\\"},
      {kTypeBranchAgent, kNodeBranchAgent, "WSAGENT\\BRAGENT\\"},
      {kTypeBranchAgent | kTypeWindowsAgent, kNodeBranchAgent | kNodeWindowsAgent,
       "WSAGENT\\BRAGENT\\"},
      {kTypeDos | kTypeBranchAgent, kNodeBranchAgent | kNodeDos, "WSAGENT\\DOSAGENT\\"},
      {kTypePerUser | kTypeMac, kNodeWindowsAgent | kNodePerUser | kNodeMac, "WSAGENT\\MACUSER\\"},
      {kTypePerUser | kTypeWin95, kNodeWindowsAgent | kNodePerUser | kNodeWin95,
       "WSAGENT\\WINUSER\\"},
      {kTypeMac | kTypeWinNT, kNodeWindowsAgent | kNodeMac, "WSAGENT\\MACAGENT\\"},
      // Platform: the first of 0x80, 0x200, 0x40, 0x20.
      {kTypeWinNT | kTypeWin95, kNodeWindowsAgent | kNodeWinNT, "WSAGENT\\WINAGENT\\"},
      {kTypeWinNT | kTypeWinNT4, kNodeWindowsAgent | kNodeWinNT | kNodeWinNT4,
       "WSAGENT\\WINAGENT\\"},
      {kTypeEnterprise | kTypePlus, kNodeWindowsAgent | kNodePlus, "WSAGENT\\WINAGENT\\"},
      {kTypeEnterprise, kNodeWindowsAgent | kNodeEnterprise, "WSAGENT\\WINAGENT\\"},
  };
  WriteProductDir("\\\\FS\\VOL\\PALIMAR");
  // Locality is fixed at construction. The first list is built with the fixture's module
  // directory, and the second after that directory has moved to C:\BIN, as the ASSERTs confirm.
  CNodeList local("C:\\SRV", "", true, 0);
  SetModuleDir("C:\\BIN");
  CNodeList remote("C:\\SRV", "", true, 0);
  ASSERT_TRUE(local.IsLocal());
  ASSERT_FALSE(remote.IsLocal());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    NodeInfo info;
    std::memset(&info, 0, sizeof info);
    CopyField(info.szNodeName, sizeof info.szNodeName, "Node One");
    CopyField(info.szNetworkName, sizeof info.szNetworkName, "NODE1");
    CopyField(info.szServer, sizeof info.szServer, "SRV1");
    CopyField(info.szInstallDir, sizeof info.szInstallDir, "C:\\AGENT");
    info.wType = c.type;
    NodeRecord record;
    // Because the record starts filled with 0x5A, the checks for zero in dwRecordPos and
    // dwReserved prove that `InfoToRecord` writes those fields.
    std::memset(&record, 0x5A, sizeof record);
    local.InfoToRecord(info, record, nullptr);
    EXPECT_EQ(uint32_t{record.dwNodeFlags}, c.wantFlags);
    EXPECT_EQ(std::string(record.szNodeDir),
              std::string("\\\\FS\\VOL\\PALIMAR\\") + c.wantLocalDir + "NODE1");
    EXPECT_STREQ(record.szNodeName, "Node One");
    EXPECT_STREQ(record.szInstallDir, "C:\\AGENT");
    EXPECT_EQ(record.dwRecordPos, 0u);
    EXPECT_EQ(record.dwReserved, 0u);

    // A list that is not local builds the directory without a subdirectory.
    remote.InfoToRecord(info, record, nullptr);
    EXPECT_STREQ(record.szNodeDir, "\\\\FS\\VOL\\PALIMAR\\NODE1");

    // A directory given is stored in its network form.
    local.InfoToRecord(info, record, "S:\\AGENTS\\NODE1");
    EXPECT_STREQ(record.szNodeDir, "\\\\TESTSRV\\SHARE\\AGENTS\\NODE1");
  }
}

TEST_F(NodeListSetupTest, BuiltNodeDirectoryThatWouldNotFitIsLeftEmptyAndLogged) {
  EnableLog();
  WriteProductDir("\\\\FS\\VOL\\" + std::string(235, 'P'));
  CNodeList list("C:\\SRV", "", true, 0);
  NodeInfo info;
  std::memset(&info, 0, sizeof info);
  CopyField(info.szNodeName, sizeof info.szNodeName, "N");
  CopyField(info.szNetworkName, sizeof info.szNetworkName, "NODE1");
  NodeRecord record;
  list.InfoToRecord(info, record, nullptr);
  EXPECT_STREQ(record.szNodeDir, "");
  EXPECT_STREQ(record.szNetworkName, "NODE1");
  EXPECT_NE(ReadLog().find("NODELIST(1602):"), std::string::npos) << ReadLog();

  // A given directory that does not fit either.
  std::memset(&record, 0x5A, sizeof record);
  // A given directory of 3 + 270 characters is refused in the same way: the field is set to an
  // empty string, not cut short.
  list.InfoToRecord(info, record, ("C:\\" + std::string(270, 'G')).c_str());
  EXPECT_STREQ(record.szNodeDir, "");
  EXPECT_STREQ(record.szNodeName, "N");
}

// The stored path fills all 260 characters before the terminator. It is kept as stored, and point
// 1601 is logged.
TEST_F(NodeListSetupTest, StoredDirectoryWithoutRoomForALocalFormIsKept) {
  EnableLog();
  CNodeList list("C:\\SRV", "", true, 0);
  const std::string stored = "\\\\TESTSRV\\SHARE\\" + std::string(244, 'X');
  ASSERT_EQ(stored.size(), 260u);
  char nodeDir[sizeof(NodeRecord::szNodeDir)] = {};
  // memcpy writes no terminator. The zeroed byte at index 260 ends the string.
  std::memcpy(nodeDir, stored.data(), stored.size());
  list.RelocatePath(nodeDir);
  EXPECT_EQ(nodeDir, stored);
  EXPECT_NE(ReadLog().find("NODELIST(1601):"), std::string::npos) << ReadLog();
}

// Scanning every byte of the NodeInfo shows that neither the password nor the account name is
// copied in, even with a nonzero first account byte. A server's install directory comes out empty.
TEST_F(NodeListSetupTest, InfoNeverCarriesAServerPassword) {
  // Even a damaged server record whose first account byte is not zero.
  CNodeList list("C:\\SRV", "", true, 0);
  NodeRecord record = MakeRecord("SERVER1", "SRV1", kNodeServer, "FS1");
  record.server.cUnused = 'X';
  CopyField(record.server.szUserName, sizeof record.server.szUserName, "ADMIN");
  CopyField(record.server.szPassword, sizeof record.server.szPassword, "SECRETPW");
  NodeInfo info;
  list.RecordToInfo(record, info);
  const std::string bytes(reinterpret_cast<const char*>(&info), sizeof info);
  EXPECT_EQ(bytes.find("SECRETPW"), std::string::npos);
  EXPECT_EQ(bytes.find("ADMIN"), std::string::npos);
  EXPECT_STREQ(info.szInstallDir, "");
}

// Each source field is filled to its end with no terminator. Each copy stays within its NodeInfo
// field and ends in a terminator, which gives 31, 8 and 64 characters.
TEST_F(NodeListSetupTest, FieldsWithoutTerminatorAreCopiedWithinTheirRoom) {
  CNodeList list("C:\\SRV", "", true, 0);
  NodeRecord record = MakeRecord("", "", kNodeWindowsAgent);
  std::memset(record.szNodeName, 'N', sizeof record.szNodeName);
  std::memset(record.szNetworkName, 'W', sizeof record.szNetworkName);
  std::memset(record.szServer, 'S', sizeof record.szServer);
  NodeInfo info;
  list.RecordToInfo(record, info);
  EXPECT_EQ(std::string(info.szNodeName), std::string(31, 'N'));
  EXPECT_EQ(std::string(info.szNetworkName), std::string(8, 'W'));
  EXPECT_EQ(std::string(info.szServer), std::string(64, 'S'));
}

}  // namespace
}  // namespace drbatch
