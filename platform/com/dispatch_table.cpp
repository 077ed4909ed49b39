#include "platform/com/dispatch_table.h"

#include <cstring>
#include <exception>
#include <new>

#include "platform/com/bstr.h"
#include "platform/text.h"

namespace platform::com {
namespace {

std::u16string_view NulTerminated(const OLECHAR* text) {
  if (text == nullptr) return {};
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  return {reinterpret_cast<const char16_t*>(text), n};
}

HRESULT FillException(MemberHandler& handler, const AutomationException& e,
                      EXCEPINFO* excepInfo) {
  if (excepInfo == nullptr) return DISP_E_EXCEPTION;
  std::memset(excepInfo, 0, sizeof *excepInfo);
  ExceptionOrigin origin = handler.Origin();
  excepInfo->wCode = e.code;
  excepInfo->bstrSource = BstrFromAnsi(origin.source);
  excepInfo->bstrDescription = BstrFromAnsi(e.description);
  excepInfo->dwHelpContext = e.helpContext;
  if (e.helpContext != 0) excepInfo->bstrHelpFile = BstrFromAnsi(origin.helpFile);
  excepInfo->scode = E_UNEXPECTED;
  return DISP_E_EXCEPTION;
}

HRESULT StoreResult(const DispatchMember& member, bool isGet, MemberOutcome& outcome,
                    VARIANT* result) {
  // Property gets answer with the property's type; methods with theirs.
  if (isGet && member.kind == MemberKind::kUnknownProperty) {
    if (result == nullptr) {
      if (outcome.object != nullptr) outcome.object->Release();
      return S_OK;
    }
    result->vt = VT_UNKNOWN;
    result->punkVal = outcome.object;
    return S_OK;
  }
  ResultKind kind = isGet ? ResultKind::kString : member.result;
  if (result == nullptr || kind == ResultKind::kNone) return S_OK;
  if (kind == ResultKind::kLong) {
    result->vt = VT_I4;
    result->lVal = outcome.number;
    return S_OK;
  }
  BSTR text = BstrFromAnsi(outcome.text);
  if (text == nullptr) return E_OUTOFMEMORY;
  result->vt = VT_BSTR;
  result->bstrVal = text;
  return S_OK;
}

HRESULT InvokeChecked(const DispatchTable& table, MemberHandler& handler, DISPID id, WORD flags,
                      DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  const DispatchMember* member = table.Find(id);
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  const UINT argCount = params ? params->cArgs : 0;
  const UINT namedCount = params ? params->cNamedArgs : 0;
  if ((argCount > 0 && params->rgvarg == nullptr) ||
      (namedCount > 0 && params->rgdispidNamedArgs == nullptr)) {
    return E_INVALIDARG;
  }

  const bool isProperty = member->kind != MemberKind::kMethod;
  const bool isPut = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  const bool isGetOrCall = (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0;
  MemberCall call{*member, false, {}, nullptr};

  if (isPut) {
    if (!isProperty) return DISP_E_MEMBERNOTFOUND;
    // The new value arrives as the one argument named DISPID_PROPERTYPUT.
    if (namedCount != 1) return DISP_E_PARAMNOTOPTIONAL;
    if (params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
    if (argCount != 1) return DISP_E_BADPARAMCOUNT;
    call.isPut = true;
  } else {
    if (!isGetOrCall) return DISP_E_MEMBERNOTFOUND;
    if (namedCount != 0) return DISP_E_NONAMEDARGS;
    if (argCount != (isProperty ? 0u : 1u)) return DISP_E_BADPARAMCOUNT;
  }

  if (argCount == 1) {
    const VARIANT& arg = params->rgvarg[0];
    HRESULT hr = S_OK;
    if (member->kind == MemberKind::kUnknownProperty) {
      hr = VariantToUnknown(arg, call.object);
    } else {
      hr = VariantToAnsi(arg, call.text);
      // The member receives a zero-terminated text.
      size_t nul = call.text.find('\0');
      if (nul != std::string::npos) call.text.resize(nul);
    }
    if (Failed(hr)) {
      if (argErr != nullptr) *argErr = 0;
      return hr;
    }
  }

  MemberOutcome outcome = member->function ? member->function(handler, call) : handler.Call(call);
  if (outcome.exception) {
    if (outcome.object != nullptr) outcome.object->Release();
    return FillException(handler, *outcome.exception, excepInfo);
  }
  if (outcome.status != S_OK) {
    if (outcome.object != nullptr) outcome.object->Release();
    return outcome.status;
  }
  if (call.isPut) return S_OK;
  return StoreResult(*member, isProperty, outcome, result);
}

}  // namespace

const DispatchMember* DispatchTable::Find(DISPID id) const {
  for (const DispatchMember& m : members_) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

const DispatchMember* DispatchTable::FindByName(std::u16string_view name) const {
  // Names compare in the ANSI code page, without regard to case.
  const std::string ansi = Utf16ToAnsi(name);
  for (const DispatchMember& m : members_) {
    if (EqualsNoCase1252(ansi, m.name)) return &m;
  }
  return nullptr;
}

HRESULT DispatchTable::GetIDsOfNames(const GUID& iid, OLECHAR** names, UINT count,
                                     DISPID* ids) const {
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (names == nullptr || ids == nullptr) return E_INVALIDARG;
  const DispatchMember* member = FindByName(NulTerminated(names[0]));
  ids[0] = member ? member->id : DISPID_UNKNOWN;
  for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return (member != nullptr && count == 1) ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT InvokeMember(const DispatchTable& table, MemberHandler& handler, DISPID id, WORD flags,
                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (result != nullptr) VariantInit(result);
  try {
    return InvokeChecked(table, handler, id, flags, params, result, excepInfo, argErr);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace platform::com
