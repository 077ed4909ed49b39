#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/linux/machine.h"
#include "platform/linux/mount_connection.h"
#include "platform/linux/network_state.h"
#include "platform/testing/registry_test_support.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

// TESTSRV has SHARE (with a folder SUB) and DATA; OTHER has PUB.
class NetworkTest : public test::TestMachineTest {
 protected:
  void SetUp() override {
    TestMachine::MakeDir(machine_.ShareDir() + "/Sub");
    TestMachine::MakeDir(machine_.root() + "/data");
    TestMachine::MakeDir(machine_.root() + "/pub");
    machine_.SetShare("TESTSRV", "DATA", machine_.root() + "/data");
    machine_.SetShare("Other", "Pub", machine_.root() + "/pub");
  }

  static WinError Connect(const std::string& local, const std::string& remote) {
    NetResource resource;
    resource.type = kResourceTypeDisk;
    resource.localName = local;
    resource.remoteName = remote;
    return DefaultEnv().WNetAddConnection2(resource, nullptr, nullptr, 0);
  }

  static std::string ConnectionOf(const std::string& local) {
    std::string remote;
    WinError error = DefaultEnv().WNetGetConnection(local, remote);
    return error == kErrorSuccess ? remote : "error " + std::to_string(error);
  }

  // "local=remote" of every entry, in order.
  static std::vector<std::string> Enumerate(uint32_t scope, uint32_t type, uint32_t usage,
                                            const NetResource* container, WinError& error) {
    std::unique_ptr<NetEnumeration> enumeration;
    error = DefaultEnv().WNetOpenEnum(scope, type, usage, container, enumeration);
    std::vector<std::string> entries;
    NetResource entry;
    while (enumeration && enumeration->Next(entry)) {
      entries.push_back(entry.localName + "=" + entry.remoteName);
    }
    return entries;
  }
};

// Each row runs after the ones before it, on the same machine.
TEST_F(NetworkTest, ConnectingDrivesAndDevicelessConnections) {
  struct Case {
    const char* name;
    const char* local;
    const char* remote;
    WinError expected;
  } cases[] = {
      {"drive to a share", "X:", "\\\\TESTSRV\\SHARE", kErrorSuccess},
      {"the same letter again", "x:", "\\\\TESTSRV\\DATA", kErrorAlreadyAssigned},
      {"a letter of the drive table", "C:", "\\\\TESTSRV\\SHARE", kErrorAlreadyAssigned},
      {"a taken letter before an unknown server", "D:", "\\\\NOSRV\\X", kErrorAlreadyAssigned},
      {"unknown share", "Y:", "\\\\TESTSRV\\NOSUCH", kErrorBadNetName},
      {"unknown server", "Y:", "\\\\NOSRV\\SHARE", kErrorBadNetPath},
      {"a drive needs a share", "Y:", "\\\\TESTSRV", kErrorBadNetName},
      {"missing folder below a share", "Y:", "\\\\TESTSRV\\SHARE\\NOSUB", kErrorBadNetName},
      {"not a UNC name", "Y:", "TESTSRV\\SHARE", kErrorBadNetName},
      {"three backslashes", "Y:", "\\\\\\TESTSRV\\SHARE", kErrorBadNetName},
      {"volume colon", "Y:", "\\\\TESTSRV\\SHARE:", kErrorBadNetName},
      {"no drive letter", "1:", "\\\\TESTSRV\\SHARE", kErrorBadDevice},
      {"no colon", "YY", "\\\\TESTSRV\\SHARE", kErrorBadDevice},
      {"folder below a share, any case", "Y:", "\\\\testsrv\\share\\sub\\", kErrorSuccess},
      {"deviceless to a server", "", "\\\\TESTSRV", kErrorSuccess},
      {"the same deviceless again", "", "\\\\testsrv\\", kErrorAlreadyAssigned},
      {"deviceless to a share", "", "\\\\OTHER\\PUB", kErrorSuccess},
      {"deviceless to an unknown server", "", "\\\\NOSRV", kErrorBadNetPath},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Connect(c.local, c.remote), c.expected) << c.name;
  }

  Env& env = DefaultEnv();
  EXPECT_EQ(env.GetDriveType("X:\\"), kDriveRemote);
  EXPECT_EQ(env.GetDriveType("y:"), kDriveRemote);
  EXPECT_EQ(env.GetLogicalDrives() & ((1u << ('X' - 'A')) | (1u << ('Y' - 'A'))),
            (1u << ('X' - 'A')) | (1u << ('Y' - 'A')));
  // The names come back as they were connected.
  EXPECT_EQ(ConnectionOf("x:"), "\\\\TESTSRV\\SHARE");
  EXPECT_EQ(ConnectionOf("Y:"), "\\\\testsrv\\share\\sub");
  // Files of the share through the new drives.
  TestMachine::WriteFile(machine_.ShareDir() + "/Sub/Note.txt", "hello");
  FileStatus status;
  ASSERT_TRUE(env.GetFileStatus("X:\\SUB\\NOTE.TXT", status));
  EXPECT_EQ(status.size, 5u);
  ASSERT_TRUE(env.GetFileStatus("Y:\\note.txt", status));
  VolumeInfo volume;
  EXPECT_EQ(env.GetVolumeInformation("Y:\\", volume), kErrorSuccess);
  // Host paths keep the table's forms: a run-time drive may go again.
  std::string windowsDir = env.GetWindowsDirectory();
  EXPECT_EQ(ToWindowsPath(machine_.ShareDir() + "/Sub"), "\\\\TESTSRV\\SHARE\\Sub");
  EXPECT_EQ(windowsDir, "C:\\WINDOWS");
}

TEST_F(NetworkTest, ConnectionNamesOfDrives) {
  machine_.SetDrive('N', machine_.ShareDir(), "remote", "\\\\TESTSRV\\SHARE");
  machine_.SetDrive('M', machine_.root() + "/data", "remote");  // a share's directory
  machine_.SetDrive('K', machine_.root() + "/data/..", "remote");
  TestMachine::MakeDir(machine_.root() + "/lonely");
  machine_.SetDrive('L', machine_.root() + "/lonely", "remote");
  ASSERT_EQ(Connect("Z:", "\\\\Other\\Pub"), kErrorSuccess);
  struct Case {
    const char* local;
    const char* expected;
  } cases[] = {
      {"N:", "\\\\TESTSRV\\SHARE"},       // named in the table
      {"M:", "\\\\TESTSRV\\DATA"},        // found in the share table
      {"K:", "error 1201"},               // remote, but no share holds it
      {"L:", "error 1201"},
      {"Z:", "\\\\Other\\Pub"},           // connected at run time
      {"C:", "error 2250"},               // a local drive
      {"Q:", "error 2250"},               // no drive at all
      {"Q", "error 1200"},
      {"QQ:", "error 1200"},
      {"", "error 1200"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConnectionOf(c.local), c.expected) << c.local;
}

TEST_F(NetworkTest, ADriveWhoseDirectoryHasGoneIsNotReady) {
  TestMachine::MakeDir(machine_.ShareDir() + "/Gone");
  ASSERT_EQ(Connect("G:", "\\\\TESTSRV\\SHARE\\Gone"), kErrorSuccess);
  VolumeInfo volume;
  ASSERT_EQ(DefaultEnv().GetVolumeInformation("G:\\", volume), kErrorSuccess);
  ASSERT_EQ(rmdir((machine_.ShareDir() + "/Gone").c_str()), 0);
  EXPECT_EQ(DefaultEnv().GetDriveType("G:\\"), kDriveRemote);
  EXPECT_EQ(ConnectionOf("G:"), "\\\\TESTSRV\\SHARE\\Gone");
  EXPECT_EQ(DefaultEnv().GetVolumeInformation("G:\\", volume), kErrorNotReady);
  DiskSpace space;
  EXPECT_EQ(DefaultEnv().GetDiskFreeSpace("G:\\", space), kErrorNotReady);
  FindData first;
  WinError error = kErrorSuccess;
  EXPECT_EQ(DefaultEnv().FindFirstFile("G:\\*.*", first, error), nullptr);
  EXPECT_EQ(error, kErrorNotReady);
  // A folder of the same name made again is what the connection names.
  TestMachine::MakeDir(machine_.ShareDir() + "/Gone");
  EXPECT_EQ(DefaultEnv().GetVolumeInformation("G:\\", volume), kErrorSuccess);
}

TEST_F(NetworkTest, CancellingDrivesAndDevicelessConnections) {
  ASSERT_EQ(Connect("X:", "\\\\TESTSRV\\SHARE"), kErrorSuccess);
  ASSERT_EQ(Connect("", "\\\\TESTSRV"), kErrorSuccess);
  ASSERT_EQ(Connect("", "\\\\TESTSRV\\DATA"), kErrorSuccess);
  Env& env = DefaultEnv();

  // A file open below the connection holds it, unless the cancel is forced.
  TestMachine::WriteFile(machine_.ShareDir() + "/open.txt", "x");
  auto file = env.OpenFile("X:\\OPEN.TXT", kModeRead | kShareDenyNone);
  EXPECT_EQ(env.WNetCancelConnection2("X:", 0, false), kErrorOpenFiles);
  EXPECT_EQ(ConnectionOf("X:"), "\\\\TESTSRV\\SHARE");
  file->Close();
  file.reset();
  EXPECT_EQ(env.WNetCancelConnection2("x:", 0, false), kErrorSuccess);
  EXPECT_EQ(env.GetDriveType("X:\\"), kDriveNoRootDir);
  EXPECT_EQ(ConnectionOf("X:"), "error 2250");

  ASSERT_EQ(Connect("X:", "\\\\TESTSRV\\SHARE"), kErrorSuccess);
  file = env.OpenFile("X:\\OPEN.TXT", kModeRead | kShareDenyNone);
  EXPECT_EQ(env.WNetCancelConnection2("X:", 0, true), kErrorSuccess);
  file.reset();

  struct Case {
    const char* name;
    WinError expected;
  } cases[] = {
      {"X:", kErrorNotConnected},                 // cancelled already
      {"C:", kErrorNotConnected},                 // a table drive is no connection
      {"\\\\TESTSRV\\SHARE", kErrorNotConnected}, // only deviceless ones go by name
      {"\\\\testsrv\\", kErrorSuccess},
      {"\\\\TESTSRV", kErrorNotConnected},
      {"\\\\TESTSRV\\DATA", kErrorSuccess},
      {"nonsense", kErrorNotConnected},
  };
  for (const Case& c : cases) EXPECT_EQ(env.WNetCancelConnection2(c.name, 0, true), c.expected) << c.name;
  WinError error;
  EXPECT_EQ(Enumerate(kResourceConnected, kResourceTypeAny, kResourceUsageAll, nullptr, error),
            std::vector<std::string>());
}

TEST_F(NetworkTest, Enumerations) {
  machine_.SetDrive('N', machine_.ShareDir(), "remote", "\\\\TESTSRV\\SHARE");
  ASSERT_EQ(Connect("X:", "\\\\OTHER\\PUB"), kErrorSuccess);
  ASSERT_EQ(Connect("", "\\\\TESTSRV"), kErrorSuccess);
  NetResource server;
  server.usage = kResourceUsageContainer;
  server.remoteName = "\\\\testsrv";
  NetResource share = server;
  share.remoteName = "\\\\TESTSRV\\DATA";
  NetResource unknownShare = server;
  unknownShare.remoteName = "\\\\TESTSRV\\NONE";
  NetResource unknownServer = server;
  unknownServer.remoteName = "\\\\NOSRV";
  NetResource notContainer = server;
  notContainer.usage = kResourceUsageConnectable;

  using Entries = std::vector<std::string>;
  struct Case {
    const char* name;
    uint32_t scope;
    uint32_t type;
    uint32_t usage;
    const NetResource* container;
    WinError error;
    Entries entries;
  } cases[] = {
      {"servers", kResourceGlobalNet, kResourceTypeAny, kResourceUsageAll, nullptr, kErrorSuccess,
       {"=\\\\TESTSRV", "=\\\\Other"}},
      {"shares of a server", kResourceGlobalNet, kResourceTypeAny, kResourceUsageAll, &server,
       kErrorSuccess, {"=\\\\TESTSRV\\SHARE", "=\\\\TESTSRV\\DATA"}},
      {"a server probed for containers", kResourceGlobalNet, kResourceTypeAny,
       kResourceUsageContainer, &server, kErrorSuccess, {}},
      {"printers", kResourceGlobalNet, kResourceTypePrint, kResourceUsageAll, &server,
       kErrorSuccess, {}},
      {"a share", kResourceGlobalNet, kResourceTypeAny, kResourceUsageAll, &share,
       kErrorNotContainer, {}},
      {"an unknown share", kResourceGlobalNet, kResourceTypeAny, kResourceUsageAll, &unknownShare,
       kErrorBadNetName, {}},
      {"an unknown server", kResourceGlobalNet, kResourceTypeAny, kResourceUsageAll,
       &unknownServer, kErrorBadNetPath, {}},
      {"no container usage", kResourceGlobalNet, kResourceTypeAny, kResourceUsageAll,
       &notContainer, kErrorNotContainer, {}},
      {"connections", kResourceConnected, kResourceTypeAny, kResourceUsageAll, nullptr,
       kErrorSuccess, {"N:=\\\\TESTSRV\\SHARE", "X:=\\\\OTHER\\PUB", "=\\\\TESTSRV"}},
      {"remembered", kResourceRemembered, kResourceTypeDisk, kResourceUsageAll, nullptr,
       kErrorSuccess, {"X:=\\\\OTHER\\PUB"}},
      {"connections take no container", kResourceConnected, kResourceTypeAny, kResourceUsageAll,
       &server, kErrorInvalidParameter, {}},
      {"bad scope", 9, kResourceTypeAny, kResourceUsageAll, nullptr, kErrorInvalidParameter, {}},
      {"bad type", kResourceGlobalNet, 7, kResourceUsageAll, nullptr, kErrorInvalidParameter, {}},
  };
  for (const Case& c : cases) {
    WinError error;
    EXPECT_EQ(Enumerate(c.scope, c.type, c.usage, c.container, error), c.entries) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST_F(NetworkTest, AnotherProcessSeesTheConnections) {
  // The child connects; this process, which has looked at the drives
  // before, sees the drive as remote with the same connection name.
  EXPECT_EQ(DefaultEnv().GetDriveType("X:\\"), kDriveNoRootDir);
  std::string report = test::RunInChildProcess([]() -> std::string {
    if (Connect("X:", "\\\\TESTSRV\\SHARE\\Sub") != kErrorSuccess) return "connect failed";
    return "";
  });
  ASSERT_EQ(report, "");
  EXPECT_EQ(DefaultEnv().GetDriveType("X:\\"), kDriveRemote);
  EXPECT_EQ(ConnectionOf("X:"), "\\\\TESTSRV\\SHARE\\Sub");

  // And the other way round, cancelling included.
  ASSERT_EQ(Connect("", "\\\\OTHER"), kErrorSuccess);
  report = test::RunInChildProcess([]() -> std::string {
    if (DefaultEnv().GetDriveType("X:\\") != kDriveRemote) return "X: is not remote";
    if (ConnectionOf("X:") != "\\\\TESTSRV\\SHARE\\Sub") return "X: is " + ConnectionOf("X:");
    if (Connect("", "\\\\OTHER") != kErrorAlreadyAssigned) return "deviceless not seen";
    if (DefaultEnv().WNetCancelConnection2("X:", 0, true) != kErrorSuccess) return "cancel failed";
    return "";
  });
  EXPECT_EQ(report, "");
  EXPECT_EQ(DefaultEnv().GetDriveType("X:\\"), kDriveNoRootDir);
}

// Two processes connecting the same letters at once: the lock lets exactly
// one of them have each letter, and neither loses the other's connections.
TEST_F(NetworkTest, RacingProcessesGetEachLetterOnce) {
  const std::string letters = "EFGHIJKLMNOPQRSTUVWXYZ";
  auto connectAll = [&letters]() {
    int won = 0;
    for (char letter : letters) {
      won += Connect(std::string(1, letter) + ":", "\\\\TESTSRV\\SHARE") == kErrorSuccess;
    }
    return won;
  };
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int childWon = 0;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int won = connectAll();
    _exit(write(fds[1], &won, sizeof won) == sizeof won ? 0 : 1);
  }
  int parentWon = connectAll();
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(read(fds[0], &childWon, sizeof childWon), static_cast<ssize_t>(sizeof childWon));
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(parentWon + childWon, static_cast<int>(letters.size()));
  std::vector<NetConnection> connections = ReadConnections(MachineRootDir());
  EXPECT_EQ(connections.size(), letters.size());
  for (char letter : letters) {
    EXPECT_EQ(ConnectionOf(std::string(1, letter) + ":"), "\\\\TESTSRV\\SHARE") << letter;
  }
}

TEST(NetworkState, DamagedLinesAreIgnoredAndDirectoriesRoundTrip) {
  std::vector<NetConnection> connections = {
      {'X', "\\\\SRV\\SHARE", "/tmp/odd\tname\\with\nlines"},
      {0, "\\\\SRV", ""},
      {0, "\\\\SRV\\PUB", "/srv/pub"},
  };
  std::string text = FormatConnections(connections);
  std::vector<NetConnection> read = ParseConnections(text);
  ASSERT_EQ(read.size(), 3u);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].letter, connections[i].letter);
    EXPECT_EQ(read[i].remoteName, connections[i].remoteName);
    EXPECT_EQ(read[i].linuxDir, connections[i].linuxDir);
  }

  const char* damaged[] = {
      "X:\t\\\\SRV\\SHARE",                 // two fields
      "X:\t\\\\SRV\\SHARE\t/d\textra",      // four fields
      "XY\t\\\\SRV\\SHARE\t/d",             // no drive letter
      "1:\t\\\\SRV\\SHARE\t/d",
      "X:\tSRV\\SHARE\t/d",                 // no UNC name
      "X:\t\\\\\\SRV\t/d",
      "X:\t\\\\SRV\\SHARE\trelative",       // no absolute directory
      "X:\t\\\\SRV\\SHARE\t",               // a drive without its directory
      "X:\t\\\\SRV\\SHARE\t/bad\\escape",
      "X:\t\\\\SRV\\SHARE\t/trailing\\",
      "X:\t\\\\SRV\\\x01SHARE\t/d",         // a control character
  };
  for (const char* line : damaged) {
    EXPECT_TRUE(ParseConnections(line).empty()) << line;
  }
  EXPECT_EQ(ParseConnections("x:\t\\\\SRV\\SHARE\t/d\n; comment\n\n").at(0).letter, 'X');
}

TEST(MountConnection, NamesComeFromTheMountSource) {
  const std::vector<MountEntry> mounts = ParseMounts(
      "/dev/sda1 / ext4 rw 0 0\n"
      "//fileserv/Public /mnt/pub cifs rw 0 0\n"
      "//nas/data/projects /mnt/proj smb3 rw 0 0\n"
      "nfshost:/export/home /mnt/home nfs4 rw 0 0\n"
      "[fe80::1]:/vol /mnt/v6 nfs rw 0 0\n"
      "/dev/sdb1 /mnt/pub/local ext4 rw 0 0\n"
      "tmpfs /mnt/pub2 tmpfs rw 0 0\n"
      "weird /mnt/weird cifs rw 0 0\n");
  struct Case {
    const char* dir;
    const char* expected;  // "" for none
  } cases[] = {
      {"/mnt/pub", "\\\\FILESERV\\PUBLIC"},
      {"/mnt/pub/Apps/Old", "\\\\FILESERV\\PUBLIC\\Apps\\Old"},
      {"/mnt/proj", "\\\\NAS\\DATA\\PROJECTS"},
      {"/mnt/home/ann", "\\\\NFSHOST\\EXPORT\\HOME\\ann"},
      {"/mnt/v6", "\\\\FE80::1\\VOL"},
      {"/mnt/pub/local", ""},     // another file system mounted inside
      {"/mnt/pub2", ""},          // a name that only begins like the mount point
      {"/mnt/weird", ""},         // a source without a server
      {"/home", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionNameFromMounts(mounts, c.dir).value_or(""), c.expected) << c.dir;
  }
}

}  // namespace
}  // namespace platform
