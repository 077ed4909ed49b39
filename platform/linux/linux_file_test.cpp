#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "platform/env.h"
#include "platform/testing/child_process.h"
#include "platform/testing/process_race.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

class LinuxFileTest : public test::TestMachineTest {
 protected:
  Env& env_ = DefaultEnv();

  // The cause of the FileException that `action` throws; -1 when none.
  static int CauseOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const FileException& e) {
      return e.cause();
    }
    return -1;
  }
};

TEST_F(LinuxFileTest, WriteReadSeekLengthRoundTrip) {
  auto file = env_.OpenFile("C:\\Data.bin", kModeCreate | kModeReadWrite | kShareDenyWrite);
  file->Write("hello world", 11);
  EXPECT_EQ(file->GetLength(), 11u);
  EXPECT_EQ(file->Seek(6, SeekFrom::kBegin), 6u);
  char buffer[16] = {};
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file->Seek(-5, SeekFrom::kEnd), 6u);
  EXPECT_EQ(file->Seek(1, SeekFrom::kCurrent), 7u);
  EXPECT_EQ(CauseOf([&] { file->Seek(-8, SeekFrom::kCurrent); }), kCauseBadSeek);
  file->SetLength(5);
  EXPECT_EQ(file->GetLength(), 5u);
  file->Flush();
  EXPECT_EQ(file->GetFilePath(), "C:\\Data.bin");
  file->Close();
  file->Close();  // a second close is harmless
  EXPECT_EQ(CauseOf([&] { file->Read(buffer, 1); }), kCauseInvalidFile);
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\Data.bin")), "hello");
}

TEST_F(LinuxFileTest, OpensExistingFileWhateverTheCase) {
  // Two names that differ only in case: the exact spelling wins. Any
  // spelling finds a name, a name below a file finds nothing.
  TestMachine::WriteFile(machine_.Linux("C:\\Dir\\Mixed.Txt"), "abc");
  TestMachine::WriteFile(machine_.Linux("C:\\Dir\\MIXED.TXT"), "wxyz");
  TestMachine::WriteFile(machine_.Linux("C:\\Dir\\Other.Dat"), "other");
  struct Case {
    const char* path;
    size_t size;  // 0: not found
  } cases[] = {
      {"C:\\Dir\\Mixed.Txt", 3},
      {"C:\\Dir\\MIXED.TXT", 4},
      {"c:\\DIR\\other.DAT", 5},
      {"C:\\Dir\\Mixed.Txt\\x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.size == 0) {
      EXPECT_EQ(CauseOf([&] { env_.OpenFile(c.path, kModeRead | kShareDenyNone); }), kCauseBadPath);
      continue;
    }
    auto file = env_.OpenFile(c.path, kModeRead | kShareDenyNone);
    char buffer[8] = {};
    EXPECT_EQ(file->Read(buffer, sizeof buffer), c.size);
  }
}

TEST_F(LinuxFileTest, CreateTruncatesUnlessNoTruncate) {
  TestMachine::WriteFile(machine_.Linux("C:\\keep.txt"), "12345");
  env_.OpenFile("C:\\keep.txt", kModeCreate | kModeNoTruncate | kModeWrite | kShareDenyNone);
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\keep.txt")), "12345");
  env_.OpenFile("C:\\keep.txt", kModeCreate | kModeWrite | kShareDenyNone);
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\keep.txt")), "");
}

// Two handles appending to one file: each write lands at the end whatever
// position the handle had, so neither overwrites the other.
TEST_F(LinuxFileTest, AppendModeWritesAtTheEndOfTheFile) {
  TestMachine::WriteFile(machine_.Linux("C:\\log.txt"), "start;");
  unsigned flags = kModeCreate | kModeNoTruncate | kModeWrite | kShareDenyNone | kModeAppend;
  auto first = env_.OpenFile("C:\\log.txt", flags);
  auto second = env_.OpenFile("C:\\log.txt", flags);
  first->Write("one;", 4);
  second->Write("two;", 4);
  first->Seek(0, SeekFrom::kBegin);
  first->Write("three;", 6);
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\log.txt")), "start;one;two;three;");
}

// Each handle has its own position; a write by one is seen by the other at
// its own position, and a write past the end leaves zeros before it.
TEST_F(LinuxFileTest, TwoHandlesToOneFileKeepTheirOwnPositions) {
  auto writer = env_.OpenFile("C:\\two.dat", kModeCreate | kModeReadWrite | kShareDenyNone);
  auto reader = env_.OpenFile("C:\\two.dat", kModeRead | kShareDenyNone);
  writer->Write("abcdef", 6);
  char buffer[8] = {};
  EXPECT_EQ(reader->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(writer->Seek(0, SeekFrom::kBegin), 0u);
  writer->Write("XY", 2);
  EXPECT_EQ(writer->GetPosition(), 2u);
  EXPECT_EQ(reader->GetPosition(), 3u);
  EXPECT_EQ(reader->Read(buffer, 8), 3u);
  EXPECT_EQ(std::string(buffer, 3), "def");
  EXPECT_EQ(reader->Seek(-6, SeekFrom::kCurrent), 0u);
  EXPECT_EQ(reader->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "XYc");

  EXPECT_EQ(writer->Seek(2, SeekFrom::kEnd), 8u);
  writer->Write("!", 1);
  EXPECT_EQ(reader->GetLength(), 9u);
  EXPECT_EQ(reader->Read(buffer, 8), 6u);
  EXPECT_EQ(std::string(buffer, 6), std::string("def\0\0!", 6));
  EXPECT_EQ(reader->Read(buffer, 8), 0u);
  EXPECT_EQ(reader->GetPosition(), 9u) << "a read at the end stays there";
}

// An appending handle still reads where it has sought; after a write its
// position is the end of the file, other handles' appends included.
TEST_F(LinuxFileTest, AppendModeReadsAtItsPositionAndWritesAtTheEnd) {
  TestMachine::WriteFile(machine_.Linux("C:\\log.txt"), "start;");
  const unsigned flags = kModeReadWrite | kShareDenyNone | kModeAppend;
  auto first = env_.OpenFile("C:\\log.txt", flags);
  auto second = env_.OpenFile("C:\\log.txt", flags);
  EXPECT_EQ(first->GetPosition(), 0u);
  char buffer[8] = {};
  EXPECT_EQ(first->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "sta");
  second->Write("two;", 4);
  first->Write("one;", 4);
  EXPECT_EQ(first->GetPosition(), 14u);
  EXPECT_EQ(second->GetPosition(), 10u);
  EXPECT_EQ(first->Seek(-8, SeekFrom::kEnd), 6u);
  EXPECT_EQ(first->Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "two;");
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\log.txt")), "start;two;one;");
}

// A write that fails part way leaves the position after the bytes that
// were written, as the file's own offset would be.
TEST_F(LinuxFileTest, AFailedWriteLeavesThePositionAfterWhatWasWritten) {
  auto file = env_.OpenFile("C:\\limit.bin", kModeCreate | kModeReadWrite | kShareDenyWrite);
  EXPECT_EQ(file->Seek(10, SeekFrom::kBegin), 10u);
  // The file-size limit lets 6 of the 10 bytes through, then refuses.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limit = saved;
  limit.rlim_cur = 16;
  void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int cause = CauseOf([&] { file->Write("0123456789", 10); });
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  EXPECT_EQ(cause, kCauseDiskFull);
  EXPECT_EQ(file->GetPosition(), 16u);
  EXPECT_EQ(file->GetLength(), 16u);
  char buffer[8] = {};
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);

  // A refused read moves nothing.
  file->Close();
  auto writeOnly = env_.OpenFile("C:\\limit.bin", kModeWrite | kShareDenyNone);
  EXPECT_EQ(writeOnly->Seek(5, SeekFrom::kBegin), 5u);
  EXPECT_EQ(CauseOf([&] { writeOnly->Read(buffer, 1); }), kCauseAccessDenied);
  EXPECT_EQ(writeOnly->GetPosition(), 5u);
}

std::string ViewText(const FileView& view) {
  return std::string(reinterpret_cast<const char*>(view.data()), static_cast<size_t>(view.size()));
}

// A view holds the file's own bytes: writes through another handle or from
// another process show at once. It keeps the size it was made with when the
// file grows, and outlives the file's handles.
TEST_F(LinuxFileTest, AViewShowsEveryWriteAtOnceAndKeepsItsSize) {
  auto writer = env_.OpenFile("C:\\view.dat", kModeCreate | kModeReadWrite | kShareDenyNone);
  writer->Write("abcdef", 6);
  auto reader = env_.OpenFile("C:\\VIEW.DAT", kModeRead | kShareDenyNone);
  auto view = reader->MapView();
  ASSERT_EQ(view->size(), 6u);
  EXPECT_EQ(ViewText(*view), "abcdef");

  writer->Seek(1, SeekFrom::kBegin);
  writer->Write("XY", 2);
  EXPECT_EQ(ViewText(*view), "aXYdef") << "another handle's write";
  EXPECT_EQ(test::RunInChildProcess([] {
              auto file = DefaultEnv().OpenFile("C:\\view.dat", kModeWrite | kShareDenyNone);
              file->Seek(4, SeekFrom::kBegin);
              file->Write("zz", 2);
              return std::string();
            }),
            "");
  EXPECT_EQ(ViewText(*view), "aXYdzz") << "another process's write";

  writer->Seek(0, SeekFrom::kEnd);
  writer->Write("ghi", 3);
  EXPECT_EQ(view->size(), 6u);
  auto grown = reader->MapView();
  EXPECT_EQ(ViewText(*grown), "aXYdzzghi");

  reader->Close();
  writer->Close();
  EXPECT_EQ(ViewText(*view), "aXYdzz") << "the view outlives the handles";
}

// While a view of a file exists, nothing of this platform makes the file
// shorter, in this process or another (a reader of the view would fault
// on pages past the end); growing it is allowed. Without views it shrinks.
TEST_F(LinuxFileTest, AFileWithAViewCannotBeMadeShorter) {
  // Returns "" when `shorten` fails as a file with a view must.
  const auto refused = [](const std::function<void()>& shorten) -> std::string {
    try {
      shorten();
    } catch (const FileException& e) {
      if (e.cause() == kCauseGeneric && e.systemError() == kUserMappedFileError) return "";
      return "cause " + std::to_string(e.cause()) + ", error " + std::to_string(e.systemError());
    }
    return "the file was made shorter";
  };
  const struct {
    const char* name;
    bool inChild;
    std::function<void()> shorten;
  } cases[] = {
      {"SetLength", false,
       [] { DefaultEnv().OpenFile("C:\\m.dat", kModeReadWrite | kShareDenyNone)->SetLength(3); }},
      {"truncating open", false,
       [] { DefaultEnv().OpenFile("C:\\m.dat", kModeCreate | kModeWrite | kShareDenyNone); }},
      {"SetLength in another process", true,
       [] { DefaultEnv().OpenFile("C:\\m.dat", kModeReadWrite | kShareDenyNone)->SetLength(3); }},
      {"truncating open in another process", true,
       [] { DefaultEnv().OpenFile("C:\\m.dat", kModeCreate | kModeWrite | kShareDenyNone); }},
  };
  TestMachine::WriteFile(machine_.Linux("C:\\m.dat"), "0123456789");
  auto file = env_.OpenFile("C:\\m.dat", kModeReadWrite | kShareDenyNone);
  auto view = file->MapView();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.inChild) {
      EXPECT_EQ(test::RunInChildProcess([&] { return refused(c.shorten); }), "");
    } else {
      EXPECT_EQ(refused(c.shorten), "");
    }
    EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\m.dat")), "0123456789");
  }
  EXPECT_EQ(refused([&] { file->SetLength(9); }), "") << "the handle that made the view";
  file->SetLength(12);
  EXPECT_EQ(file->GetLength(), 12u) << "growing is allowed";

  view.reset();
  file->SetLength(3);
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\m.dat")), "012");
  EXPECT_EQ(test::RunInChildProcess([] {
              DefaultEnv().OpenFile("C:\\m.dat", kModeCreate | kModeWrite | kShareDenyNone);
              return std::string();
            }),
            "");
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\m.dat")), "");
}

// Files that cannot be mapped say so with a file exception, for callers to
// read them instead.
TEST_F(LinuxFileTest, FilesThatCannotBeMappedRefuseAView) {
  TestMachine::WriteFile(machine_.Linux("C:\\empty.dat"), "");
  TestMachine::WriteFile(machine_.Linux("C:\\data.dat"), "data");
  ASSERT_EQ(mkfifo(machine_.Linux("C:\\pipe").c_str(), 0666), 0);
  const struct {
    const char* path;
    unsigned flags;
    int cause;
  } cases[] = {
      {"C:\\empty.dat", kModeRead | kShareDenyNone, kCauseGeneric},
      {"C:\\pipe", kModeRead | kShareDenyNone, kCauseGeneric},
      {"C:\\data.dat", kModeWrite | kShareDenyNone, kCauseAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto file = env_.OpenFile(c.path, c.flags);
    EXPECT_EQ(CauseOf([&] { file->MapView(); }), c.cause);
  }
}

TEST_F(LinuxFileTest, OnlyRegularFilesAreDiskFiles) {
  TestMachine::WriteFile(machine_.Linux("C:\\data.dat"), "data");
  ASSERT_EQ(mkfifo(machine_.Linux("C:\\pipe").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", machine_.Linux("C:\\zero").c_str()), 0);
  const struct {
    const char* path;
    bool disk;
  } cases[] = {{"C:\\data.dat", true}, {"C:\\pipe", false}, {"C:\\zero", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(env_.OpenFile(c.path, kModeRead | kShareDenyNone)->IsDiskFile(), c.disk);
  }
}

TEST_F(LinuxFileTest, AccessModesAreEnforced) {
  TestMachine::WriteFile(machine_.Linux("C:\\a.txt"), "abc");
  auto reader = env_.OpenFile("C:\\a.txt", kModeRead | kShareDenyNone);
  EXPECT_EQ(CauseOf([&] { reader->Write("x", 1); }), kCauseAccessDenied);
  auto writer = env_.OpenFile("C:\\a.txt", kModeWrite | kShareDenyNone);
  char c;
  EXPECT_EQ(CauseOf([&] { writer->Read(&c, 1); }), kCauseAccessDenied);
}

TEST_F(LinuxFileTest, CauseCodesFromRealErrors) {
  TestMachine::MakeDir(machine_.Linux("C:\\SubDir"));
  struct Case {
    const char* path;
    unsigned flags;
    int cause;
  } cases[] = {
      {"C:\\missing.txt", kModeRead, kCauseFileNotFound},
      {"C:\\NoSuchDir\\file.txt", kModeRead, kCauseBadPath},
      {"C:\\NoSuchDir\\file.txt", kModeCreate | kModeWrite, kCauseBadPath},
      {"C:\\SubDir", kModeWrite, kCauseAccessDenied},
      {"C:\\SubDir", kModeRead, kCauseAccessDenied},
      {"C:\\", kModeRead, kCauseAccessDenied},
      {"Q:\\file.txt", kModeRead, kCauseBadPath},  // no such drive
      {"C:\\bad|name.txt", kModeCreate | kModeWrite, kCauseBadPath},
      {"", kModeRead, kCauseBadPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CauseOf([&] { env_.OpenFile(c.path, c.flags | kShareDenyNone); }), c.cause);
  }
}

TEST_F(LinuxFileTest, AFullDeviceGivesDiskFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  machine_.SetDrive('F', "/dev", "fixed");
  auto file = env_.OpenFile("F:\\FULL", kModeWrite | kShareDenyNone);
  EXPECT_EQ(CauseOf([&] { file->Write("x", 1); }), kCauseDiskFull);
}

TEST_F(LinuxFileTest, AFifoDoesNotHangTheOpen) {
  ASSERT_EQ(mkfifo(machine_.Linux("C:\\pipe").c_str(), 0666), 0);
  auto file = env_.OpenFile("C:\\pipe", kModeRead | kShareDenyNone);
  char c;
  EXPECT_EQ(file->Read(&c, 1), 0u);  // no writer: at its end
}

TEST_F(LinuxFileTest, ErrnoIsKeptBesideTheCause) {
  try {
    env_.OpenFile("C:\\missing.txt", kModeRead | kShareDenyNone);
    FAIL();
  } catch (const FileException& e) {
    EXPECT_EQ(e.systemError(), ENOENT);
    EXPECT_EQ(e.fileName(), "C:\\missing.txt");
  }
}

// The rule guards against another process: the child opens while the
// parent holds the file.
TEST_F(LinuxFileTest, DenyWriteHoldsAgainstAnotherProcess) {
  auto holder = env_.OpenFile("C:\\log.txt", kModeCreate | kModeWrite | kShareDenyWrite);
  holder->Write("parent", 6);
  struct Case {
    unsigned flags;
    int childCause;
  } cases[] = {
      {kModeWrite | kShareDenyWrite, kCauseSharingViolation},
      {kModeWrite | kShareDenyNone, kCauseSharingViolation},
      {kModeCreate | kModeWrite | kShareDenyWrite, kCauseSharingViolation},
      {kModeRead | kShareDenyNone, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int cause = CauseOf([&] { DefaultEnv().OpenFile("C:\\LOG.TXT", c.flags); });
      _exit(cause < 0 ? 100 : cause);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.childCause < 0 ? 100 : c.childCause);
  }
  // A refused create must not have truncated the holder's data.
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\log.txt")), "parent");
}

TEST_F(LinuxFileTest, DenyNoneWritersInTwoProcessesBothWrite) {
  auto first = env_.OpenFile("C:\\both.txt", kModeCreate | kModeWrite | kShareDenyNone);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int cause = CauseOf([&] {
      DefaultEnv().OpenFile("C:\\both.txt", kModeWrite | kShareDenyNone)->Write("child", 5);
    });
    _exit(cause < 0 ? 0 : cause);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(TestMachine::ReadFile(machine_.Linux("C:\\both.txt")), "child");
}

// Windows lets exactly one of two simultaneous opens that exclude each
// other in, however they race.
TEST_F(LinuxFileTest, OfTwoRacingOpensThatExcludeEachOtherExactlyOneGetsIn) {
  constexpr int kRounds = 200;
  TestMachine::WriteFile(machine_.Linux("C:\\race.dat"), "x");
  struct Case {
    const char* what;
    unsigned flags[2];
  } cases[] = {
      {"two read-write deny-write",
       {kModeReadWrite | kShareDenyWrite, kModeReadWrite | kShareDenyWrite}},
      {"two read exclusive", {kModeRead | kShareCompat, kModeRead | kShareExclusive}},
      {"read deny-write, write deny-none",
       {kModeRead | kShareDenyWrite, kModeWrite | kShareDenyNone}},
  };
  for (const Case& c : cases) {
    auto opener = [](unsigned flags) {
      return [flags](std::unique_ptr<File>& keep) {
        keep = DefaultEnv().OpenFile("C:\\RACE.DAT", flags);
        return true;
      };
    };
    test::RaceOutcome outcome =
        test::RaceProcesses(kRounds, nullptr, opener(c.flags[0]), opener(c.flags[1]));
    EXPECT_EQ(outcome.rounds, kRounds) << c.what;
    EXPECT_EQ(outcome.bothWon, 0) << c.what;
    EXPECT_EQ(outcome.neitherWon, 0) << c.what;
  }
}

}  // namespace
}  // namespace platform
