#include "platform/win/win_registry.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/win/windows_api.h"

namespace platform {
namespace {

// A root constant is the system's predefined key (sign-extended on 64-bit
// Windows); any other value is a handle this registry returned.
HKEY ToHkey(RegKey key) {
  switch (key) {
    case kHkeyClassesRoot: return HKEY_CLASSES_ROOT;
    case kHkeyCurrentUser: return HKEY_CURRENT_USER;
    case kHkeyLocalMachine: return HKEY_LOCAL_MACHINE;
    case kHkeyUsers: return HKEY_USERS;
    case kHkeyCurrentConfig: return HKEY_CURRENT_CONFIG;
    case kHkeyDynData: return HKEY_DYN_DATA;
    default: return reinterpret_cast<HKEY>(static_cast<uintptr_t>(key));
  }
}

RegKey FromHkey(HKEY key) { return static_cast<RegKey>(reinterpret_cast<uintptr_t>(key)); }

WinError Result(LSTATUS status) { return static_cast<WinError>(static_cast<uint32_t>(status)); }

// The A calls take zero-terminated names: a name with a NUL inside would
// reach them cut short, so it is refused as the hive registry refuses it.
bool HasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Longest names the system keeps, in characters, plus the terminator.
constexpr DWORD kKeyNameBuffer = 256;
constexpr DWORD kValueNameBuffer = 16384;

// Loading, unloading and saving hives need these two privileges enabled in
// the process token; they are enabled once, before the first such call.
void EnableHivePrivileges() {
  static std::once_flag once;
  std::call_once(once, [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
      return;
    }
    for (const char* name : {SE_BACKUP_NAME, SE_RESTORE_NAME}) {
      TOKEN_PRIVILEGES privileges{};
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      // A privilege the account lacks stays off; the hive call then
      // reports ERROR_PRIVILEGE_NOT_HELD itself.
      if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
      }
    }
    CloseHandle(token);
  });
}

}  // namespace

WinError WinRegistry::CreateKey(RegKey parent, const std::string& subKey, RegKey& result,
                                bool* created) {
  if (HasNul(subKey)) return kErrorInvalidParameter;
  HKEY key = nullptr;
  DWORD disposition = 0;
  LSTATUS status = RegCreateKeyExA(ToHkey(parent), subKey.c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                   &disposition);
  if (status != ERROR_SUCCESS) return Result(status);
  result = FromHkey(key);
  if (created != nullptr) *created = disposition == REG_CREATED_NEW_KEY;
  return kErrorSuccess;
}

WinError WinRegistry::OpenKey(RegKey parent, const std::string& subKey, uint32_t access,
                              RegKey& result) {
  if (HasNul(subKey)) return kErrorInvalidParameter;
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExA(ToHkey(parent), subKey.c_str(), 0, access, &key);
  if (status != ERROR_SUCCESS) return Result(status);
  result = FromHkey(key);
  return kErrorSuccess;
}

WinError WinRegistry::CloseKey(RegKey key) { return Result(RegCloseKey(ToHkey(key))); }

WinError WinRegistry::DeleteKey(RegKey parent, const std::string& subKey) {
  if (HasNul(subKey)) return kErrorInvalidParameter;
  return Result(RegDeleteKeyA(ToHkey(parent), subKey.c_str()));
}

WinError WinRegistry::DeleteTree(RegKey parent, const std::string& subKey) {
  if (HasNul(subKey)) return kErrorInvalidParameter;
  // Without a name the key itself stays and loses its contents.
  return Result(RegDeleteTreeA(ToHkey(parent), subKey.empty() ? nullptr : subKey.c_str()));
}

WinError WinRegistry::EnumKey(RegKey key, uint32_t index, std::string& name) {
  char buffer[kKeyNameBuffer];
  DWORD length = kKeyNameBuffer;
  LSTATUS status =
      RegEnumKeyExA(ToHkey(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return Result(status);
  name.assign(buffer, length);
  return kErrorSuccess;
}

WinError WinRegistry::EnumValue(RegKey key, uint32_t index, std::string& name, uint32_t* type) {
  std::vector<char> buffer(kValueNameBuffer);
  DWORD length = kValueNameBuffer;
  DWORD valueType = 0;
  LSTATUS status = RegEnumValueA(ToHkey(key), index, buffer.data(), &length, nullptr, &valueType,
                                 nullptr, nullptr);
  if (status != ERROR_SUCCESS) return Result(status);
  name.assign(buffer.data(), length);
  if (type != nullptr) *type = valueType;
  return kErrorSuccess;
}

WinError WinRegistry::QueryInfoKey(RegKey key, RegKeyInfo& info) {
  DWORD subKeys = 0, maxSubKeyLength = 0, values = 0, maxValueNameLength = 0, maxValueLength = 0;
  LSTATUS status = RegQueryInfoKeyA(ToHkey(key), nullptr, nullptr, nullptr, &subKeys,
                                    &maxSubKeyLength, nullptr, &values, &maxValueNameLength,
                                    &maxValueLength, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return Result(status);
  info.subKeys = subKeys;
  info.maxSubKeyLength = maxSubKeyLength;
  info.values = values;
  info.maxValueNameLength = maxValueNameLength;
  info.maxValueLength = maxValueLength;
  return kErrorSuccess;
}

WinError WinRegistry::SetValue(RegKey key, const std::string& name, uint32_t type,
                               const void* data, uint32_t size) {
  if (HasNul(name) || (data == nullptr && size != 0)) return kErrorInvalidParameter;
  return Result(RegSetValueExA(ToHkey(key), name.c_str(), 0, type,
                               static_cast<const BYTE*>(data), size));
}

WinError WinRegistry::QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                                 uint32_t* size) {
  if (HasNul(name) || (data != nullptr && size == nullptr)) return kErrorInvalidParameter;
  DWORD valueType = 0;
  DWORD bytes = size != nullptr ? *size : 0;
  LSTATUS status = RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, &valueType,
                                    static_cast<BYTE*>(data), size != nullptr ? &bytes : nullptr);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return Result(status);
  if (type != nullptr) *type = valueType;
  if (size != nullptr) *size = bytes;
  return Result(status);
}

WinError WinRegistry::DeleteValue(RegKey key, const std::string& name) {
  if (HasNul(name)) return kErrorInvalidParameter;
  return Result(RegDeleteValueA(ToHkey(key), name.c_str()));
}

WinError WinRegistry::FlushKey(RegKey key) { return Result(RegFlushKey(ToHkey(key))); }

WinError WinRegistry::LoadKey(RegKey root, const std::string& subKey, const std::string& file) {
  if (HasNul(subKey) || HasNul(file)) return kErrorInvalidParameter;
  EnableHivePrivileges();
  return Result(RegLoadKeyA(ToHkey(root), subKey.c_str(), file.c_str()));
}

WinError WinRegistry::UnLoadKey(RegKey root, const std::string& subKey) {
  if (HasNul(subKey)) return kErrorInvalidParameter;
  EnableHivePrivileges();
  return Result(RegUnLoadKeyA(ToHkey(root), subKey.c_str()));
}

WinError WinRegistry::SaveKey(RegKey key, const std::string& file) {
  if (HasNul(file)) return kErrorInvalidParameter;
  EnableHivePrivileges();
  return Result(RegSaveKeyA(ToHkey(key), file.c_str(), nullptr));
}

Registry& DefaultRegistry() {
  static WinRegistry registry;
  return registry;
}

}  // namespace platform
