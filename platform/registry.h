// The registry: typed values in case-insensitive keys below six roots, kept
// in regf hive files in the machine's "registry" folder. The calls keep the
// Win32 registry functions' names on purpose, as the components' algorithms
// are written against them, and each returns a WinError: kErrorSuccess,
// kErrorFileNotFound (no such key or value), kErrorAccessDenied,
// kErrorInvalidParameter, kErrorAlreadyExists, kErrorMoreData,
// kErrorNoMoreItems, kErrorBadDatabase / kErrorNotRegistryFile (bad hive).
// Text values are ANSI (Windows-1252) at this interface. Tests substitute a
// registry (ScopedRegistry) or wrap one (RegistryWrapper) to inject faults.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_error.h"

namespace platform {

// An open key: a root constant or a handle returned by CreateKey/OpenKey.
using RegKey = uint64_t;

constexpr RegKey kHkeyClassesRoot = 0x80000000;
constexpr RegKey kHkeyCurrentUser = 0x80000001;
constexpr RegKey kHkeyLocalMachine = 0x80000002;
constexpr RegKey kHkeyUsers = 0x80000003;
constexpr RegKey kHkeyCurrentConfig = 0x80000005;
constexpr RegKey kHkeyDynData = 0x80000006;

enum RegValueType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegDwordBigEndian = 5,
  kRegLink = 6,
  kRegMultiSz = 7,
  kRegResourceList = 8,
  kRegQword = 11,
};

enum RegAccess : uint32_t {
  kKeyQueryValue = 0x0001,
  kKeySetValue = 0x0002,
  kKeyCreateSubKey = 0x0004,
  kKeyEnumerateSubKeys = 0x0008,
  kKeyRead = 0x20019,
  kKeyWrite = 0x20006,
  kKeyAllAccess = 0xF003F,
};

struct RegKeyInfo {
  uint32_t subKeys = 0;
  uint32_t maxSubKeyLength = 0;
  uint32_t values = 0;
  uint32_t maxValueNameLength = 0;
  uint32_t maxValueLength = 0;  // bytes of the largest value's data
};

class Registry {
 public:
  virtual ~Registry() = default;

  virtual WinError CreateKey(RegKey parent, const std::string& subKey, RegKey& result,
                             bool* created = nullptr) = 0;
  virtual WinError OpenKey(RegKey parent, const std::string& subKey, uint32_t access,
                           RegKey& result) = 0;
  virtual WinError CloseKey(RegKey key) = 0;
  // Fails with kErrorAccessDenied when the key has subkeys.
  virtual WinError DeleteKey(RegKey parent, const std::string& subKey) = 0;
  virtual WinError DeleteTree(RegKey parent, const std::string& subKey) = 0;
  virtual WinError EnumKey(RegKey key, uint32_t index, std::string& name) = 0;
  virtual WinError EnumValue(RegKey key, uint32_t index, std::string& name, uint32_t* type) = 0;
  virtual WinError QueryInfoKey(RegKey key, RegKeyInfo& info) = 0;

  // An empty name is the key's default value.
  virtual WinError SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                            uint32_t size) = 0;
  // `data` may be null to ask for the size; with a too-small buffer the
  // result is kErrorMoreData and `*size` the size needed.
  virtual WinError QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                              uint32_t* size) = 0;
  virtual WinError DeleteValue(RegKey key, const std::string& name) = 0;
  virtual WinError FlushKey(RegKey key) = 0;

  // Hives below HKEY_LOCAL_MACHINE or HKEY_USERS; `file` is a Windows path.
  virtual WinError LoadKey(RegKey root, const std::string& subKey, const std::string& file) = 0;
  virtual WinError UnLoadKey(RegKey root, const std::string& subKey) = 0;
  virtual WinError SaveKey(RegKey key, const std::string& file) = 0;
};

// The machine registry, created on first use.
Registry& DefaultRegistry();
// DefaultRegistry() unless a ScopedRegistry is active.
Registry& CurrentRegistry();

class ScopedRegistry {
 public:
  explicit ScopedRegistry(Registry& registry);
  ~ScopedRegistry();
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

 private:
  Registry* previous_;
};

// Forwards every call to a target; override what a test wants to change.
class RegistryWrapper : public Registry {
 public:
  explicit RegistryWrapper(Registry& target) : target_(target) {}
  Registry& target() const { return target_; }

  WinError CreateKey(RegKey parent, const std::string& subKey, RegKey& result,
                     bool* created = nullptr) override {
    return target_.CreateKey(parent, subKey, result, created);
  }
  WinError OpenKey(RegKey parent, const std::string& subKey, uint32_t access,
                   RegKey& result) override {
    return target_.OpenKey(parent, subKey, access, result);
  }
  WinError CloseKey(RegKey key) override { return target_.CloseKey(key); }
  WinError DeleteKey(RegKey parent, const std::string& subKey) override {
    return target_.DeleteKey(parent, subKey);
  }
  WinError DeleteTree(RegKey parent, const std::string& subKey) override {
    return target_.DeleteTree(parent, subKey);
  }
  WinError EnumKey(RegKey key, uint32_t index, std::string& name) override {
    return target_.EnumKey(key, index, name);
  }
  WinError EnumValue(RegKey key, uint32_t index, std::string& name, uint32_t* type) override {
    return target_.EnumValue(key, index, name, type);
  }
  WinError QueryInfoKey(RegKey key, RegKeyInfo& info) override {
    return target_.QueryInfoKey(key, info);
  }
  WinError SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                    uint32_t size) override {
    return target_.SetValue(key, name, type, data, size);
  }
  WinError QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                      uint32_t* size) override {
    return target_.QueryValue(key, name, type, data, size);
  }
  WinError DeleteValue(RegKey key, const std::string& name) override {
    return target_.DeleteValue(key, name);
  }
  WinError FlushKey(RegKey key) override { return target_.FlushKey(key); }
  WinError LoadKey(RegKey root, const std::string& subKey, const std::string& file) override {
    return target_.LoadKey(root, subKey, file);
  }
  WinError UnLoadKey(RegKey root, const std::string& subKey) override {
    return target_.UnLoadKey(root, subKey);
  }
  WinError SaveKey(RegKey key, const std::string& file) override {
    return target_.SaveKey(key, file);
  }

 private:
  Registry& target_;
};

}  // namespace platform
