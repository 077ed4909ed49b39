#include "platform/com/class_factory.h"

#include <gtest/gtest.h>

#include "platform/com/module_lock.h"

namespace platform::com {
namespace {

constexpr GUID kClass = {0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};

class Object final : public IUnknown {
 public:
  Object() { LockModule(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(const GUID& iid, void** out) override {
    if (!(iid == IID_IUnknown)) return *out = nullptr, E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--refs_ != 0) return refs_;
    UnlockModule();
    delete this;
    return 0;
  }

 private:
  ULONG refs_ = 0;
};

HRESULT CreateObject(const GUID& iid, void** out) {
  auto* object = new Object;
  object->AddRef();
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

TEST(ClassFactory, ObjectsLocksAndReferencesKeepTheModuleLoaded) {
  ClassFactory factory(kClass, CreateObject);
  ClassFactory* factories[] = {&factory};
  ASSERT_EQ(CanUnloadNow(factories), S_OK);

  IClassFactory* cf = nullptr;
  ASSERT_EQ(GetClassObject(factories, &kClass, &IID_IClassFactory, reinterpret_cast<void**>(&cf)),
            S_OK);
  EXPECT_EQ(CanUnloadNow(factories), S_FALSE);  // referenced beyond its registration

  IUnknown* outer = cf;
  void* object = nullptr;
  EXPECT_EQ(cf->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(cf->CreateInstance(nullptr, IID_IDispatch, &object), E_NOINTERFACE);
  EXPECT_EQ(ModuleLockCount(), 0);  // the refused object is gone again
  ASSERT_EQ(cf->CreateInstance(nullptr, IID_IUnknown, &object), S_OK);
  EXPECT_EQ(cf->LockServer(1), S_OK);
  cf->Release();
  EXPECT_EQ(CanUnloadNow(factories), S_FALSE);  // object and server lock
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(CanUnloadNow(factories), S_FALSE);  // server lock
  cf->LockServer(0);
  EXPECT_EQ(CanUnloadNow(factories), S_OK);
  // Extra releases and unlocks do not wrap below the registration.
  factory.Release();
  factory.LockServer(0);
  EXPECT_EQ(CanUnloadNow(factories), S_OK);
  EXPECT_EQ(factory.AddRef(), 2u);
  factory.Release();
}

TEST(ClassFactory, UnknownClassIsNotAvailable) {
  ClassFactory factory(kClass, CreateObject);
  ClassFactory* factories[] = {&factory};
  void* out = &factory;
  EXPECT_EQ(GetClassObject(factories, &IID_IDispatch, &IID_IClassFactory, &out),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace platform::com
