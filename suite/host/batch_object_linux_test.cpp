// The component created through the machine registry and driven through
// IDispatch alone, beside a client of the test's own that loads the same
// library itself.
#include "suite/host/batch_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/module_library.h"
#include "platform/com/registration.h"
#include "platform/com/variant.h"
#include "platform/testing/test_machine.h"
#include "suite/host/register_library.h"
#include "suite/host/script_file.h"
#include "suite/host/script_host.h"
#include "suite/host/script_runner.h"

namespace suite_host {
namespace {

using namespace platform::com;

// Copies the host's stored name and value pairs into plain string pairs, in the order
// host.stored() yields them, so a whole answer list can be compared in one EXPECT_EQ.
std::vector<std::pair<std::string, std::string>> Stored(const ScriptHost& host) {
  std::vector<std::pair<std::string, std::string>> stored;
  for (const auto& s : host.stored()) stored.emplace_back(s.name, s.value);
  return stored;
}

// Every test in this fixture runs on the test machine that TestMachineTest provides. SetUp
// registers the component library first, so BatchObject::Create can find the ProgID through the
// registry.
class BatchObjectTest : public platform::test::TestMachineTest {
 protected:
  void SetUp() override {
    std::string registered, error;
    ASSERT_TRUE(RegisterComponentLibrary(PKBAT32_LIBRARY, registered, error)) << error;
  }
  // Uses EXPECT rather than ASSERT because gtest's ASSERT can only be used in functions that
  // return void. Callers must therefore check the returned pointer themselves, since it is empty
  // when activation fails.
  std::unique_ptr<BatchObject> Create(ScriptHost& host) {
    std::unique_ptr<BatchObject> object;
    EXPECT_EQ(BatchObject::Create(platform::CurrentRegistry(), object), S_OK);
    if (object) {
      EXPECT_EQ(object->SetClient(host.unknown()), S_OK);
    }
    return object;
  }
};

// A and b come from activation, while mine comes straight from the library's class factory. Each
// reports to its own client, and freeing the test's own library handle must not stop the activated
// objects.
TEST_F(BatchObjectTest, TwoHostsAndTheTestsOwnClientStayApart) {
  ScriptHost first, second, own;
  auto a = Create(first);
  auto b = Create(second);
  ASSERT_TRUE(a && b);

  // The test's own load of the library: its own handle, its own object.
  ModuleLibrary library;
  ASSERT_TRUE(library.Load(PKBAT32_LIBRARY)) << library.error();
  // DllGetClassObject is reached through the test's own handle, bypassing activation. The class
  // identifier still comes from the registry, so both paths build the same class.
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(library.Symbol("DllGetClassObject"));
  ASSERT_NE(getClassObject, nullptr);
  GUID clsid{};
  ASSERT_EQ(ClassIdFromProgId(platform::CurrentRegistry(), kBatchEditorProgId, clsid), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IDispatch* mine = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&mine)), S_OK);
  factory->Release();
  VARIANT client;
  VariantInit(&client);
  client.vt = VT_UNKNOWN;
  client.punkVal = own.unknown();
  // A property put must name its single argument DISPID_PROPERTYPUT. Here the own host's IUnknown
  // is put by reference on the directly made object.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&client, &put, 1, 1};
  ASSERT_EQ(
      mine->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUTREF, &params, nullptr, nullptr, nullptr),
      S_OK);

  DISPID isDiskSpace = 0;
  ASSERT_EQ(a->IdOf("IsDiskSpace", isDiskSpace), S_OK);
  // The first parameter field names the variable the answer is stored under, so each host's stored
  // list shows which object served it. Asking for 1 answers True and asking for 4294967295 answers
  // False.
  EXPECT_TRUE(a->Call(isDiskSpace, "FIRST, C:, 1").Succeeded());
  EXPECT_TRUE(b->Call(isDiskSpace, "SECOND, C:, 4294967295").Succeeded());
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = BstrFromAnsi("OWN, C:, 1");
  // The method call passes its one BSTR argument positionally, with no named arguments. The BSTR
  // is built from ANSI text and freed by VariantClear after Invoke.
  DISPPARAMS call{&text, nullptr, 1, 0};
  EXPECT_EQ(
      mine->Invoke(isDiskSpace, IID_NULL, 0, DISPATCH_METHOD, &call, nullptr, nullptr, nullptr),
      S_OK);
  VariantClear(&text);

  using Answers = std::vector<std::pair<std::string, std::string>>;
  // Each client holds only the answer its own object produced, with nothing crossing between the
  // three.
  EXPECT_EQ(Stored(first), (Answers{{"FIRST", "True"}}));
  EXPECT_EQ(Stored(second), (Answers{{"SECOND", "False"}}));
  EXPECT_EQ(Stored(own), (Answers{{"OWN", "True"}}));

  // The test lets go of its object and its handle; the hosts' objects,
  // loaded by activation, work on.
  mine->Release();
  // Back to one reference: releasing mine gave up the reference it held on own.
  EXPECT_EQ(own.references(), 1u);
  library.Free();
  // Freeing the test's handle must not unload the code under a and b, and this call on a shows it
  // still runs.
  EXPECT_TRUE(a->Call(isDiskSpace, "AGAIN, C:, 1").Succeeded());
  EXPECT_EQ(Stored(first), (Answers{{"FIRST", "True"}, {"AGAIN", "True"}}));
  EXPECT_TRUE(Stored(second).size() == 1);

  // Destroying an object drops its client's references.
  EXPECT_GT(first.references(), 1u);
  // Resetting the unique_ptrs destroys the objects, and the expectations after show each host back
  // to a single reference.
  a.reset();
  b.reset();
  EXPECT_EQ(first.references(), 1u);
  EXPECT_EQ(second.references(), 1u);
}

// Runs outcomes through IdOf and Call: an unknown name, an over-long name, a lookup in other case,
// an exception with its code and text, a number returned as decimal text, and S_OK against
// S_FALSE.
TEST_F(BatchObjectTest, CallOutcomes) {
  ScriptHost host;
  auto object = Create(host);
  ASSERT_TRUE(object);
  ASSERT_EQ(object->SetLocalName("WS-0042"), S_OK);
  DISPID id = 0;
  EXPECT_EQ(object->IdOf("Bogus", id), DISP_E_UNKNOWNNAME);
  // At 300 characters the name is over the 255 a lookup takes, so the result is E_INVALIDARG
  // rather than DISP_E_UNKNOWNNAME.
  EXPECT_EQ(object->IdOf(std::string(300, 'x'), id), E_INVALIDARG);
  ASSERT_EQ(object->IdOf("isdiskspace", id), S_OK);

  const CallOutcome cdrom = object->Call(id, "X, D:, 1");
  EXPECT_EQ(cdrom.status, DISP_E_EXCEPTION);
  EXPECT_TRUE(cdrom.exception);
  EXPECT_EQ(cdrom.code, -134);
  EXPECT_EQ(cdrom.description,
            "Invalid drive specified for disk space requirement test.  Drive D: is a CD-ROM "
            "drive.");

  ASSERT_EQ(object->IdOf("GetCommandType", id), S_OK);
  const CallOutcome type = object->Call(id, "QueryUser, -x");
  EXPECT_EQ(type.status, S_OK);
  EXPECT_EQ(type.result, "6");
  ASSERT_EQ(object->IdOf("VerifyVersion", id), S_OK);
  EXPECT_EQ(object->Call(id, "1.00.00").status, S_OK);
  // S_FALSE is not negative, so Succeeded() would be true for a rejected version; the status has
  // to be compared directly.
  EXPECT_EQ(object->Call(id, "2.00.00").status, S_FALSE);
}

// This test has no fixture, so nothing is registered and the fresh machine's registry lacks the
// ProgID. Create then returns CO_E_CLASSSTRING and leaves object empty.
TEST(BatchObjectActivation, NotRegistered) {
  platform::test::TestMachine machine;
  std::unique_ptr<BatchObject> object;
  EXPECT_EQ(BatchObject::Create(platform::CurrentRegistry(), object), CO_E_CLASSSTRING);
  EXPECT_EQ(object, nullptr);
  std::string registered, error;
  EXPECT_FALSE(RegisterComponentLibrary("/nonexistent/libpkbat32.so", registered, error));
  EXPECT_NE(error.find("cannot load '/nonexistent/libpkbat32.so'"), std::string::npos) << error;
  EXPECT_EQ(StatusText(REGDB_E_CLASSNOTREG),
            "0x80040154 (REGDB_E_CLASSNOTREG: the class is not registered)");
  // A status with no known name prints as bare eight-digit hex.
  EXPECT_EQ(StatusText(0x12345), "0x00012345");
}

// The runner over the real component: what stops a run, and what it keeps.
TEST_F(BatchObjectTest, RunnerStopsAtTheFirstFailingLine) {
  ScriptHost host;
  auto object = Create(host);
  ASSERT_TRUE(object);
  // One runner over one object serves every case; only the object's client changes between cases.
  ScriptRunner runner(*object);
  struct Case {
    const char* line;  // run after "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 8, -OK, C:, 1"
    ScriptStatus status;
    const char* diagnostic;
    std::optional<int> code;
  } cases[] = {
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 8, -NO, D:, 1", kScriptStopped,
       "line 2: IsDiskSpace failed with error -134: Invalid drive specified", -134},
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 2, -NO", kScriptStopped,
       "line 2: IsDiskSpace failed with error -111: There is a syntax error in the following "
       "command: NO\n",
       -111},
      {"OLE_OA1, BatchEditor, Bogus, 1.00.00, 1, -x", kScriptBadInput,
       "line 2: BatchEditor has no command 'Bogus'", std::nullopt},
      {"OLE_OA1, BatchEditor, IsDiskSpace, 2.00.00, 8, -NO, C:, 1", kScriptBadInput,
       "line 2: command version '2.00.00' is not one the component accepts", std::nullopt},
      {"OLE_OA1, BatchEditor, LogError, 1.00.00, 1, -x", kScriptStopped,
       "line 2: LogError failed: 0x80020009 (DISP_E_EXCEPTION), no description", std::nullopt},
      {"OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 3", kScriptBadInput,
       "line 2: no \"-\" parameter field", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptHost fresh;
    ASSERT_EQ(object->SetClient(fresh.unknown()), S_OK);
    std::ostringstream diagnostics;
    const ScriptReport report = runner.Run(
        ParseScript(std::string("OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 8, -OK, C:, 1\n") +
                    c.line + "\nOLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 9, -NOT, C:, 1\n"),
        diagnostics);
    EXPECT_EQ(report.status, c.status);
    EXPECT_NE(diagnostics.str().find(c.diagnostic), std::string::npos) << diagnostics.str();
    // Failure is set for both kScriptStopped and kScriptBadInput. Its code holds a number only
    // where the component raised an exception carrying one.
    ASSERT_TRUE(report.failure);
    EXPECT_EQ(report.failure->line, 2u);
    EXPECT_EQ(report.failure->code, c.code);
    EXPECT_EQ(report.ran, 1u);
    // What the first line stored stays; the line after the failure never ran.
    EXPECT_EQ(Stored(fresh), (std::vector<std::pair<std::string, std::string>>{{"OK", "True"}}));
    // The component lets go of this case's host before it goes away.
    EXPECT_EQ(object->SetClient(nullptr), S_OK);
  }
  // Gives the object the test's first host back as its client before the test ends.
  ASSERT_EQ(object->SetClient(host.unknown()), S_OK);
}

}  // namespace
}  // namespace suite_host
