#include "platform/testing/memory_registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform::test {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const char* RootPath(RegKey root) {
  switch (root) {
    case kHkeyClassesRoot: return "HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES";
    case kHkeyCurrentUser: return "HKEY_CURRENT_USER";
    case kHkeyLocalMachine: return "HKEY_LOCAL_MACHINE";
    case kHkeyUsers: return "HKEY_USERS";
    case kHkeyCurrentConfig: return "HKEY_CURRENT_CONFIG";
    case kHkeyDynData: return "HKEY_DYN_DATA";
    default: return nullptr;
  }
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool MemoryRegistry::Resolve(RegKey parent, const std::string& subKey, std::string& path) const {
  if (const char* root = RootPath(parent)) {
    path = root;
  } else {
    auto it = handles_.find(parent);
    if (it == handles_.end()) return false;
    path = it->second;
  }
  size_t begin = subKey.find_first_not_of('\\');
  size_t end = subKey.find_last_not_of('\\');
  if (begin != std::string::npos) path += "\\" + Upper(subKey.substr(begin, end - begin + 1));
  return true;
}

std::vector<std::string> MemoryRegistry::Children(const std::string& path) const {
  std::vector<std::string> names;
  const std::string prefix = path + "\\";
  for (auto it = keys_.lower_bound(prefix); it != keys_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    if (it->first.find('\\', prefix.size()) == std::string::npos) names.push_back(it->second.name);
  }
  return names;
}

MemoryRegistry::Key* MemoryRegistry::Lookup(RegKey key) {
  std::string path;
  if (!Resolve(key, "", path)) return nullptr;
  auto it = keys_.find(path);
  if (it != keys_.end()) return &it->second;
  // A root exists without being created.
  if (RootPath(key) != nullptr) return &keys_[path];
  return nullptr;
}

WinError MemoryRegistry::CreateKey(RegKey parent, const std::string& subKey, RegKey& result,
                                   bool* created) {
  std::string path;
  if (!Resolve(parent, subKey, path)) return kErrorInvalidHandle;
  bool exists = keys_.count(path) != 0;
  if (!exists && readOnly_) return kErrorAccessDenied;
  if (!exists) {
    // Every missing key on the way is created, each keeping its given case.
    std::string original = subKey.substr(subKey.find_first_not_of('\\') == std::string::npos
                                             ? subKey.size()
                                             : subKey.find_first_not_of('\\'));
    for (size_t pos = path.find('\\'); ; pos = path.find('\\', pos + 1)) {
      std::string prefix = pos == std::string::npos ? path : path.substr(0, pos);
      if (!keys_.count(prefix)) keys_[prefix].name = LastComponent(prefix);
      if (pos == std::string::npos) break;
    }
    keys_[path].name = LastComponent(original.empty() ? path : original);
  }
  if (created) *created = !exists;
  result = ++nextHandle_ + 0x1000;
  handles_[result] = path;
  return kErrorSuccess;
}

WinError MemoryRegistry::OpenKey(RegKey parent, const std::string& subKey, uint32_t,
                                 RegKey& result) {
  std::string path;
  if (!Resolve(parent, subKey, path)) return kErrorInvalidHandle;
  if (!keys_.count(path)) return kErrorFileNotFound;
  result = ++nextHandle_ + 0x1000;
  handles_[result] = path;
  return kErrorSuccess;
}

WinError MemoryRegistry::CloseKey(RegKey key) {
  if (RootPath(key) != nullptr) return kErrorSuccess;
  return handles_.erase(key) ? kErrorSuccess : kErrorInvalidHandle;
}

WinError MemoryRegistry::DeleteKey(RegKey parent, const std::string& subKey) {
  std::string path;
  if (!Resolve(parent, subKey, path)) return kErrorInvalidHandle;
  if (readOnly_) return kErrorAccessDenied;
  if (!keys_.count(path)) return kErrorFileNotFound;
  if (!Children(path).empty()) return kErrorAccessDenied;
  keys_.erase(path);
  return kErrorSuccess;
}

WinError MemoryRegistry::DeleteTree(RegKey parent, const std::string& subKey) {
  std::string path;
  if (!Resolve(parent, subKey, path)) return kErrorInvalidHandle;
  if (readOnly_) return kErrorAccessDenied;
  if (!keys_.count(path)) return kErrorFileNotFound;
  const std::string prefix = path + "\\";
  for (auto it = keys_.begin(); it != keys_.end();) {
    bool below = it->first == path || it->first.compare(0, prefix.size(), prefix) == 0;
    it = below ? keys_.erase(it) : std::next(it);
  }
  return kErrorSuccess;
}

WinError MemoryRegistry::EnumKey(RegKey key, uint32_t index, std::string& name) {
  std::string path;
  if (!Resolve(key, "", path)) return kErrorInvalidHandle;
  auto names = Children(path);
  if (index >= names.size()) return kErrorNoMoreItems;
  name = names[index];
  return kErrorSuccess;
}

WinError MemoryRegistry::EnumValue(RegKey key, uint32_t index, std::string& name,
                                   uint32_t* type) {
  Key* k = Lookup(key);
  if (k == nullptr) return kErrorInvalidHandle;
  if (index >= k->values.size()) return kErrorNoMoreItems;
  auto it = std::next(k->values.begin(), index);
  name = it->second.name;
  if (type) *type = it->second.type;
  return kErrorSuccess;
}

WinError MemoryRegistry::QueryInfoKey(RegKey key, RegKeyInfo& info) {
  Key* k = Lookup(key);
  if (k == nullptr) return kErrorInvalidHandle;
  std::string path;
  Resolve(key, "", path);
  info = RegKeyInfo{};
  for (const std::string& child : Children(path)) {
    ++info.subKeys;
    info.maxSubKeyLength = std::max<uint32_t>(info.maxSubKeyLength, child.size());
  }
  for (const auto& [upper, value] : k->values) {
    ++info.values;
    info.maxValueNameLength = std::max<uint32_t>(info.maxValueNameLength, value.name.size());
    info.maxValueLength = std::max<uint32_t>(info.maxValueLength, value.data.size());
  }
  return kErrorSuccess;
}

WinError MemoryRegistry::SetValue(RegKey key, const std::string& name, uint32_t type,
                                  const void* data, uint32_t size) {
  Key* k = Lookup(key);
  if (k == nullptr) return kErrorInvalidHandle;
  if (readOnly_) return kErrorAccessDenied;
  Value& value = k->values[Upper(name)];
  value.name = name;
  value.type = type;
  const auto* bytes = static_cast<const uint8_t*>(data);
  value.data.assign(bytes, bytes + (data ? size : 0));
  return kErrorSuccess;
}

WinError MemoryRegistry::QueryValue(RegKey key, const std::string& name, uint32_t* type,
                                    void* data, uint32_t* size) {
  Key* k = Lookup(key);
  if (k == nullptr) return kErrorInvalidHandle;
  auto it = k->values.find(Upper(name));
  if (it == k->values.end()) return kErrorFileNotFound;
  if (type) *type = it->second.type;
  uint32_t needed = static_cast<uint32_t>(it->second.data.size());
  if (size == nullptr) return data ? kErrorInvalidParameter : kErrorSuccess;
  if (data != nullptr && *size < needed) {
    *size = needed;
    return kErrorMoreData;
  }
  if (data != nullptr) std::memcpy(data, it->second.data.data(), needed);
  *size = needed;
  return kErrorSuccess;
}

WinError MemoryRegistry::DeleteValue(RegKey key, const std::string& name) {
  Key* k = Lookup(key);
  if (k == nullptr) return kErrorInvalidHandle;
  if (readOnly_) return kErrorAccessDenied;
  return k->values.erase(Upper(name)) ? kErrorSuccess : kErrorFileNotFound;
}

WinError MemoryRegistry::FlushKey(RegKey) { return kErrorSuccess; }
WinError MemoryRegistry::LoadKey(RegKey, const std::string&, const std::string&) {
  return kErrorNotSupported;
}
WinError MemoryRegistry::UnLoadKey(RegKey, const std::string&) { return kErrorNotSupported; }
WinError MemoryRegistry::SaveKey(RegKey, const std::string&) { return kErrorNotSupported; }

}  // namespace platform::test
