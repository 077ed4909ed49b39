// LinuxEnv: directory search, short and full path names.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dos/dos_wildcard.h"
#include "platform/linux/dir_listing.h"
#include "platform/linux/errno_error.h"
#include "platform/linux/file_info.h"
#include "platform/linux/linux_env.h"
#include "platform/linux/machine.h"
#include "platform/linux/path_resolution.h"
#include "platform/text.h"

namespace platform {
namespace {

struct Candidate {
  std::string linuxPath;
  std::string name;
  std::string shortName;
  bool dots = false;  // "." or "..": the directory itself or its parent
};

// The matching entries of one directory, their details read as the search
// delivers them (an entry removed meanwhile is passed over), each in one
// status call unless it is a symbolic link.
class LinuxDirSearch : public DirSearch {
 public:
  LinuxDirSearch(std::vector<Candidate> candidates, dev_t device, bool directoriesOnly)
      : candidates_(std::move(candidates)),
        device_(device),
        euid_(geteuid()),
        directoriesOnly_(directoriesOnly) {}

  bool Next(FindData& entry) override {
    while (next_ < candidates_.size()) {
      const Candidate& candidate = candidates_[next_++];
      FileInfo info;
      if (ReadEntryInfo(candidate.linuxPath, candidate.name, euid_, info) != 0) continue;
      // "dir/." and "dir/.." are the directories themselves, never links.
      if (!candidate.dots) {
        // Mount points belong to another drive.
        if (info.st.st_dev != device_) continue;
        // A link to a directory is not followed; a dangling one shows nothing.
        if (S_ISLNK(info.st.st_mode) &&
            (ReadFileInfo(candidate.linuxPath, candidate.name, info) != 0 ||
             S_ISDIR(info.st.st_mode))) {
          continue;
        }
      }
      if (directoriesOnly_ && (info.attributes & kAttrDirectory) == 0) continue;
      entry.attributes = info.attributes;
      entry.size = info.size;
      entry.creationTime = info.creationTime;
      entry.lastAccessTime = info.lastAccessTime;
      entry.lastWriteTime = info.lastWriteTime;
      entry.name = candidate.name;
      entry.shortName = candidate.shortName;
      return true;
    }
    return false;
  }

 private:
  std::vector<Candidate> candidates_;
  size_t next_ = 0;
  dev_t device_;
  uid_t euid_;
  bool directoriesOnly_;
};

std::string Join(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string ParentOf(const std::string& linuxPath) {
  size_t slash = linuxPath.rfind('/');
  return slash == 0 ? "/" : linuxPath.substr(0, slash);
}

}  // namespace

std::unique_ptr<DirSearch> LinuxEnv::FindFirstFile(const std::string& pattern, FindData& first,
                                                   WinError& error) {
  return FindFirstFileEx(pattern, FindSearchOp::kNameMatch, first, error);
}

std::unique_ptr<DirSearch> LinuxEnv::FindFirstFileEx(const std::string& pattern, FindSearchOp op,
                                                     FindData& first, WinError& error) {
  ResolvedPath resolved;
  DirListings listings;
  error = ResolvePath(*GetMachineConfig(), pattern, resolved, true, &listings);
  if (error != kErrorSuccess) return nullptr;
  const WindowsPath& path = resolved.windows;
  if (path.components.empty() || path.trailingSeparator) {
    // No name to look for: "C:\" or "C:\DIR\".
    error = resolved.exists ? kErrorFileNotFound : kErrorPathNotFound;
    return nullptr;
  }
  if (!resolved.parentExists) {
    error = kErrorPathNotFound;
    return nullptr;
  }
  const std::string& mask = path.components.back();
  std::string dirLinux = ParentOf(resolved.linuxPath);
  WindowsPath dirWindows = path;
  dirWindows.components.pop_back();
  const size_t dirLength = dirWindows.ToString().size() + (dirWindows.components.empty() ? 0 : 1);

  int err = 0;
  const std::vector<ListedName>* entries = listings.Get(dirLinux, err);
  if (!entries) {
    error = kErrorPathNotFound;
    return nullptr;
  }

  std::vector<Candidate> candidates;
  const bool directoriesOnly = op == FindSearchOp::kLimitToDirectories;
  // Only a directory below a root has "." and "..".
  if (!dirWindows.components.empty()) {
    for (const char* dots : {".", ".."}) {
      if (MatchDosWildcard(mask, dots)) {
        candidates.push_back(Candidate{dirLinux + (dots[1] ? "/.." : "/."), dots, {}, true});
      }
    }
  }
  for (const ListedName& entry : *entries) {
    // Paths stay within 260 characters: a longer one could not be opened.
    if (dirLength + entry.name.size() >= kMaxPath) continue;
    // A link to a directory is never delivered, so narrowed to directories
    // only what the listing calls a directory or cannot tell is looked at.
    if (directoriesOnly && entry.type != DT_DIR && entry.type != DT_UNKNOWN) continue;
    if (!MatchDosWildcard(mask, entry.name) &&
        !(!entry.shortName.empty() && MatchDosWildcard(mask, entry.shortName))) {
      continue;
    }
    candidates.push_back(Candidate{Join(dirLinux, entry.linuxName), entry.name, entry.shortName});
  }

  auto search = std::make_unique<LinuxDirSearch>(std::move(candidates), resolved.parentDevice,
                                                 directoriesOnly);
  if (!search->Next(first)) {
    error = kErrorFileNotFound;
    return nullptr;
  }
  error = kErrorSuccess;
  return search;
}

WinError LinuxEnv::GetShortPathName(const std::string& longPath, std::string& shortPath) {
  ResolvedPath resolved;
  DirListings listings;
  if (WinError error = ResolvePath(*GetMachineConfig(), longPath, resolved, false, &listings)) {
    return error;
  }
  if (!resolved.exists) return resolved.parentExists ? kErrorFileNotFound : kErrorPathNotFound;
  std::string result = resolved.windows.RootText();
  std::string dir = resolved.rootLinux;
  const std::vector<std::string>& names = resolved.windows.components;
  for (size_t i = 0; i < names.size(); ++i) {
    int err = 0;
    const std::vector<ListedName>* entries = listings.Get(dir, err);
    if (!entries) return WinErrorFromErrno(err);
    const ListedName* found = nullptr;
    // The spelling resolution chose, then the same lookup it made.
    for (const ListedName& entry : *entries) {
      if (entry.name == names[i] || AnsiToUtf8(names[i]) == entry.linuxName) {
        found = &entry;
        break;
      }
    }
    if (!found) found = FindListedName(*entries, names[i]);
    if (!found) return kErrorFileNotFound;
    if (i) result += '\\';
    result += found->shortName.empty() ? found->name : found->shortName;
    dir = Join(dir, found->linuxName);
  }
  if (resolved.windows.trailingSeparator && !names.empty()) result += '\\';
  shortPath = std::move(result);
  return kErrorSuccess;
}

WinError LinuxEnv::GetFullPathName(const std::string& path, std::string& fullPath) {
  WindowsPath parsed;
  if (WinError error = ParseWindowsPath(path, GetCurrentWindowsDirectory(), parsed, true)) {
    return error;
  }
  fullPath = parsed.ToString();
  if (parsed.trailingSeparator && !parsed.components.empty()) fullPath += '\\';
  return kErrorSuccess;
}

}  // namespace platform
