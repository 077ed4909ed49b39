// LinuxEnv: directory search, short and full path names.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dos/dos_wildcard.h"
#include "platform/linux/dir_listing.h"
#include "platform/linux/entry_search.h"
#include "platform/linux/errno_error.h"
#include "platform/linux/linux_env.h"
#include "platform/linux/machine.h"
#include "platform/linux/path_resolution.h"
#include "platform/text.h"

namespace platform {
namespace {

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

  std::vector<SearchCandidate> candidates;
  const bool directoriesOnly = op == FindSearchOp::kLimitToDirectories;
  // Only a directory below a root has "." and "..".
  if (!dirWindows.components.empty()) {
    for (const char* dots : {".", ".."}) {
      if (MatchDosWildcard(mask, dots)) candidates.push_back(SearchCandidate{dots, dots, {}, true});
    }
  }
  AddMatchingEntries(*entries, mask, dirLength, directoriesOnly, candidates);
  return StartEntrySearch(nullptr, std::move(dirLinux), resolved.parentDevice,
                          std::move(candidates), directoriesOnly, first, error);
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
