#include "pkbatch/directory_search.h"

#include <memory>
#include <vector>

#include "pkbatch/drive_helpers.h"
#include "platform/dos/dos_wildcard.h"
#include "platform/env.h"

namespace pkbatch {
namespace {

constexpr int kSearchDriveCount = 26;

// True when a file (not a directory) matches `pattern`.
bool HoldsTarget(const std::string& pattern) {
  platform::FindData entry;
  platform::WinError error = platform::kErrorSuccess;
  std::unique_ptr<platform::DirSearch> search =
      platform::CurrentEnv().FindFirstFile(pattern, entry, error);
  if (!search) return false;
  do {
    if ((entry.attributes & platform::kAttrDirectory) == 0) return true;
  } while (search->Next(entry));
  return false;
}

// One look into `dir`: whether a file there matches `target` (only asked
// for a plain name or pattern, which is matched as the search itself
// matches, by long or short name) and its subdirectories in enumeration
// order as full paths, leaving out hidden and system entries and "." and
// ".." (by their short names). One enumeration serves both, so each
// directory is read once.
struct DirectoryLook {
  bool holdsTarget = false;
  std::vector<std::string> subdirectories;
};

DirectoryLook LookInto(const std::string& dir, const std::string* plainTarget) {
  DirectoryLook look;
  platform::FindData entry;
  platform::WinError error = platform::kErrorSuccess;
  std::unique_ptr<platform::DirSearch> search =
      platform::CurrentEnv().FindFirstFile(dir + "\\*.*", entry, error);
  if (!search) return look;
  const std::string prefix = dir + "\\";
  do {
    if ((entry.attributes & platform::kAttrDirectory) == 0) {
      if (plainTarget != nullptr && prefix.size() + plainTarget->size() < platform::kMaxPath &&
          (platform::MatchDosWildcard(*plainTarget, entry.name) ||
           (!entry.shortName.empty() &&
            platform::MatchDosWildcard(*plainTarget, entry.shortName)))) {
        look.holdsTarget = true;
        return look;
      }
      continue;
    }
    if ((entry.attributes & (platform::kAttrHidden | platform::kAttrSystem)) != 0) continue;
    const std::string& shortName = entry.shortName.empty() ? entry.name : entry.shortName;
    if (!shortName.empty() && shortName[0] == '.') continue;
    // A path that cannot be named is not entered.
    if (prefix.size() + entry.name.size() >= platform::kMaxPath) continue;
    look.subdirectories.push_back(prefix + entry.name);
  } while (search->Next(entry));
  return look;
}

}  // namespace

bool SearchDirectory(int number, const std::string& target, std::string& found,
                     const std::string& base) {
  if (number < 1 || number > kSearchDriveCount) return false;
  // Each level keeps its subdirectories still to visit, in reverse so that
  // the next one is at the back.
  std::vector<std::vector<std::string>> pending;
  std::string dir = base.empty() ? std::string(1, static_cast<char>('@' + number)) + ":" : base;
  // A target with a path in it is looked up by its own search; a name or
  // pattern is matched in the one enumeration of each directory.
  const bool plain = target.find('\\') == std::string::npos;
  while (true) {
    const std::string pattern = dir + "\\" + target;
    DirectoryLook look = LookInto(dir, plain ? &target : nullptr);
    if (look.holdsTarget ||
        (!plain && pattern.size() < platform::kMaxPath && HoldsTarget(pattern))) {
      found = dir.find('\\') == std::string::npos ? dir + "\\" : dir;
      return true;
    }
    std::vector<std::string>& below = look.subdirectories;
    pending.emplace_back(below.rbegin(), below.rend());
    while (!pending.empty() && pending.back().empty()) pending.pop_back();
    if (pending.empty()) return false;
    dir = std::move(pending.back().back());
    pending.back().pop_back();
    platform::CurrentEnv().PumpMessages();
  }
}

bool SearchFixedDrives(const std::string& target, std::string& found) {
  for (int index = 0; index < kSearchDriveCount; ++index) {
    if (GetDriveTypeByIndex(index) != platform::kDriveFixed) continue;
    if (SearchDirectory(index + 1, target, found)) return true;
  }
  return false;
}

}  // namespace pkbatch
