// The server connection cache: for the life of the process, which network
// servers the component has reached, how often each was registered, and
// whether the cache itself opened a connection (without a drive letter) to
// it. The connections it opened are cancelled when the cache goes, at
// unload for the process-wide `theServerAccess`; all others are left alone.
// Also the text functions that take a server name out of a path.
//
// Path notations: "\\SERVER\SYS\APPS" (UNC), "\\SERVER\SYS:\APPS" (a volume
// colon), "\\\NAME\APPS" (a StreetTalk name: three backslashes).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace drbatch {

// SERVERUSE flags.
constexpr uint32_t SU_OWNED = 2;      // the cache opened a deviceless connection and cancels it
constexpr uint32_t SU_REACHABLE = 4;  // the server is usable

struct SERVERUSE {
  int32_t nRefs = 0;     // registrations; starts at 1, only ever incremented
  uint32_t dwFlags = 0;  // 6 for a connection of our own, 4 found reachable, 0 refused quietly
};

// The outcome of a network attempt; every method takes a null pointer too.
struct NETRESULT {
  int32_t bFailed = 0;
  int32_t nCategory = 0;  // 8 for a failed connection attempt
  uint32_t dwError = 0;   // the Windows error number of the failed call
};

constexpr int32_t kNetCategoryConnect = 8;

class CNetWorkServerAccess;

// Server key (upper-cased, trailing spaces dropped) -> SERVERUSE, owning
// the entries. Its operations lock the owner's mutex.
class CServerUseMap {
 public:
  explicit CServerUseMap(CNetWorkServerAccess& owner) : owner_(owner) {}
  ~CServerUseMap();
  CServerUseMap(const CServerUseMap&) = delete;
  CServerUseMap& operator=(const CServerUseMap&) = delete;

  // The entry of `key` (its trailing spaces ignored, any case); the pointer
  // stays valid until RemoveAll.
  bool Lookup(const std::string& key, SERVERUSE*& entry);
  // Counts one more registration of a known server (its flags unchanged),
  // or records a new one with `flags`. Null when it cannot be recorded.
  SERVERUSE* AddRef(const std::string& key, uint32_t flags);
  // Cancels, through the owner, every connection recorded as owned (the
  // outcome is ignored), then forgets every entry.
  void RemoveAll();
  size_t GetCount();

 private:
  static std::string Normalize(const std::string& key);

  CNetWorkServerAccess& owner_;
  std::map<std::string, std::unique_ptr<SERVERUSE>> entries_;
};

class CNetWorkServerAccess {
 public:
  CNetWorkServerAccess() = default;
  // Cancels the connections the cache opened (forced).
  ~CNetWorkServerAccess();
  CNetWorkServerAccess(const CNetWorkServerAccess&) = delete;
  CNetWorkServerAccess& operator=(const CNetWorkServerAccess&) = delete;

  // Registers the server of `path`: true when it is reachable or a
  // connection attempt reported no error. A server not yet known to be
  // reachable is probed; one that does not answer gets a deviceless
  // connection of our own. The user name and password (null for the
  // logged-on user's) go to that connection.
  bool Connect(const std::string& path, const char* userName, const char* password);
  // True when the server of `path` is recorded reachable or answers a probe.
  bool IsConnected(const std::string& path, NETRESULT* result);
  // Connects the server of `path` without a device and records it; returns
  // the flags recorded (6, or 0 for a refused attempt).
  uint32_t ConnectServer(const std::string& path, const char* userName, const char* password,
                         NETRESULT* result);
  // The connection itself: 6 on success, 0 when the name is connected
  // already (no failure) or on a failure (recorded in `result`).
  uint32_t AddServerConnection(const std::string& path, const char* userName, const char* password,
                               NETRESULT* result);
  // True when the server of `path` answers an enumeration of its
  // containers. `result` is not written.
  bool ProbeServer(const std::string& path, NETRESULT* result);
  // Cancels the connection recorded for `serverKey` when `flags` says the
  // cache owns it; true unless that cancel failed.
  bool Disconnect(const std::string& serverKey, uint32_t flags, NETRESULT* result);
  bool CancelServerConnection(const std::string& name, uint32_t flags, NETRESULT* result);

  // The path without its first colon.
  static std::string RemoveVolumeColon(const std::string& path);
  // A StreetTalk path cut to its three backslashes and item name; any other
  // path unchanged.
  static std::string GetStreetTalkRoot(const std::string& path);
  // The server name of a UNC, volume-colon or StreetTalk path; empty for
  // anything else (a drive path, a computer-qualified path).
  static std::string GetServerName(const std::string& path);

  static void ClearResult(NETRESULT* result);
  static void SetError(NETRESULT* result, uint32_t code, int32_t category);
  static bool HasError(const NETRESULT* result);

  CServerUseMap& servers() { return m_mapServers; }

 private:
  friend class CServerUseMap;

  // One caller at a time, whatever thread it runs on: a connect reads and
  // then writes the map, and two interleaved ones could lose ownership.
  std::recursive_mutex mutex_;
  CServerUseMap m_mapServers{*this};
};

// The process-wide cache, constructed when the library loads and destroyed
// (cancelling its own connections) when it unloads.
extern CNetWorkServerAccess theServerAccess;

}  // namespace drbatch
