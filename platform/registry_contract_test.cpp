// The Registry seam's contract, one table run against whichever registry
// this system has: the hive registry on Linux, advapi32 on Windows (each
// through MakeScratchRegistry, so the test writes nothing of the
// machine's). What the seam promises holds on both.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/scratch_registry.h"
#include "platform/testing/under_wine.h"

namespace platform {
namespace {

WinError Set(Registry& reg, RegKey key, const std::string& name, uint32_t type,
             const std::string& data) {
  return reg.SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size()));
}

// Asks for the size first, then reads into a buffer of that size, as
// callers do; the size asked for may be larger than what is read.
WinError Get(Registry& reg, RegKey key, const std::string& name, uint32_t& type,
             std::string& data) {
  uint32_t size = 0;
  if (WinError rc = reg.QueryValue(key, name, &type, nullptr, &size)) return rc;
  data.assign(size, '\0');
  WinError rc = reg.QueryValue(key, name, &type, data.data(), &size);
  data.resize(std::min<size_t>(size, data.size()));
  return rc;
}

std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

class RegistryContractTest : public ::testing::Test {
 protected:
  std::unique_ptr<Registry> reg_ = test::MakeScratchRegistry();
};

TEST_F(RegistryContractTest, EveryValueTypeReadsBackAsWritten) {
  struct Case {
    std::string name;
    uint32_t type;
    std::string data;
  };
  const Case cases[] = {
      {"", kRegSz, std::string("default text\0", 13)},
      {"Text", kRegSz, std::string("C:\\Program Files\\App\0", 21)},
      {"Expand", kRegExpandSz, std::string("%WINDIR%\\SYSTEM\0", 16)},
      {"Multi", kRegMultiSz, std::string("one\0two\0\0", 9)},
      {"Binary", kRegBinary, AllBytes()},
      {"EmptyBinary", kRegBinary, ""},
      {"None", kRegNone, "\x01\x02"},
      {"Dword", kRegDword, std::string("\x2a\0\0\0", 4)},
      {"Qword", kRegQword, std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8)},
  };
  RegKey key;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Software\\Values", key), kErrorSuccess);
  for (const Case& c : cases) ASSERT_EQ(Set(*reg_, key, c.name, c.type, c.data), kErrorSuccess);

  RegKey again;
  ASSERT_EQ(reg_->OpenKey(kHkeyCurrentUser, "SOFTWARE\\values", kKeyRead, again), kErrorSuccess);
  std::set<std::string> enumerated;
  std::string name;
  for (uint32_t i = 0; reg_->EnumValue(again, i, name, nullptr) == kErrorSuccess; ++i) {
    enumerated.insert(name);
  }
  for (const Case& c : cases) {
    uint32_t type = 0;
    std::string data;
    EXPECT_EQ(Get(*reg_, again, c.name, type, data), kErrorSuccess) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(data, c.data) << c.name;
    EXPECT_EQ(enumerated.count(c.name), 1u) << c.name;
  }
  EXPECT_EQ(enumerated.size(), std::size(cases));
  EXPECT_EQ(reg_->CloseKey(again), kErrorSuccess);
  EXPECT_EQ(reg_->CloseKey(key), kErrorSuccess);
}

TEST_F(RegistryContractTest, SizesAndShortBuffers) {
  RegKey key;
  ASSERT_EQ(reg_->CreateKey(kHkeyLocalMachine, "Software\\Sizes", key), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "Bin", kRegBinary, "12345"), kErrorSuccess);
  uint32_t type = 0, size = 0;
  EXPECT_EQ(reg_->QueryValue(key, "bin", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(type, static_cast<uint32_t>(kRegBinary));
  char small[4];
  size = sizeof small;
  EXPECT_EQ(reg_->QueryValue(key, "Bin", &type, small, &size), kErrorMoreData);
  EXPECT_EQ(size, 5u);
  char exact[5];
  size = sizeof exact;
  EXPECT_EQ(reg_->QueryValue(key, "Bin", nullptr, exact, &size), kErrorSuccess);
  EXPECT_EQ(std::string(exact, size), "12345");
}

TEST_F(RegistryContractTest, KeysCompareWithoutCaseAndKeepTheirCase) {
  RegKey top;
  bool created = false;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Keys", top, &created), kErrorSuccess);
  EXPECT_TRUE(created);
  for (const char* name : {"beta", "Alpha", "Zulu"}) {
    RegKey k;
    ASSERT_EQ(reg_->CreateKey(top, name, k), kErrorSuccess);
    ASSERT_EQ(reg_->CloseKey(k), kErrorSuccess);
  }
  RegKey same;
  created = true;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "KEYS\\ALPHA", same, &created), kErrorSuccess);
  EXPECT_FALSE(created);

  std::set<std::string> names;
  std::string name;
  for (uint32_t i = 0; reg_->EnumKey(top, i, name) == kErrorSuccess; ++i) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"Alpha", "beta", "Zulu"}));

  ASSERT_EQ(Set(*reg_, top, "Short", kRegBinary, std::string(300, 'x')), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, top, "LongerName", kRegDword, "1234"), kErrorSuccess);
  RegKeyInfo info;
  ASSERT_EQ(reg_->QueryInfoKey(top, info), kErrorSuccess);
  EXPECT_EQ(info.subKeys, 3u);
  EXPECT_EQ(info.maxSubKeyLength, 5u);
  EXPECT_EQ(info.values, 2u);
  EXPECT_EQ(info.maxValueNameLength, 10u);
  EXPECT_EQ(info.maxValueLength, 300u);
}

TEST_F(RegistryContractTest, DeleteKeyRefusesSubkeysDeleteTreeDoesNot) {
  RegKey deep, middle;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Tree\\Middle\\Deep", deep), kErrorSuccess);
  ASSERT_EQ(reg_->CloseKey(deep), kErrorSuccess);
  ASSERT_EQ(reg_->OpenKey(kHkeyCurrentUser, "tree\\middle", kKeyAllAccess, middle),
            kErrorSuccess);
  EXPECT_EQ(reg_->DeleteKey(kHkeyCurrentUser, "Tree\\Middle"), kErrorAccessDenied);
  EXPECT_EQ(reg_->DeleteKey(middle, "DEEP"), kErrorSuccess);
  EXPECT_EQ(reg_->OpenKey(middle, "Deep", kKeyRead, deep), kErrorFileNotFound);

  // Without a name the key stays and loses its contents.
  RegKey leaf;
  ASSERT_EQ(reg_->CreateKey(middle, "A\\B", leaf), kErrorSuccess);
  ASSERT_EQ(reg_->CloseKey(leaf), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, middle, "v", kRegSz, std::string("x\0", 2)), kErrorSuccess);
  EXPECT_EQ(reg_->DeleteTree(middle, ""), kErrorSuccess);
  RegKeyInfo info;
  ASSERT_EQ(reg_->QueryInfoKey(middle, info), kErrorSuccess);
  EXPECT_EQ(info.subKeys + info.values, 0u);
  ASSERT_EQ(reg_->CloseKey(middle), kErrorSuccess);

  EXPECT_EQ(reg_->DeleteTree(kHkeyCurrentUser, "TREE"), kErrorSuccess);
  RegKey none;
  EXPECT_EQ(reg_->OpenKey(kHkeyCurrentUser, "Tree", kKeyRead, none), kErrorFileNotFound);
}

// Each failure with the Windows error number the components test.
TEST_F(RegistryContractTest, FailuresGiveTheirWindowsErrors) {
  RegKey key, readOnly;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Errors\\Sub", key), kErrorSuccess);
  ASSERT_EQ(reg_->CloseKey(key), kErrorSuccess);
  ASSERT_EQ(reg_->OpenKey(kHkeyCurrentUser, "Errors", kKeyAllAccess, key), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "v", kRegSz, std::string("x\0", 2)), kErrorSuccess);
  ASSERT_EQ(reg_->OpenKey(kHkeyCurrentUser, "Errors", kKeyRead, readOnly), kErrorSuccess);
  RegKey out;
  std::string name;
  uint32_t size = 0;
  struct Case {
    const char* what;
    std::function<WinError()> call;
    WinError expected;
    // Wine's answer where it differs from Windows' documented one.
    std::optional<WinError> wine = std::nullopt;
  };
  const Case cases[] = {
      {"open a missing key", [&] { return reg_->OpenKey(key, "Missing", kKeyRead, out); },
       kErrorFileNotFound},
      {"open below a missing key",
       [&] { return reg_->OpenKey(kHkeyCurrentUser, "Nowhere\\At\\All", kKeyRead, out); },
       kErrorFileNotFound},
      {"delete a missing key", [&] { return reg_->DeleteKey(key, "Missing"); },
       kErrorFileNotFound},
      {"delete a key with subkeys", [&] { return reg_->DeleteKey(kHkeyCurrentUser, "Errors"); },
       kErrorAccessDenied},
      {"delete a missing tree", [&] { return reg_->DeleteTree(key, "Missing"); },
       kErrorFileNotFound},
      {"query a missing value",
       [&] { return reg_->QueryValue(key, "Missing", nullptr, nullptr, &size); },
       kErrorFileNotFound},
      {"query the unset default value",
       [&] { return reg_->QueryValue(key, "", nullptr, nullptr, &size); }, kErrorFileNotFound},
      {"delete a missing value", [&] { return reg_->DeleteValue(key, "Missing"); },
       kErrorFileNotFound},
      {"enumerate past the last key", [&] { return reg_->EnumKey(key, 1, name); },
       kErrorNoMoreItems},
      {"enumerate past the last value", [&] { return reg_->EnumValue(key, 1, name, nullptr); },
       kErrorNoMoreItems},
      {"set through a read-only handle", [&] { return Set(*reg_, readOnly, "v", kRegSz, "y"); },
       kErrorAccessDenied},
      {"delete through a read-only handle", [&] { return reg_->DeleteValue(readOnly, "v"); },
       kErrorAccessDenied},
      // Wine creates the key below a handle opened for reading only.
      {"create below a read-only handle", [&] { return reg_->CreateKey(readOnly, "New", out); },
       kErrorAccessDenied, kErrorSuccess},
      {"value name with NUL", [&] { return Set(*reg_, key, std::string("a\0b", 3), kRegSz, "x"); },
       kErrorInvalidParameter},
      {"key name with NUL",
       [&] { return reg_->CreateKey(key, std::string("a\0b", 3), out); }, kErrorInvalidParameter},
      {"data missing", [&] { return reg_->SetValue(key, "v", kRegBinary, nullptr, 4); },
       kErrorInvalidParameter},
  };
  const bool underWine = test::UnderWine();
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), underWine && c.wine ? *c.wine : c.expected) << c.what;
  }
  if (underWine) {
    ASSERT_EQ(reg_->CloseKey(out), kErrorSuccess);
    ASSERT_EQ(reg_->DeleteKey(key, "New"), kErrorSuccess);
  }

  // Nothing of it changed the key.
  uint32_t type = 0;
  std::string data;
  EXPECT_EQ(Get(*reg_, key, "v", type, data), kErrorSuccess);
  EXPECT_EQ(data, std::string("x\0", 2));
  EXPECT_EQ(reg_->EnumKey(key, 0, name), kErrorSuccess);
  EXPECT_EQ(name, "Sub");
  EXPECT_EQ(reg_->CloseKey(readOnly), kErrorSuccess);
  EXPECT_EQ(reg_->CloseKey(key), kErrorSuccess);
}

}  // namespace
}  // namespace platform
