#include "drbatch/base/file_calls.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>

#include "platform/env.h"
#include "platform/testing/fault_env.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

using platform::test::TestMachine;

class FileCalls : public platform::test::TestMachineTest {};

// The cause and system error RemoveFile throws; {0, 0} when it does not.
std::pair<int, int> RemoveError(const std::string& name) {
  try {
    RemoveFile(name);
    return {0, 0};
  } catch (const platform::FileException& e) {
    EXPECT_EQ(e.fileName(), name);
    return {e.cause(), e.systemError()};
  }
}

// The exception carries the cause and, as the platform's remove does, the
// system's error code of the delete.
TEST_F(FileCalls, RemoveFileThrowsTheCauseAndTheSystemError) {
  TestMachine::WriteFile(machine_.Linux("C:\\GONE.TXT"), "x");
  TestMachine::WriteFile(machine_.Linux("C:\\HELD.TXT"), "x");
  auto held = platform::DefaultEnv().OpenFile("C:\\HELD.TXT",
                                              platform::kModeRead | platform::kShareDenyNone);
  struct Case {
    const char* name;
    int cause;
    int systemError;
  } cases[] = {
      {"C:\\gone.txt", 0, 0},
      {"C:\\GONE.TXT", platform::kCauseFileNotFound, platform::kErrorFileNotFound},
      {"C:\\NODIR\\X.TXT", platform::kCauseBadPath, platform::kErrorPathNotFound},
      {"C:\\", platform::kCauseAccessDenied, platform::kErrorAccessDenied},
      {"C:\\held.txt", platform::kCauseSharingViolation, platform::kErrorSharingViolation},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveError(c.name), std::make_pair(c.cause, c.systemError)) << c.name;
  }
  struct stat st;
  EXPECT_NE(stat(machine_.Linux("C:\\GONE.TXT").c_str(), &st), 0);
  EXPECT_EQ(stat(machine_.Linux("C:\\HELD.TXT").c_str(), &st), 0);

  platform::test::FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  faults.FailCall(platform::test::FaultEnv::Call::kDeleteFile, "C:\\LOCKED.TXT",
                  platform::kErrorNotReady);
  EXPECT_EQ(RemoveError("C:\\LOCKED.TXT"),
            std::make_pair(int{platform::kCauseHardIO}, int{platform::kErrorNotReady}));
}

TEST_F(FileCalls, ShortPathStatusAttributesAndDriveKind) {
  TestMachine::WriteFile(machine_.Linux("C:\\Long Directory Name\\data file.text"), "abc");
  const std::string shortPath = GetShortPath("C:\\Long Directory Name\\data file.text");
  EXPECT_NE(shortPath, "C:\\Long Directory Name\\data file.text");
  EXPECT_EQ(shortPath.find(' '), std::string::npos) << shortPath;
  EXPECT_EQ(GetShortPath("C:\\No Such Dir\\x"), "C:\\No Such Dir\\x");
  EXPECT_EQ(GetShortPath(""), "");

  platform::FileStatus status;
  ASSERT_TRUE(GetFileStatus(shortPath, status));
  EXPECT_EQ(status.size, 3u);
  EXPECT_FALSE(GetFileStatus("C:\\No Such Dir\\x", status));
  EXPECT_FALSE(GetFileStatus("", status));

  EXPECT_TRUE(SetAttributes(shortPath, platform::kAttrReadOnly));
  ASSERT_TRUE(GetFileStatus(shortPath, status));
  EXPECT_TRUE(status.attributes & platform::kAttrReadOnly);
  EXPECT_FALSE(SetAttributes("C:\\No Such Dir\\x", platform::kAttrNormal));

  EXPECT_EQ(GetDriveKind("C:\\"), platform::kDriveFixed);
  EXPECT_EQ(GetDriveKind("D:\\"), platform::kDriveCdrom);
  EXPECT_EQ(GetDriveKind("Q:\\"), platform::kDriveNoRootDir);
}

}  // namespace
}  // namespace drbatch
