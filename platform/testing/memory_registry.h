// An in-memory registry for tests: keys and values in maps, HKEY_CLASSES_ROOT
// as an alias of HKEY_LOCAL_MACHINE\SOFTWARE\Classes, and a switch that makes
// every write fail with access denied. Hive operations are not supported.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::test {

class MemoryRegistry : public Registry {
 public:
  void set_read_only(bool readOnly) { readOnly_ = readOnly; }
  size_t open_handles() const { return handles_.size(); }

  WinError CreateKey(RegKey parent, const std::string& subKey, RegKey& result,
                     bool* created = nullptr) override;
  WinError OpenKey(RegKey parent, const std::string& subKey, uint32_t access,
                   RegKey& result) override;
  WinError CloseKey(RegKey key) override;
  WinError DeleteKey(RegKey parent, const std::string& subKey) override;
  WinError DeleteTree(RegKey parent, const std::string& subKey) override;
  WinError EnumKey(RegKey key, uint32_t index, std::string& name) override;
  WinError EnumValue(RegKey key, uint32_t index, std::string& name, uint32_t* type) override;
  WinError QueryInfoKey(RegKey key, RegKeyInfo& info) override;
  WinError SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                    uint32_t size) override;
  WinError QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                      uint32_t* size) override;
  WinError DeleteValue(RegKey key, const std::string& name) override;
  WinError FlushKey(RegKey key) override;
  WinError LoadKey(RegKey root, const std::string& subKey, const std::string& file) override;
  WinError UnLoadKey(RegKey root, const std::string& subKey) override;
  WinError SaveKey(RegKey key, const std::string& file) override;

 private:
  struct Value {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
  };
  struct Key {
    std::string name;
    std::map<std::string, Value> values;  // by upper-cased name
  };

  // Upper-cased full path of `subKey` below `parent`; false for a bad handle.
  bool Resolve(RegKey parent, const std::string& subKey, std::string& path) const;
  std::vector<std::string> Children(const std::string& path) const;
  Key* Lookup(RegKey key);

  bool readOnly_ = false;
  std::map<std::string, Key> keys_;  // by upper-cased full path
  std::map<RegKey, std::string> handles_;
  RegKey nextHandle_ = 1;
};

}  // namespace platform::test
