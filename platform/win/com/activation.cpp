// Activation on Windows is the system's: CLSIDFromProgID and
// CoCreateInstance read the machine registry themselves, so the registry
// handed in is not consulted here.
#include "platform/com/activation.h"

#include "platform/com/bstr.h"
#include "platform/win/windows_api.h"

namespace platform::com {
namespace {

// The calling thread joins a single-threaded apartment on its first
// activation and stays in it: the objects it creates live there, and their
// clients' interfaces are called on it without marshaling. A thread that
// already chose an apartment keeps it.
void JoinApartment() {
  thread_local bool joined = false;
  if (joined) return;
  // S_FALSE (already joined) and RPC_E_CHANGED_MODE leave the thread as it
  // is; either way its apartment is settled.
  (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  joined = true;
}

}  // namespace

HRESULT GetClassObjectFromRegistry(Registry&, const GUID& clsid, const GUID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  JoinApartment();
  return CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, iid, out);
}

HRESULT CreateInstanceFromRegistry(Registry&, const GUID& clsid, const GUID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  JoinApartment();
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
}

HRESULT CreateInstanceByProgId(Registry& registry, std::string_view progId, const GUID& iid,
                               void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (progId.empty()) return CO_E_CLASSSTRING;
  JoinApartment();
  const OleString name = OleStringFromAnsi(progId);
  CLSID clsid{};
  const HRESULT hr = CLSIDFromProgID(name.c_str(), &clsid);
  if (Failed(hr)) return hr;
  return CreateInstanceFromRegistry(registry, clsid, iid, out);
}

}  // namespace platform::com
