#include "pobatch/reg_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/scratch_registry.h"
#include "pobatch/testing/reg_file_reader.h"

namespace pobatch {
namespace {

using platform::RegKey;

std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

TEST(FormatRegValue, EachForm) {
  struct Case {
    const char* what;
    std::string name;
    uint32_t type;
    std::string data;
    std::string expected;
  } cases[] = {
      {"text", "Name", 1, Sz("Admins"), "\"Name\"=\"Admins\""},
      {"default value", "", 1, Sz("x"), "@=\"x\""},
      {"escapes", "a\\\"b", 1, Sz("C:\\\"q\""), "\"a\\\\\\\"b\"=\"C:\\\\\\\"q\\\"\""},
      {"empty text", "e", 1, Sz(""), "\"e\"=\"\""},
      {"text without NUL", "t", 1, "ab", "\"t\"=hex(1):61,62"},
      {"NUL inside text", "t", 1, std::string("a\0b\0", 4), "\"t\"=hex(1):61,00,62,00"},
      {"line feed in text", "t", 1, Sz("a\nb"), "\"t\"=hex(1):61,0a,62,00"},
      {"no data", "t", 1, "", "\"t\"=hex(1):"},
      {"dword", "NextKey", 4, std::string("\x04\x00\x00\x00", 4), "\"NextKey\"=dword:00000004"},
      {"dword high bit", "d", 4, "\xff\xfe\xfd\xfc", "\"d\"=dword:fcfdfeff"},
      {"short dword", "d", 4, "\x01\x02", "\"d\"=hex(4):01,02"},
      {"binary", "b", 3, std::string("\x00\xff\x10", 3), "\"b\"=hex:00,ff,10"},
      {"expand", "p", 2, Sz("%A%"), "\"p\"=hex(2):25,41,25,00"},
      {"multi", "m", 7, std::string("a\0\0", 3), "\"m\"=hex(7):61,00,00"},
      {"qword", "q", 11, std::string(8, '\x01'), "\"q\"=hex(b):01,01,01,01,01,01,01,01"},
      {"none", "n", 0, "", "\"n\"=hex(0):"},
      {"large type", "x", 0x12345678, "\x01", "\"x\"=hex(12345678):01"},
  };
  for (const Case& c : cases) {
    std::string lines;
    ASSERT_TRUE(FormatRegValue(c.name, c.type, c.data, lines)) << c.what;
    EXPECT_EQ(lines, c.expected) << c.what;
  }
  std::string lines;
  EXPECT_FALSE(FormatRegValue("two\nlines", 1, Sz("x"), lines));
  EXPECT_FALSE(FormatRegValue("cr\r", 1, Sz("x"), lines));
}

TEST(FormatRegValue, LongListsWrapAt80Columns) {
  for (size_t nameLength : {1, 20, 60, 75, 90}) {
    for (size_t size : {25, 26, 27, 100, 1000}) {
      const std::string name(nameLength, 'n');
      std::string data;
      for (size_t i = 0; i < size; ++i) data += static_cast<char>(i);
      std::string lines;
      ASSERT_TRUE(FormatRegValue(name, 3, data, lines));
      std::istringstream in(lines + "\r\n");
      std::string line;
      size_t count = 0;
      while (std::getline(in, line)) {
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        // Only a first line whose name alone is long may exceed the width.
        if (count > 0 || nameLength < 70) {
          EXPECT_LE(line.size(), 80u) << line;
        }
        if (count > 0) {
          EXPECT_EQ(line.compare(0, 2, "  "), 0) << line;
        }
        ++count;
      }
      EXPECT_GT(count, size > 30 ? 1u : 0u);
      std::vector<test::RegFileKey> keys;
      std::string error;
      ASSERT_TRUE(test::ReadRegFile("REGEDIT4\r\n\r\n[K]\r\n" + lines + "\r\n\r\n", keys, error))
          << error;
      ASSERT_EQ(keys.size(), 1u);
      EXPECT_EQ(keys[0].values, (std::vector<test::RegFileValue>{{name, 3, data}}));
    }
  }
}

class FormatRegFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegKey key = 0;
    ASSERT_EQ(registry_->CreateKey(platform::kHkeyLocalMachine, "Top\\B", key), 0);
    Set(key, "", 1, Sz("default"));
    (void)registry_->CloseKey(key);
    ASSERT_EQ(registry_->CreateKey(platform::kHkeyLocalMachine, "Top\\A\\Deep", key), 0);
    Set(key, "n", 4, std::string("\x2a\0\0\0", 4));
    (void)registry_->CloseKey(key);
    ASSERT_EQ(registry_->CreateKey(platform::kHkeyLocalMachine, "Top", key), 0);
    Set(key, "Name", 1, Sz("value"));
    (void)registry_->CloseKey(key);
  }
  void Set(RegKey key, const std::string& name, uint32_t type, const std::string& data) {
    ASSERT_EQ(registry_->SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())),
              0);
  }

  std::unique_ptr<platform::Registry> registry_ = platform::test::MakeScratchRegistry();
};

TEST_F(FormatRegFileTest, KeysDepthFirstWithTheirValues) {
  std::string text;
  ASSERT_EQ(FormatRegFile(*registry_, "HKEY_LOCAL_MACHINE\\Top", nullptr, 0, text), 0);
  EXPECT_EQ(text,
            "REGEDIT4\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Top]\r\n\"Name\"=\"value\"\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Top\\A]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Top\\A\\Deep]\r\n\"n\"=dword:0000002a\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Top\\B]\r\n@=\"default\"\r\n\r\n");
  // The short root name, a trailing backslash and the policy root.
  std::string policy;
  ASSERT_EQ(FormatRegFile(*registry_, "hklm\\Top\\", "%[PolicyKey]", kExportPolicyRoot, policy), 0);
  std::string expected = text;
  for (size_t at; (at = expected.find("HKEY_LOCAL_MACHINE\\Top")) != std::string::npos;) {
    expected.replace(at, 22, "%[PolicyKey]");
  }
  EXPECT_EQ(policy, expected);
}

TEST_F(FormatRegFileTest, Refusals) {
  RegKey key = 0;
  ASSERT_EQ(registry_->CreateKey(platform::kHkeyLocalMachine, "Bad", key), 0);
  Set(key, "line\nfeed", 1, Sz("x"));
  (void)registry_->CloseKey(key);
  struct Case {
    const char* keyName;
    const char* policyKey;
    uint32_t flags;
    platform::WinError expected;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\Missing", nullptr, 0, platform::kErrorFileNotFound},
      {"HKEY_NOWHERE\\Top", nullptr, 0, platform::kErrorInvalidParameter},
      {"HKEY_LOCAL_MACHINE\\Top", nullptr, 0x2, platform::kErrorInvalidParameter},
      {"HKEY_LOCAL_MACHINE\\Top", nullptr, kExportPolicyRoot, platform::kErrorInvalidParameter},
      {"HKEY_LOCAL_MACHINE\\Top", "a\nb", kExportPolicyRoot, platform::kErrorInvalidParameter},
      {"HKEY_LOCAL_MACHINE\\Bad", nullptr, 0, kErrorInvalidData},
  };
  for (const Case& c : cases) {
    std::string text = "unchanged";
    EXPECT_EQ(FormatRegFile(*registry_, c.keyName, c.policyKey, c.flags, text), c.expected)
        << c.keyName << " " << c.flags;
    EXPECT_EQ(text, "unchanged");
  }
}

TEST_F(FormatRegFileTest, ReadsBackAsWritten) {
  RegKey key = 0;
  ASSERT_EQ(registry_->CreateKey(platform::kHkeyLocalMachine, "Top\\Mixed [x] \"q\"", key), 0);
  std::string big;
  for (int i = 0; i < 3000; ++i) big += static_cast<char>(i * 7);
  Set(key, "big", 3, big);
  Set(key, "quote\"back\\slash", 1, Sz("a\\b\"c"));
  Set(key, "=hex:", 2, Sz("%PATH%"));
  Set(key, "crlf", 1, Sz("a\r\nb"));
  Set(key, "odd", 4, "\x01\x02\x03");
  (void)registry_->CloseKey(key);
  std::string text;
  ASSERT_EQ(FormatRegFile(*registry_, "HKEY_LOCAL_MACHINE\\Top", nullptr, 0, text), 0);
  std::vector<test::RegFileKey> keys;
  std::string error;
  ASSERT_TRUE(test::ReadRegFile(text, keys, error)) << error;
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[4].path, "HKEY_LOCAL_MACHINE\\Top\\Mixed [x] \"q\"");
  const std::vector<test::RegFileValue> expected = {
      {"=hex:", 2, Sz("%PATH%")},
      {"big", 3, big},
      {"crlf", 1, Sz("a\r\nb")},
      {"odd", 4, "\x01\x02\x03"},
      {"quote\"back\\slash", 1, Sz("a\\b\"c")},
  };
  std::vector<test::RegFileValue> got = keys[4].values;
  std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace pobatch
