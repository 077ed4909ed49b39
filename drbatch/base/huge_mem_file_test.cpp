#include "drbatch/base/huge_mem_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/testing/contract_machine.h"
#include "platform/testing/fault_env.h"

namespace drbatch {
namespace {

using platform::FileException;
using platform::SeekFrom;

std::string ReadAll(CHugeMemFile& file) {
  file.Seek(0, SeekFrom::kBegin);
  std::string out(static_cast<size_t>(file.GetLength()), '\0');
  EXPECT_EQ(file.Read(out.data(), out.size()), out.size());
  return out;
}

// Records every reallocation and can refuse those beyond a size.
class RecordingMemFile : public CHugeMemFile {
 public:
  using CHugeMemFile::CHugeMemFile;
  std::vector<size_t> sizes;
  size_t refuseAbove = SIZE_MAX;

 protected:
  void* Realloc(void* block, size_t bytes) override {
    if (bytes > refuseAbove) return nullptr;
    sizes.push_back(bytes);
    return CHugeMemFile::Realloc(block, bytes);
  }
};

TEST(CHugeMemFile, ReadWriteSeekAndLength) {
  CHugeMemFile file;
  EXPECT_EQ(file.GetData(), nullptr);  // nothing written yet
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0u);

  file.Write("hello world", 11);
  EXPECT_EQ(file.GetLength(), 11u);
  EXPECT_EQ(file.GetPosition(), 11u);
  EXPECT_EQ(file.Seek(-5, SeekFrom::kEnd), 6u);
  char word[8] = {};
  EXPECT_EQ(file.Read(word, sizeof word), 5u);  // cut at the end
  EXPECT_STREQ(word, "world");
  EXPECT_EQ(file.Seek(-11, SeekFrom::kCurrent), 0u);
  ASSERT_NE(file.GetData(), nullptr);
  EXPECT_EQ(std::memcmp(file.GetData(), "hello", 5), 0);
  file.ReleaseData();

  // Writing past the end fills the gap with zeros.
  file.Seek(14, SeekFrom::kBegin);
  file.Write("!", 1);
  EXPECT_EQ(ReadAll(file), std::string("hello world\0\0\0!", 15));

  file.SetLength(5);
  EXPECT_EQ(file.GetPosition(), 5u);  // pulled back to the new end
  file.SetLength(8);
  EXPECT_EQ(ReadAll(file), std::string("hello\0\0\0", 8));

  try {
    file.Seek(-1, SeekFrom::kBegin);
    FAIL() << "negative seek accepted";
  } catch (const FileException& e) {
    EXPECT_EQ(e.cause(), platform::kCauseBadSeek);
  }
  EXPECT_THROW(file.Seek(INT64_MAX, SeekFrom::kEnd), FileException);
  EXPECT_EQ(file.GetPosition(), 8u);  // unchanged by the failed seeks
}

TEST(CHugeMemFile, GrowsInStepsOfTheIncrementByAtLeastHalf) {
  RecordingMemFile file;
  for (int i = 0; i < 2500; ++i) file.Write("x", 1);
  EXPECT_EQ(file.sizes, (std::vector<size_t>{1024, 2048, 3072}));
  file.SetLength(3073);
  EXPECT_EQ(file.sizes.back(), 5120u);  // 4608, half again 3072, in whole steps
  file.SetLength(10);                   // shrinking keeps the buffer
  EXPECT_EQ(file.sizes.size(), 4u);

  // A file of many megabytes written a record at a time grows a few dozen
  // times, not once per increment: each growth copies the whole buffer.
  RecordingMemFile large;
  const std::vector<char> record(640, 'r');
  for (int i = 0; i < 50000; ++i) large.Write(record.data(), record.size());
  EXPECT_EQ(large.GetLength(), 32000000u);
  EXPECT_LT(large.sizes.size(), 40u);
  for (size_t size : large.sizes) EXPECT_EQ(size % CHugeMemFile::kGrowBytes, 0u);
}

TEST(CHugeMemFile, FailedAllocationIsAnErrorAndKeepsContents) {
  RecordingMemFile file;
  file.refuseAbove = 2048;
  file.Write(std::string(2000, 'a').data(), 2000);
  try {
    file.Write(std::string(100, 'b').data(), 100);
    FAIL() << "allocation failure not reported";
  } catch (const FileException& e) {
    EXPECT_EQ(e.systemError(), ENOMEM);
  }
  EXPECT_EQ(file.GetLength(), 2000u);
  EXPECT_EQ(ReadAll(file), std::string(2000, 'a'));
  EXPECT_THROW(file.SetLength(5000), FileException);
  EXPECT_EQ(file.GetLength(), 2000u);
}

TEST(CHugeMemFile, SizeLimitStopsRunawayGrowth) {
  CHugeMemFile file(1024, 4096);
  file.Write(std::string(4096, 'a').data(), 4096);
  EXPECT_THROW(file.Write("b", 1), FileException);
  EXPECT_THROW(file.SetLength(4097), FileException);
  file.Seek(INT64_MAX, SeekFrom::kBegin);           // seeking far is allowed...
  EXPECT_THROW(file.Write("b", 1), FileException);  // ...writing there is not
  EXPECT_EQ(file.GetLength(), 4096u);
}

TEST(CHugeMemFile, CloseFreesAndAllowsReuse) {
  CHugeMemFile file;
  file.Write("abc", 3);
  file.Close();
  EXPECT_EQ(file.GetData(), nullptr);
  EXPECT_EQ(file.GetLength(), 0u);
  file.Close();  // twice is harmless
  file.Write("de", 2);
  EXPECT_EQ(ReadAll(file), "de");
  // Destroyed here with data attached: freed exactly once (the sanitizer
  // build reports a leak or a double free).
}

}  // namespace
}  // namespace drbatch

namespace drbatch {
namespace {

// Files in a scratch folder: the Linux model's, or a scratch drive's on
// Windows.
class CHugeMemFileOnDisk : public ::testing::Test {
 protected:
  std::string P(const std::string& name) const { return machine_->Path(name); }
  std::unique_ptr<platform::test::ContractMachine> machine_ = platform::test::MakeContractMachine();
};

TEST_F(CHugeMemFileOnDisk, LoadAndSavePositions) {
  std::string content;
  for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 7);  // several 4096 blocks
  content += content;
  machine_->WriteFile("IN.DAT", content);

  CHugeMemFile file;
  ASSERT_TRUE(file.LoadFromFile(P("in.dat")));
  EXPECT_EQ(file.GetPosition(), 0u);  // readable at once
  EXPECT_EQ(file.GetLength(), content.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), content.size()), content);

  ASSERT_TRUE(file.SaveToFile(P("OUT.DAT")));
  EXPECT_EQ(file.GetPosition(), file.GetLength());  // left at the end
  EXPECT_EQ(machine_->ReadFile("OUT.DAT"), content);

  // Saving over a longer file truncates it.
  file.SetLength(10);
  ASSERT_TRUE(file.SaveToFile(P("OUT.DAT")));
  EXPECT_EQ(machine_->ReadFile("OUT.DAT"), content.substr(0, 10));
}

TEST_F(CHugeMemFileOnDisk, FailedLoadsAndSaves) {
  CHugeMemFile file;
  file.Write("previous", 8);
  EXPECT_FALSE(file.LoadFromFile(P("MISSING.DAT")));
  EXPECT_EQ(ReadAll(file), "previous");  // unchanged
  EXPECT_FALSE(file.LoadFromFile(""));
  EXPECT_FALSE(file.SaveToFile(""));
  EXPECT_FALSE(file.SaveToFile(P("NODIR\\OUT.DAT")));

  machine_->WriteFile("EMPTY.DAT", "");
  file.Seek(3, SeekFrom::kBegin);
  ASSERT_TRUE(file.LoadFromFile(P("EMPTY.DAT")));
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.GetPosition(), 0u);

  // A growth increment of 0 is repaired by the load.
  CHugeMemFile zero(0);
  machine_->WriteFile("SMALL.DAT", "abc");
  ASSERT_TRUE(zero.LoadFromFile(P("SMALL.DAT")));
  EXPECT_EQ(zero.GetGrowBytes(), 1024u);
}

TEST_F(CHugeMemFileOnDisk, LoadReadsADiskFileToItsEndAndNoFurther) {
  // A read short of the block is the end of a disk file; a full block
  // (exactly one, or more) needs one more read to learn there is no more.
  const struct {
    size_t length;
    int reads;
  } cases[] = {{0, 1}, {10, 1}, {4095, 1}, {4096, 2}, {4097, 2}, {8192, 3}, {10000, 3}};
  platform::test::FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  for (const auto& c : cases) {
    std::string content;
    for (size_t i = 0; i < c.length; ++i) content += static_cast<char>('a' + i % 23);
    const std::string name = "LEN" + std::to_string(c.length) + ".DAT";
    machine_->WriteFile(name, content);
    CHugeMemFile file;
    ASSERT_TRUE(file.LoadFromFile(P(name))) << c.length;
    EXPECT_EQ(ReadAll(file), content) << c.length;
    EXPECT_EQ(faults.ReadCount(P(name)), c.reads) << c.length;
  }
}

TEST_F(CHugeMemFileOnDisk, ReadErrorKeepsWhatWasCopied) {
  machine_->WriteFile("BIG.DAT", std::string(10000, 'z'));
  platform::test::FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  faults.FailRead(P("BIG.DAT"), platform::kCauseHardIO, 2);
  CHugeMemFile file;
  EXPECT_FALSE(file.LoadFromFile(P("BIG.DAT")));
  EXPECT_EQ(file.GetLength(), 4096u);  // the first block
  EXPECT_EQ(file.GetPosition(), 0u);

  // A file larger than the memory file may hold is an error, not a crash.
  faults.Reset();
  CHugeMemFile small(1024, 5000);
  EXPECT_FALSE(small.LoadFromFile(P("BIG.DAT")));
  EXPECT_EQ(small.GetLength(), 4096u);
}

TEST_F(CHugeMemFileOnDisk, DiskFullWhileSaving) {
  platform::test::FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  faults.FailWrites(P("FULL.DAT"), platform::kCauseDiskFull, 5000);

  // The platform reports the full disk as cause 13...
  {
    auto out = platform::CurrentEnv().OpenFile(
        P("FULL.DAT"), platform::kModeCreate | platform::kModeWrite | platform::kShareDenyWrite);
    try {
      out->Write(std::string(6000, 'a').data(), 6000);
      FAIL() << "disk-full write succeeded";
    } catch (const FileException& e) {
      EXPECT_EQ(e.cause(), platform::kCauseDiskFull);
    }
  }
  faults.Reset();
  faults.FailWrites(P("FULL.DAT"), platform::kCauseDiskFull, 5000);

  // ...and the save reports it as FALSE.
  CHugeMemFile file;
  const std::string data(9000, 'q');
  file.Write(data.data(), data.size());
  EXPECT_FALSE(file.SaveToFile(P("FULL.DAT")));
  EXPECT_EQ(file.GetPosition(), file.GetLength());
  EXPECT_EQ(ReadAll(file), data);  // the memory file is untouched
}

}  // namespace
}  // namespace drbatch
