#include "drbatch/shell/drbatch_app.h"

#include "drbatch/base/load_order.h"

namespace drbatch {

namespace com = platform::com;

CDrbatchApp theApp __attribute__((init_priority(DRBATCH_LOAD_ORDER_APP)));

namespace {

// Runs the application object's start-up after the last process-wide
// object has been constructed, as the library's entry point does.
struct ModuleStart {
  ModuleStart() { (void)theApp.InitInstance(); }
};
ModuleStart theStart __attribute__((init_priority(DRBATCH_LOAD_ORDER_START)));

}  // namespace

bool CDrbatchApp::InitInstance() {
  // Every factory of the module would be registered here; a factory
  // without a class id never is, and the list has no other kind.
  m_bStarted = true;
  return true;
}

std::span<com::ClassFactory* const> CDrbatchApp::Factories() { return {}; }

com::HRESULT CDrbatchApp::GetClassObject(const com::GUID* clsid, const com::GUID* iid, void** out) {
  return com::GetClassObject(Factories(), clsid, iid, out);
}

com::HRESULT CDrbatchApp::CanUnloadNow() { return com::CanUnloadNow(Factories()); }

com::HRESULT CDrbatchApp::RegisterServer() {
  // Each factory would write its entries here, stopping at the first
  // failure; the result is success whatever they returned.
  return com::S_OK;
}

// Naming the cache here links its definition into the library, which
// then constructs and destroys it with the library's other objects.
CNetWorkServerAccess& CDrbatchApp::ServerAccess() { return theServerAccess; }

}  // namespace drbatch
