// CDrbatchApp: the application object of DRBAT32. One instance, theApp,
// is constructed when the library is loaded, before the server connection
// cache, and destroyed after it when the library is unloaded (see
// drbatch/base/load_order.h). It answers the library's entry points.
//
// The module's class factories are listed in Factories(); no class of
// DRBAT32 is creatable through COM (none has a class id), so the list is
// empty, and the entry points answer accordingly.
#pragma once

#include <span>

#include "drbatch/netsvc/server_access.h"
#include "platform/com/class_factory.h"

namespace drbatch {

class CDrbatchApp {
 public:
  // Constructed with no application name.
  CDrbatchApp() = default;
  CDrbatchApp(const CDrbatchApp&) = delete;
  CDrbatchApp& operator=(const CDrbatchApp&) = delete;

  // Start-up, once every process-wide object exists: registers each class
  // factory that has a class id and is not registered yet. True whatever
  // the registration returned.
  bool InitInstance();
  bool started() const { return m_bStarted; }

  // The platform's factory lookup over the module's factories.
  platform::com::HRESULT GetClassObject(const platform::com::GUID* clsid,
                                        const platform::com::GUID* iid, void** out);
  // S_FALSE while an object of the module or a factory reference beyond
  // the registration is alive, else S_OK.
  platform::com::HRESULT CanUnloadNow();
  // Has each factory write its registry entries, stopping at the first
  // that fails; S_OK whatever they returned.
  platform::com::HRESULT RegisterServer();

  // The process-wide connection cache the library owns.
  static CNetWorkServerAccess& ServerAccess();

 private:
  static std::span<platform::com::ClassFactory* const> Factories();
  bool m_bStarted = false;
};

extern CDrbatchApp theApp;

}  // namespace drbatch
