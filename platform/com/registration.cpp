#include "platform/com/registration.h"

#include <algorithm>
#include <vector>

namespace platform::com {
namespace {

WinError WriteDefaultText(Registry& registry, const std::string& subKey, const std::string& value) {
  RegKey key = 0;
  WinError error = registry.CreateKey(kHkeyClassesRoot, subKey, key);
  if (error != kErrorSuccess) return error;
  // Text values are stored with their terminator, as Windows keeps them.
  error = registry.SetValue(key, "", kRegSz, value.c_str(), static_cast<uint32_t>(value.size() + 1));
  // Closing the handle just opened here cannot fail.
  (void)registry.CloseKey(key);
  return error;
}

}  // namespace

WinError RegisterInProcServer(Registry& registry, const InProcServerInfo& info) {
  const std::string clsidText = FormatGuid(info.clsid);
  const std::string classKey = "CLSID\\" + clsidText;
  const std::pair<std::string, std::string> entries[] = {
      {info.progId, info.typeName},
      {info.progId + "\\CLSID", clsidText},
      {classKey, info.typeName},
      {classKey + "\\ProgID", info.progId},
      {classKey + "\\InProcServer32", info.modulePath},
  };
  WinError firstError = kErrorSuccess;
  for (const auto& [subKey, value] : entries) {
    WinError error = WriteDefaultText(registry, subKey, value);
    if (firstError == kErrorSuccess) firstError = error;
  }
  return firstError;
}

bool ReadDefaultText(Registry& registry, RegKey root, const std::string& subKey,
                     std::string& value) {
  RegKey key = 0;
  if (registry.OpenKey(root, subKey, kKeyQueryValue, key) != kErrorSuccess) return false;
  uint32_t type = 0;
  uint32_t size = 0;
  bool ok = registry.QueryValue(key, "", &type, nullptr, &size) == kErrorSuccess &&
            (type == kRegSz || type == kRegExpandSz);
  std::vector<char> data(size + 1, '\0');
  if (ok) ok = registry.QueryValue(key, "", &type, data.data(), &size) == kErrorSuccess;
  // Closing the handle just opened here cannot fail.
  (void)registry.CloseKey(key);
  if (!ok) return false;
  value.assign(data.data(), std::min<size_t>(size, data.size()));
  // Up to the first terminator.
  value.resize(std::string(value.c_str()).size());
  return true;
}

HRESULT ClassIdFromProgId(Registry& registry, std::string_view progId, GUID& clsid) {
  std::string text;
  if (progId.empty() || !ReadDefaultText(registry, kHkeyClassesRoot,
                                         std::string(progId) + "\\CLSID", text)) {
    return CO_E_CLASSSTRING;
  }
  auto parsed = ParseGuid(text);
  if (!parsed) return CO_E_CLASSSTRING;
  clsid = *parsed;
  return S_OK;
}

HRESULT InProcServerPath(Registry& registry, const GUID& clsid, std::string& modulePath) {
  if (!ReadDefaultText(registry, kHkeyClassesRoot,
                       "CLSID\\" + FormatGuid(clsid) + "\\InProcServer32", modulePath) ||
      modulePath.empty()) {
    return REGDB_E_CLASSNOTREG;
  }
  return S_OK;
}

}  // namespace platform::com
