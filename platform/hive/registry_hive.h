// The registry kept in regf hive files: one file per root in the registry
// folder, written through on every change (a fresh hive in a temporary file,
// renamed into place) under a per-root lock file, and re-read when another
// process has replaced it. Hives loaded with LoadKey live in this process:
// their changes are kept in memory and written back by FlushKey and
// UnLoadKey; the hive file stays locked against other loads meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/hive/hive_tree.h"
#include "platform/registry.h"
#include "platform/hive/registry_lock.h"

namespace platform {

class HiveRegistry final : public Registry {
 public:
  // Maps a Windows-form path (LoadKey, SaveKey) to a Linux path; nullopt
  // when it names nothing.
  using PathResolver = std::function<std::optional<std::string>(const std::string& windowsPath)>;

  // `directory` holds the root hives; it is created on the first write.
  HiveRegistry(std::string directory, PathResolver resolver);
  ~HiveRegistry() override;

  WinError CreateKey(RegKey parent, const std::string& subKey, RegKey& result, bool* created = nullptr) override;
  WinError OpenKey(RegKey parent, const std::string& subKey, uint32_t access, RegKey& result) override;
  WinError CloseKey(RegKey key) override;
  WinError DeleteKey(RegKey parent, const std::string& subKey) override;
  WinError DeleteTree(RegKey parent, const std::string& subKey) override;
  WinError EnumKey(RegKey key, uint32_t index, std::string& name) override;
  WinError EnumValue(RegKey key, uint32_t index, std::string& name, uint32_t* type) override;
  WinError QueryInfoKey(RegKey key, RegKeyInfo& info) override;
  WinError SetValue(RegKey key, const std::string& name, uint32_t type, const void* data, uint32_t size) override;
  WinError QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data, uint32_t* size) override;
  WinError DeleteValue(RegKey key, const std::string& name) override;
  WinError FlushKey(RegKey key) override;
  WinError LoadKey(RegKey root, const std::string& subKey, const std::string& file) override;
  WinError UnLoadKey(RegKey root, const std::string& subKey) override;
  WinError SaveKey(RegKey key, const std::string& file) override;

  // The Linux path of a root's hive file (for tests and tools).
  std::string RootHivePath(RegKey root) const;

 private:
  enum RootId { kRootCurrentUser, kRootLocalMachine, kRootUsers, kRootCurrentConfig, kRootDynData, kRootCount };
  using Path = std::vector<std::string>;

  struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct RootHive {
    std::string file, lockFile;
    bool current = false;  // `tree` and `status` reflect the file as `stamp` describes it
    FileStamp stamp;
    std::unique_ptr<hive::Key> tree;
    WinError status = kErrorSuccess;  // else why the file could not be read; `tree` is null then
  };
  struct Mount {
    RootId parent;
    std::string name;
    std::string file;  // Linux path
    RegistryFileLock lock;
    std::unique_ptr<hive::Key> tree;
    bool dirty = false;
  };
  struct Handle {
    RootId root;
    Path path;  // from the root hive's top, the mount name first for a loaded hive
    uint32_t access;
    bool classesRoot = false;  // HKEY_CLASSES_ROOT: its key is made when first written
  };
  // Where a path leads: the tree holding it and the path inside that tree.
  struct Route {
    hive::Key* tree = nullptr;
    Mount* mount = nullptr;
    Path inner;
    size_t handleDepth = 0;  // leading components of `inner` that the handle itself names
  };
  using ChangeFn = std::function<WinError(Route& route, bool& changed)>;
  using ReadFn = std::function<WinError(const Route& route)>;

  WinError GetHandle(RegKey key, Handle& handle) const;
  RegKey AddHandle(Handle handle);
  Mount* FindMount(RootId root, const std::string& name) const;
  static bool HiveParent(RegKey root, RootId& id);
  static WinError StampOf(const std::string& path, FileStamp& stamp);
  // Brings a root's tree up to date with its file.
  WinError Refresh(RootHive& hive);
  WinError RouteTo(const Handle& handle, const Path& extra, Route& route);
  WinError Read(const Handle& handle, const Path& extra, const ReadFn& read);
  WinError Change(const Handle& handle, const Path& extra, const ChangeFn& change);
  WinError WriteMount(Mount& mount);
  // The key `route.inner` names: kErrorKeyDeleted when a key the handle itself names is gone,
  // kErrorFileNotFound when one below it is missing. HKEY_CLASSES_ROOT reads as an empty key until
  // its key exists.
  static WinError FindKey(const Route& route, bool classesRoot, size_t extraCount, const hive::Key*& key);
  // Follows the first `depth` names of `route.inner`, creating those from
  // index `createFrom` on that are missing.
  static WinError WalkForChange(Route& route, size_t depth, size_t createFrom, hive::Key*& key, bool& changed,
                                bool* createdLast = nullptr);
  std::vector<std::string> SubKeyNames(const Handle& handle, const hive::Key& key) const;

  const std::string directory_;
  const PathResolver resolver_;
  std::mutex mutex_;
  RootHive roots_[kRootCount];
  std::vector<std::unique_ptr<Mount>> mounts_;
  std::unordered_map<RegKey, Handle> handles_;
  RegKey nextHandle_ = 0x100;
};

}  // namespace platform
