// libdrbat32.so as COM and the process load and unload it: loaded with
// dlopen, asked through its entry points, unloaded with dlclose. Its twin
// libdrbat32_probe.so, the same shell with probe entry points, shows the
// connection cache inside the library going with it.
#include <dlfcn.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drbatch/netsvc/testing/fake_network.h"
#include "platform/com/guid.h"
#include "platform/com/interfaces.h"
#include "platform/com/types.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

namespace com = platform::com;

using GetClassObjectFn = com::HRESULT (*)(const com::GUID*, const com::GUID*, void**);
using NoArgumentFn = com::HRESULT (*)();

template <typename Fn>
Fn Entry(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// Loading the library again without loading it: null once it is gone.
bool StillLoaded(const char* path) {
  void* again = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!again) return false;
  dlclose(again);
  return true;
}

class ShellTest : public platform::test::TestMachineTest {};

TEST_F(ShellTest, EntryPointsAnswerAndUnloadRemovesTheLibrary) {
  void* library = dlopen(DRBAT32_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto getClassObject = Entry<GetClassObjectFn>(library, "DllGetClassObject");
  auto canUnloadNow = Entry<NoArgumentFn>(library, "DllCanUnloadNow");
  auto registerServer = Entry<NoArgumentFn>(library, "DllRegisterServer");
  ASSERT_TRUE(getClassObject && canUnloadNow && registerServer);
  EXPECT_EQ(dlsym(library, "DllUnregisterServer"), nullptr);

  const com::GUID anyClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  void* object = &object;
  EXPECT_EQ(getClassObject(&anyClass, &com::IID_IClassFactory, &object),
            com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(canUnloadNow(), com::S_OK);
  EXPECT_EQ(registerServer(), com::S_OK);

  ASSERT_EQ(dlclose(library), 0);
  EXPECT_FALSE(StillLoaded(DRBAT32_LIBRARY));
}

// The symbols `nm` lists for the library with `options`; "" when it cannot.
std::string Symbols(const std::string& options) {
  FILE* pipe = popen(("nm " + options + " '" DRBAT32_LIBRARY "' 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  std::string symbols;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) symbols.append(buffer, n);
  return pclose(pipe) == 0 ? symbols : std::string();
}

TEST(ShellLibrary, TheConnectionCacheIsInsideAndTheInterfaceExported) {
  // Static archive members are linked only when referenced: the cache must
  // be defined inside the library, not merely declared.
  const std::string all = Symbols("-C");
  const std::string exported = Symbols("-DC --defined-only");
  if (all.empty() || exported.empty()) GTEST_SKIP() << "nm cannot list the library";
  EXPECT_NE(all.find(" drbatch::theServerAccess\n"), std::string::npos);
  EXPECT_NE(all.find(" drbatch::theApp\n"), std::string::npos);
  for (const char* name : {" DllGetClassObject\n", " DllCanUnloadNow\n", " DllRegisterServer\n",
                           " drbatch::UpdateGroupPrecedence(", " drbatch::UpdateMemberGroups("}) {
    EXPECT_NE(exported.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(exported.find("theServerAccess"), std::string::npos);
}

TEST(ShellLibrary, UnloadCancelsTheCachesOwnConnectionsOnly) {
  test::FakeNetworkEnv network(platform::DefaultEnv());
  network.AnswerProbes("FOUND");  // reachable: recorded, not connected by the cache
  void* library = dlopen(DRBAT32_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto useEnv = Entry<void (*)(platform::Env*)>(library, "ShellProbeUseEnv");
  auto connect = Entry<int (*)(const char*)>(library, "ShellProbeConnect");
  auto flags = Entry<uint32_t (*)(const char*)>(library, "ShellProbeFlags");
  auto started = Entry<int (*)()>(library, "ShellProbeStarted");
  ASSERT_TRUE(useEnv && connect && flags && started);
  EXPECT_EQ(started(), 1);  // InitInstance ran at load
  useEnv(&network);

  EXPECT_EQ(connect("\\\\FOUND\\VOL\\APPS"), 1);
  EXPECT_EQ(connect("\\\\OURS\\VOL\\APPS"), 1);  // no answer to the probe: connected
  EXPECT_EQ(flags("FOUND"), 4u);
  EXPECT_EQ(flags("OURS"), 6u);
  ASSERT_TRUE(network.HasDeviceless("\\\\OURS"));
  network.calls.clear();

  ASSERT_EQ(dlclose(library), 0);
  EXPECT_FALSE(StillLoaded(DRBAT32_PROBE));
  EXPECT_EQ(network.calls, std::vector<std::string>{"cancel \\\\OURS"});
  EXPECT_FALSE(network.HasDeviceless("\\\\OURS"));
}

}  // namespace
}  // namespace drbatch
