#include "platform/hive/registry_hive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/hive/hive_file.h"
#include "platform/testing/registry_test_support.h"
#include "platform/text.h"

namespace platform {
namespace {

using test::OpenRegistry;
using test::RunInChildProcess;

WinError Set(Registry& reg, RegKey key, const std::string& name, uint32_t type, const std::string& data) {
  return reg.SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size()));
}

// Asks for the size first, then reads, as callers do.
WinError Get(Registry& reg, RegKey key, const std::string& name, uint32_t& type, std::string& data) {
  uint32_t size = 0;
  if (WinError rc = reg.QueryValue(key, name, &type, nullptr, &size)) return rc;
  data.assign(size, '\0');
  WinError rc = reg.QueryValue(key, name, &type, data.data(), &size);
  data.resize(size);
  return rc;
}

struct ValueCase {
  std::string name;
  uint32_t type;
  std::string data;
};

std::string AllBytes() {
  std::string b;
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<char>(i));
  return b;
}

std::string Repeat(const std::string& unit, size_t length) {
  std::string s;
  while (s.size() < length) s += unit;
  s.resize(length);
  return s;
}

// Every value type, empty and maximal data, the default value and names in
// Windows-1252 beyond ASCII (the five bytes the code page leaves unassigned
// included).
std::vector<ValueCase> RoundTripCases() {
  return {
      {"", kRegSz, std::string("default text\0", 13)},
      {"None", kRegNone, ""},
      {"NoneWithData", kRegNone, "\x01\x02"},
      {"Text", kRegSz, std::string("C:\\Program Files\\App\0", 21)},
      {"EmptyText", kRegSz, ""},
      {"Expand", kRegExpandSz, std::string("%WINDIR%\\SYSTEM\0", 16)},
      {"Binary", kRegBinary, AllBytes()},
      {"EmptyBinary", kRegBinary, ""},
      {"Dword", kRegDword, std::string("\x2a\0\0\0", 4)},
      {"DwordBigEndian", kRegDwordBigEndian, std::string("\0\0\0\x2a", 4)},
      {"Link", kRegLink, "\\Registry\\Machine\\Software\\Target"},
      {"Multi", kRegMultiSz, std::string("one\0two \xE9t\xE9\0\0", 14)},
      {"Resources", kRegResourceList, std::string("\x01\0\0\0\x05\0\0\0", 8)},
      {"Qword", kRegQword, std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8)},
      {"OwnType", 0x12345, "raw"},
      {"Caf\xE9 \x80\xFF\x9F\x8A", kRegSz, "\xC9t\xE9 \x80\x81\x8D\x8F\x90\x9D\xFF"},
      {"MaxBinary", kRegBinary, Repeat(AllBytes(), hive::kMaxValueDataBytes)},
      {"MaxText", kRegSz, Repeat("Text \xE9\x80\x9F ", hive::kMaxValueDataBytes / 2)},
      {std::string(hive::kMaxValueNameChars, 'n'), kRegDword, std::string("\1\2\3\4", 4)},
  };
}

const std::string kRoundTripKey = "Software\\Caf\xE9\\" + std::string(255, 'K');

class RegistryTest : public ::testing::Test {
 protected:
  test::ScratchDir dir_;
  std::unique_ptr<HiveRegistry> reg_ = OpenRegistry(dir_.path());
};

TEST_F(RegistryTest, EveryValueTypeSurvivesAReloadInAnotherProcess) {
  RegKey key;
  bool created = false;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, kRoundTripKey, key, &created), kErrorSuccess);
  EXPECT_TRUE(created);
  const std::vector<ValueCase> cases = RoundTripCases();
  for (const ValueCase& c : cases) ASSERT_EQ(Set(*reg_, key, c.name, c.type, c.data), kErrorSuccess) << c.name;

  std::string report = RunInChildProcess([&]() -> std::string {
    auto fresh = OpenRegistry(dir_.path());
    RegKey k;
    // Names match whatever their case, in Windows-1252 (é and É, ÿ and Ÿ).
    if (WinError rc = fresh->OpenKey(kHkeyCurrentUser, ToUpper1252(kRoundTripKey), kKeyRead, k)) {
      return "open: " + std::to_string(rc);
    }
    std::string problems;
    for (size_t i = 0; i < cases.size(); ++i) {
      const ValueCase& c = cases[i];
      uint32_t type = 0;
      std::string data;
      WinError rc = Get(*fresh, k, ToUpper1252(c.name), type, data);
      if (rc != kErrorSuccess || type != c.type || data != c.data) {
        problems += "value '" + c.name.substr(0, 20) + "': rc " + std::to_string(rc) + " type " +
                    std::to_string(type) + " size " + std::to_string(data.size()) + "\n";
      }
      std::string name;
      if (fresh->EnumValue(k, static_cast<uint32_t>(i), name, &type) != kErrorSuccess || name != c.name) {
        problems += "enumerated name " + std::to_string(i) + " is '" + name.substr(0, 20) + "'\n";
      }
    }
    std::string ignored;
    if (fresh->EnumValue(k, static_cast<uint32_t>(cases.size()), ignored, nullptr) != kErrorNoMoreItems) {
      problems += "enumeration does not end\n";
    }
    return problems;
  });
  EXPECT_EQ(report, "");
}

TEST_F(RegistryTest, QueryReportsMoreDataWithTheSizeAndNotFound) {
  RegKey key;
  ASSERT_EQ(reg_->CreateKey(kHkeyLocalMachine, "Software\\Q", key), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "Path", kRegSz, std::string("C:\\X\0", 5)), kErrorSuccess);

  uint32_t type = 0, size = 0;
  EXPECT_EQ(reg_->QueryValue(key, "path", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(type, static_cast<uint32_t>(kRegSz));
  char small[4];
  size = sizeof small;
  EXPECT_EQ(reg_->QueryValue(key, "Path", &type, small, &size), kErrorMoreData);
  EXPECT_EQ(size, 5u);
  char exact[5];
  size = sizeof exact;
  EXPECT_EQ(reg_->QueryValue(key, "Path", nullptr, exact, &size), kErrorSuccess);
  EXPECT_EQ(std::string(exact, size), std::string("C:\\X\0", 5));
  EXPECT_EQ(reg_->QueryValue(key, "Path", nullptr, exact, nullptr), kErrorInvalidParameter);

  EXPECT_EQ(reg_->QueryValue(key, "Missing", &type, nullptr, &size), kErrorFileNotFound);
  EXPECT_EQ(reg_->QueryValue(key, "", &type, nullptr, &size), kErrorFileNotFound);  // no default value set
  RegKey none;
  EXPECT_EQ(reg_->OpenKey(kHkeyLocalMachine, "Software\\Q\\Missing", kKeyRead, none), kErrorFileNotFound);
  EXPECT_EQ(reg_->OpenKey(kHkeyLocalMachine, "Nowhere\\At\\All", kKeyRead, none), kErrorFileNotFound);
  EXPECT_EQ(reg_->DeleteValue(key, "Missing"), kErrorFileNotFound);
  EXPECT_EQ(reg_->DeleteValue(key, "PATH"), kErrorSuccess);
  EXPECT_EQ(reg_->QueryValue(key, "Path", &type, nullptr, &size), kErrorFileNotFound);
}

TEST_F(RegistryTest, KeysCompareWithoutCaseKeepTheirCaseAndEnumerateInOrder) {
  RegKey top;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Keys", top), kErrorSuccess);
  for (const char* name : {"beta", "Alpha", "\xE9t\xE9", "gamma", "Zulu"}) {
    RegKey k;
    ASSERT_EQ(reg_->CreateKey(top, name, k), kErrorSuccess);
    ASSERT_EQ(reg_->CloseKey(k), kErrorSuccess);
  }
  RegKey again;
  bool created = true;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "KEYS\\\xC9T\xC9\\", again, &created), kErrorSuccess);
  EXPECT_FALSE(created);

  std::vector<std::string> names;
  std::string name;
  for (uint32_t i = 0; reg_->EnumKey(top, i, name) == kErrorSuccess; ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma", "Zulu", "\xE9t\xE9"}));

  ASSERT_EQ(Set(*reg_, top, "Short", kRegBinary, "123456"), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, top, "LongerName", kRegSz, std::string("ten chars\0", 10)), kErrorSuccess);
  RegKeyInfo info;
  ASSERT_EQ(reg_->QueryInfoKey(top, info), kErrorSuccess);
  EXPECT_EQ(info.subKeys, 5u);
  EXPECT_EQ(info.maxSubKeyLength, 5u);
  EXPECT_EQ(info.values, 2u);
  EXPECT_EQ(info.maxValueNameLength, 10u);
  EXPECT_EQ(info.maxValueLength, 10u);  // ANSI size, not the 20 bytes in the file
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysDeleteTreeDoesNot) {
  RegKey deep, middle;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Tree\\Middle\\Deep", deep), kErrorSuccess);
  ASSERT_EQ(reg_->OpenKey(kHkeyCurrentUser, "tree\\middle", kKeyAllAccess, middle), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, deep, "v", kRegDword, "1234"), kErrorSuccess);

  EXPECT_EQ(reg_->DeleteKey(kHkeyCurrentUser, "Tree\\Middle"), kErrorAccessDenied);
  EXPECT_EQ(reg_->DeleteKey(kHkeyCurrentUser, "Tree\\Nothing"), kErrorFileNotFound);
  EXPECT_EQ(reg_->DeleteKey(middle, "DEEP"), kErrorSuccess);
  EXPECT_EQ(reg_->QueryValue(deep, "v", nullptr, nullptr, nullptr), kErrorKeyDeleted);  // the key is gone
  EXPECT_EQ(Set(*reg_, deep, "v", kRegDword, "1234"), kErrorKeyDeleted);
  EXPECT_EQ(reg_->CloseKey(deep), kErrorSuccess);

  RegKey leaf;
  ASSERT_EQ(reg_->CreateKey(middle, "A\\B\\C", leaf), kErrorSuccess);
  EXPECT_EQ(reg_->DeleteTree(kHkeyCurrentUser, "TREE"), kErrorSuccess);
  RegKey none;
  EXPECT_EQ(reg_->OpenKey(kHkeyCurrentUser, "Tree", kKeyRead, none), kErrorFileNotFound);
  EXPECT_EQ(reg_->DeleteTree(kHkeyCurrentUser, "Tree"), kErrorFileNotFound);
  EXPECT_EQ(reg_->CreateKey(middle, "Again", none), kErrorKeyDeleted);

  // Without a name the key stays and loses its contents.
  RegKey keep;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Keep\\Sub", keep), kErrorSuccess);
  ASSERT_EQ(reg_->OpenKey(kHkeyCurrentUser, "Keep", kKeyAllAccess, keep), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, keep, "v", kRegSz, "x"), kErrorSuccess);
  EXPECT_EQ(reg_->DeleteTree(keep, ""), kErrorSuccess);
  RegKeyInfo info;
  ASSERT_EQ(reg_->QueryInfoKey(keep, info), kErrorSuccess);
  EXPECT_EQ(info.subKeys + info.values, 0u);
}

TEST_F(RegistryTest, HandlesCarryTheirAccess) {
  RegKey writable, readOnly, writeOnly;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Access", writable), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, writable, "v", kRegSz, "x"), kErrorSuccess);
  ASSERT_EQ(reg_->OpenKey(kHkeyCurrentUser, "Access", kKeyRead, readOnly), kErrorSuccess);
  ASSERT_EQ(reg_->OpenKey(kHkeyCurrentUser, "Access", kKeyWrite, writeOnly), kErrorSuccess);
  EXPECT_EQ(Set(*reg_, readOnly, "v", kRegSz, "y"), kErrorAccessDenied);
  EXPECT_EQ(reg_->DeleteValue(readOnly, "v"), kErrorAccessDenied);
  RegKey sub;
  EXPECT_EQ(reg_->CreateKey(readOnly, "Sub", sub), kErrorAccessDenied);
  uint32_t size = 0;
  EXPECT_EQ(reg_->QueryValue(writeOnly, "v", nullptr, nullptr, &size), kErrorAccessDenied);
  EXPECT_EQ(reg_->QueryValue(readOnly, "v", nullptr, nullptr, &size), kErrorSuccess);

  EXPECT_EQ(reg_->CloseKey(readOnly), kErrorSuccess);
  EXPECT_EQ(reg_->CloseKey(readOnly), kErrorInvalidHandle);
  EXPECT_EQ(reg_->QueryValue(readOnly, "v", nullptr, nullptr, &size), kErrorInvalidHandle);
  EXPECT_EQ(reg_->CloseKey(kHkeyLocalMachine), kErrorSuccess);
}

TEST_F(RegistryTest, ClassesRootIsLocalMachineSoftwareClasses) {
  std::string name;
  EXPECT_EQ(reg_->EnumKey(kHkeyClassesRoot, 0, name), kErrorNoMoreItems);  // before the key exists
  uint32_t size = 0;
  EXPECT_EQ(reg_->QueryValue(kHkeyClassesRoot, "", nullptr, nullptr, &size), kErrorFileNotFound);
  RegKey key;
  EXPECT_EQ(reg_->OpenKey(kHkeyClassesRoot, ".txt", kKeyRead, key), kErrorFileNotFound);

  ASSERT_EQ(reg_->CreateKey(kHkeyClassesRoot, ".txt", key), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "", kRegSz, std::string("txtfile\0", 8)), kErrorSuccess);
  RegKey viaMachine;
  ASSERT_EQ(reg_->OpenKey(kHkeyLocalMachine, "SOFTWARE\\Classes\\.TXT", kKeyRead, viaMachine), kErrorSuccess);
  uint32_t type;
  std::string data;
  ASSERT_EQ(Get(*reg_, viaMachine, "", type, data), kErrorSuccess);
  EXPECT_EQ(data, std::string("txtfile\0", 8));
  ASSERT_EQ(reg_->EnumKey(kHkeyClassesRoot, 0, name), kErrorSuccess);
  EXPECT_EQ(name, ".txt");
}

// The machine reports the NT platform, which has no HKEY_DYN_DATA: every use
// of that root fails, while HKEY_CURRENT_CONFIG is a root like the others.
TEST_F(RegistryTest, DynDataDoesNotExistCurrentConfigDoes) {
  RegKey key;
  EXPECT_EQ(reg_->OpenKey(kHkeyDynData, "", kKeyRead, key), kErrorInvalidHandle);
  EXPECT_EQ(reg_->OpenKey(kHkeyDynData, "PerfStats", kKeyRead, key), kErrorInvalidHandle);
  EXPECT_EQ(reg_->CreateKey(kHkeyDynData, "PerfStats", key), kErrorInvalidHandle);
  RegKeyInfo info;
  EXPECT_EQ(reg_->QueryInfoKey(kHkeyDynData, info), kErrorInvalidHandle);

  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentConfig, "System\\Video", key), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "Big", kRegBinary, std::string(300, 'x')), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "Small", kRegDword, std::string(4, '\0')), kErrorSuccess);
  ASSERT_EQ(reg_->QueryInfoKey(key, info), kErrorSuccess);
  EXPECT_EQ(info.maxValueLength, 300u);  // the largest value's data, whichever holds it
}

TEST_F(RegistryTest, LimitsAreRefusedWithInvalidParameterAndHarmNothing) {
  RegKey key;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Limits", key), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "Kept", kRegSz, "still here"), kErrorSuccess);
  const std::string tooLongName(hive::kMaxKeyNameChars + 1, 'k');
  struct Case {
    const char* what;
    std::function<WinError()> call;
  };
  RegKey out;
  const Case cases[] = {
      {"binary data", [&] { return Set(*reg_, key, "v", kRegBinary, std::string(hive::kMaxValueDataBytes + 1, 'x')); }},
      {"text data", [&] { return Set(*reg_, key, "v", kRegSz, std::string(hive::kMaxValueDataBytes / 2 + 1, 't')); }},
      {"value name", [&] { return Set(*reg_, key, std::string(hive::kMaxValueNameChars + 1, 'n'), kRegSz, "x"); }},
      {"value name with NUL", [&] { return Set(*reg_, key, std::string("a\0b", 3), kRegSz, "x"); }},
      {"data missing", [&] { return reg_->SetValue(key, "v", kRegBinary, nullptr, 4); }},
      {"key name", [&] { return reg_->CreateKey(key, tooLongName, out); }},
      {"key name in a path", [&] { return reg_->CreateKey(key, "ok\\" + tooLongName + "\\ok", out); }},
      {"empty name in a path", [&] { return reg_->CreateKey(key, "a\\\\b", out); }},
      {"leading backslash", [&] { return reg_->CreateKey(key, "\\a", out); }},
      {"key name with NUL", [&] { return reg_->CreateKey(key, std::string("a\0b", 3), out); }},
      {"opening a too long name", [&] { return reg_->OpenKey(key, tooLongName, kKeyRead, out); }},
      {"hive name with backslash", [&] { return reg_->LoadKey(kHkeyLocalMachine, "a\\b", "C:\\h"); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), kErrorInvalidParameter) << c.what;

  // The hive is whole and still takes writes.
  std::unique_ptr<hive::Key> tree;
  ASSERT_EQ(hive::ReadHiveFile(reg_->RootHivePath(kHkeyCurrentUser), tree), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "After", kRegSz, "x"), kErrorSuccess);
  auto fresh = OpenRegistry(dir_.path());
  RegKey again;
  ASSERT_EQ(fresh->OpenKey(kHkeyCurrentUser, "Limits", kKeyRead, again), kErrorSuccess);
  uint32_t type;
  std::string data;
  EXPECT_EQ(Get(*fresh, again, "Kept", type, data), kErrorSuccess);
  EXPECT_EQ(data, "still here");
  RegKeyInfo info;
  ASSERT_EQ(fresh->QueryInfoKey(again, info), kErrorSuccess);
  EXPECT_EQ(info.values, 2u);
  EXPECT_EQ(info.subKeys, 0u);
}

TEST_F(RegistryTest, ChangesByAnotherRegistryAreSeen) {
  auto other = OpenRegistry(dir_.path());
  RegKey mine, theirs;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentConfig, "Shared", mine), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, mine, "v", kRegSz, "first"), kErrorSuccess);
  ASSERT_EQ(other->OpenKey(kHkeyCurrentConfig, "Shared", kKeyAllAccess, theirs), kErrorSuccess);
  uint32_t type;
  std::string data;
  ASSERT_EQ(Get(*other, theirs, "v", type, data), kErrorSuccess);
  EXPECT_EQ(data, "first");

  ASSERT_EQ(Set(*other, theirs, "v", kRegSz, "second"), kErrorSuccess);
  ASSERT_EQ(Get(*reg_, mine, "v", type, data), kErrorSuccess);
  EXPECT_EQ(data, "second");
  ASSERT_EQ(other->DeleteTree(kHkeyCurrentConfig, "Shared"), kErrorSuccess);
  EXPECT_EQ(Get(*reg_, mine, "v", type, data), kErrorKeyDeleted);
}

TEST_F(RegistryTest, TwoProcessesWritingOneRootLoseNothing) {
  constexpr int kPerProcess = 40;
  auto writer = [&](const std::string& tag) {
    return [&, tag]() -> std::string {
      auto reg = OpenRegistry(dir_.path());
      RegKey k;
      if (WinError rc = reg->CreateKey(kHkeyLocalMachine, "Software\\Shared", k)) return "create " + std::to_string(rc);
      for (int i = 0; i < kPerProcess; ++i) {
        std::string name = tag + std::to_string(i);
        if (WinError rc = Set(*reg, k, name, kRegSz, name)) return "set " + std::to_string(rc);
        RegKey sub;
        if (i % 10 == 0 && reg->CreateKey(k, name, sub) != kErrorSuccess) return "subkey";
      }
      return "";
    };
  };
  std::string reportA, reportB;
  // The two writers run at the same time: each in its own child process.
  pid_t helper = fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) _exit(RunInChildProcess(writer("b")).empty() ? 0 : 1);
  reportA = RunInChildProcess(writer("a"));
  int status = 0;
  waitpid(helper, &status, 0);
  EXPECT_EQ(reportA, "");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  RegKey k;
  ASSERT_EQ(reg_->OpenKey(kHkeyLocalMachine, "Software\\Shared", kKeyRead, k), kErrorSuccess);
  RegKeyInfo info;
  ASSERT_EQ(reg_->QueryInfoKey(k, info), kErrorSuccess);
  EXPECT_EQ(info.values, 2u * kPerProcess);
  EXPECT_EQ(info.subKeys, 2u * kPerProcess / 10);
  for (const char* tag : {"a", "b"}) {
    for (int i = 0; i < kPerProcess; ++i) {
      std::string name = tag + std::to_string(i), data;
      uint32_t type;
      EXPECT_EQ(Get(*reg_, k, name, type, data), kErrorSuccess) << name;
      EXPECT_EQ(data, name);
    }
  }
}

TEST_F(RegistryTest, DamagedRootHiveIsReportedAndLeftAlone) {
  RegKey key;
  ASSERT_EQ(reg_->CreateKey(kHkeyCurrentUser, "Before", key), kErrorSuccess);
  ASSERT_EQ(reg_->CreateKey(kHkeyLocalMachine, "Other", key), kErrorSuccess);
  const std::string path = reg_->RootHivePath(kHkeyCurrentUser);
  std::string bytes = test::ReadFileBytes(path);
  bytes.resize(5000);  // cut inside the first bin
  test::WriteFileBytes(path, bytes);

  auto fresh = OpenRegistry(dir_.path());
  EXPECT_EQ(fresh->OpenKey(kHkeyCurrentUser, "Before", kKeyRead, key), kErrorBadDatabase);
  EXPECT_EQ(fresh->CreateKey(kHkeyCurrentUser, "New", key), kErrorBadDatabase);
  EXPECT_EQ(Set(*fresh, kHkeyCurrentUser, "v", kRegSz, "x"), kErrorBadDatabase);
  EXPECT_EQ(test::ReadFileBytes(path), bytes);
  EXPECT_EQ(fresh->OpenKey(kHkeyLocalMachine, "Other", kKeyRead, key), kErrorSuccess);
}

// The files are real regf: an independent reader exports what we wrote.
TEST_F(RegistryTest, HivexregeditExportsWhatWasWritten) {
  RegKey key;
  ASSERT_EQ(reg_->CreateKey(kHkeyLocalMachine, "Software\\Export\\Inner", key), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "", kRegSz, std::string("hi\0", 3)), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "Name", kRegSz, std::string("hello\0", 6)), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "Num", kRegDword, std::string("\x2a\0\0\0", 4)), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "Bin", kRegBinary, "\x01\xff"), kErrorSuccess);
  ASSERT_EQ(Set(*reg_, key, "Multi", kRegMultiSz, std::string("a\0b\0\0", 5)), kErrorSuccess);

  const std::string command = "hivexregedit --export '" + reg_->RootHivePath(kHkeyLocalMachine) + "' '\\' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << output;

  const std::string expected =
      "[\\Software\\Export\\Inner]\n"
      "@=hex(1):68,00,69,00,00,00\n"
      "\"Bin\"=hex(3):01,ff\n"
      "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
      "\"Name\"=hex(1):68,00,65,00,6c,00,6c,00,6f,00,00,00\n"
      "\"Num\"=dword:0000002a\n";
  EXPECT_NE(output.find(expected), std::string::npos) << output;
}

}  // namespace
}  // namespace platform
