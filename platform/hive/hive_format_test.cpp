#include "platform/hive/hive_format.h"

#include <gtest/gtest.h>

#include "platform/byte_order.h"
#include "platform/hive/hive_file.h"
#include "platform/testing/registry_test_support.h"

namespace platform::hive {
namespace {

TEST(HiveFormat, EmptyHiveHasTheBaseBlockAndOneBinWithAValidChecksum) {
  const std::string hive = MakeEmptyHive("GROUPS");
  ASSERT_EQ(hive.size(), 8192u);
  EXPECT_EQ(hive.substr(0, 4), "regf");
  EXPECT_EQ(hive.substr(4096, 4), "hbin");
  EXPECT_EQ(LoadLe32(&hive[0x28]), 4096u);  // bins data size
  uint32_t sum = 0;
  for (size_t at = 0; at < 0x1FC; at += 4) sum ^= LoadLe32(&hive[at]);
  EXPECT_EQ(LoadLe32(&hive[0x1FC]), sum);

  // The cells tile the bin exactly: allocated (negative sizes) then one free cell.
  size_t at = 4096 + 32;
  int allocated = 0;
  while (at < hive.size()) {
    int32_t size = static_cast<int32_t>(LoadLe32(&hive[at]));
    ASSERT_NE(size, 0);
    if (size < 0) ++allocated;
    at += static_cast<size_t>(size < 0 ? -size : size);
  }
  EXPECT_EQ(at, hive.size());
  EXPECT_EQ(allocated, 2);  // root key and security cell
}

// hivex adds keys only where it finds a security cell to inherit; a hive
// that takes keys and values and reads back proves the layout is whole.
TEST(HiveFormat, EmptyHiveTakesKeysAndValues) {
  test::ScratchDir dir;
  const std::string path = dir.path() + "/h";
  test::WriteFileBytes(path, MakeEmptyHive("ROOT"));
  std::unique_ptr<Key> tree;
  ASSERT_EQ(ReadHiveFile(path, tree), kErrorSuccess);
  EXPECT_TRUE(tree->subKeys().empty());
  EXPECT_TRUE(tree->values().empty());

  tree->SetValue("top", 4, std::string("\x01\x00\x00\x00", 4));
  Key& child = tree->AddSubKey(std::make_unique<Key>("Child", "Child"));
  child.SetValue("", 3, "xyz");
  ASSERT_EQ(WriteHiveFile(*tree, path, WriteMode::kReplace), kErrorSuccess);
  std::unique_ptr<Key> back;
  ASSERT_EQ(ReadHiveFile(path, back), kErrorSuccess);
  ASSERT_EQ(back->subKeys().size(), 1u);
  EXPECT_EQ(back->subKeys()[0]->name(), "Child");
  ASSERT_NE(back->subKeys()[0]->FindValue(""), nullptr);
  EXPECT_EQ(back->subKeys()[0]->FindValue("")->data, "xyz");
  ASSERT_NE(back->FindValue("TOP"), nullptr);
}

TEST(HiveFormat, RootNameIsCutToPrintableAscii) {
  const std::string hive = MakeEmptyHive(std::string("a\\b\xE9") + std::string(300, 'x'));
  const size_t nameLengthAt = 4096 + 32 + 4 + offsetof(KeyNode, nameLength);
  EXPECT_EQ(LoadLe16(&hive[nameLengthAt]), 255);
  EXPECT_EQ(hive.substr(nameLengthAt + 4, 4), "a_b_");
}

}  // namespace
}  // namespace platform::hive
