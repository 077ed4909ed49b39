// On Windows the COM types, interfaces and status codes are the system's:
// HRESULT, BSTR (wchar_t), VARIANT, IUnknown, IDispatch, IClassFactory of the
// Windows headers, under the names platform/com gives them on Linux. The
// status codes are macros there; here they become constants, so that code
// can name them with the namespace (platform::com::S_OK) on both systems.
#pragma once

#include <cstdint>

#include "platform/win/windows_api.h"

// Each code is read from its macro before the macro goes.
#define PALIMAR_COM_STATUS_CODES(X)                                                          \
  X(HRESULT, S_OK) X(HRESULT, S_FALSE) X(HRESULT, E_NOTIMPL) X(HRESULT, E_NOINTERFACE)       \
  X(HRESULT, E_POINTER) X(HRESULT, E_FAIL) X(HRESULT, E_UNEXPECTED) X(HRESULT, E_OUTOFMEMORY) \
  X(HRESULT, E_INVALIDARG) X(HRESULT, CLASS_E_NOAGGREGATION)                                 \
  X(HRESULT, CLASS_E_CLASSNOTAVAILABLE) X(HRESULT, REGDB_E_CLASSNOTREG)                      \
  X(HRESULT, CO_E_CLASSSTRING) X(HRESULT, CO_E_DLLNOTFOUND) X(HRESULT, CO_E_ERRORINDLL)      \
  X(HRESULT, DISP_E_UNKNOWNINTERFACE) X(HRESULT, DISP_E_MEMBERNOTFOUND)                      \
  X(HRESULT, DISP_E_PARAMNOTFOUND) X(HRESULT, DISP_E_TYPEMISMATCH)                           \
  X(HRESULT, DISP_E_UNKNOWNNAME) X(HRESULT, DISP_E_NONAMEDARGS) X(HRESULT, DISP_E_BADVARTYPE) \
  X(HRESULT, DISP_E_EXCEPTION) X(HRESULT, DISP_E_BADPARAMCOUNT)                              \
  X(HRESULT, DISP_E_PARAMNOTOPTIONAL) X(HRESULT, TYPE_E_ELEMENTNOTFOUND)                     \
  X(WORD, DISPATCH_METHOD) X(WORD, DISPATCH_PROPERTYGET) X(WORD, DISPATCH_PROPERTYPUT)        \
  X(WORD, DISPATCH_PROPERTYPUTREF) X(DISPID, DISPID_UNKNOWN) X(DISPID, DISPID_PROPERTYPUT)    \
  X(LCID, LOCALE_SYSTEM_DEFAULT)

namespace platform::com::system_codes {
#define PALIMAR_READ_CODE(type, name) constexpr type name##_value = static_cast<type>(name);
PALIMAR_COM_STATUS_CODES(PALIMAR_READ_CODE)
#undef PALIMAR_READ_CODE
}  // namespace platform::com::system_codes

#undef S_OK
#undef S_FALSE
#undef E_NOTIMPL
#undef E_NOINTERFACE
#undef E_POINTER
#undef E_FAIL
#undef E_UNEXPECTED
#undef E_OUTOFMEMORY
#undef E_INVALIDARG
#undef CLASS_E_NOAGGREGATION
#undef CLASS_E_CLASSNOTAVAILABLE
#undef REGDB_E_CLASSNOTREG
#undef CO_E_CLASSSTRING
#undef CO_E_DLLNOTFOUND
#undef CO_E_ERRORINDLL
#undef DISP_E_UNKNOWNINTERFACE
#undef DISP_E_MEMBERNOTFOUND
#undef DISP_E_PARAMNOTFOUND
#undef DISP_E_TYPEMISMATCH
#undef DISP_E_UNKNOWNNAME
#undef DISP_E_NONAMEDARGS
#undef DISP_E_BADVARTYPE
#undef DISP_E_EXCEPTION
#undef DISP_E_BADPARAMCOUNT
#undef DISP_E_PARAMNOTOPTIONAL
#undef TYPE_E_ELEMENTNOTFOUND
#undef DISPATCH_METHOD
#undef DISPATCH_PROPERTYGET
#undef DISPATCH_PROPERTYPUT
#undef DISPATCH_PROPERTYPUTREF
#undef DISPID_UNKNOWN
#undef DISPID_PROPERTYPUT
#undef LOCALE_SYSTEM_DEFAULT

// Global as the macros were, for Windows code that names them bare.
#define PALIMAR_DEFINE_CODE(type, name) \
  constexpr type name = platform::com::system_codes::name##_value;
PALIMAR_COM_STATUS_CODES(PALIMAR_DEFINE_CODE)
#undef PALIMAR_DEFINE_CODE

namespace platform::com {

#define PALIMAR_USE_CODE(type, name) using ::name;
PALIMAR_COM_STATUS_CODES(PALIMAR_USE_CODE)
#undef PALIMAR_USE_CODE

using ::BOOL;
using ::BSTR;
using ::DISPID;
using ::DWORD;
using ::HRESULT;
using ::LCID;
using ::LONG;
using ::OLECHAR;
using ::SCODE;
using ::UINT;
using ::ULONG;
using ::WORD;

using ::CLSID;
using ::GUID;
using ::IID;

using ::IClassFactory;
using ::IDispatch;
using ::ITypeInfo;
using ::IUnknown;

using ::DISPPARAMS;
using ::EXCEPINFO;
using ::VARIANT;
using ::VARIANT_BOOL;
using ::VARTYPE;
using enum ::VARENUM;

// oleaut32's own: a client frees what it gets with the system's calls.
using ::VariantClear;
using ::VariantInit;

}  // namespace platform::com
