// The directory search the Linux Env hands out, for a search of a full path
// and for one of an open directory alike: which entries of a listing it
// delivers, and their details, read as it delivers them. Platform-internal.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/linux/dir_listing.h"

namespace platform {

// An open directory; closed with the last search or handle that uses it.
struct DirDescriptor {
  DirDescriptor(int fd, std::string linuxPath, dev_t device, uid_t euid)
      : fd(fd), linuxPath(std::move(linuxPath)), device(device), euid(euid) {}
  ~DirDescriptor();
  DirDescriptor(const DirDescriptor&) = delete;
  DirDescriptor& operator=(const DirDescriptor&) = delete;

  const int fd;
  const std::string linuxPath;  // for the calls that take only a path
  const dev_t device;
  const uid_t euid;  // the effective user when the walk began
};

struct SearchCandidate {
  std::string linuxName;  // as on disk, in the searched directory
  std::string name;
  std::string shortName;
  bool dots = false;  // "." or "..": the directory itself or its parent
};

// Adds the entries of `entries` that match `mask` (DOS wildcards, by long or
// short name) to `out`, in order. `dirLength` is the length of the
// directory's Windows path with its separator: paths stay within 260
// characters. Narrowed to directories, only what the listing calls a
// directory or cannot tell is kept.
void AddMatchingEntries(const std::vector<ListedName>& entries, std::string_view mask,
                        size_t dirLength, bool directoriesOnly, std::vector<SearchCandidate>& out);

// Starts the search of the entries `candidates` of the directory
// `linuxDir` (on `device`), read relative to `dir` when given (and then for
// its effective user). Returns it with the first entry in `first`, or null
// with kErrorFileNotFound when it delivers nothing.
std::unique_ptr<DirSearch> StartEntrySearch(std::shared_ptr<const DirDescriptor> dir,
                                            std::string linuxDir, dev_t device,
                                            std::vector<SearchCandidate> candidates,
                                            bool directoriesOnly, FindData& first, WinError& error);

}  // namespace platform
