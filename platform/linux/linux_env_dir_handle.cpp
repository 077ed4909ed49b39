// LinuxEnv: directories opened for a walk. A child is opened relative to its
// parent's descriptor, so a walk resolves no path twice and follows no link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dos/windows_path.h"
#include "platform/linux/dir_listing.h"
#include "platform/linux/entry_search.h"
#include "platform/linux/errno_error.h"
#include "platform/linux/linux_env.h"
#include "platform/linux/machine.h"
#include "platform/linux/path_resolution.h"
#include "platform/text.h"

namespace platform {
namespace {

// The status of the directory just opened on `fd`; on failure `fd` is
// closed and `error` says why.
bool StatOpened(int fd, struct stat& st, WinError& error) {
  if (fstat(fd, &st) == 0) return true;
  error = WinErrorFromErrno(errno);
  close(fd);
  return false;
}

// The path of `name` in the directory `dir`; kErrorInvalidName unless it is
// one name as the path syntax reads it (trailing dots and blanks of a plain
// name dropped, so "." and ".." name nothing), kErrorFilenameExcedRange when
// the path would reach 260 characters.
WinError ChildOf(const WindowsPath& dir, const std::string& name, bool wildcards,
                 WindowsPath& child) {
  if (name.find_first_of("\\/") != std::string::npos) return kErrorInvalidName;
  std::string text = dir.ToString();
  if (!dir.components.empty()) text += '\\';
  text += name;
  if (WinError error = ParseWindowsPath(text, {}, child, wildcards)) return error;
  return child.components.size() == dir.components.size() + 1 ? kErrorSuccess : kErrorInvalidName;
}

// One open directory and its Windows path. Its listing is read at the first
// search and kept until a child is opened: the questions asked of one
// directory share one reading, and a walk down a tree holds the listing of
// the directory it is in, not of every directory above it.
class LinuxDirHandle : public DirHandle {
 public:
  LinuxDirHandle(std::shared_ptr<const DirDescriptor> dir, WindowsPath windows)
      : dir_(std::move(dir)), windows_(std::move(windows)) {
    windows_.trailingSeparator = false;
    dirLength_ = windows_.ToString().size() + (windows_.components.empty() ? 0 : 1);
  }

  std::unique_ptr<DirSearch> FindFirst(const std::string& pattern, FindSearchOp op, FindData& first,
                                       WinError& error) override {
    WindowsPath child;
    if ((error = ChildOf(windows_, pattern, true, child)) != kErrorSuccess) return nullptr;
    if (const int err = ReadListing()) {
      error = WinErrorFromErrno(err);
      return nullptr;
    }
    const bool directoriesOnly = op == FindSearchOp::kLimitToDirectories;
    std::vector<SearchCandidate> candidates;
    AddMatchingEntries(*listing_, child.components.back(), dirLength_, directoriesOnly, candidates);
    return StartEntrySearch(dir_, dir_->linuxPath, dir_->device, std::move(candidates),
                            directoriesOnly, first, error);
  }

  std::unique_ptr<DirHandle> OpenChild(const std::string& name, WinError& error) override {
    WindowsPath child;
    if ((error = ChildOf(windows_, name, false, child)) != kErrorSuccess) return nullptr;
    // The lookup of path resolution: the exact spelling when it exists,
    // else any case or the alias, from the listing.
    std::string linuxName = AnsiToUtf8(child.components.back());
    int fd = OpenBelow(linuxName);
    int err = fd < 0 ? errno : 0;
    if (err == ENOENT && ReadListing() == 0) {
      if (const ListedName* found = FindListedName(*listing_, child.components.back())) {
        linuxName = found->linuxName;
        fd = OpenBelow(linuxName);
        err = fd < 0 ? errno : 0;
      }
    }
    if (fd < 0) {
      // A file, a link or nothing: no subdirectory a search would enter.
      error = err == ENOENT || err == ENOTDIR || err == ELOOP ? kErrorFileNotFound
                                                              : WinErrorFromErrno(err);
      return nullptr;
    }
    struct stat st;
    if (!StatOpened(fd, st, error)) return nullptr;
    if (st.st_dev != dir_->device) {
      // A mount point belongs to another drive.
      close(fd);
      error = kErrorFileNotFound;
      return nullptr;
    }
    listing_.reset();
    std::string linuxPath = dir_->linuxPath;
    if (linuxPath.back() != '/') linuxPath += '/';
    linuxPath += linuxName;
    error = kErrorSuccess;
    return std::make_unique<LinuxDirHandle>(
        std::make_shared<DirDescriptor>(fd, std::move(linuxPath), st.st_dev, dir_->euid),
        std::move(child));
  }

 private:
  // The directory itself only, never through a link at its name.
  int OpenBelow(const std::string& linuxName) const {
    return openat(dir_->fd, linuxName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }

  // 0 or errno.
  int ReadListing() {
    if (listing_) return 0;
    if (read_ && lseek(dir_->fd, 0, SEEK_SET) < 0) return errno;
    read_ = true;
    std::vector<ListedName> entries;
    if (const int err = ListDirectoryAt(dir_->fd, entries)) return err;
    listing_ = std::move(entries);
    return 0;
  }

  std::shared_ptr<const DirDescriptor> dir_;
  WindowsPath windows_;
  size_t dirLength_ = 0;  // of the Windows path with its separator
  std::optional<std::vector<ListedName>> listing_;
  bool read_ = false;  // the descriptor was read and must be rewound first
};

}  // namespace

std::unique_ptr<DirHandle> LinuxEnv::OpenDirectory(const std::string& path, WinError& error) {
  ResolvedPath resolved;
  if ((error = ResolvePath(*GetMachineConfig(), path, resolved)) != kErrorSuccess) return nullptr;
  if (!resolved.exists) {
    error = resolved.parentExists ? kErrorFileNotFound : kErrorPathNotFound;
    return nullptr;
  }
  // The path's own links are followed, as every path operation follows them.
  const int fd = open(resolved.linuxPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOTDIR ? kErrorDirectory : WinErrorFromErrno(errno);
    return nullptr;
  }
  struct stat st;
  if (!StatOpened(fd, st, error)) return nullptr;
  error = kErrorSuccess;
  return std::make_unique<LinuxDirHandle>(
      std::make_shared<DirDescriptor>(fd, std::move(resolved.linuxPath), st.st_dev, geteuid()),
      std::move(resolved.windows));
}

}  // namespace platform
