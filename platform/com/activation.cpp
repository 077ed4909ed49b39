#include "platform/com/activation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/com/registration.h"
#include "platform/host_path.h"

namespace platform::com {
namespace {

// The Linux file of a registered module path: Windows form through the
// drive table, or a Linux path as registered when no drive maps it.
std::optional<std::string> LinuxModulePath(const std::string& modulePath) {
  if (!modulePath.empty() && modulePath[0] == '/') return modulePath;
  return HostPathFromWindows(modulePath);
}

HRESULT LoadEntry(const std::string& modulePath, DllGetClassObjectFn& entry) {
  static std::mutex mutex;
  static std::map<std::string, void*> loaded;
  auto file = LinuxModulePath(modulePath);
  if (!file) return CO_E_DLLNOTFOUND;
  std::lock_guard<std::mutex> lock(mutex);
  void*& handle = loaded[*file];
  if (handle == nullptr) handle = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    loaded.erase(*file);
    return CO_E_DLLNOTFOUND;
  }
  entry = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  return entry ? S_OK : CO_E_ERRORINDLL;
}

}  // namespace

HRESULT GetClassObjectFromRegistry(Registry& registry, const GUID& clsid, const GUID& iid,
                                   void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  std::string modulePath;
  HRESULT hr = InProcServerPath(registry, clsid, modulePath);
  if (Failed(hr)) return hr;
  DllGetClassObjectFn entry = nullptr;
  hr = LoadEntry(modulePath, entry);
  if (Failed(hr)) return hr;
  return entry(clsid, iid, out);
}

HRESULT CreateInstanceFromRegistry(Registry& registry, const GUID& clsid, const GUID& iid,
                                   void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = GetClassObjectFromRegistry(registry, clsid, IID_IClassFactory,
                                          reinterpret_cast<void**>(&factory));
  if (Failed(hr)) return hr;
  hr = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  return hr;
}

HRESULT CreateInstanceByProgId(Registry& registry, std::string_view progId, const GUID& iid,
                               void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  GUID clsid{};
  HRESULT hr = ClassIdFromProgId(registry, progId, clsid);
  if (Failed(hr)) return hr;
  return CreateInstanceFromRegistry(registry, clsid, iid, out);
}

}  // namespace platform::com
