#include "platform/hive/hive_file.h"

#include <fcntl.h>
#include <hivex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/hive/hive_format.h"
#include "platform/text.h"

namespace platform::hive {
namespace {

static_assert(sizeof(hive_type) == sizeof(uint32_t));

WinError ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case EEXIST:
      return kErrorAlreadyExists;
    default:
      return kErrorRegistryIoFailed;
  }
}

struct CFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using CPtr = std::unique_ptr<T, CFree>;

struct HiveCloser {
  void operator()(hive_h* h) const { hivex_close(h); }
};
using HivePtr = std::unique_ptr<hive_h, HiveCloser>;

// Walks a hive that may be hostile: every node is visited once (a cycle or
// a shared subtree is damage), depth is bounded, and the bytes taken out
// may not exceed what the file could honestly hold.
class HiveReader {
 public:
  HiveReader(hive_h* h, uint64_t byteBudget) : h_(h), budget_(byteBudget) {}

  WinError Read(hive_node_h node, Key& into, int depth) {
    if (depth > kMaxKeyDepth || !visited_.insert(node).second) return kErrorBadDatabase;
    if (WinError rc = ReadValues(node, into)) return rc;

    CPtr<hive_node_h> children(hivex_node_children(h_, node));
    if (!children) return kErrorBadDatabase;
    // Counts and sizes beyond the writer's limits are refused before the
    // work of reading them; CheckHiveLimits sees the rest.
    if (CountOf(children.get()) > kMaxSubKeysPerKey) return kErrorBadDatabase;
    for (hive_node_h* c = children.get(); *c; ++c) {
      errno = 0;
      CPtr<char> name(hivex_node_name(h_, *c));
      if (!name) return kErrorBadDatabase;
      std::string fileName(name.get(), hivex_node_name_len(h_, *c));
      if (!Spend(fileName.size())) return kErrorBadDatabase;
      auto sub = std::make_unique<Key>(Utf8ToAnsi(fileName), fileName);
      if (WinError rc = Read(*c, *sub, depth + 1)) return rc;
      into.AddSubKey(std::move(sub));
    }
    return kErrorSuccess;
  }

 private:
  WinError ReadValues(hive_node_h node, Key& into) {
    CPtr<hive_value_h> values(hivex_node_values(h_, node));
    if (!values) return kErrorBadDatabase;
    if (CountOf(values.get()) > kMaxValuesPerKey) return kErrorBadDatabase;
    for (hive_value_h* v = values.get(); *v; ++v) {
      errno = 0;
      CPtr<char> key(hivex_value_key(h_, *v));
      if (!key) return kErrorBadDatabase;
      std::string fileName(key.get(), hivex_value_key_len(h_, *v));
      // Types beyond hivex's enumeration are common; hivex stores any
      // 32-bit type through this pointer, so it must point at a uint32_t.
      uint32_t type = 0;
      hive_type* typeOut = reinterpret_cast<hive_type*>(&type);
      size_t length = 0;
      if (hivex_value_type(h_, *v, typeOut, &length) != 0) return kErrorBadDatabase;
      if (length > kMaxValueDataBytes) return kErrorBadDatabase;
      if (!Spend(fileName.size() + length)) return kErrorBadDatabase;
      CPtr<char> data(hivex_value_value(h_, *v, typeOut, &length));
      if (!data && length != 0) return kErrorBadDatabase;
      into.AppendValue(Value{Utf8ToAnsi(fileName), fileName, type, std::string(data ? data.get() : "", length)});
    }
    return kErrorSuccess;
  }

  template <typename Handle>
  static size_t CountOf(const Handle* list) {
    size_t n = 0;
    while (list[n]) ++n;
    return n;
  }

  bool Spend(uint64_t bytes) {
    if (bytes > budget_) return false;
    budget_ -= bytes;
    return true;
  }

  hive_h* h_;
  uint64_t budget_;
  std::unordered_set<hive_node_h> visited_;
};

std::string TempPathBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".~" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

WinError WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ErrorFromErrno(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  return kErrorSuccess;
}

WinError AddContent(hive_h* h, hive_node_h node, const Key& key) {
  if (!key.values().empty()) {
    std::vector<hive_set_value> values;
    values.reserve(key.values().size());
    for (const Value& v : key.values()) {
      // hivex only reads through these pointers.
      hive_set_value set{const_cast<char*>(v.fileName.c_str()), hive_t_REG_NONE, v.data.size(),
                         const_cast<char*>(v.data.data())};
      std::memcpy(&set.t, &v.type, sizeof set.t);  // any 32-bit type, not only hivex's named ones
      values.push_back(set);
    }
    if (hivex_node_set_values(h, node, values.size(), values.data(), 0) != 0) return kErrorRegistryIoFailed;
  }
  for (const auto& sub : key.subKeys()) {
    hive_node_h child = hivex_node_add_child(h, node, sub->fileName().c_str());
    if (child == 0) return kErrorRegistryIoFailed;
    if (WinError rc = AddContent(h, child, *sub)) return rc;
  }
  return kErrorSuccess;
}

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// hivex finds a subkey by its name compared without regard to ASCII case,
// and refuses to add one it finds.
bool SubKeyNamesClash(const Key& key) {
  std::vector<std::string> names;
  names.reserve(key.subKeys().size());
  for (const auto& sub : key.subKeys()) {
    std::string folded = sub->fileName();
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    names.push_back(std::move(folded));
  }
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

WinError CheckLimits(const Key& key, int depth) {
  if (depth > kMaxKeyDepth || key.subKeys().size() > kMaxSubKeysPerKey ||
      key.values().size() > kMaxValuesPerKey) {
    return kErrorInvalidParameter;
  }
  // A NUL would cut the name hivex is given.
  for (const Value& v : key.values()) {
    if (v.data.size() > kMaxValueDataBytes || v.name.size() > kMaxValueNameChars ||
        HasNul(v.fileName)) {
      return kErrorInvalidParameter;
    }
  }
  for (const auto& sub : key.subKeys()) {
    if (sub->name().size() > kMaxKeyNameChars || sub->fileName().empty() ||
        HasNul(sub->fileName())) {
      return kErrorInvalidParameter;
    }
  }
  if (SubKeyNamesClash(key)) return kErrorInvalidParameter;
  for (const auto& sub : key.subKeys()) {
    if (WinError rc = CheckLimits(*sub, depth + 1)) return rc;
  }
  return kErrorSuccess;
}

// Builds the hive in `temp` (which must not exist yet).
WinError BuildHive(const Key& root, const std::string& temp) {
  const auto create = [&] { return open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); };
  int fd = create();
  // A file of this name was left by a writer that died with this process's
  // id (this process never uses a name twice): it is nobody's any more.
  if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0) fd = create();
  if (fd < 0) return ErrorFromErrno(errno);
  WinError rc = WriteAll(fd, MakeEmptyHive(root.fileName()));
  if (close(fd) != 0 && rc == kErrorSuccess) rc = ErrorFromErrno(errno);
  if (rc) return rc;

  HivePtr h(hivex_open(temp.c_str(), HIVEX_OPEN_WRITE));
  if (!h) return kErrorRegistryIoFailed;
  if ((rc = AddContent(h.get(), hivex_root(h.get()), root))) return rc;
  if (hivex_commit(h.get(), nullptr, 0) != 0) return ErrorFromErrno(errno);
  h.reset();

  // The data must be on disk before the name points at it.
  fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  if (fsync(fd) != 0) rc = ErrorFromErrno(errno);
  close(fd);
  return rc;
}

void SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

WinError CheckHiveLimits(const Key& root) { return CheckLimits(root, 0); }

WinError ReadHiveFile(const std::string& path, std::unique_ptr<Key>& root) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? kErrorFileNotFound : ErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kErrorNotRegistryFile;

  errno = 0;
  HivePtr h(hivex_open(path.c_str(), 0));
  if (!h) {
    if (errno == ENOENT) return kErrorFileNotFound;
    if (errno == EACCES || errno == EPERM) return kErrorAccessDenied;
    return kErrorNotRegistryFile;
  }
  hive_node_h top = hivex_root(h.get());
  if (top == 0) return kErrorBadDatabase;
  CPtr<char> name(hivex_node_name(h.get(), top));
  if (!name) return kErrorBadDatabase;
  std::string fileName(name.get(), hivex_node_name_len(h.get(), top));
  auto tree = std::make_unique<Key>(Utf8ToAnsi(fileName), fileName);

  // Text grows to at most twice its size in UTF-8; everything else is copied as is.
  HiveReader reader(h.get(), 2 * static_cast<uint64_t>(st.st_size) + (1u << 20));
  if (WinError rc = reader.Read(top, *tree, 0)) return rc;
  if (CheckHiveLimits(*tree) != kErrorSuccess) return kErrorBadDatabase;
  root = std::move(tree);
  return kErrorSuccess;
}

WinError WriteHiveFile(const Key& root, const std::string& path, WriteMode mode,
                       const BeforeCommit& beforeCommit) {
  if (WinError rc = CheckHiveLimits(root)) return rc;
  const std::string temp = TempPathBeside(path);
  WinError rc = BuildHive(root, temp);
  if (rc == kErrorSuccess && beforeCommit) rc = beforeCommit(temp);
  if (rc == kErrorSuccess) {
    if (mode == WriteMode::kReplace) {
      if (rename(temp.c_str(), path.c_str()) != 0) rc = ErrorFromErrno(errno);
    } else if (link(temp.c_str(), path.c_str()) != 0) {
      // link, unlike rename, never replaces an existing file.
      rc = ErrorFromErrno(errno);
    }
  }
  unlink(temp.c_str());
  if (rc == kErrorSuccess) SyncDirectory(DirectoryOf(path));
  return rc;
}

}  // namespace platform::hive
