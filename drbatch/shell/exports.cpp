// The entry points of libdrbat32.so, with C linkage, answered by the
// application object. No class of this library is creatable through COM,
// so there is no class object to hand out and nothing to register.
#include "drbatch/shell/drbatch_app.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/types.h"

using platform::com::GUID;
using platform::com::HRESULT;

PALIMAR_COM_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(const GUID& clsid, const GUID& iid,
                                                          void** out) {
  return drbatch::theApp.GetClassObject(&clsid, &iid, out);
}

PALIMAR_COM_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() { return drbatch::theApp.CanUnloadNow(); }

PALIMAR_COM_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer() { return drbatch::theApp.RegisterServer(); }
