// A rebuild killed at any point: a child process runs it through an Env
// that sends the child SIGKILL just before its Nth change to the disk (a
// file created or opened for writing, a write, a sync, a length change, a
// move, a delete). Whatever N, the next open must succeed and find a
// consistent database equal to a clean rebuild's.
#include <signal.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_rebuild.h"
#include "drbatch/nodedb/testing/rebuild_test_fixture.h"
#include "platform/testing/child_process.h"

namespace drbatch {
namespace {

using test::ReadFileBytes;

class KillCounter {
 public:
  explicit KillCounter(long killAt) : killAt_(killAt) {}
  void Step() {
    if (++count_ == killAt_) raise(SIGKILL);
  }
  long count() const { return count_; }

 private:
  long killAt_;
  long count_ = 0;
};

class KillingFile : public platform::File {
 public:
  KillingFile(std::unique_ptr<platform::File> file, KillCounter& counter)
      : file_(std::move(file)), counter_(counter) {}
  size_t Read(void* buffer, size_t count) override { return file_->Read(buffer, count); }
  void Write(const void* data, size_t count) override {
    counter_.Step();
    file_->Write(data, count);
  }
  uint64_t Seek(int64_t offset, platform::SeekFrom from) override {
    return file_->Seek(offset, from);
  }
  uint64_t GetPosition() const override { return file_->GetPosition(); }
  uint64_t GetLength() const override { return file_->GetLength(); }
  void SetLength(uint64_t length) override {
    counter_.Step();
    file_->SetLength(length);
  }
  void Flush() override {
    counter_.Step();
    file_->Flush();
  }
  void Close() override { file_->Close(); }
  const std::string& GetFilePath() const override { return file_->GetFilePath(); }

 private:
  std::unique_ptr<platform::File> file_;
  KillCounter& counter_;
};

class KillingEnv : public platform::EnvWrapper {
 public:
  KillingEnv(platform::Env& target, long killAt) : EnvWrapper(target), counter_(killAt) {}
  std::unique_ptr<platform::File> OpenFile(const std::string& path, unsigned flags) override {
    const bool changes =
        (flags & (platform::kModeCreate | platform::kModeWrite | platform::kModeReadWrite)) != 0;
    if (changes) counter_.Step();
    auto file = EnvWrapper::OpenFile(path, flags);
    if (!changes) return file;
    return std::make_unique<KillingFile>(std::move(file), counter_);
  }
  platform::WinError DeleteFile(const std::string& path) override {
    counter_.Step();
    return EnvWrapper::DeleteFile(path);
  }
  platform::WinError MoveFileEx(const std::string& from, const std::string& to,
                                uint32_t flags) override {
    counter_.Step();
    return EnvWrapper::MoveFileEx(from, to, flags);
  }
  long count() const { return counter_.count(); }

 private:
  KillCounter counter_;
};

class NodeRebuildCrashTest : public test::RebuildTest {
 protected:
  std::map<std::string, std::vector<uint8_t>> Snapshot() const {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const char* name : {kNodeDbFileName, kNetIndexFileName, kNameIndexFileName,
                             kSvrIndexFileName, kDirIndexFileName}) {
      files[name] = Exists(name) ? ReadFileBytes(ServerDir() + name) : std::vector<uint8_t>{};
    }
    return files;
  }
  void RemoveAll() const {
    for (const char* name : {kNodeDbFileName, kNetIndexFileName, kNameIndexFileName,
                             kSvrIndexFileName, kDirIndexFileName}) {
      (void)platform::CurrentEnv().DeleteFile(ServerDir() + name);
    }
  }
  bool Open() const {
    CNodeList list("C:\\SRV", "PC1", true, 0);
    return list.Open();
  }

  // Runs `body` in a child under an Env that kills it before its
  // `killAt`th change; returns how many changes a run that was not killed
  // made (0 when it was killed).
  static long RunKilledAt(long killAt, bool onDemand) {
    const std::string report = platform::test::RunInChildProcess([&]() -> std::string {
      KillingEnv env(platform::CurrentEnv(), killAt);
      platform::ScopedEnv scoped(env);
      CNodeList list("C:\\SRV", "PC1", true, 0);
      bool ok;
      if (onDemand) {
        CNodeRebuild job(list, {});
        ok = job.Run() == CNodeRebuild::kRunFinished && job.Succeeded();
      } else {
        ok = list.Open();
      }
      return (ok ? "changes " : "failed ") + std::to_string(env.count());
    });
    if (report.rfind("child process died", 0) == 0) return 0;
    EXPECT_EQ(report.rfind("changes ", 0), 0u) << report;
    return report.rfind("changes ", 0) == 0 ? std::stol(report.substr(8)) : 0;
  }

  // Kill points: every one of the last `tail` changes (where the files are
  // finished and moved into place) and `spread` points before them.
  static std::vector<long> KillPoints(long total, long tail, long spread) {
    std::vector<long> points;
    const long tailStart = std::max(1L, total - tail + 1);
    for (long k = 1; k <= spread; ++k) points.push_back(std::max(1L, tailStart * k / (spread + 1)));
    for (long n = tailStart; n <= total; ++n) points.push_back(n);
    return points;
  }
};

TEST_F(NodeRebuildCrashTest, AKilledRebuildLeavesWhatTheNextOpenRebuildsCleanly) {
  servertree::ServerTreeShape shape;
  shape.agents = 1400;
  shape.serverNodes = 100;
  servertree::WriteServerTree(LinuxServerDir(), shape);
  ASSERT_TRUE(Open());
  const auto clean = Snapshot();
  ExpectConsistent();
  RemoveAll();

  const long total = RunKilledAt(-1, false);
  ASSERT_GT(total, 10);
  RemoveAll();
  for (long killAt : KillPoints(total, 12, 5)) {
    SCOPED_TRACE("killed before change " + std::to_string(killAt) + " of " + std::to_string(total));
    EXPECT_EQ(RunKilledAt(killAt, false), 0);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Snapshot() == clean);
    ExpectConsistent();
    RemoveAll();
  }
}

// A rebuild asked for while a database is in place: killed at any point it
// leaves the old files, or no database file and so a rebuild at the next
// open; never new indexes beside the old database.
TEST_F(NodeRebuildCrashTest, AKilledRebuildOverOldFilesLeavesThemOrNone) {
  servertree::ServerTreeShape shape;
  shape.agents = 200;
  shape.serverNodes = 30;
  servertree::WriteServerTree(LinuxServerDir(), shape);
  ASSERT_TRUE(Open());
  const auto clean = Snapshot();
  RemoveAll();
  test::WriteNodeDatabase(ServerDir(), {test::MakeRecord("OLD", "OLD1")});
  const auto old = Snapshot();

  const long total = RunKilledAt(-1, true);
  ASSERT_GT(total, 10);
  for (long killAt : KillPoints(total, 14, 6)) {
    SCOPED_TRACE("killed before change " + std::to_string(killAt) + " of " + std::to_string(total));
    RemoveAll();
    test::WriteNodeDatabase(ServerDir(), {test::MakeRecord("OLD", "OLD1")});
    EXPECT_EQ(RunKilledAt(killAt, true), 0);
    const bool dbInPlace = Exists(kNodeDbFileName);
    ASSERT_TRUE(Open());
    const auto after = Snapshot();
    if (dbInPlace) {
      EXPECT_TRUE(after == old || after == clean);
    } else {
      EXPECT_TRUE(after == clean);
    }
    ExpectConsistent();
  }
}

}  // namespace
}  // namespace drbatch
