// GetRegistryInfo on a registry of the test's own, and the text of every
// value type.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pkbatch/registry_value.h"
#include "pkbatch/testing/batch_edit_fixture.h"
#include "platform/registry.h"
#include "platform/testing/fault_registry.h"
#include "platform/testing/scratch_registry.h"
#include "platform/testing/under_wine.h"

namespace pkbatch {
namespace {

using platform::RegKey;
using test::Outcome;

TEST(FormatRegistryValueTest, EveryTypeAndShortData) {
  struct Case {
    const char* name;
    uint32_t type;
    std::string data;
    const char* text;
  } cases[] = {
      {"text", platform::kRegSz, std::string("C:\\X\0", 5), "C:\\X, 00000001"},
      {"text to its first zero", platform::kRegSz, std::string("ab\0cd\0", 6), "ab, 00000001"},
      {"text without its zero", platform::kRegSz, "abc", "abc, 00000001"},
      {"empty text", platform::kRegSz, "", ", 00000001"},
      {"expandable", platform::kRegExpandSz, std::string("%WINDIR%\0", 9), "%WINDIR%, 00000002"},
      {"link", platform::kRegLink, "target", "target, 00000006"},
      {"number 42", platform::kRegDword, std::string("\x2A\0\0\0", 4), "0000002a, 00000004"},
      {"number, bytes as stored", platform::kRegDwordBigEndian, std::string("\0\0\0\x2A", 4),
       "2a000000, 00000005"},
      {"short number", platform::kRegDword, std::string("\x2A\x01", 2), "0000012a, 00000004"},
      {"no number", platform::kRegDword, "", "00000000, 00000004"},
      {"long number", platform::kRegDword, std::string("\x01\0\0\0\xFF", 5), "00000001, 00000004"},
      {"texts", platform::kRegMultiSz, std::string("a\0bc\0\0", 6), "(0001)a(0002)bc, 00000007"},
      {"texts end at an empty one", platform::kRegMultiSz, std::string("a\0\0b\0\0", 6),
       "(0001)a, 00000007"},
      {"texts without zeros", platform::kRegMultiSz, "ab", "(0002)ab, 00000007"},
      {"no texts", platform::kRegMultiSz, "", ", 00000007"},
      {"binary", platform::kRegBinary, std::string("\x00\xFF\x10", 3), "00ff10, 00000003"},
      {"none", platform::kRegNone, "", ", 00000000"},
      {"quad word", platform::kRegQword, std::string("\x01\0\0\0\0\0\0\x80", 8),
       "0100000000000080, 0000000b"},
      {"resource list", platform::kRegResourceList, "\x7F", "7f, 00000008"},
  };
  for (const Case& c : cases) {
    // Exactly the value's bytes on the heap, so that a read past them is seen.
    std::unique_ptr<unsigned char[]> data(new unsigned char[c.data.size() + 1]);
    std::copy(c.data.begin(), c.data.end(), data.get());
    EXPECT_EQ(FormatRegistryValue(c.type, data.get(), static_cast<uint32_t>(c.data.size())), c.text)
        << c.name;
  }
  EXPECT_EQ(FormatRegistryValue(platform::kRegSz, nullptr, 10), ", 00000001");
}

TEST(FormatRegistryValueTest, RootNamesAreExact) {
  EXPECT_EQ(RootKeyFromName("HKEY_CLASSES_ROOT"), platform::kHkeyClassesRoot);
  EXPECT_EQ(RootKeyFromName("HKEY_CURRENT_USER"), platform::kHkeyCurrentUser);
  EXPECT_EQ(RootKeyFromName("HKEY_LOCAL_MACHINE"), platform::kHkeyLocalMachine);
  EXPECT_EQ(RootKeyFromName("HKEY_USERS"), platform::kHkeyUsers);
  EXPECT_EQ(RootKeyFromName("HKEY_CURRENT_CONFIG"), platform::kHkeyCurrentConfig);
  EXPECT_EQ(RootKeyFromName("HKEY_DYN_DATA"), platform::kHkeyDynData);
  for (const char* other : {"hkey_users", "HKEY_USERS ", "HKLM", "KEY_USERS", ""}) {
    EXPECT_FALSE(RootKeyFromName(other).has_value()) << other;
  }
}

class RegistryInfoTest : public test::BatchEditFixture {
 protected:
  void SetUp() override {
    BatchEditFixture::SetUp();
    RegKey key;
    ASSERT_EQ(hive->CreateKey(platform::kHkeyLocalMachine, "SOFTWARE\\X", key),
              platform::kErrorSuccess);
    Set(key, "Path", platform::kRegSz, std::string("C:\\X\0", 5));
    Set(key, "Number", platform::kRegDword, std::string("\x2A\0\0\0", 4));
    Set(key, "List", platform::kRegMultiSz, std::string("one\0two\0\0", 9));
    Set(key, "Blob", platform::kRegBinary, std::string(2000, '\x5A'));
    ASSERT_EQ(hive->CloseKey(key), platform::kErrorSuccess);
    ASSERT_EQ(hive->CreateKey(platform::kHkeyClassesRoot, ".txt", key), platform::kErrorSuccess);
    Set(key, "", platform::kRegSz, std::string("txtfile\0", 8));
    Set(key, "Content Type", platform::kRegSz, std::string("text/plain\0", 11));
    ASSERT_EQ(hive->CloseKey(key), platform::kErrorSuccess);
    ASSERT_EQ(hive->CreateKey(platform::kHkeyClassesRoot, ".bin", key), platform::kErrorSuccess);
    Set(key, "", platform::kRegBinary, "\x01");
    ASSERT_EQ(hive->CloseKey(key), platform::kErrorSuccess);
    ASSERT_EQ(hive->CreateKey(platform::kHkeyClassesRoot, ".long", key), platform::kErrorSuccess);
    Set(key, "", platform::kRegSz, std::string(1500, 'L') + '\0');
    ASSERT_EQ(hive->CloseKey(key), platform::kErrorSuccess);
    ASSERT_EQ(hive->CreateKey(platform::kHkeyCurrentConfig, "System", key),
              platform::kErrorSuccess);
    Set(key, "Res", platform::kRegSz, std::string("800x600\0", 8));
    ASSERT_EQ(hive->CloseKey(key), platform::kErrorSuccess);
  }
  void Set(RegKey key, const std::string& name, uint32_t type, const std::string& data) {
    ASSERT_EQ(hive->SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())),
              platform::kErrorSuccess);
  }
  std::string Run(const std::string& text, Outcome& outcome) {
    host.sets.clear();
    outcome = Outcome::Of(edit->GetRegistryInfo(text));
    return host.sets.empty() ? "<none>" : host.sets.back().name + "=" + host.sets.back().value;
  }

  std::unique_ptr<platform::Registry> hive = platform::test::MakeScratchRegistry();
  platform::test::FaultRegistry registry{*hive};
  platform::ScopedRegistry scoped{registry};
};

TEST_F(RegistryInfoTest, KeysValuesAndTheFieldRule) {
  const std::string hklm = "HKEY_LOCAL_MACHINE\\SOFTWARE\\X";
  std::string blob;
  for (int i = 0; i < 2000; ++i) blob += "5a";
  struct Case {
    std::string text;
    std::string stored;
    int error;
  } cases[] = {
      {"V, " + hklm + ", Path, Value", "~V=C:\\X, 00000001", 0},
      {"V, " + hklm + ", Number, Value", "~V=0000002a, 00000004", 0},
      {"V, " + hklm + ", List, Value", "~V=(0003)one(0003)two, 00000007", 0},
      {"V, " + hklm + ", Blob, Value", "~V=" + blob + ", 00000003", 0},
      {"V, " + hklm + ", Path, Exists", "~V=True", 0},
      {"V, " + hklm + ", Missing, Exists", "~V=False", 0},
      {"V, " + hklm + ", Missing, Value", "~V=", 0},
      {"V, " + hklm + ", , Exists", "~V=True", 0},                 // the key alone
      {"V, " + hklm + ", , Value", "~V=", 0},                      // it has no unnamed value
      {"V, " + hklm + ", Path, exists", "~V=C:\\X, 00000001", 0},  // any other operation
      {"V, " + hklm + ", Path,", "~V=C:\\X, 00000001", 0},
      {"V, HKEY_LOCAL_MACHINE\\SOFTWARE\\NONE, , Exists", "~V=False", 0},
      {"V, HKEY_LOCAL_MACHINE\\SOFTWARE\\NONE, Path, Value", "~V=", 0},
      {"V, HKEY_LOCAL_MACHINE\\SOFTWARE\\Chr$(88), Number, Value", "~V=0000002a, 00000004", 0},
      {"V, HKEY_CLASSES_ROOT\\.txt, , Value", "~V=txtfile", 0},
      {"V, HKEY_CLASSES_ROOT\\.txt, , Exists", "~V=True", 0},
      {"V, HKEY_CLASSES_ROOT\\.none, , Exists", "~V=False", 0},
      {"V, HKEY_CLASSES_ROOT\\.none, , Value", "~V=", 0},
      {"V, HKEY_CLASSES_ROOT\\.bin, , Value", "~V=", 0},   // not text
      {"V, HKEY_CLASSES_ROOT\\.long, , Value", "~V=", 0},  // does not fit 1024 characters
      {"V, HKEY_CLASSES_ROOT\\.txt, Content Type, Value", "~V=text/plain, 00000001", 0},
      {"V, HKEY_CURRENT_CONFIG\\System, Res, Value", "~V=800x600, 00000001", 0},
      // No such root on NT. Wine departs: it keeps the consumer line's
      // HKEY_DYN_DATA\PerfStats, so there the key exists.
      {"V, HKEY_DYN_DATA\\PerfStats, , Exists",
       platform::test::UnderWine() ? "~V=True" : "~V=False", 0},
      {"V, HKEY_USERS, x, Exists", "~V=False", 0},
      {"V, HKEY_USERS, , Exists", "~V=True", 0},
      {"V , " + hklm + ", Path, Exists", "~V =True", 0},
      {"V, hkey_local_machine\\SOFTWARE, Path, Value", "<none>", BATCH_E_SYNTAX},
      {"V,HKEY_USERS,x,Exists", "<none>", BATCH_E_SYNTAX},  // the root reads "KEY_USERS"
      {"V, %[ROOT]\\SOFTWARE\\X, Path, Value", "<none>", BATCH_E_SYNTAX},  // no substitution
      {"V, " + hklm + ", Path", "<none>", BATCH_E_SYNTAX},
      {"V, " + hklm, "<none>", BATCH_E_SYNTAX},
      {"V", "<none>", BATCH_E_SYNTAX},
  };
  host.values["%[ROOT]"] = "HKEY_LOCAL_MACHINE";
  for (const Case& c : cases) {
    Outcome o;
    EXPECT_EQ(Run(c.text, o), c.stored) << c.text;
    EXPECT_EQ(o.code, c.error) << c.text;
  }
  EXPECT_TRUE(host.lookups.empty());
  EXPECT_EQ(registry.OpenHandles(), 0u);  // every key opened is closed
}

TEST_F(RegistryInfoTest, FailedQueriesReadAsNotRead) {
  Outcome o;
  const std::string text = "V, HKEY_LOCAL_MACHINE\\SOFTWARE\\X, Path, ";
  registry.FailCall(platform::test::FaultRegistry::Call::kQueryInfoKey,
                    platform::kErrorAccessDenied);
  EXPECT_EQ(Run(text + "Value", o), "~V=");
  EXPECT_EQ(Run(text + "Exists", o), "~V=False");
  registry.Reset();
  // A value that grew between the size query and the read.
  registry.FailCall(platform::test::FaultRegistry::Call::kQueryValue, platform::kErrorMoreData);
  EXPECT_EQ(Run(text + "Value", o), "~V=");
  registry.Reset();
  registry.FailCall(platform::test::FaultRegistry::Call::kOpenKey, platform::kErrorAccessDenied);
  EXPECT_EQ(Run(text + "Exists", o), "~V=False");
  EXPECT_EQ(Run("V, HKEY_CLASSES_ROOT\\.txt, , Exists", o), "~V=False");
  EXPECT_EQ(registry.OpenHandles(), 0u);
}

TEST_F(RegistryInfoTest, WithoutAClientNothingIsStored) {
  Connect(nullptr);
  EXPECT_TRUE(Outcome::Of(edit->GetRegistryInfo("V, HKEY_USERS, , Exists")).ok());
  EXPECT_EQ(Outcome::Of(edit->GetRegistryInfo("V,HKEY_USERS,x,Exists")).code, BATCH_E_SYNTAX);
  EXPECT_TRUE(host.sets.empty());
}

}  // namespace
}  // namespace pkbatch
