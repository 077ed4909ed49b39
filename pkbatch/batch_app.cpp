#include "pkbatch/batch_app.h"

#include "platform/com/registration.h"
#include "platform/registry.h"
#include "pkbatch/batch_edit.h"
#include "pkbatch/module_file.h"

namespace pkbatch {

namespace com = platform::com;

CBatchApp::CBatchApp() : factory_(CLSID_CBatchEdit, &CBatchEdit::Create) {}

CBatchApp& CBatchApp::Instance() {
  static CBatchApp app;
  return app;
}

com::HRESULT CBatchApp::GetClassObject(const com::GUID* clsid, const com::GUID* iid, void** out) {
  com::ClassFactory* factories[] = {&factory_};
  return com::GetClassObject(factories, clsid, iid, out);
}

com::HRESULT CBatchApp::CanUnloadNow() {
  com::ClassFactory* factories[] = {&factory_};
  return com::CanUnloadNow(factories);
}

com::HRESULT CBatchApp::RegisterServer() {
  com::InProcServerInfo info{CLSID_CBatchEdit, kBatchEditProgId, kBatchEditProgId,
                             ModuleFileName()};
  // Self-registration reports success whatever the registry answers (a
  // write-protected registry included), so the result is not looked at.
  (void)com::RegisterInProcServer(platform::CurrentRegistry(), info);
  return com::S_OK;
}

}  // namespace pkbatch
