// The entry points of libdrbat32.so, with C linkage. No class of this
// library is creatable through COM, so there is no class object to hand
// out and nothing to register.
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/types.h"

using platform::com::GUID;
using platform::com::HRESULT;

PALIMAR_COM_EXPORT HRESULT DllGetClassObject(const GUID*, const GUID*, void** out) {
  if (out != nullptr) *out = nullptr;
  return platform::com::CLASS_E_CLASSNOTAVAILABLE;
}

PALIMAR_COM_EXPORT HRESULT DllCanUnloadNow() { return platform::com::S_OK; }

PALIMAR_COM_EXPORT HRESULT DllRegisterServer() { return platform::com::S_OK; }
