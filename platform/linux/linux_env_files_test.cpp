/*
 * Tests the LinuxEnv file calls on a test machine's drives. It covers case-insensitive lookup
 * mapped back to the on-disk spelling, and attributes kept in the mode and in the user.DOSATTRIB
 * extended attribute. It checks the Windows error codes for delete, move and directory calls, and
 * that a file held open in this or another process cannot be deleted. It also races open against
 * delete, and covers moves across case changes, directories and drives.
 */
#include <sys/stat.h>
#include <sys/xattr.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/linux/dos_attributes.h"
#include "platform/testing/child_process.h"
#include "platform/testing/process_race.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

class FileCallsTest : public test::TestMachineTest {
 protected:
  Env& env_ = DefaultEnv();
  // Host path under drive C:'s directory.
  std::string C(const std::string& rest) { return machine_.DriveDir('C') + rest; }
  // Writes a probe file and tries a user extended attribute; false means the file system rejects
  // them and the test that needs them skips.
  bool XattrsWork() {
    TestMachine::WriteFile(C("/probe"), "");
    return setxattr(C("/probe").c_str(), "user.probe", "1", 1, 0) == 0;
  }
};

TEST_F(FileCallsTest, StatusGivesFullNameMappedBackTimesSizeAttributes) {
  TestMachine::WriteFile(C("/Data/Report.Txt"), "0123456789");
  // utimbuf is {access time, modification time}, matching the checks on lastAccessTime and
  // lastWriteTime below.
  struct utimbuf times = {1100000000, 1300000000};
  utime(C("/Data/Report.Txt").c_str(), &times);
  FileStatus status;
  // Looked up in other case; the full name comes back with the on-disk spelling.
  ASSERT_TRUE(env_.GetFileStatus("c:\\data\\REPORT.TXT", status));
  EXPECT_EQ(status.fullName, "C:\\Data\\Report.Txt");
  EXPECT_EQ(status.size, 10u);
  EXPECT_EQ(status.lastWriteTime, 1300000000);
  EXPECT_EQ(status.lastAccessTime, 1100000000);
  EXPECT_NE(status.creationTime, 0);
  // A plain file with no other attribute reports kAttrNormal alone.
  EXPECT_EQ(status.attributes, uint32_t(kAttrNormal));

  TestMachine::WriteFile(machine_.ShareDir() + "/Pub/x.dat", "");
  ASSERT_TRUE(env_.GetFileStatus("\\\\testsrv\\share\\pub\\X.DAT", status));
  // Server and share come back as the share table spells them, and the components as spelled on
  // disk.
  EXPECT_EQ(status.fullName, "\\\\TESTSRV\\SHARE\\Pub\\x.dat");

  ASSERT_TRUE(env_.GetFileStatus("C:\\DATA", status));
  EXPECT_EQ(status.attributes, uint32_t(kAttrDirectory));
  EXPECT_FALSE(env_.GetFileStatus("C:\\data\\none.txt", status));
  // A trailing separator after a file name is not a match.
  EXPECT_FALSE(env_.GetFileStatus("C:\\data\\report.txt\\", status));
  EXPECT_FALSE(env_.GetFileStatus("Q:\\x", status));
}

TEST_F(FileCallsTest, ReadOnlyComesFromTheModeAndBlocksDelete) {
  TestMachine::WriteFile(C("/ro.txt"), "x");
  // Read-only is kept by clearing every write bit of the mode, as the 0222 check shows.
  ASSERT_EQ(env_.SetFileAttributes("C:\\RO.TXT", kAttrReadOnly), kErrorSuccess);
  struct stat st;
  ASSERT_EQ(stat(C("/ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  uint32_t attributes = 0;
  ASSERT_EQ(env_.GetFileAttributes("C:\\ro.txt", attributes), kErrorSuccess);
  EXPECT_EQ(attributes & kAttrReadOnly, uint32_t(kAttrReadOnly));
  // Delete is refused while the file is read-only and succeeds once the attributes are reset.
  EXPECT_EQ(env_.DeleteFile("C:\\ro.txt"), kErrorAccessDenied);
  ASSERT_EQ(env_.SetFileAttributes("C:\\ro.txt", kAttrNormal), kErrorSuccess);
  ASSERT_EQ(env_.GetFileAttributes("C:\\ro.txt", attributes), kErrorSuccess);
  EXPECT_EQ(attributes, uint32_t(kAttrNormal));
  EXPECT_EQ(env_.DeleteFile("C:\\ro.txt"), kErrorSuccess);
}

// Hidden, system and archive have no mode bit, so they are stored as hex text: 0x2 | 0x4 | 0x20 =
// 0x26.
TEST_F(FileCallsTest, HiddenSystemArchiveKeptInTheExtendedAttribute) {
  if (!XattrsWork()) GTEST_SKIP() << "no user extended attributes on this file system";
  TestMachine::WriteFile(C("/flags.dat"), "");
  ASSERT_EQ(env_.SetFileAttributes("C:\\flags.dat", kAttrHidden | kAttrSystem | kAttrArchive),
            kErrorSuccess);
  char value[32] = {};
  // Reads at most 31 bytes; a failed read gives n < 0 and so an empty string.
  ssize_t n = getxattr(C("/flags.dat").c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  EXPECT_EQ(std::string(value, n > 0 ? size_t(n) : 0), "0x26");
  uint32_t attributes = 0;
  ASSERT_EQ(env_.GetFileAttributes("C:\\flags.dat", attributes), kErrorSuccess);
  EXPECT_EQ(attributes, uint32_t(kAttrHidden | kAttrSystem | kAttrArchive));
  // Setting archive alone clears hidden and system, so the stored value is replaced, not merged.
  ASSERT_EQ(env_.SetFileAttributes("C:\\flags.dat", kAttrArchive), kErrorSuccess);
  ASSERT_EQ(env_.GetFileAttributes("C:\\flags.dat", attributes), kErrorSuccess);
  EXPECT_EQ(attributes, uint32_t(kAttrArchive));
}

// A 0x or 0X prefix is required, so decimal "32" gives 0. Parsing stops at the first NUL, and a
// value past 32 bits saturates to 0xffffffff.
TEST(DosAttrib, ValuesAreReadTolerantly) {
  struct Case {
    std::string value;
    uint32_t bits;
  } cases[] = {
      {"0x20", 0x20},
      {"0X22", 0x22},
      {std::string("0x6\0\x03\x00\x01", 7), 0x6},  // Samba's binary form follows the text
      {"0x", 0},
      {"32", 0},
      {"", 0},
      {"0xzz", 0},
      {"0xffffffffffffffff", 0xffffffff},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDosAttrib(c.value), c.bits) << c.value;
}

// Each call runs as the array is built, in the listed order; all are expected to fail, so none
// changes what the next one sees.
TEST_F(FileCallsTest, DeleteMoveAndDirectoryErrors) {
  TestMachine::WriteFile(C("/dir/a.txt"), "a");
  TestMachine::WriteFile(C("/dir/b.txt"), "b");
  TestMachine::MakeDir(C("/empty"));
  struct Case {
    const char* what;
    WinError result;
    WinError expected;
  } cases[] = {
      {"delete missing file", env_.DeleteFile("C:\\dir\\none.txt"), kErrorFileNotFound},
      {"delete in missing dir", env_.DeleteFile("C:\\nodir\\none.txt"), kErrorPathNotFound},
      {"delete a directory", env_.DeleteFile("C:\\dir"), kErrorAccessDenied},
      {"move onto existing", env_.MoveFile("C:\\dir\\a.txt", "C:\\DIR\\B.TXT"),
       kErrorAlreadyExists},
      {"move missing", env_.MoveFile("C:\\dir\\none.txt", "C:\\dir\\c.txt"), kErrorFileNotFound},
      {"move into missing dir", env_.MoveFile("C:\\dir\\a.txt", "C:\\nodir\\a.txt"),
       kErrorPathNotFound},
      {"create existing dir", env_.CreateDirectory("C:\\DIR"), kErrorAlreadyExists},
      {"create below missing", env_.CreateDirectory("C:\\nodir\\sub"), kErrorPathNotFound},
      {"remove non-empty", env_.RemoveDirectory("C:\\dir"), kErrorDirNotEmpty},
      {"remove a file", env_.RemoveDirectory("C:\\dir\\a.txt"), kErrorDirectory},
      {"remove missing", env_.RemoveDirectory("C:\\nodir"), kErrorFileNotFound},
      {"remove a root", env_.RemoveDirectory("C:\\"), kErrorAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

  ASSERT_EQ(env_.SetCurrentDirectory("C:\\empty"), kErrorSuccess);
  // The current directory cannot be removed, even spelled in other case; it can once the current
  // directory moves away.
  EXPECT_EQ(env_.RemoveDirectory("C:\\EMPTY"), kErrorCurrentDirectory);
  ASSERT_EQ(env_.SetCurrentDirectory("C:\\"), kErrorSuccess);
  EXPECT_EQ(env_.RemoveDirectory("C:\\EMPTY"), kErrorSuccess);
}

// No open here grants delete sharing, so Windows refuses to delete a file
// that any handle holds open, in this process or another.
TEST_F(FileCallsTest, DeleteRefusesAFileHeldOpen) {
  TestMachine::WriteFile(C("/held.txt"), "x");
  auto deleteElsewhere = [] {
    // The child reports through a string: empty on the expected sharing violation, otherwise the
    // code it got.
    WinError error = DefaultEnv().DeleteFile("C:\\HELD.TXT");
    return error == kErrorSharingViolation ? "" : "got " + std::to_string(error);
  };
  for (unsigned flags : {kModeRead | kShareDenyNone, kModeWrite | kShareDenyNone,
                         kModeReadWrite | kShareExclusive}) {
    SCOPED_TRACE(testing::Message() << std::hex << flags);
    // The handle is closed when held goes out of scope at the end of each pass, so the final
    // delete succeeds.
    auto held = env_.OpenFile("C:\\held.txt", flags);
    EXPECT_EQ(env_.DeleteFile("C:\\HELD.TXT"), kErrorSharingViolation);
    EXPECT_EQ(test::RunInChildProcess(deleteElsewhere), "");
    // Refused deletes leave the file and its content in place.
    EXPECT_EQ(TestMachine::ReadFile(C("/held.txt")), "x");
  }
  EXPECT_EQ(env_.DeleteFile("C:\\HELD.TXT"), kErrorSuccess);
}

// Either the open comes first and the delete is refused, or the delete
// comes first and the open finds no file: never an open of a deleted file.
TEST_F(FileCallsTest, OfARacingOpenAndDeleteExactlyOneSucceeds) {
  // Each round recreates race.dat and then runs the open and the delete in separate processes.
  constexpr int kRounds = 200;
  auto open = [](std::unique_ptr<File>& keep) {
    keep = DefaultEnv().OpenFile("C:\\RACE.DAT", kModeRead | kShareDenyNone);
    return true;
  };
  auto remove = [](std::unique_ptr<File>&) {
    return DefaultEnv().DeleteFile("C:\\RACE.DAT") == kErrorSuccess;
  };
  test::RaceOutcome outcome = test::RaceProcesses(
      kRounds, [&] { TestMachine::WriteFile(C("/race.dat"), "x"); }, open, remove);
  // Every round must have exactly one winner. bothWon 0 means no open got a file that the delete
  // removed; neitherWon 0 means the two never both lost.
  EXPECT_EQ(outcome.rounds, kRounds);
  EXPECT_EQ(outcome.bothWon, 0);
  EXPECT_EQ(outcome.neitherWon, 0);
}

TEST_F(FileCallsTest, MoveRenamesIncludingAChangeOfCase) {
  TestMachine::WriteFile(C("/dir/old.txt"), "data");
  ASSERT_EQ(env_.CreateDirectory("C:\\Dest"), kErrorSuccess);
  ASSERT_EQ(env_.MoveFile("C:\\DIR\\OLD.TXT", "C:\\dest\\New.txt"), kErrorSuccess);
  EXPECT_EQ(TestMachine::ReadFile(C("/Dest/New.txt")), "data");
  // Same entry under another spelling: the move only changes the case of its name.
  ASSERT_EQ(env_.MoveFile("C:\\dest\\new.txt", "C:\\dest\\NEW.TXT"), kErrorSuccess);
  EXPECT_EQ(TestMachine::ReadFile(C("/Dest/NEW.TXT")), "data");
  FileStatus status;
  ASSERT_TRUE(env_.GetFileStatus("C:\\dest\\new.txt", status));
  // Lookup in lower case now maps back to the new spelling.
  EXPECT_EQ(status.fullName, "C:\\Dest\\NEW.TXT");
  // Across drives (other directories, maybe other file systems).
  ASSERT_EQ(env_.MoveFile("C:\\dest\\new.txt", "D:\\moved.txt"), kErrorSuccess);
  EXPECT_EQ(TestMachine::ReadFile(machine_.DriveDir('D') + "/moved.txt"), "data");
  EXPECT_EQ(env_.DeleteFile("D:\\MOVED.TXT"), kErrorSuccess);
  EXPECT_FALSE(env_.GetFileStatus("D:\\moved.txt", status));
}

// The replacing move the crash-safe writers use: one step, so a reader of
// the target sees the old file or the new one, never a mix.
TEST_F(FileCallsTest, MoveFileExReplacesOnlyWhenAskedAndNeverADirectory) {
  TestMachine::WriteFile(C("/dir/new.dat"), "new");
  TestMachine::WriteFile(C("/dir/old.dat"), "old");
  TestMachine::MakeDir(C("/dir/sub"));
  constexpr uint32_t kReplace = kMoveFileReplaceExisting | kMoveFileWriteThrough;
  struct Case {
    const char* what;
    WinError result;
    WinError expected;
  } cases[] = {
      {"onto a file without replace", env_.MoveFileEx("C:\\DIR\\NEW.DAT", "C:\\dir\\old.dat", 0),
       kErrorAlreadyExists},
      {"onto a directory", env_.MoveFileEx("C:\\dir\\new.dat", "C:\\DIR\\SUB", kReplace),
       kErrorAccessDenied},
      {"unknown flag", env_.MoveFileEx("C:\\dir\\new.dat", "C:\\dir\\x.dat", 0x4),
       kErrorInvalidParameter},
      {"missing source", env_.MoveFileEx("C:\\dir\\none.dat", "C:\\dir\\old.dat", kReplace),
       kErrorFileNotFound},
      {"into a missing directory", env_.MoveFileEx("C:\\dir\\new.dat", "C:\\no\\x.dat", kReplace),
       kErrorPathNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // None of the failed moves touched the target.
  EXPECT_EQ(TestMachine::ReadFile(C("/dir/old.dat")), "old");

  // Replaces the target in one rename, and the source name is gone afterwards.
  ASSERT_EQ(env_.MoveFileEx("C:\\dir\\NEW.DAT", "C:\\DIR\\OLD.DAT", kReplace), kErrorSuccess);
  EXPECT_EQ(TestMachine::ReadFile(C("/dir/old.dat")), "new");
  FileStatus status;
  EXPECT_FALSE(env_.GetFileStatus("C:\\dir\\new.dat", status));
  // To a name that is free, write-through alone is a plain move.
  ASSERT_EQ(env_.MoveFileEx("C:\\dir\\old.dat", "C:\\dir\\sub\\moved.dat", kMoveFileWriteThrough),
            kErrorSuccess);
  EXPECT_EQ(TestMachine::ReadFile(C("/dir/sub/moved.dat")), "new");
}

}  // namespace
}  // namespace platform
