#include "suite/host/batch_object.h"

#include <cstdio>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/text.h"

namespace suite_host {

using namespace platform::com;

HRESULT BatchObject::Create(platform::Registry& registry, std::unique_ptr<BatchObject>& object) {
  object.reset();
  IDispatch* dispatch = nullptr;
  const HRESULT hr = CreateInstanceByProgId(registry, kBatchEditorProgId, IID_IDispatch,
                                            reinterpret_cast<void**>(&dispatch));
  if (Failed(hr)) return hr;
  if (dispatch == nullptr) return E_POINTER;
  object.reset(new BatchObject(dispatch));
  return S_OK;
}

BatchObject::~BatchObject() {
  // Dropping the client first lets the component release its references
  // before the object itself goes.
  SetClient(nullptr);
  dispatch_->Release();
}

HRESULT BatchObject::Put(DISPID id, uint16_t flags, VARIANT& value) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  EXCEPINFO info{};
  UINT argErr = 0;
  const HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &params, nullptr,
                                       &info, &argErr);
  ClearExcepInfo(&info);
  return hr;
}

HRESULT BatchObject::SetClient(IUnknown* client) {
  DISPID id = 0;
  HRESULT hr = IdOf("Client", id);
  if (Failed(hr)) return hr;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UNKNOWN;
  value.punkVal = client;
  return Put(id, DISPATCH_PROPERTYPUTREF, value);
}

HRESULT BatchObject::SetLocalName(std::string_view name) {
  DISPID id = 0;
  HRESULT hr = IdOf("LocalName", id);
  if (Failed(hr)) return hr;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = BstrFromAnsi(name);
  hr = Put(id, DISPATCH_PROPERTYPUT, value);
  VariantClear(&value);
  return hr;
}

HRESULT BatchObject::IdOf(std::string_view name, DISPID& id) {
  id = DISPID_UNKNOWN;
  if (name.size() > 255) return E_INVALIDARG;
  OleString wide = OleStringFromAnsi(name);
  OLECHAR* names[] = {wide.data()};
  return dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
}

CallOutcome BatchObject::Call(DISPID id, std::string_view text) {
  CallOutcome outcome;
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = BstrFromAnsi(text);
  if (argument.bstrVal == nullptr && !text.empty()) {
    outcome.status = E_OUTOFMEMORY;
    return outcome;
  }
  DISPPARAMS params{&argument, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info{};
  UINT argErr = 0;
  outcome.status = dispatch_->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params,
                                     &result, &info, &argErr);
  VariantClear(&argument);
  if (outcome.status == DISP_E_EXCEPTION) {
    if (info.pfnDeferredFillIn != nullptr) info.pfnDeferredFillIn(&info);
    outcome.exception = true;
    outcome.code = static_cast<int16_t>(info.wCode);
    if (info.bstrDescription != nullptr) outcome.description = BstrToAnsi(info.bstrDescription);
  }
  if (Succeeded(outcome.status) && result.vt != VT_EMPTY) {
    (void)VariantToAnsi(result, outcome.result);
  }
  VariantClear(&result);
  ClearExcepInfo(&info);
  return outcome;
}

std::string StatusText(HRESULT status) {
  struct Name {
    HRESULT status;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_FAIL, "E_FAIL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG: the class is not registered"},
      {CO_E_CLASSSTRING, "CO_E_CLASSSTRING: no class is registered under that name"},
      {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND: the registered library cannot be loaded"},
      {CO_E_ERRORINDLL, "CO_E_ERRORINDLL: the registered library has no entry point"},
      {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
      {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
      {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
      {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
      {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
      {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(status));
  for (const Name& known : kNames) {
    if (known.status == status) return std::string(hex) + " (" + known.name + ")";
  }
  return hex;
}

}  // namespace suite_host
