#include "platform/com/class_factory.h"

#include "platform/com/module_lock.h"

namespace platform::com {

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(const GUID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef() { return refs_.fetch_add(1) + 1; }

ULONG STDMETHODCALLTYPE ClassFactory::Release() {
  // The registration's own reference is never given back by a client, so
  // an extra Release cannot take the static object to zero.
  ULONG current = refs_.load();
  while (current > 1 && !refs_.compare_exchange_weak(current, current - 1)) {
  }
  return current > 1 ? current - 1 : 1;
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, const GUID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return creator_(iid, out);
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL lock) {
  if (lock) {
    LockModule();
  } else {
    UnlockModule();
  }
  return S_OK;
}

HRESULT GetClassObject(std::span<ClassFactory* const> factories, const GUID* clsid,
                       const GUID* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid == nullptr || iid == nullptr) return E_INVALIDARG;
  for (ClassFactory* factory : factories) {
    if (factory->clsid() == *clsid) return factory->QueryInterface(*iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow(std::span<ClassFactory* const> factories) {
  if (ModuleLockCount() > 0) return S_FALSE;
  for (ClassFactory* factory : factories) {
    if (factory->ReferencedBeyondRegistration()) return S_FALSE;
  }
  return S_OK;
}

}  // namespace platform::com
