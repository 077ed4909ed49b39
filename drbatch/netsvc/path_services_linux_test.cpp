#include "drbatch/netsvc/path_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drbatch/netsvc/server_access.h"
#include "drbatch/netsvc/testing/fake_network.h"
#include "platform/env.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

using platform::kMaxPath;
using platform::test::TestMachine;
using test::FakeNetworkEnv;

constexpr size_t kGuard = 16;

// A path buffer of kMaxPath characters followed by guard bytes that no
// conversion may touch. "FALSE " in front of the buffer's text when the
// conversion failed.
class PathBuffer {
 public:
  explicit PathBuffer(const std::string& text) : bytes_(kMaxPath + kGuard, 'G') {
    EXPECT_LT(text.size(), kMaxPath);
    memcpy(bytes_.data(), text.c_str(), text.size() + 1);
  }
  char* data() { return bytes_.data(); }
  std::string Outcome(bool ok) const {
    for (size_t i = kMaxPath; i < bytes_.size(); ++i) EXPECT_EQ(bytes_[i], 'G') << "written past";
    return (ok ? "" : "FALSE ") + std::string(bytes_.data());
  }

 private:
  std::vector<char> bytes_;
};

std::string ToNetwork(NetworkPathServices& services, const std::string& path,
                      const char* computer = nullptr, DriveSnapshot* drives = nullptr) {
  PathBuffer buffer(path);
  bool ok = services.MakeNetworkPath(buffer.data(), computer, drives);
  return buffer.Outcome(ok);
}

std::string ToLocal(NetworkPathServices& services, const std::string& path,
                    const char* computer = nullptr, bool allowConnect = true) {
  PathBuffer buffer(path);
  bool ok = services.MakeLocalPath(buffer.data(), computer, allowConnect);
  return buffer.Outcome(ok);
}

// Sets or removes an environment variable for the lifetime of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SubstitutePrefix, FirstMatchingEntryOnly) {
  const std::vector<std::string> table = {"noequals", "  F:=\\\\SRV\\VOL", "F:\\APPS=X:",
                                          "=\\\\ALL"};
  struct Case {
    const char* path;
    const char* expected;  // "" when nothing applies
  } cases[] = {
      {"f:\\apps", "\\\\SRV\\VOL\\apps"},  // the first match, leading blanks skipped, any case
      {"G:\\X", "\\\\ALLG:\\X"},            // an empty prefix matches every path
      {"", "\\\\ALL"},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_TRUE(SubstitutePrefix(table, path)) << c.path;
    EXPECT_EQ(path, c.expected);
  }
  std::string shortPath = "F";
  EXPECT_FALSE(SubstitutePrefix({"F:=X"}, shortPath));
  EXPECT_EQ(shortPath, "F");
  EXPECT_FALSE(SubstitutePrefix({"   ", "\\\\SRV=Y:"}, shortPath));
}

TEST(ConvertStreetTalkPath, DependsOnThePlatform) {
  FakeNetworkEnv env(platform::DefaultEnv());
  platform::ScopedEnv scoped(env);
  struct Case {
    uint32_t platformId;
    const char* path;
    const char* expected;
  } cases[] = {
      {2, "\\\\\\NAME@G@O\\APPS", "\\\\NAME@G@O\\APPS"},
      {1, "\\\\\\NAME@G@O\\APPS", "\\\\NAME@G@O\\APPS"},
      {1, "\\\\\\streettalk\\NAME\\APPS", "\\\\NAME\\APPS"},
      {0, "\\\\\\NAME@G@O\\APPS", "NAME@G@O\\APPS"},
      {2, "\\\\SERVER\\SYS", "\\\\SERVER\\SYS"},  // not StreetTalk
      {0, "C:\\X", "C:\\X"},
  };
  for (const Case& c : cases) {
    env.SetPlatformId(c.platformId);
    char buffer[kMaxPath];
    strcpy(buffer, c.path);
    ConvertStreetTalkPath(buffer);
    EXPECT_STREQ(buffer, c.expected) << c.platformId << " " << c.path;
  }
}

TEST(LocateSettingsFiles, TheFirstAgentSettingsFileThatExists) {
  struct Case {
    std::vector<const char*> files;
    const char* comspec;  // null: unset
    const char* expected;
  } cases[] = {
      {{}, nullptr, ""},
      {{"C:\\WSAGENT.INI"}, nullptr, "C:\\WSAGENT.INI"},
      {{"C:\\wsagent.ini"}, nullptr, "C:\\wsagent.ini"},  // as the file status reports it
      {{"C:\\WSAGENT.INI", "C:\\INSTALL.INI"}, nullptr, "C:\\INSTALL.INI"},
      {{"C:\\WINDOWS\\WSAGENT\\WSAGENT.INI", "D:\\WSAGENT\\WSAGENT.INI"}, "D:\\COMMAND.COM",
       "C:\\WINDOWS\\WSAGENT\\WSAGENT.INI"},
      {{"D:\\WSAGENT\\WSAGENT.INI"}, "D:\\COMMAND.COM", "D:\\WSAGENT\\WSAGENT.INI"},
      {{"D:\\WSAGENT\\WSAGENT.INI"}, "d:cmd.exe", "D:\\WSAGENT\\WSAGENT.INI"},
      {{"D:\\WSAGENT\\WSAGENT.INI"}, nullptr, ""},
      // Unset: "\WSAGENT\WSAGENT.INI" on the current drive.
      {{"C:\\WSAGENT\\WSAGENT.INI"}, nullptr, "C:\\WSAGENT\\WSAGENT.INI"},
      {{"C:\\CMD\\WSAGENT\\WSAGENT.INI"}, "CMD", "C:\\CMD\\WSAGENT\\WSAGENT.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TestMachine machine;
    for (const char* file : c.files) TestMachine::WriteFile(machine.Linux(file), "");
    ScopedVariable comspec("COMSPEC", c.comspec);
    std::string agent, palimar;
    LocateSettingsFiles(agent, palimar);
    EXPECT_EQ(agent, c.expected);
    EXPECT_EQ(palimar, "C:\\WINDOWS\\PALIMAR.INI");
  }
}

class PathServicesTest : public platform::test::TestMachineTest {
 protected:
  void WritePalimarIni(const std::string& content) {
    TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PALIMAR.INI"), content);
  }
  static platform::WinError Connect(const std::string& local, const std::string& remote) {
    platform::NetResource resource;
    resource.localName = local;
    resource.remoteName = remote;
    return platform::CurrentEnv().WNetAddConnection2(resource, nullptr, nullptr, 0);
  }
  static std::string ConnectionOf(const std::string& local) {
    std::string remote;
    platform::WinError error = platform::CurrentEnv().WNetGetConnection(local, remote);
    return error == platform::kErrorSuccess ? remote : "error " + std::to_string(error);
  }

  CNetWorkServerAccess access_;
};

TEST_F(PathServicesTest, EnableMappingSwitches) {
  struct Case {
    const char* agentSettings;  // WSAGENT.INI in the Windows directory; null: none
    const char* palimarIni;
    bool enabled;
  } cases[] = {
      {nullptr, "", true},
      {"[Variables]\nEnableMapping=0\n", "", false},
      {nullptr, "[Palimar]\nEnableMapping=0\n", false},
      {"[Variables]\nEnableMapping=1\n", "[Palimar]\nEnableMapping=000\n", false},
      {"[Variables]\nEnableMapping=\n", "[Palimar]\nEnableMapping=\n", true},  // empty: enabled
      {"[Variables]\nEnableMapping=off\n", "", false},  // no digits: 0
      {"[Variables]\nEnableMapping=2\n", "[Palimar]\nEnableMapping=-1\n", true},
      {"[Variables]\nEnableMapping=0\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.agentSettings ? c.agentSettings : "-") + " / " + c.palimarIni);
    const std::string agentFile = machine_.Linux("C:\\WINDOWS\\WSAGENT\\WSAGENT.INI");
    std::remove(agentFile.c_str());
    if (c.agentSettings) TestMachine::WriteFile(agentFile, c.agentSettings);
    WritePalimarIni(c.palimarIni);
    NetworkPathServices services(access_);
    EXPECT_EQ(services.MappingEnabled(), c.enabled);
    if (c.enabled) {
      EXPECT_EQ(ToNetwork(services, "C:\\APPS", "PC1"), "\\\\PC1\\\\C:\\APPS");
      continue;
    }
    // Off: both leave drive and UNC paths alone; a computer qualification
    // is still taken off.
    EXPECT_EQ(ToNetwork(services, "C:\\APPS", "PC1"), "C:\\APPS");
    EXPECT_EQ(ToLocal(services, "\\\\TESTSRV\\SHARE\\APPS"), "\\\\TESTSRV\\SHARE\\APPS");
    EXPECT_EQ(ToLocal(services, "\\\\PC1\\\\C:\\APPS"), "C:\\APPS");
    EXPECT_EQ(ConnectionOf("Z:"), "error 2250");
    EXPECT_TRUE(services.ReleaseMappedDrives());
    EXPECT_TRUE(services.ReleaseDrive('Q'));
  }
}

TEST_F(PathServicesTest, ComputerQualifiedRoundTrip) {
  NetworkPathServices services(access_);
  struct Case {
    const char* operation;  // "network" or "local"
    const char* path;
    const char* computer;
    const char* expected;
  } cases[] = {
      {"network", "C:\\APPS", "PC1", "\\\\PC1\\\\C:\\APPS"},
      {"network", "c:\\apps", nullptr, "C:\\apps"},  // the letter upper-cased
      {"network", "1:\\X", nullptr, "FALSE 1:\\X"},
      {"network", "APPS\\X", "PC1", "APPS\\X"},     // no drive path: left alone
      {"network", "\\\\SRV\\X:\\Y", "PC1", "\\\\SRV\\X:\\Y"},
      {"local", "\\\\PC1\\\\C:\\APPS", "pc1", "C:\\APPS"},
      {"local", "\\\\PC1\\\\C:\\APPS", "PC2", "FALSE \\\\PC1\\\\C:\\APPS"},
      {"local", "\\\\PC1\\\\C:\\APPS", nullptr, "C:\\APPS"},
      {"local", "::PC1::C:\\APPS", "PC1", "C:\\APPS"},
      {"local", "::PC1::C:\\APPS", "PC2", "FALSE ::PC1::C:\\APPS"},
      {"local", "C:\\APPS", "PC2", "C:\\APPS"},
  };
  for (const Case& c : cases) {
    const std::string operation = c.operation;
    const std::string outcome = operation == "network" ? ToNetwork(services, c.path, c.computer)
                                                       : ToLocal(services, c.path, c.computer);
    EXPECT_EQ(outcome, c.expected) << c.operation << " " << c.path;
  }
}

// Connection names in the forms network operating systems report them.
TEST_F(PathServicesTest, NetworkFormOfARemoteDrive) {
  FakeNetworkEnv network(platform::DefaultEnv());
  platform::ScopedEnv scoped(network);
  NetworkPathServices services(access_);
  const std::string longName = "\\\\SRV\\" + std::string(250, 'V');
  const std::string tooLong = "\\\\SRV\\" + std::string(300, 'V');
  struct Case {
    const char* name;
    std::string connection;  // "" = the query fails
    const char* path;
    const char* computer;
    std::string expected;
  } cases[] = {
      {"no leading backslash", "server/sys:", "f:\\APPS", nullptr, "\\\\\\SERVER/SYS:\\APPS"},
      {"one backslash", "\\SERVER\\SYS", "F:\\APPS", nullptr, "\\\\SERVER\\SYS\\APPS"},
      {"StreetTalk", "\\\\name@grp@org", "F:\\APPS", nullptr, "\\\\\\NAME@GRP@ORG\\APPS"},
      {"UNC, rest keeps its case", "\\\\server\\sys", "f:\\Apps\\x", "PC1",
       "\\\\SERVER\\SYS\\Apps\\x"},
      {"three backslashes", "\\\\\\NAME@G", "F:\\APPS", nullptr, "\\\\\\NAME@G\\APPS"},
      {"query fails", "", "F:\\APPS", "PC1", "\\\\PC1\\\\F:\\APPS"},
      {"name too long for its buffer", tooLong, "F:\\APPS", "PC1", "\\\\PC1\\\\F:\\APPS"},
      {"result too long", longName, "F:\\APPS\\NAME.TXT", nullptr, "FALSE F:\\APPS\\NAME.TXT"},
  };
  for (const Case& c : cases) {
    network.SetDrive('F', platform::kDriveRemote, c.connection);
    EXPECT_EQ(ToNetwork(services, c.path, c.computer), c.expected) << c.name;
  }
}

TEST_F(PathServicesTest, MapFromLetter) {
  WritePalimarIni(
      "[MapFromLetter]\n"
      "F:=\\\\SRV\\VOL\n"
      "F:\\APPS=\\\\OTHER\\X\n"
      "G:=H:\n"
      "L:=\\\\" + std::string(250, 'L') + "\n");
  FakeNetworkEnv network(platform::DefaultEnv());
  platform::ScopedEnv scoped(network);
  network.SetDrive('H', platform::kDriveFixed);
  NetworkPathServices services(access_);
  EXPECT_EQ(services.MapFromLetterTable(),
            (std::vector<std::string>{"F:=\\\\SRV\\VOL", "F:\\APPS=\\\\OTHER\\X", "G:=H:",
                                      "L:=\\\\" + std::string(250, 'L')}));

  // Only the first matching entry, and no drive is asked about.
  EXPECT_EQ(ToNetwork(services, "f:\\apps", "PC1"), "\\\\SRV\\VOL\\apps");
  EXPECT_EQ(network.Count("type"), 0);
  // A replacement that is a drive path again goes on with that drive.
  EXPECT_EQ(ToNetwork(services, "g:\\x", "PC1"), "\\\\PC1\\\\H:\\x");
  EXPECT_EQ(network.calls, std::vector<std::string>{"type h:\\"});
  EXPECT_EQ(ToNetwork(services, "L:\\" + std::string(20, 'x'), "PC1"),
            "FALSE L:\\" + std::string(20, 'x'));
}

TEST_F(PathServicesTest, MapToLetter) {
  WritePalimarIni(
      "[MapToLetter]\n"
      "\\\\SRV\\VOL=X:\n"
      "\\\\OLD\\VOL=\\\\SRV\\NEW\n"
      "\\\\LONG=C:\\" + std::string(256, 'L') + "\n");  // 263 with the rest
  FakeNetworkEnv network(platform::DefaultEnv());
  platform::ScopedEnv scoped(network);
  network.AnswerProbes("SRV");
  NetworkPathServices services(access_);

  // A replacement that is a drive path ends the conversion.
  EXPECT_EQ(ToLocal(services, "\\\\srv\\vol\\apps"), "X:\\apps");
  EXPECT_EQ(ToLocal(services, "\\\\PC1\\\\\\\\SRV\\VOL\\apps", "pc1"), "X:\\apps");
  EXPECT_TRUE(network.calls.empty());
  // A UNC replacement is looked for and connected.
  EXPECT_EQ(ToLocal(services, "\\\\OLD\\VOL\\a"), "Z:\\a");
  EXPECT_EQ(network.Count("add Z: \\\\SRV\\NEW"), 1);
  EXPECT_EQ(ToLocal(services, "\\\\LONG\\abc"), "FALSE \\\\LONG\\abc");
}

// On the machine's own network: \\TESTSRV has SHARE, VOL and VOLUME2, and
// another process has connected X: to \\TESTSRV\VOL.
class PathServicesMachineTest : public PathServicesTest {
 protected:
  void SetUp() override {
    TestMachine::MakeDir(machine_.root() + "/vol/APPS");
    TestMachine::MakeDir(machine_.root() + "/volume2/X/Y");
    TestMachine::MakeDir(machine_.ShareDir() + "/APPS");
    machine_.SetShare("TESTSRV", "VOL", machine_.root() + "/vol");
    machine_.SetShare("TESTSRV", "VOLUME2", machine_.root() + "/volume2");
    ASSERT_EQ(Connect("X:", "\\\\TESTSRV\\VOL"), platform::kErrorSuccess);
  }
};

TEST_F(PathServicesMachineTest, FoundDrivesInLowerCaseNewOnesFromZDown) {
  NetworkPathServices services(access_);
  struct Case {
    const char* path;
    bool allowConnect;
    const char* expected;
  } cases[] = {
      {"\\\\TESTSRV\\VOL\\APPS", true, "x:\\APPS"},
      {"\\\\testsrv\\vol", true, "x:"},
      // Not x:UME2\X: \\TESTSRV\VOL is no prefix of the share VOLUME2.
      // \\TESTSRV alone is refused as a drive; \\TESTSRV\VOLUME2 is taken.
      {"\\\\TESTSRV\\VOLUME2\\X", true, "Z:\\X"},
      {"\\\\TESTSRV\\VOLUME2\\X\\Y", true, "z:\\X\\Y"},
      {"\\\\TESTSRV\\SHARE:\\APPS", true, "Y:\\APPS"},  // the volume colon goes
      {"\\\\TESTSRV\\NOSUCH\\A", true, "FALSE \\\\TESTSRV\\NOSUCH\\A"},
      {"\\\\NOSRV\\A\\B", true, "FALSE \\\\NOSRV\\A\\B"},
      {"\\\\TESTSRV\\SHARE\\APPS", false, "y:\\APPS"},
      {"\\\\TESTSRV\\VOLUME2", false, "z:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToLocal(services, c.path, nullptr, c.allowConnect), c.expected) << c.path;
  }
  EXPECT_EQ(ConnectionOf("Z:"), "\\\\TESTSRV\\VOLUME2");
  EXPECT_EQ(ConnectionOf("Y:"), "\\\\TESTSRV\\SHARE");
  EXPECT_EQ(services.DriveState('Z'), DRIVE_MAPPED);
  EXPECT_EQ(services.DriveState('Y'), DRIVE_MAPPED);
  EXPECT_EQ(services.DriveState('X'), DRIVE_IN_USE);  // found, not ours
  EXPECT_EQ(services.DriveState('D'), DRIVE_IN_USE);
  EXPECT_EQ(services.DriveState('E'), DRIVE_FREE);
  // The server of each new drive is registered with the cache; it answers
  // probes, so the cache opened nothing of its own.
  SERVERUSE* entry = nullptr;
  ASSERT_TRUE(access_.servers().Lookup("TESTSRV", entry));
  EXPECT_EQ(entry->nRefs, 2);
  EXPECT_EQ(entry->dwFlags, SU_REACHABLE);

  // And back to network form.
  EXPECT_EQ(ToNetwork(services, "Y:\\APPS\\x.txt"), "\\\\TESTSRV\\SHARE\\APPS\\x.txt");
  EXPECT_EQ(ToNetwork(services, "z:\\X"), "\\\\TESTSRV\\VOLUME2\\X");

  // Another process sees the new drives too.
  EXPECT_EQ(platform::CurrentEnv().GetDriveType("Z:\\"), platform::kDriveRemote);

  EXPECT_TRUE(services.ReleaseMappedDrives());
  EXPECT_EQ(services.DriveState('Z'), DRIVE_FREE);
  EXPECT_EQ(services.DriveState('Y'), DRIVE_FREE);
  EXPECT_EQ(ConnectionOf("Z:"), "error 2250");
  EXPECT_EQ(ConnectionOf("Y:"), "error 2250");
  EXPECT_EQ(ConnectionOf("X:"), "\\\\TESTSRV\\VOL");  // not ours: stays
  EXPECT_TRUE(services.ReleaseMappedDrives());        // nothing left to release
  EXPECT_FALSE(services.ReleaseDrive('Q'));           // no connection
  EXPECT_FALSE(services.ReleaseDrive('x'));           // not 'A' to 'Z'
  EXPECT_TRUE(services.ReleaseDrive('X'));
  EXPECT_EQ(ConnectionOf("X:"), "error 2250");
}

TEST_F(PathServicesMachineTest, StreetTalkRoundTrip) {
  TestMachine::MakeDir(machine_.root() + "/st/APPS");
  machine_.SetShare("NAME@GRP@ORG", "VOL", machine_.root() + "/st");
  NetworkPathServices services(access_);
  // Windows NT: the first of the three backslashes goes.
  EXPECT_EQ(ToLocal(services, "\\\\\\NAME@GRP@ORG\\VOL\\APPS"), "Z:\\APPS");
  EXPECT_EQ(ToNetwork(services, "Z:\\APPS"), "\\\\\\NAME@GRP@ORG\\VOL\\APPS");
}

TEST_F(PathServicesMachineTest, BufferGuard) {
  NetworkPathServices services(access_);
  const std::string longPath = "C:\\" + std::string(247, 'a');  // 250 characters
  EXPECT_EQ(ToNetwork(services, longPath, "PC1"), "\\\\PC1\\\\" + longPath);  // 257
  EXPECT_EQ(ToNetwork(services, longPath, "COMPUTERNAME15"), "FALSE " + longPath);

  // Text without a terminator within the buffer is not read past it.
  std::vector<char> unterminated(kMaxPath, 'A');
  std::vector<char> copy = unterminated;
  EXPECT_FALSE(services.MakeNetworkPath(unterminated.data(), "PC1"));
  EXPECT_FALSE(services.MakeLocalPath(unterminated.data(), "PC1", true));
  EXPECT_EQ(unterminated, copy);
  EXPECT_FALSE(services.MakeNetworkPath(nullptr, "PC1"));
  EXPECT_FALSE(services.MakeLocalPath(nullptr, nullptr, true));
}

// Letters chosen on a network in memory.
class PathServicesLettersTest : public PathServicesTest {
 protected:
  FakeNetworkEnv network_{platform::DefaultEnv()};
  platform::ScopedEnv scoped_{network_};
};

TEST_F(PathServicesLettersTest, RefusedCandidatesAndLetters) {
  network_.SetDrive('C', platform::kDriveFixed);
  network_.AnswerProbes("SRV");
  network_.Refuse("\\\\SRV", platform::kErrorBadNetName);
  // Z: has no root the drive scan can see, but is taken when connected.
  network_.SetDrive('Z', platform::kDriveNoRootDir);
  NetworkPathServices services(access_);
  EXPECT_EQ(ToLocal(services, "\\\\SRV\\VOL\\APPS"), "Y:\\APPS");
  std::vector<std::string> adds;
  for (const std::string& call : network_.calls) {
    if (call.rfind("add", 0) == 0) adds.push_back(call);
  }
  EXPECT_EQ(adds, (std::vector<std::string>{"add Z: \\\\SRV", "add Z: \\\\SRV\\VOL",
                                            "add Y: \\\\SRV\\VOL"}));
  EXPECT_EQ(services.DriveState('Z'), DRIVE_FREE);  // the refused letter keeps its state
  EXPECT_EQ(services.DriveState('Y'), DRIVE_MAPPED);
}

TEST_F(PathServicesLettersTest, ABAndCOnlyWhenReleased) {
  network_.AnswerProbes("SRV");
  for (char letter = 'D'; letter <= 'Z'; ++letter) network_.SetDrive(letter, platform::kDriveFixed);
  network_.SetDrive('C', platform::kDriveRemote, "\\\\SRV\\C");
  NetworkPathServices services(access_);
  // D to Z exist; A and B do not, but are never chosen.
  EXPECT_EQ(ToLocal(services, "\\\\SRV\\VOL\\A"), "FALSE \\\\SRV\\VOL\\A");
  EXPECT_EQ(network_.Count("add"), 0);
  EXPECT_TRUE(services.ReleaseDrive('C'));
  EXPECT_EQ(network_.Count("cancel C:"), 1);
  EXPECT_EQ(ToLocal(services, "\\\\SRV\\VOL\\A"), "C:\\A");
}

TEST_F(PathServicesLettersTest, ACacheThatRefusesTheServerFailsTheConversion) {
  // SRV2 answers no probe and refuses a connection without a drive.
  network_.Refuse("\\\\SRV2", platform::kErrorBadNetPath);
  NetworkPathServices services(access_);
  EXPECT_EQ(ToLocal(services, "\\\\SRV2\\VOL\\A"), "FALSE \\\\SRV2\\VOL\\A");
  // The drive stays connected and marked, for ReleaseMappedDrives.
  EXPECT_TRUE(network_.HasDrive('Z'));
  EXPECT_EQ(services.DriveState('Z'), DRIVE_MAPPED);
  EXPECT_TRUE(services.ReleaseMappedDrives());
  EXPECT_FALSE(network_.HasDrive('Z'));
}

TEST_F(PathServicesLettersTest, ConnectionsWithoutVolumeOrWithATrailingBackslash) {
  network_.AnswerProbes("SRV");
  network_.SetDrive('E', platform::kDriveRemote, "\\\\SRV\\VOL", /*volumeReady=*/false);
  network_.SetDrive('F', platform::kDriveRemote, "\\\\srv\\vol\\");
  NetworkPathServices services(access_);
  // E: is not ready, so the scan goes on to F:, whose name ends in "\".
  EXPECT_EQ(ToLocal(services, "\\\\SRV\\VOL\\APPS"), "f:\\APPS");
  EXPECT_EQ(network_.Count("volume e:\\"), 1);
}

TEST_F(PathServicesLettersTest, ASnapshotAsksEachDriveOnceAndKeepsWhatItSawFirst) {
  network_.SetDrive('C', platform::kDriveFixed);
  network_.SetDrive('F', platform::kDriveRemote, "\\\\SRV\\VOL");
  NetworkPathServices services(access_);
  DriveSnapshot drives;
  EXPECT_EQ(ToNetwork(services, "F:\\A", "PC1", &drives), "\\\\SRV\\VOL\\A");
  EXPECT_EQ(ToNetwork(services, "C:\\A", "PC1", &drives), "\\\\PC1\\\\C:\\A");
  // Both drives change meanwhile; the snapshot keeps them as they were.
  network_.SetDrive('F', platform::kDriveRemote, "\\\\OTHER\\PUB");
  network_.SetDrive('C', platform::kDriveRemote, "\\\\SRV\\C");
  EXPECT_EQ(ToNetwork(services, "f:\\B", "PC1", &drives), "\\\\SRV\\VOL\\B");
  EXPECT_EQ(ToNetwork(services, "C:\\B", "PC1", &drives), "\\\\PC1\\\\C:\\B");
  EXPECT_EQ(network_.Count("type"), 2);
  EXPECT_EQ(network_.Count("get"), 1);
  // Without one, each conversion sees the drive as it is.
  EXPECT_EQ(ToNetwork(services, "F:\\B", "PC1"), "\\\\OTHER\\PUB\\B");
  EXPECT_EQ(ToNetwork(services, "C:\\B", "PC1"), "\\\\SRV\\C\\B");
  EXPECT_EQ(network_.Count("type"), 4);
}

// The operations of the process: one set of tables for the whole process,
// with the process-wide connection cache.
TEST_F(PathServicesMachineTest, ProcessWideOperations) {
  char path[kMaxPath] = "\\\\TESTSRV\\VOLUME2\\X";
  ASSERT_TRUE(MakeLocalPath(path, nullptr, true));
  EXPECT_STREQ(path, "Z:\\X");
  ASSERT_TRUE(MakeNetworkPath(path, nullptr));
  EXPECT_STREQ(path, "\\\\TESTSRV\\VOLUME2\\X");
  SERVERUSE* entry = nullptr;
  EXPECT_TRUE(theServerAccess.servers().Lookup("TESTSRV", entry));
  EXPECT_TRUE(ReleaseMappedDrives());
  EXPECT_EQ(ConnectionOf("Z:"), "error 2250");
  EXPECT_FALSE(ReleaseDrive('Z'));
}

}  // namespace
}  // namespace drbatch
