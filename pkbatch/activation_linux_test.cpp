#include "platform/com/activation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/com/bstr.h"
#include "platform/com/registration.h"
#include "platform/com/variant.h"
#include "platform/host_path.h"
#include "platform/registry.h"
#include "platform/testing/scratch_registry.h"
#include "platform/testing/test_machine.h"
#include "pkbatch/batch_edit.h"

namespace pkbatch {
namespace {

namespace com = platform::com;

TEST(Activation, CreatesTheRegisteredObjectByProgIdFromTheLibrary) {
  std::unique_ptr<platform::Registry> scratch = platform::test::MakeScratchRegistry();
  platform::Registry& registry = *scratch;
  com::IDispatch* object = nullptr;
  EXPECT_EQ(com::CreateInstanceByProgId(registry, kBatchEditProgId, com::IID_IDispatch,
                                        reinterpret_cast<void**>(&object)),
            com::CO_E_CLASSSTRING);
  ASSERT_EQ(com::RegisterInProcServer(registry, {CLSID_CBatchEdit, kBatchEditProgId,
                                                 kBatchEditProgId, PKBAT32_LIBRARY}),
            platform::kErrorSuccess);
  ASSERT_EQ(com::CreateInstanceByProgId(registry, "batcheditor.zev_batch", com::IID_IDispatch,
                                        reinterpret_cast<void**>(&object)),
            com::S_OK);
  // The object comes from the loaded library, not from this program's copy.
  OLECHAR name[] = u"GetCommandType";
  OLECHAR* names[] = {name};
  DISPID id = 0;
  EXPECT_EQ(object->GetIDsOfNames(com::IID_NULL, names, 1, 0x800, &id), com::S_OK);
  EXPECT_EQ(id, DISPID_GetCommandType);
  object->Release();

  // A registered library that is not there.
  ASSERT_EQ(com::RegisterInProcServer(registry, {CLSID_CBatchEdit, kBatchEditProgId,
                                                 kBatchEditProgId, "/nonexistent/lib.so"}),
            platform::kErrorSuccess);
  EXPECT_EQ(com::CreateInstanceFromRegistry(registry, CLSID_CBatchEdit, com::IID_IDispatch,
                                            reinterpret_cast<void**>(&object)),
            com::CO_E_DLLNOTFOUND);
  EXPECT_EQ(object, nullptr);
}

// Registration in the machine registry with the library's Windows-form path
// (a drive of the machine maps its folder), activation back through the
// drive table.
TEST(Activation, RoundTripThroughTheMachineRegistryAndTheDriveTable) {
  platform::test::TestMachine machine;
  char real[PATH_MAX];
  ASSERT_NE(realpath(PKBAT32_LIBRARY, real), nullptr);
  std::string library = real;
  machine.SetDrive('L', library.substr(0, library.rfind('/')));
  auto windowsPath = platform::WindowsPathFromHost(library);
  ASSERT_TRUE(windowsPath);
  EXPECT_EQ(windowsPath->substr(0, 3), "L:\\");

  platform::Registry& registry = platform::CurrentRegistry();
  ASSERT_EQ(com::RegisterInProcServer(registry, {CLSID_CBatchEdit, kBatchEditProgId,
                                                 kBatchEditProgId, *windowsPath}),
            platform::kErrorSuccess);
  com::IDispatch* object = nullptr;
  ASSERT_EQ(com::CreateInstanceByProgId(registry, kBatchEditProgId, com::IID_IDispatch,
                                        reinterpret_cast<void**>(&object)),
            com::S_OK);
  object->Release();
}

}  // namespace
}  // namespace pkbatch
