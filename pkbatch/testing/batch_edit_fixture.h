// A test fixture: one CBatchEdit connected to a FakeHost through its Client
// property, and the outcome of a member call in comparable form.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr.h"
#include "pkbatch/batch_edit.h"
#include "pkbatch/testing/fake_host.h"

namespace pkbatch::test {

// Nothing, a bare status, or an exception's code, text and help context.
struct Outcome {
  platform::com::HRESULT status = platform::com::S_OK;
  int code = 0;  // the error number, 0 without exception
  std::string description;
  platform::com::DWORD helpContext = 0;

  static Outcome Of(const MaybeFailure& f) {
    Outcome o;
    if (!f) return o;
    o.status = f->status;
    if (f->exception) {
      o.code = static_cast<int16_t>(f->exception->code);
      o.description = f->exception->description;
      o.helpContext = f->exception->helpContext;
    }
    return o;
  }
  bool ok() const { return status == platform::com::S_OK && code == 0; }
};

class BatchEditFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CBatchEdit::Create(CLSID_CBatchEdit, reinterpret_cast<void**>(&edit)),
              platform::com::S_OK);
    Connect(host.unknown());
  }
  void TearDown() override {
    if (edit) edit->Release();
  }

  void Connect(platform::com::IUnknown* client) {
    VARIANT value{};
    value.vt = platform::com::VT_UNKNOWN;
    value.punkVal = client;
    DISPID named = platform::com::DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    ASSERT_EQ(edit->Invoke(DISPID_Client, platform::com::IID_NULL, 0,
                           platform::com::DISPATCH_PROPERTYPUTREF, &params, nullptr, nullptr,
                           nullptr),
              platform::com::S_OK);
  }
  void SetLocalName(const std::string& name) {
    VARIANT value{};
    value.vt = platform::com::VT_BSTR;
    platform::com::Bstr text(platform::com::BstrFromAnsi(name));
    value.bstrVal = text.get();
    DISPID named = platform::com::DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    ASSERT_EQ(edit->Invoke(DISPID_LocalName, platform::com::IID_NULL, 0,
                           platform::com::DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                           nullptr),
              platform::com::S_OK);
  }

  FakeHost host;
  CBatchEdit* edit = nullptr;
};

}  // namespace pkbatch::test
