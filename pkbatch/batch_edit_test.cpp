#include "pkbatch/batch_edit.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/module_lock.h"
#include "pkbatch/testing/fake_host.h"

namespace pkbatch {
namespace {

namespace com = platform::com;
using test::FakeHost;

struct BatchEditTest : ::testing::Test {
  CBatchEdit* edit = nullptr;
  void SetUp() override {
    ASSERT_EQ(CBatchEdit::Create(CLSID_CBatchEdit, reinterpret_cast<void**>(&edit)), com::S_OK);
  }
  void TearDown() override {
    if (edit) edit->Release();
  }

  com::HRESULT PutClient(com::IUnknown* client) {
    VARIANT value{};
    value.vt = com::VT_UNKNOWN;
    value.punkVal = client;
    DISPID named = com::DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return edit->Invoke(DISPID_Client, com::IID_NULL, 0, com::DISPATCH_PROPERTYPUTREF, &params,
                        nullptr, nullptr, nullptr);
  }

  // The command type, or the failure's status (and the exception code).
  struct TypeResult {
    com::HRESULT status;
    int32_t type;
    com::WORD code;
  };
  TypeResult TypeOf(const std::string& text) {
    int32_t type = -99;
    MaybeFailure f = edit->GetCommandType(text, type);
    if (!f) return {com::S_OK, type, 0};
    return {f->status, -99, f->exception ? f->exception->code : com::WORD{0}};
  }
};

TEST_F(BatchEditTest, CommandTypesFromTheScriptTexts) {
  FakeHost host;
  host.flags = {{"%[A]", 2}, {"%[B]", 1}, {"%[Q]", 0}};
  host.values = {{"%[P]", "PromptUser, V, Text"}};
  ASSERT_EQ(PutClient(host.unknown()), com::S_OK);
  const com::WORD syntax = 0xFF91;
  struct Case {
    const char* text;
    com::HRESULT status;
    int32_t type;
    com::WORD code;
  } cases[] = {
      {"QueryUser, 1.00.00, 3, -abc %[Q]", com::S_OK, 6, 0},
      {"PromptUser, x, -V, Text, Yes/No", com::S_OK, 3, 0},
      {"PromptUser, x, -%[A], Text, Yes/No", com::S_OK, 2, 0},
      {"DiscoveryVariable, x, -PromptUser, V, Text, Yes/No", com::S_OK, 6, 0},
      {"DiscoveryVariable, x, - PromptUser, %[A], Text", com::S_OK, 2, 0},
      {"DiscoveryVariable, x, -%[P]", com::S_OK, 6, 0},
      {"IsDiskSpace, 1.00.00, 9, -OK, C:, 10", com::S_OK, 3, 0},
      {"Translate, -%[A]\\%[A]", com::S_OK, 2, 0},
      {"Translate, -%[A]%[B]", com::S_OK, 0, 0},
      {"Translate, -x", com::S_OK, 3, 0},
      {"translate, -x", com::S_OK, 3, 0},
      {"LOGERROR, -x", com::S_OK, 3, 0},
      {"Translate -x", com::DISP_E_EXCEPTION, -99, syntax},
      {"Translate, x", com::DISP_E_EXCEPTION, -99, syntax},
      {"Translate, -%[A", com::DISP_E_EXCEPTION, -99, syntax},
      {"Bogus, -x", com::DISP_E_UNKNOWNNAME, -99, 0},
      {"Bogus, -%[A", com::DISP_E_UNKNOWNNAME, -99, 0},  // the name is looked up first
      {" Translate, -x", com::DISP_E_UNKNOWNNAME, -99, 0},
      {"LocalName, -x", com::S_OK, 3, 0},
      {"TranslateTranslateTranslateTrans, -x", com::DISP_E_UNKNOWNNAME, -99, 0},
  };
  for (const Case& c : cases) {
    TypeResult r = TypeOf(c.text);
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(r.type, c.type) << c.text;
    EXPECT_EQ(r.code, c.code) << c.text;
  }
  EXPECT_FALSE(edit->IsWorkstationOnly("Translate, -%[A"));
  EXPECT_EQ(edit->IsWorkstationOnly("Translate -x")->exception->code, syntax);
  EXPECT_EQ(edit->IsWorkstationOnly("Bogus, -x")->status, com::DISP_E_UNKNOWNNAME);
  PutClient(nullptr);
}

// Long parameter texts are scanned to their end: only the expanded copy of
// the text is bounded, never the flags or the syntax check.
TEST_F(BatchEditTest, CommandTypesOfLongTexts) {
  FakeHost host;
  host.flags = {{"%[A]", 2}, {"%[B]", 1}};
  host.values = {{"%[P]", "PromptUser, V, Text"}};
  ASSERT_EQ(PutClient(host.unknown()), com::S_OK);
  const com::WORD syntax = 0xFF91;
  // The parameter text starts after "-"; a filler puts what follows at its offset.
  auto at = [](size_t offset, const std::string& rest) {
    return "Translate, -" + std::string(offset, 'x') + rest;
  };
  struct Case {
    std::string text;
    com::HRESULT status;
    int32_t type;
    com::WORD code;
  } cases[] = {
      {at(4093, "%[A]"), com::S_OK, 2, 0},             // the reference spans offset 4095
      {at(4094, "%[A]"), com::S_OK, 2, 0},             // so does its opening
      {at(4095, "%[A]"), com::S_OK, 2, 0},
      {at(5000, "%[B]"), com::S_OK, 1, 0},
      {at(10, "%[A]") + std::string(5000, 'y') + "%[B]", com::S_OK, 0, 0},
      {at(4093, "%[A"), com::DISP_E_EXCEPTION, -99, syntax},
      {at(5000, "%[A"), com::DISP_E_EXCEPTION, -99, syntax},
      {at(5000, "%[A]") + "%[", com::DISP_E_EXCEPTION, -99, syntax},
      {"DiscoveryVariable, x, -%[P], " + std::string(5000, 'y') + "%[B]", com::S_OK, 6, 0},
  };
  for (const Case& c : cases) {
    const std::string shown = c.text.substr(0, 24) + "... (" + std::to_string(c.text.size()) +
                              " characters) ..." + c.text.substr(c.text.size() - 8);
    TypeResult r = TypeOf(c.text);
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(r.type, c.type) << shown;
    EXPECT_EQ(r.code, c.code) << shown;
  }
  PutClient(nullptr);
}

TEST_F(BatchEditTest, WithoutClientReferencesDoNotNarrow) {
  EXPECT_EQ(TypeOf("Translate, -%[A]").type, 3);
  EXPECT_EQ(TypeOf("QueryUser, -x").type, 6);
}

TEST_F(BatchEditTest, ClientIsReplacedReleasedAndNeverHandedBack) {
  FakeHost first, second, mappingOnly;
  mappingOnly.offerVariables = false;
  first.flags = second.flags = mappingOnly.flags = {{"%[A]", 2}};
  ASSERT_EQ(PutClient(first.unknown()), com::S_OK);
  EXPECT_EQ(first.refs, 3);  // both interfaces held
  ASSERT_EQ(PutClient(second.unknown()), com::S_OK);
  EXPECT_EQ(first.refs, 1);
  EXPECT_EQ(second.refs, 3);
  EXPECT_EQ(TypeOf("Translate, -%[A]").type, 2);

  // A client without the variables interface leaves that member null.
  ASSERT_EQ(PutClient(mappingOnly.unknown()), com::S_OK);
  EXPECT_EQ(second.refs, 1);
  EXPECT_EQ(mappingOnly.refs, 2);
  EXPECT_EQ(TypeOf("Translate, -%[A]").type, 3);

  VARIANT got{};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(edit->Invoke(DISPID_Client, com::IID_NULL, 0, com::DISPATCH_PROPERTYGET, &none, &got,
                         nullptr, nullptr),
            com::S_OK);
  EXPECT_EQ(got.vt, com::VT_UNKNOWN);
  EXPECT_EQ(got.punkVal, nullptr);

  // Destruction gives back what the object held.
  edit->Release();
  edit = nullptr;
  EXPECT_EQ(mappingOnly.refs, 1);
}

TEST_F(BatchEditTest, VerifyVersionWantsExactlyTheOneVersion) {
  EXPECT_FALSE(edit->VerifyVersion("1.00.00"));
  for (const char* other : {"1.00.0", "1.00.00 ", "0.99.00", "", "1.00.00\t"}) {
    MaybeFailure f = edit->VerifyVersion(other);
    ASSERT_TRUE(f) << other;
    EXPECT_EQ(f->status, com::S_FALSE);
    EXPECT_FALSE(f->exception);
  }
}

TEST_F(BatchEditTest, ObjectAnswersItsInterfacesAndHoldsAModuleLock) {
  int32_t locks = com::ModuleLockCount();
  void* out = nullptr;
  for (const GUID& iid : {com::IID_IUnknown, com::IID_IDispatch, CLSID_CBatchEdit}) {
    ASSERT_EQ(edit->QueryInterface(iid, &out), com::S_OK);
    EXPECT_EQ(out, static_cast<com::IDispatch*>(edit));
    edit->Release();
  }
  EXPECT_EQ(edit->QueryInterface(IID_IScriptVariables, &out), com::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  edit->Release();
  edit = nullptr;
  EXPECT_EQ(com::ModuleLockCount(), locks - 1);
}

}  // namespace
}  // namespace pkbatch
