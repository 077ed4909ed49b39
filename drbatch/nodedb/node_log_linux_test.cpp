#include "drbatch/nodedb/node_log.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/testing/kill_points.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

using platform::test::TestMachine;

// Holds one reference on the log, as a node list does.
class LogUser {
 public:
  LogUser() { ReadLogSettings(); }
  ~LogUser() { EndLog(); }
  LogUser(const LogUser&) = delete;
  LogUser& operator=(const LogUser&) = delete;
};

class NodeLogTest : public platform::test::TestMachineTest {
 protected:
  void WriteSettings(const std::string& content) {
    TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PLMRLOG.INI"), content);
  }
  std::string ReadLog(const std::string& windowsPath = "C:\\WINDOWS\\PLMRLOG.LOG") {
    return TestMachine::ReadFile(machine_.Linux(windowsPath));
  }
};

TEST_F(NodeLogTest, SettingsSwitchTheLogAndNameItsFile) {
  struct Case {
    const char* settings;  // nullptr: no PLMRLOG.INI
    bool on;
    const char* path;
  };
  const Case cases[] = {
      {nullptr, false, ""},
      {"[NODELIST]\r\nLogLevel=0\r\n", false, ""},
      {"[NODELIST]\r\nLogLevel=1\r\n", false, ""},
      {"[NODELIST]\r\nLogLevel=-3\r\n", false, ""},
      {"[OTHER]\r\nLogLevel=2\r\n", false, ""},
      {"[NODELIST]\r\nLogLevel=2\r\n", true, "C:\\WINDOWS\\PLMRLOG.LOG"},
      {"[nodelist]\r\nloglevel=7\r\nLogFile=C:\\LOGS\\NODES.TXT\r\n", true, "C:\\LOGS\\NODES.TXT"},
      {"[NODELIST]\r\nLogLevel=1\r\nLogFile=C:\\LOGS\\NODES.TXT\r\n", false, ""},
  };
  TestMachine::MakeDir(machine_.Linux("C:\\LOGS"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "(no file)");
    if (c.settings)
      WriteSettings(c.settings);
    else
      std::remove(machine_.Linux("C:\\WINDOWS\\PLMRLOG.INI").c_str());
    {
      LogUser user;
      EXPECT_EQ(IsLogOn(), c.on);
      EXPECT_EQ(LogFilePath(), c.path);
      LogLine(560, "text");
    }
    EXPECT_FALSE(IsLogOn());
  }
  // Only the two cases that were on wrote, each to its own file.
  EXPECT_EQ(ReadLog(), "NODELIST(560):text\r\n");
  EXPECT_EQ(ReadLog("C:\\LOGS\\NODES.TXT"), "NODELIST(560):text\r\n");
}

TEST_F(NodeLogTest, LinesAreAppendedCutAndEndedWithCarriageReturnLineFeed) {
  WriteSettings("[NODELIST]\r\nLogLevel=2\r\n");
  LogUser user;
  LogLine(1315, "Unable to read source file C:\\SRV\\PEER\\PLWNODE.DB");
  LogLine(1508, std::string(400, 'x'));
  LogLine(7, "two\nlines");
  std::string log = ReadLog();
  std::string longLine = "NODELIST(1508):" + std::string(298 - 15, 'x') + "\r\n";
  ASSERT_EQ(longLine.size(), 300u);
  EXPECT_EQ(log, "NODELIST(1315):Unable to read source file C:\\SRV\\PEER\\PLWNODE.DB\r\n" +
                     longLine + "NODELIST(7):two\r\nlines\r\n");

  // The file is opened per line: it can go away between lines.
  std::remove(machine_.Linux("C:\\WINDOWS\\PLMRLOG.LOG").c_str());
  LogLine(514, "after");
  EXPECT_EQ(ReadLog(), "NODELIST(514):after\r\n");
}

TEST_F(NodeLogTest, AFileInAMissingDirectoryDropsEveryLine) {
  WriteSettings("[NODELIST]\r\nLogLevel=2\r\nLogFile=C:\\NOWHERE\\LOG.TXT\r\n");
  LogUser user;
  EXPECT_TRUE(IsLogOn());
  LogLine(560, "lost");
  LogLine(560, "lost again");
  struct stat st;
  EXPECT_NE(stat(machine_.Linux("C:\\NOWHERE").c_str(), &st), 0);
}

// A second user of the log must not switch it off for the first.
TEST_F(NodeLogTest, TheLogStaysOnUntilTheLastUserIsGone) {
  WriteSettings("[NODELIST]\r\nLogLevel=2\r\n");
  auto first = std::make_unique<LogUser>();
  {
    LogUser second;
    LogLine(1, "both");
  }
  EXPECT_TRUE(IsLogOn());
  LogLine(2, "first only");
  first.reset();
  EXPECT_FALSE(IsLogOn());
  LogLine(3, "nobody");
  EXPECT_EQ(ReadLog(), "NODELIST(1):both\r\nNODELIST(2):first only\r\n");
}

// Two processes append many lines to one file at once: every line arrives
// whole, none is lost or overwritten.
TEST_F(NodeLogTest, TwoProcessesAppendWholeLines) {
  WriteSettings("[NODELIST]\r\nLogLevel=2\r\n");
  LogUser user;
  constexpr int kLines = 3000;
  const std::string payload(200, 'p');
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  auto writeLines = [&](int point) {
    for (int i = 0; i < kLines; ++i) LogLine(point, std::to_string(i) + ":" + payload);
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(go[1]);
    char start;
    if (read(go[0], &start, 1) == 1) writeLines(2);
    _exit(0);
  }
  close(go[0]);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  writeLines(1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::string log = ReadLog();
  std::map<int, int> nextOf = {{1, 0}, {2, 0}};
  size_t pos = 0;
  int lines = 0;
  while (pos < log.size()) {
    size_t end = log.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "unterminated line at " << pos;
    std::string line = log.substr(pos, end - pos);
    pos = end + 2;
    int point = 0, number = 0;
    char rest[256] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "NODELIST(%d):%d:%255s", &point, &number, rest), 3) << line;
    ASSERT_EQ(rest, payload) << line;
    ASSERT_TRUE(nextOf.count(point)) << line;
    // Each process's lines arrive in its own order.
    ASSERT_EQ(number, nextOf[point]++) << line;
    ++lines;
  }
  EXPECT_EQ(lines, 2 * kLines);
}

// A process killed while it logs leaves the lines before whole, its own
// line whole or absent, and the next line goes on after them.
TEST_F(NodeLogTest, AKilledWriterLeavesWholeLines) {
  WriteSettings("[NODELIST]\r\nLogLevel=2\r\n");
  const std::string old = FormatLogLine(1, "old");
  const std::string line = FormatLogLine(2, std::string(400, 'n'));
  const std::string next = FormatLogLine(3, "next");
  platform::test::LastingWriter writer{
      [&] { TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PLMRLOG.LOG"), old); },
      [&] {
        LogUser user;
        LogLine(2, std::string(400, 'n'));
        return std::string();
      },
      [&] {
        LogUser user;
        LogLine(3, "next");
        return std::string();
      },
      false,
      [&](bool afterNext) -> std::string {
        const std::string log = ReadLog();
        const std::string tail = afterNext ? next : "";
        if (log == old + tail) return "old";
        if (log == old + line + tail) return "new";
        return "the log: " + log;
      }};
  platform::test::KillReport report = platform::test::KillAtEveryPoint(writer);
  if (!report.started) GTEST_SKIP() << "no seccomp listener here";
  for (const std::string& failure : report.failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace drbatch
