#include "pkbatch/batch_app.h"

#include "platform/com/module_path.h"
#include "platform/com/registration.h"
#include "platform/registry.h"
#include "pkbatch/batch_edit.h"

namespace pkbatch {

namespace com = platform::com;

CBatchApp::CBatchApp() : factory_(CLSID_CBatchEdit, &CBatchEdit::Create) {}

CBatchApp& CBatchApp::Instance() {
  static CBatchApp app;
  return app;
}

std::string CBatchApp::ModuleFileName() const {
  // Any address inside this library names it.
  static const char anchor = 0;
  return com::ModuleFileName(&anchor);
}

std::string CBatchApp::HelpFilePath() const {
  std::string path = ModuleFileName();
  size_t slash = path.find_last_of("\\/");
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + ".HLP";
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
