// A class object for one class of an in-process server. It lives as long as
// the library (a static object) and holds one reference of its own, its
// registration; references beyond that keep the library loaded.
#pragma once

#include <atomic>
#include <span>

#include "platform/com/interfaces.h"

namespace platform::com {

class ClassFactory final : public IClassFactory {
 public:
  // Creates a new object and queries it for `iid`.
  using Creator = HRESULT (*)(const GUID& iid, void** out);

  ClassFactory(const GUID& clsid, Creator creator) : clsid_(clsid), creator_(creator) {}
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(const GUID& iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, const GUID& iid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  const GUID& clsid() const { return clsid_; }
  bool ReferencedBeyondRegistration() const { return refs_.load() > 1; }

 private:
  GUID clsid_;
  Creator creator_;
  std::atomic<ULONG> refs_{1};
};

// DllGetClassObject over a library's factories.
HRESULT GetClassObject(std::span<ClassFactory* const> factories, const GUID* clsid,
                       const GUID* iid, void** out);
// DllCanUnloadNow: S_OK when no object, server lock or outside factory
// reference is left.
HRESULT CanUnloadNow(std::span<ClassFactory* const> factories);

}  // namespace platform::com
