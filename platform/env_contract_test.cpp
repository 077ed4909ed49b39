// The Env's contract, one table for every implementation: the Linux model
// runs it on a TestMachine, the Windows build on the real system (under
// Wine in CI). A row that Wine answers differently from Windows' documented
// behaviour names the difference and checks what Wine shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/testing/contract_machine.h"

namespace platform {
namespace {

class EnvContract : public ::testing::Test {
 protected:
  std::unique_ptr<test::ContractMachine> machine_ = test::MakeContractMachine();
  Env& env_ = machine_->env();

  std::string P(const std::string& name) const { return machine_->Path(name); }
  void Write(const std::string& name, const std::string& content) {
    machine_->WriteFile(name, content);
  }
  std::string Read(const std::string& name) { return machine_->ReadFile(name); }
  // The cause of the FileException that `action` throws; -1 when none.
  static int CauseOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const FileException& e) {
      return e.cause();
    }
    return -1;
  }
  // The names a search delivers, in its order; empty with the error set
  // when it fails.
  std::vector<std::string> Search(const std::string& pattern, WinError& error,
                                  FindSearchOp op = FindSearchOp::kNameMatch) {
    std::vector<std::string> names;
    FindData entry;
    std::unique_ptr<DirSearch> search = env_.FindFirstFileEx(pattern, op, entry, error);
    if (!search) return names;
    do names.push_back(entry.name);
    while (search->Next(entry));
    return names;
  }
  std::set<std::string> Names(const std::string& pattern) {
    WinError error = kErrorSuccess;
    std::vector<std::string> found = Search(pattern, error);
    return {found.begin(), found.end()};
  }
};

// A second open is refused (sharing violation) unless its access fits the
// share mode of every open before it and its own share mode admits theirs.
TEST_F(EnvContract, ShareModesDecideASecondOpen) {
  struct Case {
    unsigned first;
    unsigned second;
    bool secondOpens;
  } cases[] = {
      {kModeWrite | kShareDenyWrite, kModeWrite | kShareDenyWrite, false},
      {kModeWrite | kShareDenyWrite, kModeWrite | kShareDenyNone, false},
      {kModeRead | kShareDenyWrite, kModeRead | kShareDenyWrite, true},
      {kModeRead | kShareDenyWrite, kModeRead | kShareDenyNone, true},
      {kModeWrite | kShareDenyNone, kModeWrite | kShareDenyNone, true},
      {kModeWrite | kShareDenyNone, kModeRead | kShareDenyWrite, false},
      {kModeRead | kShareExclusive, kModeRead | kShareDenyNone, false},
      {kModeRead | kShareDenyNone, kModeRead | kShareCompat, false},
      {kModeRead | kShareDenyRead, kModeWrite | kShareDenyNone, true},
      {kModeRead | kShareDenyRead, kModeRead | kShareDenyNone, false},
      {kModeReadWrite | kShareDenyNone, kModeRead | kShareDenyWrite, false},
  };
  Write("shared.dat", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    auto first = env_.OpenFile(P("shared.dat"), c.first);
    int cause = CauseOf([&] { env_.OpenFile(P("SHARED.DAT"), c.second); });
    EXPECT_EQ(cause, c.secondOpens ? -1 : kCauseSharingViolation);
  }
  // Closing releases the denial.
  env_.OpenFile(P("shared.dat"), kModeWrite | kShareDenyWrite)->Close();
  EXPECT_EQ(CauseOf([&] { env_.OpenFile(P("shared.dat"), kModeWrite | kShareDenyWrite); }), -1);
}

// No open grants delete sharing, so a file held open in any mode cannot be
// deleted until it is closed.
TEST_F(EnvContract, AFileHeldOpenIsNotDeleted) {
  Write("held.txt", "x");
  for (unsigned flags : {kModeRead | kShareDenyNone, kModeWrite | kShareDenyNone,
                         kModeReadWrite | kShareExclusive}) {
    SCOPED_TRACE(testing::Message() << std::hex << flags);
    auto held = env_.OpenFile(P("held.txt"), flags);
    EXPECT_EQ(env_.DeleteFile(P("HELD.TXT")), kErrorSharingViolation);
    held.reset();
    EXPECT_EQ(Read("held.txt"), "x");
  }
  EXPECT_EQ(env_.DeleteFile(P("HELD.TXT")), kErrorSuccess);
  FileStatus status;
  EXPECT_FALSE(env_.GetFileStatus(P("held.txt"), status));
}

TEST_F(EnvContract, FileCallsAnswerWithTheirErrors) {
  Write("dir\\a.txt", "a");
  Write("dir\\b.txt", "b");
  ASSERT_EQ(env_.CreateDirectory(P("empty")), kErrorSuccess);
  struct Case {
    const char* what;
    WinError result;
    WinError expected;
  } cases[] = {
      {"delete missing file", env_.DeleteFile(P("dir\\none.txt")), kErrorFileNotFound},
      {"delete in missing dir", env_.DeleteFile(P("nodir\\none.txt")), kErrorPathNotFound},
      {"delete a directory", env_.DeleteFile(P("dir")), kErrorAccessDenied},
      {"move onto existing", env_.MoveFile(P("dir\\a.txt"), P("DIR\\B.TXT")), kErrorAlreadyExists},
      {"move missing", env_.MoveFile(P("dir\\none.txt"), P("dir\\c.txt")), kErrorFileNotFound},
      {"move into missing dir", env_.MoveFile(P("dir\\a.txt"), P("nodir\\a.txt")),
       kErrorPathNotFound},
      {"move with an unknown flag", env_.MoveFileEx(P("dir\\a.txt"), P("dir\\c.txt"), 0x4),
       kErrorInvalidParameter},
      {"create existing dir", env_.CreateDirectory(P("DIR")), kErrorAlreadyExists},
      {"create below missing", env_.CreateDirectory(P("nodir\\sub")), kErrorPathNotFound},
      {"remove non-empty", env_.RemoveDirectory(P("dir")), kErrorDirNotEmpty},
      {"remove a file", env_.RemoveDirectory(P("dir\\a.txt")), kErrorDirectory},
      {"remove missing", env_.RemoveDirectory(P("nodir")), kErrorFileNotFound},
      {"remove empty", env_.RemoveDirectory(P("EMPTY")), kErrorSuccess},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

  struct Open {
    const char* what;
    std::string path;
    unsigned flags;
    int cause;
  } opens[] = {
      {"missing file", P("dir\\none.txt"), kModeRead, kCauseFileNotFound},
      {"missing directory", P("nodir\\none.txt"), kModeRead, kCauseBadPath},
      {"create in missing directory", P("nodir\\new.txt"), kModeCreate | kModeWrite, kCauseBadPath},
      {"a directory", P("dir"), kModeRead, kCauseAccessDenied},
  };
  for (const Open& o : opens) {
    EXPECT_EQ(CauseOf([&] { env_.OpenFile(o.path, o.flags | kShareDenyNone); }), o.cause) << o.what;
  }
}

// Windows' private-profile rules, read through the Env from a file written
// as bytes, then changed through its writes.
TEST_F(EnvContract, ProfileReadsAndWrites) {
  Write("set.ini",
        "; comment\r\n"
        "[Mapping]\r\n"
        "  Drive = \"N:\" \r\n"
        "Path='C:\\APPS'\r\n"
        "Blank=\r\n"
        "Count=42abc\r\n"
        "Minus=-17\r\n"
        "no equals sign\r\n"
        "[ Other ]\r\n"
        "Key=other\r\n");
  const std::string ini = P("set.ini");
  auto get = [&](const char* section, const char* key, const char* fallback, uint32_t size) {
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    uint32_t n = env_.GetPrivateProfileString(section, key, fallback, buffer, size, ini.c_str());
    EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
    return std::string(buffer, n);
  };
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    uint32_t size;
    std::string expected;
  } cases[] = {
      {"mapping", "DRIVE", "x", 32, "N:"},  // names match in any case; quotes go
      {"Mapping", "Path", "x", 32, "C:\\APPS"},
      {"Mapping", "Blank", "x", 32, ""},             // present and empty is no default
      {"Mapping", "Missing", "dflt  ", 32, "dflt"},  // trailing blanks of the default go
      {"Nothing", "Drive", "dflt", 32, "dflt"},
      {"Other", "key", "x", 32, "other"},    // section names are trimmed
      {"Mapping", "Path", "x", 5, "C:\\A"},  // cut to size - 1
      {"Mapping", nullptr, "x", 64,
       std::string("Drive\0Path\0Blank\0Count\0Minus\0", 29)},  // the key list
      {"Mapping", nullptr, "x", 8, std::string("Drive\0", 6)},  // cut to size - 2
      {nullptr, nullptr, "x", 64, std::string("Mapping\0Other\0", 14)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get(c.section, c.key, c.fallback, c.size), c.expected)
        << (c.section ? c.section : "(null)") << " / " << (c.key ? c.key : "(null)") << " / "
        << c.size;
  }
  EXPECT_EQ(env_.GetPrivateProfileInt("Mapping", "Count", 7, ini.c_str()), 42u);
  EXPECT_EQ(env_.GetPrivateProfileInt("Mapping", "Minus", 7, ini.c_str()),
            static_cast<uint32_t>(-17));
  EXPECT_EQ(env_.GetPrivateProfileInt("Mapping", "Missing", 7, ini.c_str()), 7u);
  EXPECT_EQ(env_.GetPrivateProfileInt("Mapping", "Drive", 7, ini.c_str()), 0u);

  ASSERT_TRUE(env_.WritePrivateProfileString("MAPPING", "drive", "M:", ini.c_str()));
  ASSERT_TRUE(env_.WritePrivateProfileString("New", "Key", "value", ini.c_str()));
  ASSERT_TRUE(env_.WritePrivateProfileString("Mapping", "Path", nullptr, ini.c_str()));
  ASSERT_TRUE(env_.WritePrivateProfileString("Other", nullptr, nullptr, ini.c_str()));
  EXPECT_EQ(get("Mapping", "Drive", "x", 32), "M:");
  EXPECT_EQ(get("new", "key", "x", 32), "value");
  EXPECT_EQ(get("Mapping", "Path", "gone", 32), "gone");
  EXPECT_EQ(get("Other", "Key", "gone", 32), "gone");
  EXPECT_EQ(get(nullptr, nullptr, "x", 64), std::string("Mapping\0New\0", 12));
  // A new file is made by the first write; a missing folder is a failure.
  ASSERT_TRUE(env_.WritePrivateProfileString("S", "K", "V", P("fresh.ini").c_str()));
  EXPECT_NE(Read("fresh.ini").find("K=V"), std::string::npos);
  EXPECT_FALSE(env_.WritePrivateProfileString("S", "K", "V", P("nodir\\x.ini").c_str()));
}

// A search delivers each matching entry once, "." and ".." first in a
// folder below a root; it matches by the long name or the short alias.
TEST_F(EnvContract, SearchDeliversEachMatchOnceDotsFirst) {
  for (const char* name : {"Readme.txt", "notes.TXT", "Makefile", "page.html", "archive.tar.gz"}) {
    Write(std::string("Dir\\") + name, "x");
  }
  ASSERT_EQ(env_.CreateDirectory(P("Dir\\Sub Folder")), kErrorSuccess);
  std::string alias;
  ASSERT_EQ(env_.GetShortPathName(P("Dir\\Sub Folder"), alias), kErrorSuccess);
  alias = alias.substr(alias.rfind('\\') + 1);
  const std::set<std::string> everything = {
      ".",        "..",        "Readme.txt",     "notes.TXT",
      "Makefile", "page.html", "archive.tar.gz", "Sub Folder"};
  struct Case {
    std::string pattern;
    std::set<std::string> names;
    // Where Wine answers otherwise: what it gives, and why.
    std::optional<std::set<std::string>> wine = std::nullopt;
    const char* wineDifference = nullptr;
  } cases[] = {
      {"Dir\\*.*", everything},
      {"DIR\\*.txt", {"Readme.txt", "notes.TXT"}},
      {"dir\\*.",
       {".", "..", "Makefile", "Sub Folder"},
       everything,
       "Wine matches \"*.\" as \"*\", not only names without an extension"},
      {"dir\\?????.txt", {"notes.TXT"}},
      {"dir\\README.TXT", {"Readme.txt"}},
      {"dir\\" + alias, {"Sub Folder"}},
      {"dir\\*.gz", {"archive.tar.gz"}},
  };
  for (const auto& c : cases) {
    if (c.wine && machine_->UnderWine()) {
      EXPECT_EQ(Names(P(c.pattern)), *c.wine) << c.pattern << ": " << c.wineDifference;
    } else {
      EXPECT_EQ(Names(P(c.pattern)), c.names) << c.pattern;
    }
  }

  WinError error = kErrorSuccess;
  std::vector<std::string> all = Search(P("Dir\\*"), error);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], ".");
  EXPECT_EQ(all[1], "..");
  EXPECT_EQ(all.size(), 8u);

  struct Failing {
    std::string pattern;
    WinError expected;
    WinError wine = kErrorSuccess;  // where Wine answers otherwise
  } failing[] = {
      {P("Dir\\*.doc"), kErrorFileNotFound},    // nothing matches
      {P("missing\\*.*"), kErrorPathNotFound},  // no such folder
      // A file is no folder; Wine calls the name invalid.
      {P("Dir\\Readme.txt\\*.*"), kErrorPathNotFound, kErrorInvalidName},
      {P("Dir\\"), kErrorFileNotFound},
      {machine_->MissingDriveRoot() + "*.*", kErrorPathNotFound},
  };
  for (const Failing& f : failing) {
    const WinError expected =
        f.wine != kErrorSuccess && machine_->UnderWine() ? f.wine : f.expected;
    EXPECT_TRUE(Search(f.pattern, error).empty()) << f.pattern;
    EXPECT_EQ(error, expected) << f.pattern;
  }
}

TEST_F(EnvContract, DrivesReportTheirTypeSpaceAndVolume) {
  struct Case {
    DriveType type;
  } cases[] = {{kDriveFixed}, {kDriveCdrom}, {kDriveRemovable}};
  for (const Case& c : cases) {
    const std::string root = machine_->DriveRoot(c.type);
    if (root.empty()) {
      ADD_FAILURE() << "this machine has no drive of type " << c.type;
      continue;
    }
    EXPECT_EQ(env_.GetDriveType(root), c.type) << root;
    EXPECT_NE(env_.GetLogicalDrives() & (1u << (root[0] - 'A')), 0u) << root;
  }
  const std::string missing = machine_->MissingDriveRoot();
  EXPECT_EQ(env_.GetDriveType(missing), kDriveNoRootDir);
  EXPECT_EQ(env_.GetLogicalDrives() & (1u << (missing[0] - 'A')), 0u);

  const std::string fixed = machine_->DriveRoot(kDriveFixed);
  DiskSpace space;
  ASSERT_EQ(env_.GetDiskFreeSpace(fixed, space), kErrorSuccess);
  EXPECT_GT(space.sectorsPerCluster, 0u);
  EXPECT_GT(space.bytesPerSector, 0u);
  EXPECT_GT(space.totalClusters, 0u);
  EXPECT_LE(space.freeClusters, space.totalClusters);
  EXPECT_NE(env_.GetDiskFreeSpace(missing, space), kErrorSuccess);
  VolumeInfo volume;
  EXPECT_EQ(env_.GetVolumeInformation(fixed, volume), kErrorSuccess);
  EXPECT_NE(env_.GetVolumeInformation(missing, volume), kErrorSuccess);
}

}  // namespace
}  // namespace platform
