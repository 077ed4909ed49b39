/*
 * Tests how install records are read from settings files on a simulated machine. The helpers for
 * agent type bits, agent directories, comma replacement and line splitting are checked against
 * tables of cases. Whole files are then written below C:\SRV and read with ReadInstallRecord,
 * checking which are accepted, the fields and flag bits that result, and the rejection texts
 * logged. The last test completes agent records with FixAgentRecord.
 */
#include "drbatch/nodedb/install_record.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drbatch/base/huge_mem_file.h"
#include "drbatch/netsvc/path_services.h"
#include "drbatch/nodedb/file_error_text.h"
#include "drbatch/nodedb/node_log.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

using platform::test::TestMachine;
using namespace std::string_literals;

TEST(InstallRecordTest, AgentTypeSetsTheNodeTypeBits) {
  struct Case {
    const char* type;
    uint32_t flags;
  };
  // Bits follow the order of the checks: without BRANCH the type gets 0x1, so even the empty type
  // is 0x1 and "winnt" is 0x41; "WinNT40 User" adds 0x10 for USER and 0x200000 for WINNT40 besides
  // 0x40.
  const Case cases[] = {
      {"Branch Windows", 0x3},
      {"Branch", 0x2},
      {"WinNT40 User", 0x1 | 0x10 | 0x40 | 0x200000},
      {"winnt", 0x41},
      {"Mac", 0x201},
      {"Mac User", 0x211},
      {"WinUser", 0x11},
      {"DOS WinNT", 0x81},                 // DOS wins over the Windows kinds
      {"Win95 Plus Enterprise", 0x20021},  // PLUS wins over ENTERPRISE
      {"WinNT Enterprise", 0x40041},
      {"", 0x1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(AgentTypeFlags(c.type), c.flags);
  }
}

TEST(InstallRecordTest, AgentKindsPickTheirDirectory) {
  struct Case {
    uint32_t flags;
    const char* subdirectory;
  };
  // The checks run branch, per-user with Mac, per-user, DOS, Mac, so 0x2|0x10|0x200 stays BRAGENT
  // and 0x11|0x80 gives WINUSER despite its DOS bit.
  const Case cases[] = {
      {0x3, "BRAGENT\\"},   {0x2 | 0x10 | 0x200, "BRAGENT\\"},
      {0x211, "MACUSER\\"}, {0x11 | 0x80, "WINUSER\\"},
      {0x81, "DOSAGENT\\"}, {0x201, "MACAGENT\\"},
      {0x41, "WINAGENT\\"}, {0, "WINAGENT\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_STREQ(AgentSubdirectory(c.flags), c.subdirectory);
  }
}

TEST(InstallRecordTest, ReplaceCommasLeavesUnderscoresAndDropsBlanksAfterThem) {
  struct Case {
    const char* in;
    const char* out;
  };
  // In "a,  ,b" the first comma becomes '_' and its two blanks go, leaving "a_,b"; the second
  // comma then makes "a__b". Only spaces are dropped, so a tab stays.
  const Case cases[] = {
      {"Smith, John", "Smith_John"},
      {"a,,b", "a__b"},
      {"a,  ,b", "a__b"},
      {",x", "_x"},
      {"a,   ", "a_"},
      {"plain", "plain"},
      {"a,\tb", "a_\tb"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char text[64];
    std::strcpy(text, c.in);
    ReplaceCommas(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(InstallRecordTest, IniLinesEndOnlyAtCarriageReturnLineFeed) {
  struct Case {
    std::string data;
    std::vector<std::string> lines;
  };
  std::string longLine(5000, 'x');
  // The 5000-byte line comes back as a 4096-byte piece and the remaining 904. With 4096 x's before
  // CRLF, the whole line end falls in the second piece and reads as an empty line. With 4095 x's
  // and a lone CR, the byte after it is not a line feed, so the CR stays and the read goes back to
  // that byte.
  const Case cases[] = {
      {"a\r\nb\nc\r\n\r\nd", {"a", "b\nc", "", "d"}},
      {"one\rtwo\r\n", {"one\rtwo"}},
      {longLine + "\r\nnext\r\n", {std::string(4096, 'x'), std::string(904, 'x'), "next"}},
      // A line end split between two pieces still ends the line.
      {std::string(4095, 'x') + "\r\nnext\r\n", {std::string(4095, 'x'), "next"}},
      {std::string(4096, 'x') + "\r\nnext", {std::string(4096, 'x'), "", "next"}},
      {std::string(4095, 'x') + "\rnext", {std::string(4095, 'x') + "\r", "next"}},
      {"x\0y\r\nz"s, {"x", "z"}},  // a zero byte inside a line cuts only that line
      {"a\r\n\0b\r\n"s, {"a"}},    // one at the start of a line ends the file
      {"", {}},
  };
  for (const Case& c : cases) {
    CHugeMemFile file;
    file.Write(c.data.data(), c.data.size());
    file.Seek(0, platform::SeekFrom::kBegin);
    std::vector<std::string> lines;
    char line[kIniLineBufferSize];
    while (lines.size() < 10 && ReadIniLine(file, line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.data.substr(0, 40);
  }
}

class InstallRecordFileTest : public platform::test::TestMachineTest {
 protected:
  void SetUp() override {
    // The log settings are written and read before each test; the texts expected below assume this
    // setting sends rejections to PLMRLOG.LOG.
    TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PLMRLOG.INI"),
                           "[NODELIST]\r\nLogLevel=2\r\n");
    ReadLogSettings();
  }
  void TearDown() override { EndLog(); }

  // Writes the settings file of C:\SRV\<parent>\<name> and reads it.
  bool Read(const std::string& parent, const std::string& name, const std::string& content,
            bool agent) {
    std::string dir = "C:\\SRV\\" + parent + "\\" + name + "\\";
    TestMachine::WriteFile(machine_.Linux(dir + (agent ? kAgentSettingsFile : kServerSettingsFile)),
                           content);
    return ReadInstallRecord("C:\\SRV\\" + parent, name, record_, agent);
  }
  std::string Log() {
    std::string path = machine_.Linux("C:\\WINDOWS\\PLMRLOG.LOG");
    struct stat st;
    // A log file that does not exist reads as empty, which is what a case without a rejection
    // expects.
    return stat(path.c_str(), &st) == 0 ? TestMachine::ReadFile(path) : "";
  }

  NodeRecord record_;
};

const std::string kAgentKeys =
    "NodeName=Smith, John\r\nNetworkName=NET1\r\nInstallDir=\\\\TESTSRV\\SHARE\\APPS\r\n"
    "InstallName=Server One\r\nAgentType=WinNT Plus\r\nAgentVersion=3.00\r\n";

// An agent file with all six keys.
std::string AgentFile(const std::string& installDir, const std::string& installName) {
  return "[Control]\r\nNodeName=N\r\nNetworkName=W\r\nInstallDir=" + installDir +
         "\r\nInstallName=" + installName + "\r\nAgentType=WinNT\r\nAgentVersion=3\r\n";
}

TEST_F(InstallRecordFileTest, AgentFilesAreReadFromTheirFirstSectionOnly) {
  struct Case {
    const char* name;
    std::string content;
    bool accepted;
    int text;  // id of the logged text, 0 for none
  };
  const std::string path = "C:\\SRV\\WSAGENT\\WINAGENT\\";
  // In "[Variables] first", MeterDir counts as InstallDir, then the [Control] header ends the
  // first section, so InstallName is reported missing. With LF-only ends the file is one line
  // ending in a line feed, not ']': no header, nothing found. Five keys pass every logged check
  // but fall short of 0xFC0, so the file is refused without a text.
  const Case cases[] = {
      {"all six", AgentFile("D", "S"), true, 0},
      {"all six, [Variables] after",
       "; comment\r\n[control]\r\n" + kAgentKeys + "[Variables]\r\nMeterDir=C:\\OTHER\r\n", true,
       0},
      {"[Variables] first", "[Variables]\r\nMeterDir=C:\\M\r\n[Control]\r\n" + kAgentKeys, false,
       kIdNoInstallName},
      {"an unknown section first is skipped",
       "[Other]\r\nInstallDir=C:\\X\r\n[Control]\r\n" + kAgentKeys, true, 0},
      {"LF-only line ends", "[Control]\n" + std::string("NodeName=N\nNetworkName=W\n"), false,
       kIdNoInstallDir},
      {"no NodeName", "[Control]\r\nNetworkName=W\r\nInstallDir=D\r\nInstallName=S\r\n", false,
       kIdNoNodeName},
      {"empty NetworkName",
       "[Control]\r\nNodeName=N\r\nNetworkName=\r\nInstallDir=D\r\nInstallName=S\r\n", false,
       kIdNoNetworkName},
      {"five keys, no AgentVersion",
       "[Control]\r\nNodeName=N\r\nNetworkName=W\r\nInstallDir=D\r\nInstallName=S\r\n"
       "AgentType=WinNT\r\n",
       false, 0},
      {"keys are not trimmed",
       "[Control]\r\n NodeName=N\r\nNetworkName=W\r\nInstallDir=D\r\nInstallName=S\r\n", false,
       kIdNoNodeName},
      {"header with a blank is no header", "[Control] \r\n" + kAgentKeys, false, kIdNoInstallDir},
      {"install dir that does not fit", AgentFile("C:\\" + std::string(270, 'D'), "S"), false,
       kIdNoInstallDir},
      {"install name that does not fit", AgentFile("D", std::string(70, 'S')), false,
       kIdNoInstallName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is removed before each case so it holds only that case's line.
    std::remove(machine_.Linux("C:\\WINDOWS\\PLMRLOG.LOG").c_str());
    EXPECT_EQ(Read("WSAGENT\\WINAGENT", "PC1", c.content, true), c.accepted);
    std::string expectedLog;
    const char* texts[] = {kTextNoInstallDir, kTextNoNetworkName, kTextNoNodeName,
                           kTextNoInstallName};
    // The ids 73 to 76 run in the order of texts[], so c.text minus kIdNoInstallDir picks the
    // text, logged as "NODELIST(id):" plus the text with the settings path.
    if (c.text) {
      expectedLog = "NODELIST(" + std::to_string(c.text) + "):" +
                    FormatWithPath(texts[c.text - kIdNoInstallDir], path + "PC1\\WSAGENT.INI") +
                    "\r\n";
    }
    EXPECT_EQ(Log(), expectedLog);
  }
}

TEST_F(InstallRecordFileTest, AcceptedAgentRecordHoldsItsValues) {
  ASSERT_TRUE(
      Read("WSAGENT\\WINAGENT", "PC1",
           "[Control]\r\nNodeName=First\r\n" + kAgentKeys + "[Variables]\r\nMeterDir=C:\\OTHER\r\n",
           true));
  EXPECT_STREQ(record_.szNodeName, "Smith, John");  // the later value wins
  EXPECT_STREQ(record_.szNetworkName, "NET1");
  EXPECT_STREQ(record_.szInstallDir, "\\\\TESTSRV\\SHARE\\APPS");
  EXPECT_STREQ(record_.szServer, "Server One");
  // WinNT Plus gives 0x1|0x40|0x20000, and version 3.00 adds no per-user bit; the comma in the
  // node name stays, since only FixAgentRecord replaces commas.
  EXPECT_EQ(uint32_t{record_.dwNodeFlags}, 0x20041u);
  EXPECT_NE(std::string(record_.szNodeDir).find("WINAGENT\\PC1"), std::string::npos)
      << record_.szNodeDir;
}

// A comment line that fills the first piece but for its line end does not
// swallow the key after it.
TEST_F(InstallRecordFileTest, LineOfAFullPieceKeepsTheNextKey) {
  // ';' plus 4094 bytes plus CR make exactly 4096, so the CR ends the first piece and its LF is
  // read on its own; left in place, that LF would begin the next line and hide the NodeName key.
  const std::string comment = ";" + std::string(4094, 'c') + "\r\n";
  EXPECT_TRUE(Read("WSAGENT\\WINAGENT", "PC1", "[Control]\r\n" + comment + kAgentKeys, true));
  EXPECT_STREQ(record_.szNodeName, "Smith, John");
}

// Per-user agents of the oldest version are known by the underscore that
// begins their directory name.
TEST_F(InstallRecordFileTest, OldPerUserAgentsAreKnownByTheirDirectory) {
  struct Case {
    const char* parent;
    const char* name;
    const char* version;
    bool user;
  };
  const Case cases[] = {
      {"WSAGENT\\WINUSER", "_JOE", "", true},     {"WSAGENT\\WINUSER", "_ANN", "2.50", true},
      {"wsagent\\winuser", "_low", "2.50", true}, {"WSAGENT\\WINUSER", "_BOB", "3.00", false},
      {"WSAGENT\\WINUSER", "JIM", "", false},     {"WSAGENT\\WINAGENT", "_PC", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + "\\" + c.name + " " + c.version);
    ASSERT_TRUE(Read(c.parent, c.name,
                     "[Control]\r\nNodeName=N\r\nNetworkName=W\r\nInstallDir=D\r\n"
                     "InstallName=S\r\nAgentType=WinNT\r\nAgentVersion=" +
                         std::string(c.version) + "\r\n",
                     true));
    // 0x51 is WinNT's 0x41 plus the per-user bit 0x10; the path is upper-cased before the match,
    // so lower-case directories count too.
    EXPECT_EQ(uint32_t{record_.dwNodeFlags}, c.user ? 0x51u : 0x41u);
  }
}

TEST_F(InstallRecordFileTest, ServerAndDirectoryFiles) {
  struct Case {
    const char* name;
    std::string content;
    bool accepted;
    uint32_t flags;
    const char* server;
    const char* nodeName = "";
  };
  // NodeDir assigns kNodeDirectory (0x400) rather than adding it, so after ServerName it wipes the
  // server bit 0x4 and the file is judged as a directory; ServerName after NodeDir adds 0x4 back,
  // giving 0x404 and a server judgement. Server files ignore [Variables] keys, and names alone set
  // no node bit, so both are refused.
  const Case cases[] = {
      {"NodeDir only", "[Control]\r\nNodeDir=\\\\SRV\\VOL\\DEPT\r\n", true, 0x400,
       "\\\\SRV\\VOL\\DEPT"},
      {"ServerName then NodeDir", "[Control]\r\nServerName=SRV1\r\nNodeDir=DIR\r\n", true, 0x400,
       "DIR"},
      {"NodeDir then ServerName", "[Control]\r\nNodeDir=DIR\r\nServerName=SRV1\r\n", true, 0x404,
       "SRV1"},
      {"Banyan server", "[CONTROL]\r\nServerName=S\r\nServerType=banyan\r\n", true, 0x10004, "S"},
      {"server key in [Variables]", "[Variables]\r\nServerName=S\r\n", false, 0, ""},
      {"names alone", "[Control]\r\nNodeName=N\r\nNetworkName=W\r\n", false, 0, "", "N"},
      {"empty section", "[Control]\r\n", false, 0, ""},
      {"NodeDir that does not fit", "[Control]\r\nNodeDir=" + std::string(70, 'D') + "\r\n", false,
       0x400, nullptr},
      // A cut logon names another account or holds a wrong password.
      {"user name that does not fit",
       "[Control]\r\nServerName=S\r\nUserName=" + std::string(66, 'U') + "\r\n", false, 0x4,
       "S"},
      {"password that does not fit",
       "[Control]\r\nServerName=S\r\nPassword=" + std::string(128, 'P') + "\r\n", false, 0x4,
       "S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read("SERVER", "S1", c.content, false), c.accepted);
    // Each read zeroes the record first, so the flags and node name checked come from this case's
    // file alone.
    EXPECT_EQ(uint32_t{record_.dwNodeFlags}, c.flags);
    if (c.server) {
      EXPECT_STREQ(record_.szServer, c.server);
    }
    EXPECT_STREQ(record_.szNodeName, c.nodeName);
  }
  EXPECT_EQ(Log(), "");  // server files have no texts
}

TEST_F(InstallRecordFileTest, ServerLogonKeys) {
  ASSERT_TRUE(Read("SERVER", "S2",
                   "[Control]\r\nNodeName=Main\r\nServerName=MAIN\r\nUserName=admin\r\n"
                   "Password=xyz\r\nNoPassword=true\r\nUnifiedLogon=TRUE\r\n",
                   false));
  EXPECT_EQ(uint32_t{record_.dwNodeFlags}, kNodeServer);
  EXPECT_STREQ(record_.szNodeName, "Main");
  EXPECT_STREQ(record_.server.szUserName, "admin");
  EXPECT_STREQ(record_.server.szPassword, "xyz");
  EXPECT_EQ(uint32_t{record_.server.dwLogonFlags}, kLogonNoPassword | kLogonUnifiedLogon);
  // The record is read again; the zeroing at the start clears the earlier logon flags, so 0 shows
  // that "yes" sets no NoPassword flag.
  ASSERT_TRUE(Read("SERVER", "S3", "[Control]\r\nServerName=B\r\nNoPassword=yes\r\n", false));
  EXPECT_EQ(uint32_t{record_.server.dwLogonFlags}, 0u);
}

TEST_F(InstallRecordFileTest, MissingFilesAreNoNodes) {
  // EMPTY exists but holds no settings file. A trailing backslash on the parent is not doubled.
  // The 300-character subdirectory is refused by its length before any file is opened.
  TestMachine::MakeDir(machine_.Linux("C:\\SRV\\SERVER\\EMPTY"));
  EXPECT_FALSE(ReadInstallRecord("C:\\SRV\\SERVER\\", "EMPTY", record_, false));
  EXPECT_FALSE(ReadInstallRecord("C:\\SRV\\SERVER", "NONE", record_, true));
  EXPECT_FALSE(ReadInstallRecord("C:\\SRV", std::string(300, 'L'), record_, true));
  EXPECT_EQ(Log(), "");
}

TEST_F(InstallRecordFileTest, FixAgentRecordCompletesTheRecord) {
  const std::string longDir = "\\\\TESTSRV\\SHARE\\" + std::string(260 - 16, 'A');
  // The assertion pins the 260-byte length that the "too long to try" case relies on.
  ASSERT_EQ(longDir.size(), 260u);
  struct Case {
    const char* name;
    const char* installDir;
    const char* installName;
    uint32_t flags;
    const char* computer;
    const char* wantDir;
    const char* wantName;
  };
  const Case cases[] = {
      {"reachable directory stays", "\\\\TESTSRV\\SHARE\\APPS", "Srv, One", 0x41, "PC1",
       "\\\\TESTSRV\\SHARE\\APPS", "Srv_One"},
      {"unreachable directory is rebuilt", "\\\\NOSRV\\VOL\\X", "", 0x11, "PC1",
       "\\\\PC1\\\\C:\\SRV\\WSAGENT\\WINUSER\\", "\\\\PC1\\\\C:\\SRV\\WSAGENT\\WINUSER\\"},
      {"no computer name keeps it", "\\\\NOSRV\\VOL\\X", "S", 0x2, "", "\\\\NOSRV\\VOL\\X", "S"},
      {"empty install name takes the directory", "D:\\X", "", 0x1, "", "D:\\X", "D:\\X"},
      {"nothing known", "", "", 0x1, "PC1", "Unknown", "Undefined"},
      // A reachable share, but the directory fills the whole field: it is
      // not tried cut short, so the agent's own directory replaces it.
      {"too long to try", longDir.c_str(), "S", 0x1, "PC1",
       "\\\\PC1\\\\C:\\SRV\\WSAGENT\\WINAGENT\\", "S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeRecord record{};
    std::strcpy(record.szNodeName, "Doe, Jane");
    std::strcpy(record.szInstallDir, c.installDir);
    std::strcpy(record.szServer, c.installName);
    record.dwNodeFlags = c.flags;
    FixAgentRecord(record, c.computer, "C:\\SRV\\");
    EXPECT_STREQ(record.szNodeName, "Doe_Jane");
    EXPECT_STREQ(record.szInstallDir, c.wantDir);
    EXPECT_STREQ(record.szServer, c.wantName);
  }
  // FixAgentRecord keeps connections by default, so drives connected during the cases are released
  // here.
  ReleaseMappedDrives();
}

}  // namespace
}  // namespace drbatch
