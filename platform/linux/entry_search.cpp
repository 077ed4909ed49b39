#include "platform/linux/entry_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/dos/dos_wildcard.h"
#include "platform/linux/file_info.h"

namespace platform {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The candidates' details are read as the search delivers them (an entry
// removed meanwhile is passed over), each in one status call unless it is a
// symbolic link.
class EntrySearch : public DirSearch {
 public:
  EntrySearch(std::shared_ptr<const DirDescriptor> dir, std::string linuxDir, dev_t device,
              std::vector<SearchCandidate> candidates, bool directoriesOnly)
      : dir_(std::move(dir)),
        linuxDir_(std::move(linuxDir)),
        candidates_(std::move(candidates)),
        device_(device),
        euid_(dir_ ? dir_->euid : geteuid()),
        directoriesOnly_(directoriesOnly) {}

  bool Next(FindData& entry) override {
    while (next_ < candidates_.size()) {
      const SearchCandidate& candidate = candidates_[next_++];
      const std::string linuxPath = Join(linuxDir_, candidate.linuxName);
      const int dirFd = dir_ ? dir_->fd : AT_FDCWD;
      const char* statName = dir_ ? candidate.linuxName.c_str() : linuxPath.c_str();
      FileInfo info;
      if (ReadEntryInfoAt(dirFd, statName, linuxPath, candidate.name, false, euid_, info) != 0) {
        continue;
      }
      // "dir/." and "dir/.." are the directories themselves, never links.
      if (!candidate.dots) {
        // Mount points belong to another drive.
        if (info.st.st_dev != device_) continue;
        // A link to a directory is not followed; a dangling one shows nothing.
        if (S_ISLNK(info.st.st_mode) &&
            (ReadEntryInfoAt(dirFd, statName, linuxPath, candidate.name, true, euid_, info) != 0 ||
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
  std::shared_ptr<const DirDescriptor> dir_;  // null: read by full path
  std::string linuxDir_;
  std::vector<SearchCandidate> candidates_;
  size_t next_ = 0;
  dev_t device_;
  uid_t euid_;
  bool directoriesOnly_;
};

}  // namespace

DirDescriptor::~DirDescriptor() { close(fd); }

void AddMatchingEntries(const std::vector<ListedName>& entries, std::string_view mask,
                        size_t dirLength, bool directoriesOnly, std::vector<SearchCandidate>& out) {
  for (const ListedName& entry : entries) {
    // Paths stay within 260 characters: a longer one could not be opened.
    if (dirLength + entry.name.size() >= kMaxPath) continue;
    // A link to a directory is never delivered, so narrowed to directories
    // only what the listing calls a directory or cannot tell is looked at.
    if (directoriesOnly && entry.type != DT_DIR && entry.type != DT_UNKNOWN) continue;
    if (!MatchDosWildcard(mask, entry.name) &&
        !(!entry.shortName.empty() && MatchDosWildcard(mask, entry.shortName))) {
      continue;
    }
    out.push_back(SearchCandidate{entry.linuxName, entry.name, entry.shortName});
  }
}

std::unique_ptr<DirSearch> StartEntrySearch(std::shared_ptr<const DirDescriptor> dir,
                                            std::string linuxDir, dev_t device,
                                            std::vector<SearchCandidate> candidates,
                                            bool directoriesOnly, FindData& first,
                                            WinError& error) {
  auto search = std::make_unique<EntrySearch>(std::move(dir), std::move(linuxDir), device,
                                              std::move(candidates), directoriesOnly);
  if (!search->Next(first)) {
    error = kErrorFileNotFound;
    return nullptr;
  }
  error = kErrorSuccess;
  return search;
}

}  // namespace platform
