#include "platform/testing/fault_registry.h"

namespace platform::test {

void FaultRegistry::FailCall(Call call, WinError error, int nth) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back(Rule{call, error, nth});
}

void FaultRegistry::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
  counts_.clear();
}

size_t FaultRegistry::OpenHandles() {
  std::lock_guard<std::mutex> lock(mutex_);
  return handles_.size();
}

bool FaultRegistry::Fails(Call call, WinError& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t index = static_cast<size_t>(call);
  if (counts_.size() <= index) counts_.resize(index + 1, 0);
  const int n = ++counts_[index];
  for (const Rule& rule : rules_) {
    if (rule.call == call && (rule.nth == 0 || rule.nth == n)) {
      error = rule.error;
      return true;
    }
  }
  return false;
}

WinError FaultRegistry::CreateKey(RegKey parent, const std::string& subKey, RegKey& result,
                                  bool* created) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kCreateKey, error)) return error;
  error = RegistryWrapper::CreateKey(parent, subKey, result, created);
  if (error == kErrorSuccess) {
    std::lock_guard<std::mutex> lock(mutex_);
    handles_.insert(result);
  }
  return error;
}

WinError FaultRegistry::OpenKey(RegKey parent, const std::string& subKey, uint32_t access,
                                RegKey& result) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kOpenKey, error)) return error;
  error = RegistryWrapper::OpenKey(parent, subKey, access, result);
  if (error == kErrorSuccess) {
    std::lock_guard<std::mutex> lock(mutex_);
    handles_.insert(result);
  }
  return error;
}

WinError FaultRegistry::CloseKey(RegKey key) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kCloseKey, error)) return error;
  error = RegistryWrapper::CloseKey(key);
  if (error == kErrorSuccess) {
    std::lock_guard<std::mutex> lock(mutex_);
    handles_.erase(key);
  }
  return error;
}

WinError FaultRegistry::DeleteKey(RegKey parent, const std::string& subKey) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kDeleteKey, error)) return error;
  return RegistryWrapper::DeleteKey(parent, subKey);
}

WinError FaultRegistry::DeleteTree(RegKey parent, const std::string& subKey) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kDeleteTree, error)) return error;
  return RegistryWrapper::DeleteTree(parent, subKey);
}

WinError FaultRegistry::EnumKey(RegKey key, uint32_t index, std::string& name) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kEnumKey, error)) return error;
  return RegistryWrapper::EnumKey(key, index, name);
}

WinError FaultRegistry::EnumValue(RegKey key, uint32_t index, std::string& name,
                                  uint32_t* type) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kEnumValue, error)) return error;
  return RegistryWrapper::EnumValue(key, index, name, type);
}

WinError FaultRegistry::QueryInfoKey(RegKey key, RegKeyInfo& info) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kQueryInfoKey, error)) return error;
  return RegistryWrapper::QueryInfoKey(key, info);
}

WinError FaultRegistry::SetValue(RegKey key, const std::string& name, uint32_t type,
                                 const void* data, uint32_t size) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kSetValue, error)) return error;
  return RegistryWrapper::SetValue(key, name, type, data, size);
}

WinError FaultRegistry::QueryValue(RegKey key, const std::string& name, uint32_t* type,
                                   void* data, uint32_t* size) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kQueryValue, error)) return error;
  return RegistryWrapper::QueryValue(key, name, type, data, size);
}

WinError FaultRegistry::DeleteValue(RegKey key, const std::string& name) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kDeleteValue, error)) return error;
  return RegistryWrapper::DeleteValue(key, name);
}

WinError FaultRegistry::FlushKey(RegKey key) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kFlushKey, error)) return error;
  return RegistryWrapper::FlushKey(key);
}

WinError FaultRegistry::LoadKey(RegKey root, const std::string& subKey,
                                const std::string& file) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kLoadKey, error)) return error;
  return RegistryWrapper::LoadKey(root, subKey, file);
}

WinError FaultRegistry::UnLoadKey(RegKey root, const std::string& subKey) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kUnLoadKey, error)) return error;
  return RegistryWrapper::UnLoadKey(root, subKey);
}

WinError FaultRegistry::SaveKey(RegKey key, const std::string& file) {
  WinError error = kErrorSuccess;
  if (Fails(Call::kSaveKey, error)) return error;
  return RegistryWrapper::SaveKey(key, file);
}

}  // namespace platform::test
