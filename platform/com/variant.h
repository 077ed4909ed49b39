// VARIANT, DISPPARAMS and EXCEPINFO in the x86-64 automation layout (on
// Windows the system's), and the conversions the dispatch layer applies to
// arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/interfaces.h"
#include "platform/com/types.h"

namespace platform::com {

#if defined(_WIN32)
// VARIANT, DISPPARAMS, EXCEPINFO and VariantInit/VariantClear are oleaut32's
// (com_system.h).
#else
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_BYREF = 0x4000,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    int64_t llVal;
    uint64_t ullVal;
    LONG lVal;
    ULONG ulVal;
    int16_t iVal;
    uint16_t uiVal;
    int8_t cVal;
    uint8_t bVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    BSTR* pbstrVal;
    LONG* plVal;
    VARIANT* pvarVal;
    void* byref;
    // Widest member (a record reference): makes the union 16 bytes.
    struct {
      void* pvRecord;
      void* pRecInfo;
    } record;
  };
};
static_assert(sizeof(VARIANT) == 24);
static_assert(offsetof(VARIANT, vt) == 0);
static_assert(offsetof(VARIANT, lVal) == 8);
static_assert(offsetof(VARIANT, bstrVal) == 8);

struct DISPPARAMS {
  VARIANT* rgvarg;  // arguments in reverse order
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};
static_assert(sizeof(DISPPARAMS) == 24);
static_assert(offsetof(DISPPARAMS, rgdispidNamedArgs) == 8);
static_assert(offsetof(DISPPARAMS, cArgs) == 16);
static_assert(offsetof(DISPPARAMS, cNamedArgs) == 20);

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};
static_assert(sizeof(EXCEPINFO) == 64);
static_assert(offsetof(EXCEPINFO, bstrSource) == 8);
static_assert(offsetof(EXCEPINFO, bstrDescription) == 16);
static_assert(offsetof(EXCEPINFO, bstrHelpFile) == 24);
static_assert(offsetof(EXCEPINFO, dwHelpContext) == 32);
static_assert(offsetof(EXCEPINFO, pvReserved) == 40);
static_assert(offsetof(EXCEPINFO, pfnDeferredFillIn) == 48);
static_assert(offsetof(EXCEPINFO, scode) == 56);

void VariantInit(VARIANT* v);
// Frees an owned string, releases an owned interface; leaves VT_EMPTY.
void VariantClear(VARIANT* v);
#endif

// Frees the three strings and zeroes the record.
void ClearExcepInfo(EXCEPINFO* info);

// The text of an argument as automation converts it: VT_BSTR and
// VT_BSTR|VT_BYREF as they are, integers in decimal, booleans as -1/0,
// reals in their shortest round form, VT_EMPTY as the empty text; a
// VT_VARIANT|VT_BYREF (a script's variable) as the VARIANT it refers to.
// DISP_E_TYPEMISMATCH for anything else, DISP_E_BADVARTYPE for a null
// reference.
HRESULT VariantToAnsi(const VARIANT& v, std::string& text);

// The interface an argument carries (VT_UNKNOWN, VT_DISPATCH, by value or
// by reference or in a VARIANT referred to; VT_EMPTY and VT_NULL give null).
// Not AddRef'ed.
HRESULT VariantToUnknown(const VARIANT& v, IUnknown*& unknown);

}  // namespace platform::com
