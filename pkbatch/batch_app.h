// CBatchApp: the module object of PKBAT32. It owns the class factory of
// CBatchEdit (a static object that lives as long as the library) and
// answers the library's entry points.
#pragma once

#include "platform/com/class_factory.h"

namespace pkbatch {

class CBatchApp {
 public:
  static CBatchApp& Instance();

  platform::com::HRESULT GetClassObject(const platform::com::GUID* clsid,
                                        const platform::com::GUID* iid, void** out);
  platform::com::HRESULT CanUnloadNow();
  // Writes the ProgID and class keys; S_OK whether or not the writes
  // succeeded.
  platform::com::HRESULT RegisterServer();

 private:
  CBatchApp();
  platform::com::ClassFactory factory_;
};

}  // namespace pkbatch
