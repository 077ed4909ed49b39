// The Registry seam on Windows: the system registry through advapi32's A
// calls, with their own error numbers. Hive files are loaded, unloaded and
// saved by RegLoadKeyA, RegUnLoadKeyA and RegSaveKeyA, for which the
// process first enables its backup and restore privileges (an account
// without them gets ERROR_PRIVILEGE_NOT_HELD, 1314, from those calls).
#pragma once

#include <string>

#include "platform/registry.h"

namespace platform {

class WinRegistry : public Registry {
 public:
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
};

}  // namespace platform
