#include "platform/com/variant.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/com/bstr.h"

namespace platform::com {
namespace {

std::string FormatReal(double value) {
  // The shortest of 15 significant digits that reads back, as automation
  // prints a double; 'E' exponents like the system formatter.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

template <typename T>
std::string Decimal(T value) {
  return std::to_string(value);
}

}  // namespace

#if !defined(_WIN32)
void VariantInit(VARIANT* v) { std::memset(v, 0, sizeof *v); }

void VariantClear(VARIANT* v) {
  if (v == nullptr) return;
  switch (v->vt) {
    case VT_BSTR:
      BstrFree(v->bstrVal);
      break;
    case VT_UNKNOWN:
      if (v->punkVal != nullptr) v->punkVal->Release();
      break;
    case VT_DISPATCH:
      if (v->pdispVal != nullptr) v->pdispVal->Release();
      break;
    default:
      break;
  }
  VariantInit(v);
}
#endif

void ClearExcepInfo(EXCEPINFO* info) {
  if (info == nullptr) return;
  BstrFree(info->bstrSource);
  BstrFree(info->bstrDescription);
  BstrFree(info->bstrHelpFile);
  std::memset(info, 0, sizeof *info);
}

namespace {

// A script passes a variable as a reference to the VARIANT that holds it:
// that VARIANT, or null when the reference is null or refers to another such
// reference, which automation does not allow.
const VARIANT* HeldVariant(const VARIANT& v) {
  if (v.pvarVal == nullptr || v.pvarVal->vt == (VT_VARIANT | VT_BYREF)) return nullptr;
  return v.pvarVal;
}

}  // namespace

HRESULT VariantToAnsi(const VARIANT& v, std::string& text) {
  if (v.vt == (VT_VARIANT | VT_BYREF)) {
    const VARIANT* held = HeldVariant(v);
    return held ? VariantToAnsi(*held, text) : DISP_E_BADVARTYPE;
  }
  const bool byRef = (v.vt & VT_BYREF) != 0;
  const VARTYPE type = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
  if (byRef && v.byref == nullptr) return DISP_E_BADVARTYPE;
  // The value cell: the union itself, or what the reference points at.
  const void* cell = byRef ? v.byref : static_cast<const void*>(&v.llVal);
  auto read = [cell](auto sample) {
    decltype(sample) value;
    std::memcpy(&value, cell, sizeof value);
    return value;
  };
  switch (type) {
    case VT_EMPTY:
      if (byRef) return DISP_E_TYPEMISMATCH;
      text.clear();
      return S_OK;
    case VT_BSTR:
      text = BstrToAnsi(read(BSTR{}));
      return S_OK;
    case VT_I1: text = Decimal(static_cast<int>(read(int8_t{}))); return S_OK;
    case VT_UI1: text = Decimal(static_cast<unsigned>(read(uint8_t{}))); return S_OK;
    case VT_I2: text = Decimal(read(int16_t{})); return S_OK;
    case VT_UI2: text = Decimal(read(uint16_t{})); return S_OK;
    case VT_I4:
    case VT_INT: text = Decimal(read(int32_t{})); return S_OK;
    case VT_UI4:
    case VT_UINT: text = Decimal(read(uint32_t{})); return S_OK;
    case VT_I8: text = Decimal(read(int64_t{})); return S_OK;
    case VT_UI8: text = Decimal(read(uint64_t{})); return S_OK;
    case VT_BOOL: text = read(VARIANT_BOOL{}) != 0 ? "-1" : "0"; return S_OK;
    case VT_R4: text = FormatReal(read(float{})); return S_OK;
    case VT_R8: text = FormatReal(read(double{})); return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT VariantToUnknown(const VARIANT& v, IUnknown*& unknown) {
  unknown = nullptr;
  if (v.vt == (VT_VARIANT | VT_BYREF)) {
    const VARIANT* held = HeldVariant(v);
    return held ? VariantToUnknown(*held, unknown) : DISP_E_BADVARTYPE;
  }
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return S_OK;
    case VT_UNKNOWN:
      unknown = v.punkVal;
      return S_OK;
    case VT_DISPATCH:
      unknown = v.pdispVal;
      return S_OK;
    case VT_UNKNOWN | VT_BYREF:
    case VT_DISPATCH | VT_BYREF:
      if (v.byref == nullptr) return DISP_E_BADVARTYPE;
      std::memcpy(&unknown, v.byref, sizeof unknown);
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace platform::com
