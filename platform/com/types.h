// The scalar types and status codes of the COM binary interface, with the
// widths Windows gives them, so that a client built without our headers
// sees the same layout. On Windows they are the system's own (com_system.h).
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include "platform/win/com_system.h"
#else

// The calling conventions of interface methods and of the entry points COM
// calls: __stdcall on 32-bit Windows, the only convention here.
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
// A literal of OLECHARs, as the Windows headers spell it.
#define OLESTR(text) u##text

namespace platform::com {

using HRESULT = int32_t;
using SCODE = int32_t;
using DISPID = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using LCID = uint32_t;
using UINT = uint32_t;
using WORD = uint16_t;
using BOOL = int32_t;
using OLECHAR = char16_t;
// Points at the characters; the 4-byte byte length sits just before them.
using BSTR = OLECHAR*;

constexpr HRESULT MakeStatus(uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeStatus(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeStatus(0x80004002);
constexpr HRESULT E_POINTER = MakeStatus(0x80004003);
constexpr HRESULT E_FAIL = MakeStatus(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeStatus(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = MakeStatus(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeStatus(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeStatus(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeStatus(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeStatus(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = MakeStatus(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeStatus(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = MakeStatus(0x800401F9);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeStatus(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeStatus(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeStatus(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeStatus(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeStatus(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = MakeStatus(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = MakeStatus(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = MakeStatus(0x80020009);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeStatus(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeStatus(0x8002000F);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeStatus(0x8002802B);

// Invoke flags.
constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// The system default locale, as name lookups pass it.
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;

}  // namespace platform::com

#endif  // !_WIN32

namespace platform::com {

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

}  // namespace platform::com
