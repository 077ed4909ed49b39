// The base interfaces as classes of plain virtual functions in the standard
// method order. No virtual destructor: the vtable must hold exactly these
// slots so that a C client can call through it. On Windows they are the
// system's own (com_system.h); an implementation declares its methods
// STDMETHODCALLTYPE so that it overrides them on 32-bit Windows too.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/types.h"

namespace platform::com {

#if !defined(_WIN32)

struct VARIANT;
struct DISPPARAMS;
struct EXCEPINFO;
class ITypeInfo;  // never handed out: GetTypeInfo reports no type information

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(const GUID& iid, OLECHAR** names, UINT count, LCID lcid,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, const GUID& iid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;

 protected:
  ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

#endif  // !_WIN32

// Entry points every in-process server library exports with C linkage.
using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(const GUID& clsid, const GUID& iid,
                                                     void** out);
using DllCanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
using DllRegisterServerFn = HRESULT(STDAPICALLTYPE*)();

}  // namespace platform::com
