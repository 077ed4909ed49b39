#include "platform/testing/memory_registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform::test {
namespace {

constexpr uint32_t kNotFound = 2;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kMoreData = 234;
constexpr uint32_t kNoMoreItems = 259;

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

uint32_t MemoryRegistry::CreateKey(RegKey parent, const std::string& subKey, RegKey& result,
                                   bool* created) {
  std::string path;
  if (!Resolve(parent, subKey, path)) return kInvalidHandle;
  bool exists = keys_.count(path) != 0;
  if (!exists && readOnly_) return kAccessDenied;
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
  return 0;
}

uint32_t MemoryRegistry::OpenKey(RegKey parent, const std::string& subKey, uint32_t,
                                 RegKey& result) {
  std::string path;
  if (!Resolve(parent, subKey, path)) return kInvalidHandle;
  if (!keys_.count(path)) return kNotFound;
  result = ++nextHandle_ + 0x1000;
  handles_[result] = path;
  return 0;
}

uint32_t MemoryRegistry::CloseKey(RegKey key) {
  if (RootPath(key) != nullptr) return 0;
  return handles_.erase(key) ? 0 : kInvalidHandle;
}

uint32_t MemoryRegistry::DeleteKey(RegKey parent, const std::string& subKey) {
  std::string path;
  if (!Resolve(parent, subKey, path)) return kInvalidHandle;
  if (readOnly_) return kAccessDenied;
  if (!keys_.count(path)) return kNotFound;
  if (!Children(path).empty()) return kAccessDenied;
  keys_.erase(path);
  return 0;
}

uint32_t MemoryRegistry::DeleteTree(RegKey parent, const std::string& subKey) {
  std::string path;
  if (!Resolve(parent, subKey, path)) return kInvalidHandle;
  if (readOnly_) return kAccessDenied;
  if (!keys_.count(path)) return kNotFound;
  const std::string prefix = path + "\\";
  for (auto it = keys_.begin(); it != keys_.end();) {
    bool below = it->first == path || it->first.compare(0, prefix.size(), prefix) == 0;
    it = below ? keys_.erase(it) : std::next(it);
  }
  return 0;
}

uint32_t MemoryRegistry::EnumKey(RegKey key, uint32_t index, std::string& name) {
  std::string path;
  if (!Resolve(key, "", path)) return kInvalidHandle;
  auto names = Children(path);
  if (index >= names.size()) return kNoMoreItems;
  name = names[index];
  return 0;
}

uint32_t MemoryRegistry::EnumValue(RegKey key, uint32_t index, std::string& name,
                                   uint32_t* type) {
  Key* k = Lookup(key);
  if (k == nullptr) return kInvalidHandle;
  if (index >= k->values.size()) return kNoMoreItems;
  auto it = std::next(k->values.begin(), index);
  name = it->second.name;
  if (type) *type = it->second.type;
  return 0;
}

uint32_t MemoryRegistry::QueryInfoKey(RegKey key, RegKeyInfo& info) {
  Key* k = Lookup(key);
  if (k == nullptr) return kInvalidHandle;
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
  return 0;
}

uint32_t MemoryRegistry::SetValue(RegKey key, const std::string& name, uint32_t type,
                                  const void* data, uint32_t size) {
  Key* k = Lookup(key);
  if (k == nullptr) return kInvalidHandle;
  if (readOnly_) return kAccessDenied;
  Value& value = k->values[Upper(name)];
  value.name = name;
  value.type = type;
  const auto* bytes = static_cast<const uint8_t*>(data);
  value.data.assign(bytes, bytes + (data ? size : 0));
  return 0;
}

uint32_t MemoryRegistry::QueryValue(RegKey key, const std::string& name, uint32_t* type,
                                    void* data, uint32_t* size) {
  Key* k = Lookup(key);
  if (k == nullptr) return kInvalidHandle;
  auto it = k->values.find(Upper(name));
  if (it == k->values.end()) return kNotFound;
  if (type) *type = it->second.type;
  uint32_t needed = static_cast<uint32_t>(it->second.data.size());
  if (size == nullptr) return data ? 87 : 0;
  if (data != nullptr && *size < needed) {
    *size = needed;
    return kMoreData;
  }
  if (data != nullptr) std::memcpy(data, it->second.data.data(), needed);
  *size = needed;
  return 0;
}

uint32_t MemoryRegistry::DeleteValue(RegKey key, const std::string& name) {
  Key* k = Lookup(key);
  if (k == nullptr) return kInvalidHandle;
  if (readOnly_) return kAccessDenied;
  return k->values.erase(Upper(name)) ? 0 : kNotFound;
}

uint32_t MemoryRegistry::FlushKey(RegKey) { return 0; }
uint32_t MemoryRegistry::LoadKey(RegKey, const std::string&, const std::string&) {
  return kNotSupported;
}
uint32_t MemoryRegistry::UnLoadKey(RegKey, const std::string&) { return kNotSupported; }
uint32_t MemoryRegistry::SaveKey(RegKey, const std::string&) { return kNotSupported; }

}  // namespace platform::test
