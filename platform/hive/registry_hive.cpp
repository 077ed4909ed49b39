#include "platform/hive/registry_hive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/byte_order.h"
#include "platform/env.h"
#include "platform/hive/hive_file.h"
#include "platform/hive/hive_format.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr const char* kRootFileNames[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                          "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

bool IsTextType(uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegLink || type == kRegMultiSz;
}

// Text is ANSI at the interface and UTF-16LE in the file.
std::string ToStored(uint32_t type, const char* data, size_t size) {
  if (!IsTextType(type)) return std::string(data, size);
  std::u16string wide = AnsiToUtf16(std::string_view(data, size));
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (char16_t c : wide) AppendLe16(bytes, c);
  return bytes;
}

std::string ToInterface(const hive::Value& value) {
  if (!IsTextType(value.type)) return value.data;
  std::u16string wide(value.data.size() / 2, u'\0');  // an odd last byte has no character
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = LoadLe16(&value.data[2 * i]);
  return Utf16ToAnsi(wide);
}

uint32_t InterfaceSize(const hive::Value& value) {
  return static_cast<uint32_t>(IsTextType(value.type) ? value.data.size() / 2 : value.data.size());
}

bool ValidKeyName(std::string_view name) {
  return !name.empty() && name.size() <= hive::kMaxKeyNameChars && name.find('\0') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

bool ValidValueName(std::string_view name) {
  return name.size() <= hive::kMaxValueNameChars && name.find('\0') == std::string_view::npos;
}

// Splits "A\B\C" into its key names; one trailing backslash is allowed.
WinError ParsePath(const std::string& text, std::vector<std::string>& parts) {
  parts.clear();
  std::string_view rest = text;
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.empty()) return text.empty() ? kErrorSuccess : kErrorInvalidParameter;
  while (true) {
    size_t slash = rest.find('\\');
    std::string_view part = rest.substr(0, slash);
    if (!ValidKeyName(part)) return kErrorInvalidParameter;
    parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return parts.size() > static_cast<size_t>(hive::kMaxKeyDepth) ? kErrorInvalidParameter : kErrorSuccess;
}

std::vector<std::string> Concat(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

const hive::Key& EmptyKey() {
  static const hive::Key empty;
  return empty;
}

}  // namespace

HiveRegistry::HiveRegistry(std::string directory, PathResolver resolver)
    : directory_(std::move(directory)), resolver_(std::move(resolver)) {
  for (int i = 0; i < kRootCount; ++i) {
    roots_[i].file = directory_ + "/" + kRootFileNames[i];
    roots_[i].lockFile = roots_[i].file + ".lock";
  }
}

HiveRegistry::~HiveRegistry() {
  // A hive still loaded at the end keeps its changes, as if unloaded. No
  // caller is left to hear of a failed write.
  for (auto& mount : mounts_) {
    if (mount->dirty) (void)WriteMount(*mount);
  }
}

std::string HiveRegistry::RootHivePath(RegKey root) const {
  Handle handle;
  if (GetHandle(root, handle) != kErrorSuccess) return {};
  return roots_[handle.root].file;
}

WinError HiveRegistry::GetHandle(RegKey key, Handle& handle) const {
  if (key == kHkeyClassesRoot) {
    handle = Handle{kRootLocalMachine, {"SOFTWARE", "Classes"}, kKeyAllAccess, true};
    return kErrorSuccess;
  }
  static constexpr struct {
    RegKey key;
    RootId root;
  } kRoots[] = {
      {kHkeyCurrentUser, kRootCurrentUser},     {kHkeyLocalMachine, kRootLocalMachine},
      {kHkeyUsers, kRootUsers},                 {kHkeyCurrentConfig, kRootCurrentConfig},
  };
  // HKEY_DYN_DATA exists only on the consumer line of the system; on the NT
  // platform this machine reports, every use of it fails as a bad handle.
  for (const auto& entry : kRoots) {
    if (entry.key == key) {
      handle = Handle{entry.root, {}, kKeyAllAccess};
      return kErrorSuccess;
    }
  }
  auto it = handles_.find(key);
  if (it == handles_.end()) return kErrorInvalidHandle;
  handle = it->second;
  return kErrorSuccess;
}

RegKey HiveRegistry::AddHandle(Handle handle) {
  RegKey key = nextHandle_++;
  handles_.emplace(key, std::move(handle));
  return key;
}

// Hives load only below HKEY_LOCAL_MACHINE and HKEY_USERS, as on Windows.
bool HiveRegistry::HiveParent(RegKey root, RootId& id) {
  if (root == kHkeyLocalMachine) {
    id = kRootLocalMachine;
  } else if (root == kHkeyUsers) {
    id = kRootUsers;
  } else {
    return false;
  }
  return true;
}

HiveRegistry::Mount* HiveRegistry::FindMount(RootId root, const std::string& name) const {
  for (const auto& mount : mounts_) {
    if (mount->parent == root && EqualsNoCase1252(mount->name, name)) return mount.get();
  }
  return nullptr;
}

WinError HiveRegistry::StampOf(const std::string& path, FileStamp& stamp) {
  stamp = FileStamp{};
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? kErrorSuccess : RegistryErrorFromErrno(errno);
  stamp = FileStamp{true,
                    static_cast<uint64_t>(st.st_dev),
                    static_cast<uint64_t>(st.st_ino),
                    static_cast<uint64_t>(st.st_size),
                    st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                    st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
  return kErrorSuccess;
}

WinError HiveRegistry::Refresh(RootHive& hive) {
  FileStamp stamp;
  if (WinError rc = StampOf(hive.file, stamp)) return rc;
  if (hive.current && stamp == hive.stamp) return hive.status;

  std::unique_ptr<hive::Key> tree;
  WinError rc = stamp.exists ? hive::ReadHiveFile(hive.file, tree) : kErrorFileNotFound;
  if (rc == kErrorFileNotFound) {
    // No file yet: an empty root.
    tree = std::make_unique<hive::Key>("ROOT", "ROOT");
    rc = kErrorSuccess;
  }
  hive.tree = std::move(tree);
  // A root file that is not a readable hive is a damaged registry, and so
  // is one holding more than the writer can store again (ReadHiveFile
  // refuses it, since no change to it could be saved); it is left as it
  // is, and the root refuses service rather than replacing it.
  hive.status = rc == kErrorNotRegistryFile ? kErrorBadDatabase : rc;
  hive.stamp = stamp;
  hive.current = true;
  return hive.status;
}

WinError HiveRegistry::RouteTo(const Handle& handle, const Path& extra, Route& route) {
  route = Route{};
  Path full = Concat(handle.path, extra);
  if (full.size() > static_cast<size_t>(hive::kMaxKeyDepth)) return kErrorInvalidParameter;
  Mount* mount = nullptr;
  if ((handle.root == kRootLocalMachine || handle.root == kRootUsers) && !full.empty()) {
    mount = FindMount(handle.root, full.front());
  }
  if (mount) {
    route.mount = mount;
    route.tree = mount->tree.get();
    route.inner.assign(full.begin() + 1, full.end());
    route.handleDepth = handle.path.empty() ? 0 : handle.path.size() - 1;
  } else {
    route.inner = std::move(full);
    route.handleDepth = handle.classesRoot ? 0 : handle.path.size();
  }
  return kErrorSuccess;
}

WinError HiveRegistry::Read(const Handle& handle, const Path& extra, const ReadFn& read) {
  Route route;
  if (WinError rc = RouteTo(handle, extra, route)) return rc;
  if (!route.mount) {
    RootHive& hive = roots_[handle.root];
    if (WinError rc = Refresh(hive)) return rc;
    route.tree = hive.tree.get();
  }
  return read(route);
}

WinError HiveRegistry::Change(const Handle& handle, const Path& extra, const ChangeFn& change) {
  Route route;
  if (WinError rc = RouteTo(handle, extra, route)) return rc;
  bool changed = false;
  if (route.mount) {
    WinError rc = change(route, changed);
    if (changed) route.mount->dirty = true;
    return rc;
  }

  RootHive& hive = roots_[handle.root];
  std::error_code ec;
  std::filesystem::create_directories(directory_, ec);
  RegistryFileLock lock;
  if (WinError rc = lock.Wait(hive.lockFile)) return rc;
  // With the lock held the file is the latest any process wrote.
  if (WinError rc = Refresh(hive)) return rc;
  route.tree = hive.tree.get();
  WinError rc = change(route, changed);
  if (rc != kErrorSuccess && changed) hive.current = false;  // a change that failed half-way is dropped
  if (rc != kErrorSuccess || !changed) return rc;
  rc = hive::WriteHiveFile(*hive.tree, hive.file, hive::WriteMode::kReplace);
  // The tree is now what the file holds; after a failure the file is
  // unchanged and is read again, which drops the change.
  hive.current = rc == kErrorSuccess && StampOf(hive.file, hive.stamp) == kErrorSuccess;
  return rc;
}

WinError HiveRegistry::FindKey(const Route& route, bool classesRoot, size_t extraCount, const hive::Key*& key) {
  const hive::Key* k = route.tree;
  for (size_t i = 0; i < route.inner.size(); ++i) {
    k = k->FindSubKey(route.inner[i]);
    if (!k) {
      if (classesRoot && extraCount == 0) {
        key = &EmptyKey();
        return kErrorSuccess;
      }
      return i < route.handleDepth ? kErrorKeyDeleted : kErrorFileNotFound;
    }
  }
  key = k;
  return kErrorSuccess;
}

WinError HiveRegistry::WalkForChange(Route& route, size_t depth, size_t createFrom, hive::Key*& key,
                                     bool& changed, bool* createdLast) {
  hive::Key* k = route.tree;
  if (createdLast) *createdLast = false;
  for (size_t i = 0; i < depth; ++i) {
    hive::Key* next = k->FindSubKey(route.inner[i]);
    if (!next) {
      if (i < createFrom) return i < route.handleDepth ? kErrorKeyDeleted : kErrorFileNotFound;
      if (k->subKeys().size() >= hive::kMaxSubKeysPerKey) return kErrorInvalidParameter;
      next = &k->AddSubKey(std::make_unique<hive::Key>(route.inner[i], AnsiToUtf8(route.inner[i])));
      changed = true;
      if (createdLast && i + 1 == depth) *createdLast = true;
    }
    k = next;
  }
  key = k;
  return kErrorSuccess;
}

WinError HiveRegistry::WriteMount(Mount& mount) {
  // The replacement file is locked before it takes the old one's place, so
  // the hive is never without its lock.
  RegistryFileLock newLock;
  WinError rc = hive::WriteHiveFile(*mount.tree, mount.file, hive::WriteMode::kReplace,
                                    [&](const std::string& temp) { return newLock.TryExisting(temp); });
  if (rc != kErrorSuccess) return rc;
  mount.lock = std::move(newLock);
  mount.dirty = false;
  return kErrorSuccess;
}

std::vector<std::string> HiveRegistry::SubKeyNames(const Handle& handle, const hive::Key& key) const {
  std::vector<std::string> names;
  names.reserve(key.subKeys().size());
  for (const auto& sub : key.subKeys()) names.push_back(sub->name());
  if (handle.path.empty() && (handle.root == kRootLocalMachine || handle.root == kRootUsers)) {
    for (const auto& mount : mounts_) {
      if (mount->parent == handle.root && !key.FindSubKey(mount->name)) names.push_back(mount->name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareNoCase1252(a, b) < 0; });
  }
  return names;
}

WinError HiveRegistry::CreateKey(RegKey parent, const std::string& subKey, RegKey& result, bool* created) {
  std::lock_guard guard(mutex_);
  if (created) *created = false;
  Handle handle;
  Path parts;
  if (WinError rc = GetHandle(parent, handle)) return rc;
  if (WinError rc = ParsePath(subKey, parts)) return rc;
  const bool mayCreate = (handle.access & kKeyCreateSubKey) != 0;
  bool made = false;
  WinError rc = Change(handle, parts, [&](Route& route, bool& changed) -> WinError {
    hive::Key* key = nullptr;
    size_t createFrom = mayCreate ? route.handleDepth : route.inner.size();
    WinError walk = WalkForChange(route, route.inner.size(), createFrom, key, changed, &made);
    return walk == kErrorFileNotFound && !mayCreate ? kErrorAccessDenied : walk;
  });
  if (rc != kErrorSuccess) return rc;
  if (created) *created = made;
  result = AddHandle(Handle{handle.root, Concat(handle.path, parts), kKeyAllAccess, handle.classesRoot && parts.empty()});
  return kErrorSuccess;
}

WinError HiveRegistry::OpenKey(RegKey parent, const std::string& subKey, uint32_t access, RegKey& result) {
  std::lock_guard guard(mutex_);
  Handle handle;
  Path parts;
  if (WinError rc = GetHandle(parent, handle)) return rc;
  if (WinError rc = ParsePath(subKey, parts)) return rc;
  WinError rc = Read(handle, parts, [&](const Route& route) -> WinError {
    const hive::Key* key = nullptr;
    return FindKey(route, handle.classesRoot, parts.size(), key);
  });
  if (rc != kErrorSuccess) return rc;
  result = AddHandle(Handle{handle.root, Concat(handle.path, parts), access, handle.classesRoot && parts.empty()});
  return kErrorSuccess;
}

WinError HiveRegistry::CloseKey(RegKey key) {
  std::lock_guard guard(mutex_);
  Handle handle;
  if (WinError rc = GetHandle(key, handle)) return rc;
  handles_.erase(key);
  return kErrorSuccess;
}

WinError HiveRegistry::DeleteKey(RegKey parent, const std::string& subKey) {
  std::lock_guard guard(mutex_);
  Handle handle;
  Path parts;
  if (WinError rc = GetHandle(parent, handle)) return rc;
  if (WinError rc = ParsePath(subKey, parts)) return rc;
  if (parts.empty()) return kErrorInvalidParameter;
  return Change(handle, parts, [&](Route& route, bool& changed) -> WinError {
    // The top of a loaded hive goes only with UnLoadKey.
    if (route.mount && route.inner.empty()) return kErrorAccessDenied;
    hive::Key* parentKey = nullptr;
    const size_t depth = route.inner.size() - 1;
    if (WinError rc = WalkForChange(route, depth, depth, parentKey, changed)) return rc;
    hive::Key* key = parentKey->FindSubKey(route.inner.back());
    if (!key) return depth < route.handleDepth ? kErrorKeyDeleted : kErrorFileNotFound;
    if (!key->subKeys().empty()) return kErrorAccessDenied;
    parentKey->RemoveSubKey(route.inner.back());
    changed = true;
    return kErrorSuccess;
  });
}

WinError HiveRegistry::DeleteTree(RegKey parent, const std::string& subKey) {
  std::lock_guard guard(mutex_);
  Handle handle;
  Path parts;
  if (WinError rc = GetHandle(parent, handle)) return rc;
  if (WinError rc = ParsePath(subKey, parts)) return rc;
  return Change(handle, parts, [&](Route& route, bool& changed) -> WinError {
    if (parts.empty()) {
      // No name: the key itself stays, emptied of subkeys and values.
      hive::Key* key = nullptr;
      if (WinError rc = WalkForChange(route, route.inner.size(), route.inner.size(), key, changed)) {
        return handle.classesRoot && rc == kErrorFileNotFound ? kErrorSuccess : rc;
      }
      changed = !key->subKeys().empty() || !key->values().empty();
      key->Clear();
      return kErrorSuccess;
    }
    if (route.mount && route.inner.empty()) return kErrorAccessDenied;
    hive::Key* parentKey = nullptr;
    const size_t depth = route.inner.size() - 1;
    if (WinError rc = WalkForChange(route, depth, depth, parentKey, changed)) return rc;
    if (!parentKey->RemoveSubKey(route.inner.back())) {
      return depth < route.handleDepth ? kErrorKeyDeleted : kErrorFileNotFound;
    }
    changed = true;
    return kErrorSuccess;
  });
}

WinError HiveRegistry::EnumKey(RegKey key, uint32_t index, std::string& name) {
  std::lock_guard guard(mutex_);
  Handle handle;
  if (WinError rc = GetHandle(key, handle)) return rc;
  if (!(handle.access & kKeyEnumerateSubKeys)) return kErrorAccessDenied;
  return Read(handle, {}, [&](const Route& route) -> WinError {
    const hive::Key* k = nullptr;
    if (WinError rc = FindKey(route, handle.classesRoot, 0, k)) return rc;
    std::vector<std::string> names = SubKeyNames(handle, *k);
    if (index >= names.size()) return kErrorNoMoreItems;
    name = names[index];
    return kErrorSuccess;
  });
}

WinError HiveRegistry::EnumValue(RegKey key, uint32_t index, std::string& name, uint32_t* type) {
  std::lock_guard guard(mutex_);
  Handle handle;
  if (WinError rc = GetHandle(key, handle)) return rc;
  if (!(handle.access & kKeyQueryValue)) return kErrorAccessDenied;
  return Read(handle, {}, [&](const Route& route) -> WinError {
    const hive::Key* k = nullptr;
    if (WinError rc = FindKey(route, handle.classesRoot, 0, k)) return rc;
    if (index >= k->values().size()) return kErrorNoMoreItems;
    name = k->values()[index].name;
    if (type) *type = k->values()[index].type;
    return kErrorSuccess;
  });
}

WinError HiveRegistry::QueryInfoKey(RegKey key, RegKeyInfo& info) {
  std::lock_guard guard(mutex_);
  Handle handle;
  if (WinError rc = GetHandle(key, handle)) return rc;
  if (!(handle.access & kKeyQueryValue)) return kErrorAccessDenied;
  return Read(handle, {}, [&](const Route& route) -> WinError {
    const hive::Key* k = nullptr;
    if (WinError rc = FindKey(route, handle.classesRoot, 0, k)) return rc;
    info = RegKeyInfo{};
    for (const std::string& sub : SubKeyNames(handle, *k)) {
      ++info.subKeys;
      info.maxSubKeyLength = std::max(info.maxSubKeyLength, static_cast<uint32_t>(sub.size()));
    }
    for (const hive::Value& v : k->values()) {
      ++info.values;
      info.maxValueNameLength = std::max(info.maxValueNameLength, static_cast<uint32_t>(v.name.size()));
      info.maxValueLength = std::max(info.maxValueLength, InterfaceSize(v));
    }
    return kErrorSuccess;
  });
}

WinError HiveRegistry::SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                                uint32_t size) {
  std::lock_guard guard(mutex_);
  Handle handle;
  if (WinError rc = GetHandle(key, handle)) return rc;
  if (!(handle.access & kKeySetValue)) return kErrorAccessDenied;
  if (!ValidValueName(name) || (data == nullptr && size != 0)) return kErrorInvalidParameter;
  // Refused here: hivex cannot store it, and a failed hivex write damages the key.
  if (static_cast<uint64_t>(size) * (IsTextType(type) ? 2 : 1) > hive::kMaxValueDataBytes) {
    return kErrorInvalidParameter;
  }
  std::string stored = ToStored(type, static_cast<const char*>(data), size);
  return Change(handle, {}, [&](Route& route, bool& changed) -> WinError {
    hive::Key* k = nullptr;
    const size_t depth = route.inner.size();
    if (WinError rc = WalkForChange(route, depth, handle.classesRoot ? 0 : depth, k, changed)) return rc;
    if (!k->FindValue(name) && k->values().size() >= hive::kMaxValuesPerKey) {
      return kErrorInvalidParameter;
    }
    k->SetValue(name, type, std::move(stored));
    changed = true;
    return kErrorSuccess;
  });
}

WinError HiveRegistry::QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data, uint32_t* size) {
  std::lock_guard guard(mutex_);
  Handle handle;
  if (WinError rc = GetHandle(key, handle)) return rc;
  if (!(handle.access & kKeyQueryValue)) return kErrorAccessDenied;
  if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
  return Read(handle, {}, [&](const Route& route) -> WinError {
    const hive::Key* k = nullptr;
    if (WinError rc = FindKey(route, handle.classesRoot, 0, k)) return rc;
    const hive::Value* value = k->FindValue(name);
    if (!value) return kErrorFileNotFound;
    if (type) *type = value->type;
    if (!size) return kErrorSuccess;
    const std::string bytes = ToInterface(*value);
    const uint32_t needed = static_cast<uint32_t>(bytes.size());
    if (data && *size < needed) {
      *size = needed;
      return kErrorMoreData;
    }
    if (data && needed) std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return kErrorSuccess;
  });
}

WinError HiveRegistry::DeleteValue(RegKey key, const std::string& name) {
  std::lock_guard guard(mutex_);
  Handle handle;
  if (WinError rc = GetHandle(key, handle)) return rc;
  if (!(handle.access & kKeySetValue)) return kErrorAccessDenied;
  return Change(handle, {}, [&](Route& route, bool& changed) -> WinError {
    hive::Key* k = nullptr;
    const size_t depth = route.inner.size();
    if (WinError rc = WalkForChange(route, depth, depth, k, changed)) return rc;
    if (!k->DeleteValue(name)) return kErrorFileNotFound;
    changed = true;
    return kErrorSuccess;
  });
}

WinError HiveRegistry::FlushKey(RegKey key) {
  std::lock_guard guard(mutex_);
  Handle handle;
  if (WinError rc = GetHandle(key, handle)) return rc;
  Route route;
  if (WinError rc = RouteTo(handle, {}, route)) return rc;
  // Root hives are written through; only loaded hives hold back changes.
  if (route.mount && route.mount->dirty) return WriteMount(*route.mount);
  return kErrorSuccess;
}

WinError HiveRegistry::LoadKey(RegKey root, const std::string& subKey, const std::string& file) {
  std::lock_guard guard(mutex_);
  RootId rootId;
  if (!HiveParent(root, rootId)) return kErrorInvalidParameter;
  if (!ValidKeyName(subKey)) return kErrorInvalidParameter;
  if (FindMount(rootId, subKey)) return kErrorAlreadyExists;
  RootHive& rootHive = roots_[rootId];
  if (WinError rc = Refresh(rootHive)) return rc;
  if (rootHive.tree->FindSubKey(subKey)) return kErrorAlreadyExists;

  std::optional<std::string> path = resolver_ ? resolver_(file) : std::nullopt;
  if (!path) return kErrorPathNotFound;
  auto mount = std::make_unique<Mount>();
  if (WinError rc = mount->lock.TryExisting(*path)) return rc;
  if (WinError rc = hive::ReadHiveFile(*path, mount->tree)) return rc;
  mount->parent = rootId;
  mount->name = subKey;
  mount->file = *path;
  mounts_.push_back(std::move(mount));
  return kErrorSuccess;
}

WinError HiveRegistry::UnLoadKey(RegKey root, const std::string& subKey) {
  std::lock_guard guard(mutex_);
  RootId rootId;
  if (!HiveParent(root, rootId)) return kErrorInvalidParameter;
  if (!ValidKeyName(subKey)) return kErrorInvalidParameter;
  auto it = std::find_if(mounts_.begin(), mounts_.end(), [&](const std::unique_ptr<Mount>& m) {
    return m->parent == rootId && EqualsNoCase1252(m->name, subKey);
  });
  if (it == mounts_.end()) {
    // A key that is there but is no loaded hive is the wrong kind of key.
    RootHive& rootHive = roots_[rootId];
    if (Refresh(rootHive) == kErrorSuccess && rootHive.tree->FindSubKey(subKey)) return kErrorInvalidParameter;
    return kErrorFileNotFound;
  }
  // Changes that cannot be written keep the hive loaded, so nothing is lost.
  if ((*it)->dirty) {
    if (WinError rc = WriteMount(**it)) return rc;
  }
  mounts_.erase(it);
  return kErrorSuccess;
}

WinError HiveRegistry::SaveKey(RegKey key, const std::string& file) {
  std::lock_guard guard(mutex_);
  Handle handle;
  if (WinError rc = GetHandle(key, handle)) return rc;
  std::optional<std::string> path = resolver_ ? resolver_(file) : std::nullopt;
  if (!path) return kErrorPathNotFound;
  return Read(handle, {}, [&](const Route& route) -> WinError {
    const hive::Key* k = nullptr;
    if (WinError rc = FindKey(route, handle.classesRoot, 0, k)) return rc;
    return hive::WriteHiveFile(*k, *path, hive::WriteMode::kCreateNew);
  });
}

}  // namespace platform
