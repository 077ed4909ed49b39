#include "platform/hive/hive_file.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/byte_order.h"
#include "platform/hive/hive_format.h"
#include "platform/testing/registry_test_support.h"

namespace platform::hive {
namespace {

void FixChecksum(std::string& b) {
  BaseBlock block;
  std::memcpy(&block, b.data(), sizeof block);
  StoreLe32(&b[0x1FC], BaseBlockChecksum(block));
}
// File offset of a key node's fields, from its cell offset.
size_t NodeField(uint32_t cell, size_t field) { return kBaseBlockSize + cell + 4 + field; }

class HiveFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  // A hive with a root value, one key and one subkey below it.
  std::string SampleHive() {
    Key root("ROOT", "ROOT");
    root.SetValue("RootValue", 3, std::string(64, 'r'));
    Key& child = root.AddSubKey(std::make_unique<Key>("Child", "Child"));
    child.SetValue("v", 1, std::string("a\0b\0\0\0", 6));
    child.AddSubKey(std::make_unique<Key>("Grandchild", "Grandchild"));
    EXPECT_EQ(WriteHiveFile(root, Path("sample"), WriteMode::kReplace), kErrorSuccess);
    return test::ReadFileBytes(Path("sample"));
  }

  test::ScratchDir dir_;
};

TEST_F(HiveFileTest, TreeSurvivesWriteAndReadIncludingNamesWithoutAnsiForm) {
  Key root("ROOT", "ROOT");
  // A name read from a foreign hive keeps its file form even though its ANSI form is "??".
  Key& greek = root.AddSubKey(std::make_unique<Key>("??", "\xCE\xB1\xCE\xB2"));
  greek.AppendValue(Value{"?", "\xCE\xB3", 1, std::string("x\0", 2)});
  Key& plain = root.AddSubKey(std::make_unique<Key>("Caf\xE9", "Caf\xC3\xA9"));
  plain.SetValue("", 11, std::string(8, '\x7F'));
  plain.SetValue("Big", 3, std::string(kMaxValueDataBytes, 'b'));
  plain.SetValue("Empty", 1, "");
  ASSERT_EQ(WriteHiveFile(root, Path("h"), WriteMode::kReplace), kErrorSuccess);

  std::unique_ptr<Key> back;
  ASSERT_EQ(ReadHiveFile(Path("h"), back), kErrorSuccess);
  ASSERT_EQ(back->subKeys().size(), 2u);
  const Key* greekBack = back->FindSubKey("??");
  ASSERT_NE(greekBack, nullptr);
  EXPECT_EQ(greekBack->fileName(), "\xCE\xB1\xCE\xB2");
  ASSERT_EQ(greekBack->values().size(), 1u);
  EXPECT_EQ(greekBack->values()[0].fileName, "\xCE\xB3");
  const Key* cafe = back->FindSubKey("CAF\xC9");
  ASSERT_NE(cafe, nullptr);
  EXPECT_EQ(cafe->name(), "Caf\xE9");
  ASSERT_EQ(cafe->values().size(), 3u);
  EXPECT_EQ(cafe->values()[0].name, "");
  EXPECT_EQ(cafe->values()[0].type, 11u);
  EXPECT_EQ(cafe->values()[1].data.size(), kMaxValueDataBytes);
  EXPECT_EQ(cafe->values()[2].data, "");
}

TEST_F(HiveFileTest, ContentBeyondWhatHivexStoresIsRefusedBeforeWriting) {
  struct Case {
    const char* what;
    std::function<void(Key&)> build;
  };
  const Case cases[] = {
      {"value data", [](Key& k) { k.SetValue("v", 3, std::string(kMaxValueDataBytes + 1, 'x')); }},
      {"key name", [](Key& k) { k.AddSubKey(std::make_unique<Key>(std::string(256, 'k'), std::string(256, 'k'))); }},
      {"subkeys", [](Key& k) {
         for (size_t i = 0; i <= kMaxSubKeysPerKey; ++i) {
           std::string n = "k" + std::to_string(i);
           k.AddSubKey(std::make_unique<Key>(n, n));
         }
       }},
      {"depth", [](Key& k) {
         Key* at = &k;
         for (int i = 0; i <= kMaxKeyDepth; ++i) at = &at->AddSubKey(std::make_unique<Key>("d", "d"));
       }},
      // hivex takes names as C strings and refuses an empty one or a second
      // subkey it finds by name; a name cut at a NUL would change silently.
      {"empty key name", [](Key& k) { k.AddSubKey(std::make_unique<Key>("", "")); }},
      {"NUL in a key name",
       [](Key& k) {
         k.AddSubKey(std::make_unique<Key>(std::string("a\0b", 3), std::string("a\0b", 3)));
       }},
      {"NUL in a value name",
       [](Key& k) {
         k.AppendValue(Value{std::string("a\0b", 3), std::string("a\0b", 3), 1, ""});
       }},
      {"subkeys alike but for ASCII case", [](Key& k) {
         k.AddSubKey(std::make_unique<Key>("Twin", "Twin"));
         k.AddSubKey(std::make_unique<Key>("TWIN", "TWIN"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Key root("ROOT", "ROOT");
    c.build(root);
    EXPECT_EQ(WriteHiveFile(root, Path("refused"), WriteMode::kReplace), kErrorInvalidParameter);
    EXPECT_FALSE(std::filesystem::exists(Path("refused")));
  }
}

TEST_F(HiveFileTest, CreateNewNeverReplacesAFile) {
  Key root("ROOT", "ROOT");
  test::WriteFileBytes(Path("taken"), "keep me");
  EXPECT_EQ(WriteHiveFile(root, Path("taken"), WriteMode::kCreateNew), kErrorAlreadyExists);
  EXPECT_EQ(test::ReadFileBytes(Path("taken")), "keep me");
  EXPECT_EQ(WriteHiveFile(root, Path("missing-dir/h"), WriteMode::kCreateNew), kErrorPathNotFound);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

// A writer that died part-way leaves its temporary file behind, named for
// its process. A later writer given the same process id (certain in a new
// process id namespace, where the first process is always 1) must still
// write.
TEST_F(HiveFileTest, ATemporaryFileOfADeadProcessWithTheSameIdBlocksNothing) {
  Key root("ROOT", "ROOT");
  root.SetValue("v", 4, std::string("\1\0\0\0", 4));
  // Runs `write` as process 1 of a namespace of its own; its exit code.
  auto asFirstProcess = [&](const std::function<int()>& write) {
    pid_t outer = fork();
    if (outer == 0) {
      if (unshare(CLONE_NEWPID) != 0) _exit(77);
      pid_t inner = fork();
      if (inner == 0) _exit(getpid() == 1 ? write() : 78);
      int status = 0;
      waitpid(inner, &status, 0);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 79);
    }
    int status = 0;
    waitpid(outer, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 80;
  };
  // Dies with the temporary file built and not yet in place.
  const int died = asFirstProcess([&] {
    return static_cast<int>(WriteHiveFile(root, Path("h"), WriteMode::kReplace,
                                          [](const std::string&) -> WinError { _exit(0); }));
  });
  if (died == 77) GTEST_SKIP() << "no process id namespace here";
  ASSERT_EQ(died, 0);
  ASSERT_FALSE(std::filesystem::exists(Path("h")));
  for (WriteMode mode : {WriteMode::kReplace, WriteMode::kCreateNew}) {
    std::filesystem::remove(Path("h"));
    EXPECT_EQ(asFirstProcess([&] { return static_cast<int>(WriteHiveFile(root, Path("h"), mode)); }), 0);
    EXPECT_TRUE(std::filesystem::exists(Path("h")));
  }
}

TEST_F(HiveFileTest, MissingFileIsNotFound) {
  std::unique_ptr<Key> tree;
  EXPECT_EQ(ReadHiveFile(Path("none"), tree), kErrorFileNotFound);
  EXPECT_EQ(tree, nullptr);
}

TEST_F(HiveFileTest, DamagedFilesGiveAnErrorNeverACrash) {
  const std::string good = SampleHive();
  const uint32_t root = LoadLe32(&good[0x24]);
  const uint32_t rootList = LoadLe32(&good[NodeField(root, offsetof(KeyNode, subKeyList))]);
  // The first entry of the root's subkey list (an lf/lh list: size, signature, count, entries).
  const uint32_t child = LoadLe32(&good[kBaseBlockSize + rootList + 8]);

  std::mt19937 random(12345);
  auto garbage = [&](size_t n) {
    std::string b(n, '\0');
    for (char& c : b) c = static_cast<char>(random());
    return b;
  };
  struct Case {
    const char* what;
    std::function<std::string()> make;
  };
  const Case cases[] = {
      {"empty file", [] { return std::string(); }},
      {"truncated header", [&] { return good.substr(0, 100); }},
      {"header only", [&] { return good.substr(0, kBaseBlockSize); }},
      {"truncated bin", [&] { return good.substr(0, kBaseBlockSize + 2000); }},
      {"bad checksum", [&] { std::string b = good; b[0x1FC] ^= 0x55; return b; }},
      {"garbage", [&] { return garbage(16384); }},
      {"garbage after signature", [&] { return "regf" + garbage(16380); }},
      {"root offset beyond the end", [&] { std::string b = good; StoreLe32(&b[0x24], 0x7FFFFFF0); FixChecksum(b); return b; }},
      {"root offset inside a cell", [&] { std::string b = good; StoreLe32(&b[0x24], root + 6); FixChecksum(b); return b; }},
      {"bin size zero", [&] { std::string b = good; StoreLe32(&b[kBaseBlockSize + 8], 0); return b; }},
      {"subkey list offset wild", [&] {
         std::string b = good; StoreLe32(&b[NodeField(root, offsetof(KeyNode, subKeyList))], 0x12345678); return b; }},
      {"value list offset wild", [&] {
         std::string b = good;
         StoreLe32(&b[NodeField(root, offsetof(KeyNode, valueList))], 0x0FFFFFF8);
         StoreLe32(&b[NodeField(root, offsetof(KeyNode, valueCount))], 0x7FFFFFFF);
         return b; }},
      {"key is its own subkey", [&] {
         std::string b = good;
         StoreLe32(&b[NodeField(child, offsetof(KeyNode, subKeyList))], rootList);
         StoreLe32(&b[NodeField(child, offsetof(KeyNode, subKeyCount))], 1);
         return b; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileBytes(Path("damaged"), c.make());
    std::unique_ptr<Key> tree;
    WinError rc = ReadHiveFile(Path("damaged"), tree);
    EXPECT_TRUE(rc == kErrorBadDatabase || rc == kErrorNotRegistryFile) << rc;
    EXPECT_EQ(tree, nullptr);
  }
}

}  // namespace
}  // namespace platform::hive
