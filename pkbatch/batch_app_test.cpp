#include "pkbatch/batch_app.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/com/registration.h"
#include "platform/env.h"
#include "platform/testing/fault_registry.h"
#include "platform/testing/scratch_registry.h"
#include "pkbatch/batch_edit.h"
#include "pkbatch/module_file.h"

namespace pkbatch {
namespace {

namespace com = platform::com;

class ModulePathEnv : public platform::EnvWrapper {
 public:
  ModulePathEnv() : EnvWrapper(platform::DefaultEnv()) {}
  std::string GetModuleFileName(const void*) override { return "C:\\PALIMAR\\PKBAT32.DLL"; }
};

struct BatchAppTest : ::testing::Test {
  ModulePathEnv env;
  platform::ScopedEnv scopedEnv{env};
  std::unique_ptr<platform::Registry> hive = platform::test::MakeScratchRegistry();
  platform::test::FaultRegistry registry{*hive};
  platform::ScopedRegistry scopedRegistry{registry};
  CBatchApp& app = CBatchApp::Instance();
};

TEST_F(BatchAppTest, RegistersProgIdAndClassWithTheModulePath) {
  ASSERT_EQ(app.RegisterServer(), com::S_OK);
  com::GUID clsid{};
  ASSERT_EQ(com::ClassIdFromProgId(registry, "BatchEditor.ZEV_Batch", clsid), com::S_OK);
  EXPECT_TRUE(clsid == CLSID_CBatchEdit);
  std::string path, progId;
  ASSERT_EQ(com::InProcServerPath(registry, clsid, path), com::S_OK);
  EXPECT_EQ(path, "C:\\PALIMAR\\PKBAT32.DLL");
  ASSERT_TRUE(com::ReadDefaultText(registry, platform::kHkeyClassesRoot,
                                   "CLSID\\{F4F9A671-C414-1068-A7B9-0000C09BEE56}\\ProgID",
                                   progId));
  EXPECT_EQ(progId, "BatchEditor.ZEV_Batch");
}

TEST_F(BatchAppTest, WriteProtectedRegistryStillReportsSuccess) {
  using Call = platform::test::FaultRegistry::Call;
  registry.FailCall(Call::kCreateKey, platform::kErrorAccessDenied);
  registry.FailCall(Call::kSetValue, platform::kErrorAccessDenied);
  EXPECT_EQ(app.RegisterServer(), com::S_OK);
  com::GUID clsid{};
  EXPECT_EQ(com::ClassIdFromProgId(registry, "BatchEditor.ZEV_Batch", clsid), com::CO_E_CLASSSTRING);
}

TEST_F(BatchAppTest, HelpFileSitsBesideTheModule) {
  EXPECT_EQ(HelpFilePath(), "C:\\PALIMAR\\PKBAT32.HLP");
  EXPECT_STREQ(kAppName, "PKBAT32");
}

TEST_F(BatchAppTest, FactoryCreatesObjectsAndUnloadWaitsForThem) {
  ASSERT_EQ(app.CanUnloadNow(), com::S_OK);
  com::IClassFactory* factory = nullptr;
  ASSERT_EQ(app.GetClassObject(&CLSID_CBatchEdit, &com::IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
            com::S_OK);
  com::IDispatch* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, com::IID_IDispatch, reinterpret_cast<void**>(&object)),
            com::S_OK);
  factory->Release();
  EXPECT_EQ(app.CanUnloadNow(), com::S_FALSE);
  object->Release();
  EXPECT_EQ(app.CanUnloadNow(), com::S_OK);
  void* none = nullptr;
  EXPECT_EQ(app.GetClassObject(&com::IID_IDispatch, &com::IID_IClassFactory, &none),
            com::CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace
}  // namespace pkbatch
