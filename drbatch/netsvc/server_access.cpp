#include "drbatch/netsvc/server_access.h"

#include <new>

#include "drbatch/base/load_order.h"
#include "platform/env.h"
#include "platform/text.h"

namespace drbatch {

CNetWorkServerAccess theServerAccess
    __attribute__((init_priority(DRBATCH_LOAD_ORDER_SERVER_ACCESS)));

// ---- CServerUseMap ----

CServerUseMap::~CServerUseMap() { RemoveAll(); }

std::string CServerUseMap::Normalize(const std::string& key) {
  std::string normal = key;
  while (!normal.empty() && normal.back() == ' ') normal.pop_back();
  return platform::ToUpper1252(normal);
}

bool CServerUseMap::Lookup(const std::string& key, SERVERUSE*& entry) {
  std::lock_guard<std::recursive_mutex> lock(owner_.mutex_);
  auto found = entries_.find(Normalize(key));
  if (found == entries_.end()) return false;
  entry = found->second.get();
  return true;
}

SERVERUSE* CServerUseMap::AddRef(const std::string& key, uint32_t flags) {
  std::lock_guard<std::recursive_mutex> lock(owner_.mutex_);
  // Stored under the key Lookup finds it by, so that one server never has
  // two entries.
  const std::string normal = Normalize(key);
  auto found = entries_.find(normal);
  if (found != entries_.end()) {
    ++found->second->nRefs;
    return found->second.get();
  }
  std::unique_ptr<SERVERUSE> entry(new (std::nothrow) SERVERUSE{1, flags});
  if (!entry) return nullptr;
  SERVERUSE* stored = entry.get();
  try {
    entries_.emplace(normal, std::move(entry));
  } catch (const std::bad_alloc&) {
    return nullptr;  // not recorded; the caller's result stands
  }
  return stored;
}

void CServerUseMap::RemoveAll() {
  std::lock_guard<std::recursive_mutex> lock(owner_.mutex_);
  for (const auto& [key, entry] : entries_) {
    (void)owner_.Disconnect(key, entry->dwFlags, nullptr);
  }
  entries_.clear();
}

size_t CServerUseMap::GetCount() {
  std::lock_guard<std::recursive_mutex> lock(owner_.mutex_);
  return entries_.size();
}

// ---- CNetWorkServerAccess ----

CNetWorkServerAccess::~CNetWorkServerAccess() { m_mapServers.RemoveAll(); }

bool CNetWorkServerAccess::Connect(const std::string& path, const char* userName,
                                   const char* password) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  NETRESULT result;
  ClearResult(&result);
  const std::string upper = RemoveVolumeColon(platform::ToUpper1252(path));
  if (IsConnected(upper, &result)) {
    m_mapServers.AddRef(GetServerName(upper), SU_REACHABLE);
    return true;
  }
  ConnectServer(upper, userName, password, &result);
  return !result.bFailed;
}

bool CNetWorkServerAccess::IsConnected(const std::string& path, NETRESULT* result) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ClearResult(result);
  const std::string upper = RemoveVolumeColon(platform::ToUpper1252(path));
  SERVERUSE* entry = nullptr;
  if (m_mapServers.Lookup(GetServerName(upper), entry) && (entry->dwFlags & SU_REACHABLE)) {
    return true;
  }
  return ProbeServer(upper, result);
}

uint32_t CNetWorkServerAccess::ConnectServer(const std::string& path, const char* userName,
                                             const char* password, NETRESULT* result) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Without a caller's record a failure must still keep the server out of
  // the map.
  NETRESULT own;
  if (!result) result = &own;
  ClearResult(result);
  std::string server = RemoveVolumeColon(platform::ToUpper1252(path));
  server = server.substr(0, server.find_first_of("?*"));
  // \\SERVER\SYS\APPS becomes \\SERVER.
  for (size_t last = server.rfind('\\'); last != std::string::npos && last >= 2;
       last = server.rfind('\\')) {
    server.resize(last);
  }
  const uint32_t flags = AddServerConnection(server, userName, password, result);
  if (!HasError(result)) m_mapServers.AddRef(GetServerName(server), flags);
  return flags;
}

uint32_t CNetWorkServerAccess::AddServerConnection(const std::string& path, const char* userName,
                                                   const char* password, NETRESULT* result) {
  platform::NetResource resource;  // no local name, any type
  resource.remoteName = GetStreetTalkRoot(path);
  const platform::WinError error =
      platform::CurrentEnv().WNetAddConnection2(resource, password, userName, 0);
  if (error == platform::kErrorSuccess) return SU_OWNED | SU_REACHABLE;
  // Connected already, by someone else: usable, but not ours to cancel.
  if (error == platform::kErrorAlreadyAssigned) return 0;
  SetError(result, error, kNetCategoryConnect);
  return 0;
}

bool CNetWorkServerAccess::ProbeServer(const std::string& path, NETRESULT* /*result*/) {
  platform::NetResource container;
  container.scope = platform::kResourceGlobalNet;
  container.type = platform::kResourceTypeAny;
  container.usage = platform::kResourceUsageContainer;
  container.remoteName = "\\\\" + GetServerName(path);
  std::unique_ptr<platform::NetEnumeration> enumeration;
  const platform::WinError error = platform::CurrentEnv().WNetOpenEnum(
      platform::kResourceGlobalNet, platform::kResourceTypeAny, platform::kResourceUsageContainer,
      &container, enumeration);
  return error == platform::kErrorSuccess;  // the enumeration closes as it goes
}

bool CNetWorkServerAccess::Disconnect(const std::string& serverKey, uint32_t flags,
                                      NETRESULT* result) {
  ClearResult(result);
  if (flags == 0) return true;
  std::string name = platform::ToUpper1252(serverKey);
  if (name.compare(0, 2, "\\\\") != 0) name = "\\\\" + name;
  return CancelServerConnection(name, flags, result);
}

bool CNetWorkServerAccess::CancelServerConnection(const std::string& name, uint32_t flags,
                                                  NETRESULT* /*result*/) {
  if (!(flags & SU_OWNED)) return true;
  // No profile update; forced even while files are open.
  return platform::CurrentEnv().WNetCancelConnection2(name, 0, true) == platform::kErrorSuccess;
}

std::string CNetWorkServerAccess::RemoveVolumeColon(const std::string& path) {
  std::string result = path;
  if (size_t colon = result.find(':'); colon != std::string::npos) result.erase(colon, 1);
  return result;
}

std::string CNetWorkServerAccess::GetStreetTalkRoot(const std::string& path) {
  if (path.compare(0, 3, "\\\\\\") != 0) return path;
  return path.substr(0, path.find_first_of(":\\", 3));
}

std::string CNetWorkServerAccess::GetServerName(const std::string& path) {
  const std::string root = GetStreetTalkRoot(path);
  if (root.compare(0, 2, "\\\\") != 0) return {};
  std::string rest = root.substr(root.size() > 2 && root[2] == '\\' ? 3 : 2);
  if (rest.find("\\\\") != std::string::npos) return {};
  size_t cut = rest.find('\\');
  if (cut == std::string::npos) cut = rest.find(':');
  return rest.substr(0, cut);
}

void CNetWorkServerAccess::ClearResult(NETRESULT* result) {
  if (result) *result = NETRESULT{};
}

void CNetWorkServerAccess::SetError(NETRESULT* result, uint32_t code, int32_t category) {
  if (!result) return;
  result->dwError = code;
  result->nCategory = category;
  result->bFailed = 1;
}

bool CNetWorkServerAccess::HasError(const NETRESULT* result) { return result && result->bFailed; }

}  // namespace drbatch
