// Registration of an in-process server under HKEY_CLASSES_ROOT and the
// look-ups activation makes: ProgID -> class id -> InProcServer32 path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/types.h"
#include "platform/registry.h"

namespace platform::com {

struct InProcServerInfo {
  GUID clsid;
  std::string progId;
  std::string typeName;    // default value of the ProgID and class keys
  std::string modulePath;  // InProcServer32
};

// Writes
//   HKCR\<ProgID> = type name, HKCR\<ProgID>\CLSID = class id,
//   HKCR\CLSID\<class id> = type name, ...\ProgID = ProgID,
//   ...\InProcServer32 = module path.
// Returns the first registry error (kErrorSuccess when everything was
// written).
WinError RegisterInProcServer(Registry& registry, const InProcServerInfo& info);

// REGDB_E_CLASSNOTREG / CO_E_CLASSSTRING when the ProgID is not registered
// or its class id is malformed.
HRESULT ClassIdFromProgId(Registry& registry, std::string_view progId, GUID& clsid);
HRESULT InProcServerPath(Registry& registry, const GUID& clsid, std::string& modulePath);

// The default value of a key below `root` as text; false when missing.
bool ReadDefaultText(Registry& registry, RegKey root, const std::string& subKey,
                     std::string& value);

}  // namespace platform::com
