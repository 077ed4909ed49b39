// A client of libpkbat32.so that knows only the binary interface: its own
// declarations of the types, vtables and entry points, no header of the
// component or of its COM runtime. It loads the library with dlopen, creates
// the object through the class factory and drives it through Invoke.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/host_path.h"   // to follow the registered path back
#include "platform/registry.h"  // to read the registration back
#include "platform/testing/scratch_dir.h"

// A named namespace, not an anonymous one: the interfaces below are only
// ever implemented inside the loaded library, and for types in an anonymous
// namespace the optimiser may conclude that no implementation exists and
// turn the calls into pure-virtual traps.
namespace pkbat32_client {

// ---- the binary layout ----
using HRESULT = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using WORD = uint16_t;
using DISPID = int32_t;
using BSTR = char16_t*;

struct Guid {
  uint32_t d1;
  uint16_t d2, d3;
  uint8_t d4[8];
  bool operator==(const Guid& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

struct Variant {
  uint16_t vt, r1, r2, r3;
  union {
    int32_t lVal;
    BSTR bstrVal;
    BSTR* pbstrVal;
    void* punkVal;
    struct {
      void* a;
      void* b;
    } wide;
  };
};
static_assert(sizeof(Variant) == 24 && offsetof(Variant, lVal) == 8);

struct DispParams {
  Variant* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs, cNamedArgs;
};

struct ExcepInfo {
  WORD wCode, wReserved;
  BSTR bstrSource, bstrDescription, bstrHelpFile;
  uint32_t dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  int32_t scode;
};
static_assert(sizeof(ExcepInfo) == 64 && offsetof(ExcepInfo, scode) == 56);

struct Unknown {
  virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};
struct Dispatch : Unknown {
  virtual HRESULT GetTypeInfoCount(UINT*) = 0;
  virtual HRESULT GetTypeInfo(UINT, uint32_t, void**) = 0;
  virtual HRESULT GetIDsOfNames(const Guid& iid, char16_t** names, UINT count, uint32_t lcid,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, const Guid& iid, uint32_t lcid, WORD flags, DispParams* params,
                         Variant* result, ExcepInfo* info, UINT* argErr) = 0;
};
struct ClassFactory : Unknown {
  virtual HRESULT CreateInstance(Unknown* outer, const Guid& iid, void** out) = 0;
  virtual HRESULT LockServer(int32_t lock) = 0;
};
struct ScriptVariables : Unknown {
  virtual int32_t SetVariable(const char* name, const char* value) = 0;
  virtual int32_t GetVariable(const char* reference, char* buffer, int size) = 0;
  virtual int32_t Slot5() = 0;
  virtual int32_t GetVariableFlags(const char* reference) = 0;
};
struct PathMapping : Unknown {
  virtual int32_t MapFromLetter(char* path, const char* networkName, int size) = 0;
  virtual int32_t MapToLetter(char* path, const char* localName, int size) = 0;
};

constexpr HRESULT S_OK = 0, S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
constexpr WORD kMethod = 1, kGet = 2, kPut = 4, kPutRef = 8;
constexpr uint16_t VT_EMPTY = 0, VT_I4 = 3, VT_BSTR = 8, VT_UNKNOWN = 13, VT_BYREF = 0x4000;
constexpr DISPID kPropertyPut = -3;

constexpr Guid kNull = {0, 0, 0, {}};
constexpr Guid kIUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr Guid kIClassFactory = {1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr Guid kIDispatch = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr Guid kClsid = {0xF4F9A671, 0xC414, 0x1068, {0xA7, 0xB9, 0, 0, 0xC0, 0x9B, 0xEE, 0x56}};
constexpr Guid kIScriptVariables = {0xB4B0EBA2, 0xE92A, 0x1068,
                                    {0xA7, 0xBA, 0, 0, 0xC0, 0x9B, 0xEE, 0x56}};
constexpr Guid kIPathMapping = {0xB4B0EBA4, 0xE92A, 0x1068,
                                {0xA7, 0xBA, 0, 0, 0xC0, 0x9B, 0xEE, 0x56}};

// ---- the library ----
struct Library {
  void* handle = nullptr;
  HRESULT (*getClassObject)(const Guid*, const Guid*, void**) = nullptr;
  HRESULT (*canUnloadNow)() = nullptr;
  HRESULT (*registerServer)() = nullptr;
  BSTR (*allocAnsi)(const char*) = nullptr;
  void (*freeString)(BSTR) = nullptr;
  UINT (*length)(BSTR) = nullptr;

  template <typename F>
  void Resolve(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_NE(f, nullptr) << name;
  }
  void Load() {
    handle = dlopen(PKBAT32_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    Resolve(getClassObject, "DllGetClassObject");
    Resolve(canUnloadNow, "DllCanUnloadNow");
    Resolve(registerServer, "DllRegisterServer");
    Resolve(allocAnsi, "BstrAllocAnsi");
    Resolve(freeString, "BstrFree");
    Resolve(length, "BstrLength");
  }
  std::string Text(BSTR s) const {
    std::string text;
    for (UINT i = 0; s && i < length(s); ++i) text.push_back(static_cast<char>(s[i]));
    return text;
  }
};

// The machine the library sees, set up before it is loaded: the test's own,
// never the user's. C: is the root as by default, D: a CD-ROM drive and B:
// and E: fixed drives, all three temporary directories. B: comes before C:,
// so the discovery searches of the fixed drives find their targets there
// without walking the whole Linux tree.
struct ClientMachine {
  platform::test::ScratchDir dir{"pkbat32-client"};

  ClientMachine() {
    std::filesystem::create_directories(dir.path() + "/machine");
    std::filesystem::create_directories(DriveDir('B'));
    std::filesystem::create_directories(DriveDir('D'));
    std::filesystem::create_directories(DriveDir('E'));
    std::ofstream ini(dir.path() + "/machine/machine.ini");
    ini << "[System]\nTimeZone=UTC\n[Drives]\nB=" << DriveDir('B') << ",fixed\nC=/,fixed\nD="
        << DriveDir('D') << ",cdrom\nE=" << DriveDir('E') << ",fixed\n";
    setenv("PALIMAR_MACHINE", (dir.path() + "/machine").c_str(), 1);
  }
  std::string DriveDir(char letter) const { return dir.path() + "/drive-" + letter; }
};

const ClientMachine& Machine() {
  static ClientMachine machine;
  return machine;
}

Library& Lib() {
  static Library lib;
  if (lib.handle == nullptr) {
    Machine();  // the library reads its machine when it is loaded
    lib.Load();
  }
  return lib;
}

// ---- the test host ----
class Host final : public ScriptVariables, public PathMapping {
 public:
  std::map<std::string, std::string> values;
  std::map<std::string, int32_t> flags;
  int refs = 1;

  HRESULT QueryInterface(const Guid& iid, void** out) override {
    if (iid == kIUnknown || iid == kIScriptVariables) {
      *out = static_cast<ScriptVariables*>(this);
    } else if (iid == kIPathMapping) {
      *out = static_cast<PathMapping*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ++refs;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  std::vector<std::pair<std::string, std::string>> sets;  // "<announced>" for the -1 pointer
  std::map<std::string, std::string> fromLetter;
  std::vector<std::string> lookups;

  int32_t SetVariable(const char* name, const char* value) override {
    bool announced = reinterpret_cast<intptr_t>(value) == -1;
    sets.emplace_back(name, announced ? "<announced>" : value);
    return 0;
  }
  int32_t GetVariable(const char* reference, char* buffer, int size) override {
    lookups.emplace_back(reference);
    auto it = values.find(reference);
    if (it == values.end() || static_cast<int>(it->second.size()) >= size) return 0;
    std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return 1;
  }
  int32_t Slot5() override { return 0; }
  int32_t GetVariableFlags(const char* reference) override {
    auto it = flags.find(reference);
    return it == flags.end() ? -1 : it->second;
  }
  int32_t MapFromLetter(char* path, const char*, int size) override {
    auto it = fromLetter.find(path);
    if (it == fromLetter.end() || static_cast<int>(it->second.size()) >= size) return 1;
    std::memcpy(path, it->second.c_str(), it->second.size() + 1);
    return 0;
  }
  int32_t MapToLetter(char*, const char*, int) override { return 1; }
  Unknown* unknown() { return static_cast<ScriptVariables*>(this); }
};

// ---- driving the object ----
struct Outcome {
  HRESULT status;
  Variant result;
  ExcepInfo info;
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Lib().handle, nullptr);
    ClassFactory* factory = nullptr;
    ASSERT_EQ(Lib().getClassObject(&kClsid, &kIClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, kIDispatch, reinterpret_cast<void**>(&object_)),
              S_OK);
    factory->Release();
  }
  void TearDown() override {
    if (object_) object_->Release();
    for (Outcome& o : outcomes_) Clear(o);
  }

  void Clear(Outcome& o) {
    if (o.result.vt == VT_BSTR) Lib().freeString(o.result.bstrVal);
    Lib().freeString(o.info.bstrSource);
    Lib().freeString(o.info.bstrDescription);
    Lib().freeString(o.info.bstrHelpFile);
    std::memset(&o, 0, sizeof o);
  }

  Outcome& Invoke(DISPID id, WORD flags, Variant* arg, bool put = false) {
    outcomes_.emplace_back();
    Outcome& o = outcomes_.back();
    std::memset(&o, 0, sizeof o);
    DISPID named = kPropertyPut;
    DispParams params{arg, put ? &named : nullptr, arg ? 1u : 0u, put ? 1u : 0u};
    UINT argErr = 0;
    o.status = object_->Invoke(id, kNull, 0, flags, &params, &o.result, &o.info, &argErr);
    return o;
  }
  // A method call with one string argument, passed as VT_BSTR.
  Outcome& Call(DISPID id, const std::string& text) {
    Variant arg{};
    arg.vt = VT_BSTR;
    arg.bstrVal = Lib().allocAnsi(text.c_str());
    Outcome& o = Invoke(id, kMethod, &arg);
    Lib().freeString(arg.bstrVal);
    return o;
  }
  void PutClient(Unknown* client) {
    Variant arg{};
    arg.vt = VT_UNKNOWN;
    arg.punkVal = client;
    ASSERT_EQ(Invoke(2, kPutRef, &arg, true).status, S_OK);
  }
  HRESULT IdOf(const std::string& name, DISPID& id) {
    std::u16string wide(name.begin(), name.end());
    char16_t* names[] = {wide.data()};
    return object_->GetIDsOfNames(kNull, names, 1, 0x800, &id);
  }

  Dispatch* object_ = nullptr;
  std::vector<Outcome> outcomes_;
};

const std::pair<const char*, DISPID> kTable[] = {
    {"LocalName", 1},           {"Client", 2},
    {"GetCommandType", 1023},   {"VerifyVersion", 1005},
    {"Translate", 1004},        {"GetTargetFiles", 1006},
    {"GetBackupFiles", 1007},   {"GetUndoScript", 1008},
    {"IsWorkstationOnly", 1009}, {"QueryUser", 1010},
    {"MinimumDiskSpace", 1011}, {"VerifyFileDateTime", 1012},
    {"GlobalVariablePrompt", 1013}, {"DiscoveryVariable", 1014},
    {"FindDirectory", 1015},    {"FindDrive", 1016},
    {"GetFileInfo", 1017},      {"GetRegistryInfo", 1018},
    {"IsDiskSpace", 1019},      {"PromptUser", 1020},
    {"GetDriveTypeString", 1021}, {"FindDriveWithDiskSpace", 1022},
    {"LogInformation", 1024},   {"LogWarning", 1025},
    {"LogError", 1026},
};

TEST_F(ClientTest, EveryNameResolvesToItsDispatchIdentifier) {
  for (const auto& [name, expected] : kTable) {
    DISPID id = 0;
    EXPECT_EQ(IdOf(name, id), S_OK) << name;
    EXPECT_EQ(id, expected) << name;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(IdOf(upper, id), S_OK) << upper;
    EXPECT_EQ(id, expected) << upper;
  }
  DISPID id = 0;
  EXPECT_EQ(IdOf("Bogus", id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, -1);
  for (DISPID unused : {0, 3, 1000, 1001, 1002, 1003, 1027}) {
    EXPECT_EQ(Call(unused, "x").status, DISP_E_MEMBERNOTFOUND) << unused;
  }
  void* out = nullptr;
  ASSERT_EQ(object_->QueryInterface(kClsid, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(object_));
  static_cast<Unknown*>(out)->Release();
}

TEST_F(ClientTest, MembersWithoutBehaviourOfTheirOwn) {
  EXPECT_EQ(Call(1005, "1.00.00").status, S_OK);
  for (const char* other : {"1.00.0", "1.00.00 ", "0.99.00"}) {
    Outcome& o = Call(1005, other);
    EXPECT_EQ(o.status, S_FALSE) << other;
    EXPECT_EQ(o.info.bstrDescription, nullptr);
  }
  for (DISPID id : {1006, 1007, 1008}) {
    for (const char* text : {"", "OLE_OA1, x, -y"}) {
      Outcome& o = Call(id, text);
      ASSERT_EQ(o.status, S_OK) << id;
      EXPECT_EQ(o.result.vt, VT_BSTR);
      EXPECT_NE(o.result.bstrVal, nullptr);
      EXPECT_EQ(Lib().length(o.result.bstrVal), 0u);
    }
  }
  for (DISPID id : {1024, 1025, 1026}) {
    Outcome& o = Call(id, "x");
    EXPECT_EQ(o.status, DISP_E_EXCEPTION) << id;
    EXPECT_EQ(o.info.wCode, 0);
    EXPECT_EQ(o.info.bstrDescription, nullptr);
    EXPECT_EQ(o.info.scode, 0);
  }
}

TEST_F(ClientTest, PropertiesLocalNameAndClient) {
  Variant name{};
  name.vt = VT_BSTR;
  name.bstrVal = Lib().allocAnsi("WS-0042");
  ASSERT_EQ(Invoke(1, kPut, &name, true).status, S_OK);
  Lib().freeString(name.bstrVal);
  Outcome& got = Invoke(1, kGet, nullptr);
  ASSERT_EQ(got.status, S_OK);
  ASSERT_EQ(got.result.vt, VT_BSTR);
  EXPECT_EQ(Lib().Text(got.result.bstrVal), "WS-0042");

  Host host;
  PutClient(host.unknown());
  EXPECT_EQ(host.refs, 3);
  Outcome& client = Invoke(2, kGet, nullptr);
  ASSERT_EQ(client.status, S_OK);
  EXPECT_EQ(client.result.vt, VT_UNKNOWN);
  EXPECT_EQ(client.result.punkVal, nullptr);
  object_->Release();
  object_ = nullptr;
  EXPECT_EQ(host.refs, 1);
}

TEST_F(ClientTest, CommandTypesThroughInvoke) {
  Host host;
  host.flags = {{"%[A]", 2}, {"%[B]", 1}};
  PutClient(host.unknown());
  struct Case {
    const char* text;
    HRESULT status;
    int32_t type;
  } cases[] = {
      {"QueryUser, 1.00.00, 3, -abc", S_OK, 6},
      {"PromptUser, x, -V, Text, Yes/No", S_OK, 3},
      {"DiscoveryVariable, x, -PromptUser, V, Text, Yes/No", S_OK, 6},
      {"DiscoveryVariable, x, - PromptUser, V, Text, Yes/No", S_OK, 3},
      {"Translate, -%[A] %[A]", S_OK, 2},
      {"Translate, -%[A] %[B]", S_OK, 0},
      {"Translate, -x", S_OK, 3},
      {"translate, -x", S_OK, 3},
      {"Translate -x", DISP_E_EXCEPTION, 0},
      {"Translate, x", DISP_E_EXCEPTION, 0},
      {"Bogus, -x", DISP_E_UNKNOWNNAME, 0},
  };
  for (const Case& c : cases) {
    Outcome& o = Call(1023, c.text);
    ASSERT_EQ(o.status, c.status) << c.text;
    if (c.status != S_OK) continue;
    EXPECT_EQ(o.result.vt, VT_I4) << c.text;
    EXPECT_EQ(o.result.lVal, c.type) << c.text;
  }
  // The same text passed by reference.
  BSTR text = Lib().allocAnsi("QueryUser, -x");
  Variant byRef{};
  byRef.vt = VT_BSTR | VT_BYREF;
  byRef.pbstrVal = &text;
  Outcome& o = Invoke(1023, kMethod, &byRef);
  EXPECT_EQ(o.status, S_OK);
  EXPECT_EQ(o.result.lVal, 6);
  Lib().freeString(text);
  // A number where a text is expected arrives as its decimal text.
  Variant number{};
  number.vt = VT_I4;
  number.lVal = 7;
  EXPECT_EQ(Invoke(1023, kMethod, &number).status, DISP_E_EXCEPTION);  // "7": no comma
  EXPECT_EQ(Call(1009, "IsDiskSpace, -OK").status, S_OK);
  EXPECT_EQ(Call(1009, "Bogus, -OK").status, DISP_E_UNKNOWNNAME);
  PutClient(nullptr);
  EXPECT_EQ(host.refs, 1);
}

TEST_F(ClientTest, SyntaxErrorFillsTheExceptionRecord) {
  Outcome& o = Call(1023, "Translate -x");
  ASSERT_EQ(o.status, DISP_E_EXCEPTION);
  EXPECT_EQ(o.info.wCode, 0xFF91);
  EXPECT_EQ(Lib().Text(o.info.bstrDescription),
            "There is a syntax error in the following command: %s");
  EXPECT_EQ(Lib().Text(o.info.bstrSource), "PKBAT32");
  EXPECT_EQ(o.info.dwHelpContext, 0x60000u + 1011u);
  std::string help = Lib().Text(o.info.bstrHelpFile);
  ASSERT_GE(help.size(), 4u);
  EXPECT_EQ(help.substr(help.size() - 4), ".HLP");
  EXPECT_EQ(o.info.scode, E_UNEXPECTED);
  EXPECT_EQ(o.result.vt, VT_EMPTY);
}

TEST_F(ClientTest, TranslateThroughInvoke) {
  Host host;
  host.values = {{"%[INSTALLDIR]", "C:\\APPS"}, {"%[NETWORKNAME]", "ADMINPC"}};
  host.fromLetter = {{"C:\\APPS", "\\\\SRV\\VOL\\APPS"}};
  PutClient(host.unknown());
  Outcome& o = Call(1004, "OLE_OA1, BatchEditor, FindDirectory, 1.00.00, 27, -HOME, "
                          "%[INSTALLDIR]\\APP.INI");
  ASSERT_EQ(o.status, S_OK);
  ASSERT_EQ(o.result.vt, VT_BSTR);
  EXPECT_EQ(Lib().Text(o.result.bstrVal),
            "OLE_OA1, BatchEditor, FindDirectory, 1.00.00, 42, -HOME, "
            "MapToLetter$(\\\\SRV\\VOL\\APPS)\\APP.INI");
  ASSERT_EQ(host.sets.size(), 1u);
  EXPECT_EQ(host.sets[0], std::make_pair(std::string("HOME"), std::string("<announced>")));

  host.lookups.clear();
  Outcome& prompt = Call(1004, "OLE_OA1, BatchEditor, DiscoveryVariable, 1.00.00, , "
                               "-PromptAdministrator, INSTDIR, Install where?, Directory");
  ASSERT_EQ(prompt.status, S_OK);
  ASSERT_EQ(prompt.result.vt, VT_BSTR);
  EXPECT_EQ(Lib().length(prompt.result.bstrVal), 0u);
  EXPECT_EQ(host.lookups, std::vector<std::string>{"%[?Directory,Install where???INSTDIR]"});
  EXPECT_EQ(host.sets.back().first, "INSTDIR");

  EXPECT_EQ(Call(1004, "OLE_OA1, SystemEditor, WriteLine, 1.00.00, 1, -x").status,
            DISP_E_UNKNOWNNAME);
  PutClient(nullptr);
}

TEST_F(ClientTest, EnvironmentChecksThroughInvoke) {
  Host host;
  PutClient(host.unknown());
  Outcome& enough = Call(1019, "OK, E:, 1; c:, 1");
  ASSERT_EQ(enough.status, S_OK);
  EXPECT_EQ(enough.result.vt, VT_EMPTY);
  // Four terabytes in kilobytes is more than the temporary drive has free.
  ASSERT_EQ(Call(1019, "NOTOK, E:, 4294967295").status, S_OK);
  const std::vector<std::pair<std::string, std::string>> stored = {{"~OK", "True"},
                                                                   {"~NOTOK", "False"}};
  EXPECT_EQ(host.sets, stored);
  EXPECT_EQ(Call(1011, "E, 1").status, S_OK);
  EXPECT_EQ(Call(1012, "E:\\MISSING.TXT, 0").status, S_OK);
  PutClient(nullptr);
}

// Each discovery member through Invoke: the answer stored through the host,
// nothing returned; and a failing call of each with its exception record.
TEST_F(ClientTest, DiscoveryThroughInvoke) {
  std::filesystem::create_directories(Machine().DriveDir('B') + "/APPS/BIN");
  std::ofstream(Machine().DriveDir('B') + "/APPS/BIN/TOOL.EXE") << "tool";
  std::ofstream(Machine().DriveDir('B') + "/APPS/APP.INI") << "[Main]\r\n  Dir = B:\\APPS\r\n";
  {
    platform::RegKey key;
    ASSERT_EQ(platform::DefaultRegistry().CreateKey(platform::kHkeyCurrentUser,
                                                    "Software\\ClientTest", key),
              platform::kErrorSuccess);
    const uint32_t number = 42;
    ASSERT_EQ(platform::DefaultRegistry().SetValue(key, "Number", platform::kRegDword, &number,
                                                   sizeof number),
              platform::kErrorSuccess);
    ASSERT_EQ(platform::DefaultRegistry().CloseKey(key), platform::kErrorSuccess);
  }
  Host host;
  PutClient(host.unknown());
  struct Case {
    DISPID id;
    const char* text;
    const char* name;
    const char* value;
  } cases[] = {
      {1015, "DIR, TOOL.EXE", "~DIR", "B:\\APPS\\BIN"},
      {1016, "TMP, 1, TEMP", "~TMP", "B:\\TEMP"},
      {1022, "TMP, 1,", "~TMP", "B:\\"},
      {1021, "T, D:", "~T", "CDROM"},
      {1017, "V, APP.INI, INI_Value, main, dir", "~V", "B:\\APPS"},
      {1017, "V, B:\\APPS\\BIN\\TOOL.EXE, Size", "~V", "4"},
      {1018, "V, HKEY_CURRENT_USER\\Software\\ClientTest, Number, Value", "~V",
       "0000002a, 00000004"},
      {1014, "GetDriveType, T, E:", "~T", "Fixed"},
      {1014, "FindDirectory, DIR, APP.INI", "~DIR", "B:\\APPS"},
  };
  for (const Case& c : cases) {
    host.sets.clear();
    Outcome& o = Call(c.id, c.text);
    ASSERT_EQ(o.status, S_OK) << c.text;
    EXPECT_EQ(o.result.vt, VT_EMPTY) << c.text;
    ASSERT_EQ(host.sets.size(), 1u) << c.text;
    EXPECT_EQ(host.sets[0], std::make_pair(std::string(c.name), std::string(c.value))) << c.text;
  }

  host.sets.clear();
  for (DISPID id : {1014, 1015, 1016, 1017, 1018, 1021, 1022}) {
    const char* text = id == 1014 ? "findDirectory, DIR, TOOL.EXE" : "V";
    Outcome& o = Call(id, text);
    ASSERT_EQ(o.status, DISP_E_EXCEPTION) << id;
    EXPECT_EQ(o.info.wCode, 0xFF91) << id;
    EXPECT_EQ(Lib().Text(o.info.bstrDescription),
              "There is a syntax error in the following command: %s")
        << id;
    EXPECT_EQ(o.info.dwHelpContext, 0x60000u + 1011u) << id;
    EXPECT_EQ(Lib().Text(o.info.bstrSource), "PKBAT32") << id;
    EXPECT_EQ(o.info.scode, E_UNEXPECTED) << id;
  }
  EXPECT_TRUE(host.sets.empty());
  PutClient(nullptr);
}

TEST_F(ClientTest, EveryErrorNumberFillsTheExceptionRecord) {
  std::ofstream(Machine().DriveDir('E') + "/NEW.TXT") << "x";
  Host host;
  PutClient(host.unknown());
  struct Case {
    DISPID id;
    const char* text;
    WORD code;
    const char* description;
    uint32_t helpContext;
  } cases[] = {
      {1019, "OK", 0xFF91, "There is a syntax error in the following command: %s",
       0x60000 + 1011},
      {1019, "OK, MapToLetter$(\\\\SRV\\NONE), 1", 0xFF8D,
       "Unable to map \\\\SRV\\NONE to a network drive.", 0},
      {1004, "OLE_OA1, BatchEditor, FindDirectory, 1.00.00, 1, -V, %[X", 0xFF8C,
       "The script could not be translated.", 0x60000 + 1016},
      {1011, "Q, 1", 0xFF7E, "Not enough disk space on the destination node", 0x60000 + 1030},
      {1012, "e:\\new.txt, 0", 0xFF7D,
       "The file at the destination node was more recent then the date/time specified",
       0x60000 + 1031},
      {1019, "OK, 1:, 100", 0xFF7C,
       "Unable to get disk space information.  \"1:\" does not contain a valid drive "
       "specification.",
       0},
      {1019, "OK, Q:, 100", 0xFF7B,
       "Unable to get disk space information.  Drive Q: could not be accessed.", 0},
      {1019, "OK, D:, 100", 0xFF7A,
       "Invalid drive specified for disk space requirement test.  Drive D: is a CD-ROM drive.",
       0},
      {1019, "OK, %[NOPE], 1", 0xFF74, "Variable ( %[NOPE] ) is undefined.", 0},
  };
  for (const Case& c : cases) {
    Outcome& o = Call(c.id, c.text);
    ASSERT_EQ(o.status, DISP_E_EXCEPTION) << c.text;
    EXPECT_EQ(o.info.wCode, c.code) << c.text;
    EXPECT_EQ(Lib().Text(o.info.bstrDescription), c.description) << c.text;
    EXPECT_EQ(o.info.dwHelpContext, c.helpContext) << c.text;
    EXPECT_EQ(Lib().Text(o.info.bstrSource), "PKBAT32") << c.text;
    EXPECT_EQ(o.info.bstrHelpFile != nullptr, c.helpContext != 0) << c.text;
    EXPECT_EQ(o.info.scode, E_UNEXPECTED) << c.text;
    EXPECT_EQ(o.result.vt, VT_EMPTY) << c.text;
  }
  // Only Translate's announcement reached the host: failing checks store nothing.
  const std::vector<std::pair<std::string, std::string>> announced = {{"V", "<announced>"}};
  EXPECT_EQ(host.sets, announced);
  PutClient(nullptr);
}

// Answers for the library's questions, in a file named by PALIMAR_UI_ANSWERS
// while it lives.
class AnswersFile {
 public:
  explicit AnswersFile(const std::string& lines) {
    static int count = 0;
    path_ = Machine().dir.path() + "/answers-" + std::to_string(++count) + ".txt";
    std::ofstream(path_) << lines;
    setenv("PALIMAR_UI_ANSWERS", path_.c_str(), 1);
  }
  ~AnswersFile() { unsetenv("PALIMAR_UI_ANSWERS"); }

 private:
  std::string path_;
};

TEST_F(ClientTest, QueryUserAnsweredFromTheAnswersFile) {
  Host host;
  PutClient(host.unknown());
  AnswersFile answers("accept\nrefuse\npostpone\ntimeout\nescape\n");
  struct Case {
    const char* text;
    WORD code;
    const char* description;
    uint32_t helpContext;
  } cases[] = {
      {"Install now?, Allow, 0", 0, nullptr, 0},
      {"Install now?, Allow, 0", 0xFFFE, "The distribution was cancelled by the user",
       0x60000 + 902},
      {"Install now?, Allow, 0", 0xFFFD, "The distribution has been postponed by the user",
       0x60000 + 903},
      {"Install now?", 0, nullptr, 0},      // the countdown ran out
      {"Now?, Allow, 1", 0, nullptr, 0},    // Escape after the deadline accepts
      {"Install now?", 0xFFFF, "", 0x60000 + 901},  // no answer left: not shown
  };
  for (const Case& c : cases) {
    Outcome& o = Call(1010, c.text);
    if (c.description == nullptr) {
      EXPECT_EQ(o.status, S_OK) << c.text;
      EXPECT_EQ(o.result.vt, VT_EMPTY) << c.text;
      continue;
    }
    ASSERT_EQ(o.status, DISP_E_EXCEPTION) << c.text;
    EXPECT_EQ(o.info.wCode, c.code) << c.text;
    EXPECT_EQ(Lib().Text(o.info.bstrDescription), c.description) << c.text;
    EXPECT_EQ(o.info.dwHelpContext, c.helpContext) << c.text;
    EXPECT_EQ(o.info.scode, E_UNEXPECTED) << c.text;
  }
  EXPECT_TRUE(host.sets.empty());
  PutClient(nullptr);
}

TEST_F(ClientTest, PromptUserStoresTheAnswers) {
  Host host;
  PutClient(host.unknown());
  AnswersFile answers("yes\nno\ncancel\ninput C::\\TOOLS\\\\BIN\n");
  for (const char* text : {"ANS, Continue?, Yes/No", "ANS, Continue?, Yes/No",
                           "OK, Go on?, OK/Cancel", "DIR, Where?, Directory"}) {
    EXPECT_EQ(Call(1020, text).status, S_OK) << text;
  }
  Outcome& syntax = Call(1020, "X, Prompt");
  EXPECT_EQ(syntax.status, DISP_E_EXCEPTION);
  EXPECT_EQ(syntax.info.wCode, 0xFF91);
  const std::vector<std::pair<std::string, std::string>> stored = {
      {"~ANS", "Yes"}, {"~ANS", "No"}, {"~OK", "Cancel"}, {"~DIR", "C:\\TOOLS\\BIN"}};
  EXPECT_EQ(host.sets, stored);
  PutClient(nullptr);
}

TEST_F(ClientTest, DiscoveryVariableRoutesPromptUser) {
  Host host;
  PutClient(host.unknown());
  AnswersFile answers("yes\n");
  EXPECT_EQ(Call(1014, "PromptUser, ANS, Continue?, Yes/No").status, S_OK);
  const std::vector<std::pair<std::string, std::string>> stored = {{"~ANS", "Yes"}};
  EXPECT_EQ(host.sets, stored);
  PutClient(nullptr);
}

TEST_F(ClientTest, GlobalVariablePromptPassesItsTextToTheHost) {
  Outcome& none = Call(1013, "%[?Text,Name??NAME]");
  EXPECT_EQ(none.status, DISP_E_EXCEPTION);
  EXPECT_EQ(none.info.bstrDescription, nullptr);
  Host host;
  PutClient(host.unknown());
  EXPECT_EQ(Call(1013, "%[?Text,Name??NAME]").status, S_OK);
  EXPECT_EQ(host.lookups, std::vector<std::string>{"%[?Text,Name??NAME]"});
  EXPECT_TRUE(host.sets.empty());
  PutClient(nullptr);
}

TEST(ClientModule, UnloadWaitsForObjectsAndLocks) {
  Library& lib = Lib();
  ASSERT_NE(lib.handle, nullptr);
  EXPECT_EQ(lib.canUnloadNow(), S_OK);
  ClassFactory* factory = nullptr;
  ASSERT_EQ(lib.getClassObject(&kClsid, &kIClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(lib.canUnloadNow(), S_FALSE);
  Dispatch* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, kIDispatch, reinterpret_cast<void**>(&object)), S_OK);
  factory->LockServer(1);
  factory->Release();
  EXPECT_EQ(lib.canUnloadNow(), S_FALSE);
  object->Release();
  EXPECT_EQ(lib.canUnloadNow(), S_FALSE);  // the server lock
  ASSERT_EQ(lib.getClassObject(&kClsid, &kIClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  factory->LockServer(0);
  factory->Release();
  EXPECT_EQ(lib.canUnloadNow(), S_OK);
  void* none = nullptr;
  EXPECT_NE(lib.getClassObject(&kIDispatch, &kIClassFactory, &none), S_OK);
  EXPECT_EQ(none, nullptr);
}

TEST(ClientModule, RegisterServerWritesProgIdAndClassKeys) {
  ASSERT_EQ(Lib().registerServer(), S_OK);
  platform::Registry& registry = platform::CurrentRegistry();
  auto read = [&registry](const std::string& key) {
    platform::RegKey handle = 0;
    std::string text;
    if (registry.OpenKey(platform::kHkeyClassesRoot, key, platform::kKeyQueryValue, handle) !=
        platform::kErrorSuccess) {
      return std::string("<missing>");
    }
    char data[1024] = {};
    uint32_t size = sizeof data - 1;
    uint32_t type = 0;
    if (registry.QueryValue(handle, "", &type, data, &size) == platform::kErrorSuccess &&
        type == platform::kRegSz) {
      text = data;
    }
    EXPECT_EQ(registry.CloseKey(handle), platform::kErrorSuccess);
    return text;
  };
  const std::string clsid = "{F4F9A671-C414-1068-A7B9-0000C09BEE56}";
  EXPECT_EQ(read("BatchEditor.ZEV_Batch\\CLSID"), clsid);
  EXPECT_EQ(read("CLSID\\" + clsid + "\\ProgID"), "BatchEditor.ZEV_Batch");
  std::string module = read("CLSID\\" + clsid + "\\InProcServer32");
  // The Windows form maps back to the library's real file.
  char real[PATH_MAX];
  ASSERT_NE(realpath(PKBAT32_LIBRARY, real), nullptr);
  std::string file = module[0] == '/' ? module : platform::HostPathFromWindows(module).value_or("");
  EXPECT_EQ(file, real) << module;
}

}  // namespace pkbat32_client
