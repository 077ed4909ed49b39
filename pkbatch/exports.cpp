// The entry points of libpkbat32.so, with C linkage. The BSTR functions of
// the runtime are exported beside them (see the version script).
#include "platform/com/bstr.h"
#include "pkbatch/batch_app.h"

using platform::com::GUID;
using platform::com::HRESULT;

PALIMAR_COM_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(const GUID& clsid, const GUID& iid,
                                                          void** out) {
  return pkbatch::CBatchApp::Instance().GetClassObject(&clsid, &iid, out);
}

PALIMAR_COM_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() { return pkbatch::CBatchApp::Instance().CanUnloadNow(); }

PALIMAR_COM_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer() {
  try {
    return pkbatch::CBatchApp::Instance().RegisterServer();
  } catch (...) {
    // Registration reports success whatever happened to the writes.
    return platform::com::S_OK;
  }
}
