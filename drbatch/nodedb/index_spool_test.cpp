/*
 * Checks the spool's whole-read paths through the current Env. A read open that lets others share
 * the file hands out a copy of the bytes as they were at the open. That copy refuses writes as a
 * read-only file would. It also keeps the disk file open, so its sharing mode holds until the
 * close. Opens with other flags, opens of other paths, and opens of a missing file behave as they
 * do without the spool.
 */
#include "drbatch/nodedb/index_spool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drbatch/nodedb/testing/node_db_test_fixture.h"
#include "platform/env.h"

namespace drbatch {
namespace {

using drbatch::test::NodeDbTest;
using platform::test::TestMachine;

class IndexSpoolTest : public NodeDbTest {
 protected:
  // The string is shrunk to the count the file really gave, so asking past the end returns only
  // what was left.
  std::string Read(platform::File& file, size_t count) {
    std::string text(count, '\0');
    text.resize(file.Read(text.data(), count));
    return text;
  }
};

TEST_F(IndexSpoolTest, WholeReadHandsOutTheFileAsItWasWhenOpened) {
  TestMachine::WriteFile(machine_.Linux(DbPath()), "0123456789");
  CIndexSpool spool(platform::CurrentEnv());
  spool.AddWholeRead(DbPath());
  // ScopedEnv makes the spool the current Env, so CurrentEnv opens pass through it, while the
  // DefaultEnv opens below probe the disk file's sharing directly.
  platform::ScopedEnv scoped(spool);
  auto file =
      platform::CurrentEnv().OpenFile(DbPath(), platform::kModeRead | platform::kShareDenyNone);
  // Changed on disk after the open: the copy does not see it.
  TestMachine::WriteFile(machine_.Linux(DbPath()), "abcdefghijklmnop");
  EXPECT_EQ(file->GetLength(), 10u);
  EXPECT_EQ(file->GetFilePath(), DbPath());
  file->Seek(4, platform::SeekFrom::kBegin);
  // After the seek to 4, a read of 100 returns only the 6 bytes left of the 10 copied, never bytes
  // of the 16-byte rewrite.
  EXPECT_EQ(Read(*file, 100), "456789");
  // Refused as a read-only open refuses writes.
  try {
    file->Write("x", 1);
    ADD_FAILURE() << "a write went through";
  } catch (const platform::FileException& e) {
    EXPECT_EQ(e.cause(), platform::kCauseAccessDenied);
    EXPECT_EQ(e.fileName(), DbPath());
  }
  // The file stays open behind the copy, so its sharing holds until the close.
  EXPECT_THROW(
      platform::DefaultEnv().OpenFile(DbPath(), platform::kModeRead | platform::kShareDenyRead),
      platform::FileException);
  file->Close();
  EXPECT_NO_THROW(
      platform::DefaultEnv().OpenFile(DbPath(), platform::kModeRead | platform::kShareDenyRead));
}

TEST_F(IndexSpoolTest, OtherOpensGoToTheFileItself) {
  TestMachine::WriteFile(machine_.Linux(DbPath()), "0123456789");
  const std::string other = ServerDir() + "PEER\\OTHER.DAT";
  TestMachine::WriteFile(machine_.Linux(other), "0123456789");
  CIndexSpool spool(platform::CurrentEnv());
  spool.AddWholeRead(DbPath());
  platform::ScopedEnv scoped(spool);
  // Both the read-write open of the spooled path and the read of another path see a rewrite made
  // after their open, so neither gets a copy.
  struct Case {
    std::string path;
    unsigned flags;
  } cases[] = {
      {DbPath(), platform::kModeReadWrite | platform::kShareDenyNone},
      {other, platform::kModeRead | platform::kShareDenyNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto file = platform::CurrentEnv().OpenFile(c.path, c.flags);
    TestMachine::WriteFile(machine_.Linux(c.path), "abcdefghijklmnop");
    EXPECT_EQ(Read(*file, 100), "abcdefghijklmnop");
  }
  // A missing file fails its open as it would without the spool.
  ASSERT_EQ(platform::DefaultEnv().DeleteFile(DbPath()), platform::kErrorSuccess);
  EXPECT_THROW(platform::CurrentEnv().OpenFile(DbPath(), platform::kModeRead),
               platform::FileException);
}

}  // namespace
}  // namespace drbatch
