#include "drbatch/nodedb/peer_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drbatch/base/huge_mem_file.h"

namespace drbatch {
namespace {

using namespace std::string_literals;

NodeInfo Parse(const std::string& line, int& fields) {
  NodeInfo info;
  std::memset(&info, 0, sizeof info);
  fields = ParsePeerLine(line, info);
  return info;
}

TEST(PeerListTest, ParsePeerLineSplitsFieldsAndConvertsTheTypeNumber) {
  const std::string longName(40, 'N');
  struct Case {
    std::string line;
    int fields;
    const char* nodeName;
    const char* networkName;
    const char* server;
    const char* installDir;
    uint16_t type;
  };
  const Case cases[] = {
      {"PC1,NET1,SRV,C:\\PALIMAR,321", 5, "PC1", "NET1", "SRV", "C:\\PALIMAR", 321},
      // What follows the number, more commas included, is ignored.
      {"PC1,NET1,SRV,DIR,64abc,x,y", 5, "PC1", "NET1", "SRV", "DIR", 64},
      {"PC1,NET1,SRV,DIR,  -1", 5, "PC1", "NET1", "SRV", "DIR", 0xFFFF},
      {"PC1,NET1,SRV,DIR,65792", 5, "PC1", "NET1", "SRV", "DIR", 0x0100},  // 16 bits kept
      // atoi saturates a value beyond the long range before taking 32 bits.
      {"PC1,NET1,SRV,DIR,99999999999999999999", 5, "PC1", "NET1", "SRV", "DIR", 0xFFFF},
      {"PC1,NET1,SRV,DIR,-99999999999999999999", 5, "PC1", "NET1", "SRV", "DIR", 0},
      {"PC1,NET1,SRV,DIR", 4, "PC1", "NET1", "SRV", "DIR", 0},
      {"PC1,NET1,SRV,DIR,", 5, "PC1", "NET1", "SRV", "DIR", 0},
      {",,,,256", 5, "", "", "", "", 256},
      {"PC1,NET1", 2, "PC1", "NET1", "", "", 0},
      {"", 1, "", "", "", "", 0},
      // A carriage return, line feed or NUL ends the line wherever it is.
      {"PC1,NET1\r,SRV,DIR,1", 2, "PC1", "NET1", "", "", 0},
      {"PC1,NET1,SRV,DIR,12\r34", 5, "PC1", "NET1", "SRV", "DIR", 12},
      {"PC1,NET1\0,SRV,DIR,1"s, 2, "PC1", "NET1", "", "", 0},
      // Fields longer than their room are cut to it.
      {longName + ",NETWORK99,SRV,DIR,1", 5, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", "NETWORK9", "SRV",
       "DIR", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    int fields = 0;
    const NodeInfo info = Parse(c.line, fields);
    EXPECT_EQ(fields, c.fields);
    EXPECT_STREQ(info.szNodeName, c.nodeName);
    EXPECT_STREQ(info.szNetworkName, c.networkName);
    EXPECT_STREQ(info.szServer, c.server);
    EXPECT_STREQ(info.szInstallDir, c.installDir);
    EXPECT_EQ(uint16_t{info.wType}, c.type);
  }

  int fields = 0;
  const NodeInfo full = Parse(std::string(300, 'D').insert(0, "A,B,C,") + ",1", fields);
  EXPECT_EQ(std::strlen(full.szInstallDir), 260u);
  EXPECT_EQ(uint16_t{full.wType}, 1);
  const NodeInfo server = Parse("A,B," + std::string(80, 'S') + ",D,1", fields);
  EXPECT_EQ(std::strlen(server.szServer), 64u);
}

// The lines ReadFirstPeerLine and ReadNextPeerLine deliver, by network name.
std::vector<std::string> UsableLines(const std::string& text) {
  CHugeMemFile file;
  file.Write(text.data(), text.size());
  std::vector<std::string> names;
  NodeInfo info;
  for (bool more = ReadFirstPeerLine(info, file); more; more = ReadNextPeerLine(info, file)) {
    names.push_back(info.szNetworkName);
  }
  return names;
}

TEST(PeerListTest, ReadingSkipsShortAndOverlongLinesAndNeedsALineFeed) {
  const std::string longLine = "X,LONG,S," + std::string(4090, 'D') + ",1";  // 4101 characters
  const std::string justFits = "X,FITS,S," + std::string(4084, 'D') + ",1";  // 4095
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"three lines, CR LF and LF", "A,N1,S,D,1\r\nB,N2,S,D,1\nC,N3,S,D,1\r\n", {"N1", "N2", "N3"}},
      {"a short line in the middle", "A,N1,S,D,1\nB,N2,S\nC,N3,S,D,1\n", {"N1", "N3"}},
      {"a last line without a line feed", "A,N1,S,D,1\nB,N2,S,D,1", {"N1"}},
      {"blank lines", "\n\r\nA,N1,S,D,1\n\n", {"N1"}},
      {"an overlong line", "A,N1,S,D,1\n" + longLine + "\nC,N3,S,D,1\n", {"N1", "N3"}},
      {"a line of 4095 characters", justFits + "\r\n", {"FITS"}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UsableLines(c.text), c.names);
  }
}

}  // namespace
}  // namespace drbatch
