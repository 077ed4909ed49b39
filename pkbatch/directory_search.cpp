#include "pkbatch/directory_search.h"

#include <memory>
#include <vector>

#include "pkbatch/drive_helpers.h"
#include "platform/env.h"

namespace pkbatch {
namespace {

constexpr int kSearchDriveCount = 26;

// True when a file (not a directory) of `dir` matches `target` (a name or a
// pattern), by long or short name as the platform's search matches.
bool HoldsTarget(platform::DirHandle& dir, const std::string& target) {
  platform::FindData entry;
  platform::WinError error = platform::kErrorSuccess;
  std::unique_ptr<platform::DirSearch> search =
      dir.FindFirst(target, platform::FindSearchOp::kNameMatch, entry, error);
  if (!search) return false;
  do {
    if ((entry.attributes & platform::kAttrDirectory) == 0) return true;
  } while (search->Next(entry));
  return false;
}

// The same for a full path whose last name is the target.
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

// The names of the subdirectories of `dir` (whose path is `path`) to enter,
// in enumeration order: hidden and system ones, those whose short name
// starts with "." and those whose path could not be named are left out.
// The search is narrowed to directories, so files cost nothing where the
// platform can skip them.
std::vector<std::string> SubdirectoriesOf(platform::DirHandle& dir, const std::string& path) {
  std::vector<std::string> subdirectories;
  platform::FindData entry;
  platform::WinError error = platform::kErrorSuccess;
  std::unique_ptr<platform::DirSearch> search =
      dir.FindFirst("*.*", platform::FindSearchOp::kLimitToDirectories, entry, error);
  if (!search) return subdirectories;
  const size_t prefixLength = path.size() + 1;
  do {
    // The narrowing is advisory: files may still come.
    if ((entry.attributes & platform::kAttrDirectory) == 0) continue;
    if ((entry.attributes & (platform::kAttrHidden | platform::kAttrSystem)) != 0) continue;
    const std::string& shortName = entry.shortName.empty() ? entry.name : entry.shortName;
    if (!shortName.empty() && shortName[0] == '.') continue;
    // A path that cannot be named is not entered.
    if (prefixLength + entry.name.size() >= platform::kMaxPath) continue;
    subdirectories.push_back(std::move(entry.name));
  } while (search->Next(entry));
  return subdirectories;
}

// A directory on the way down: its handle, kept to open the subdirectories
// still to visit (the next at the back), and its path.
struct Level {
  std::unique_ptr<platform::DirHandle> handle;
  std::string path;
  std::vector<std::string> pending;
};

}  // namespace

bool SearchDirectory(int number, const std::string& target, std::string& found,
                     const std::string& base) {
  if (number < 1 || number > kSearchDriveCount) return false;
  platform::Env& env = platform::CurrentEnv();
  // A name or a pattern is matched in the listing that also gives the
  // subdirectories; a relative path by a search of its own full path.
  const bool relativePath = target.find_first_of("\\/") != std::string::npos;
  // Each subdirectory is opened through its parent's handle, so no path is
  // resolved again. Only directories with subdirectories still to visit
  // keep theirs: one handle per level of the current path, and as a path
  // stays below 260 characters and a level adds at least two ("\" and a
  // name), no more than 130 or so are open at once, however deep the tree.
  std::vector<Level> levels;
  std::string dir = base.empty() ? std::string(1, static_cast<char>('@' + number)) + ":" : base;
  platform::WinError error = platform::kErrorSuccess;
  std::unique_ptr<platform::DirHandle> handle =
      env.OpenDirectory(base.empty() ? dir + "\\" : dir, error);
  while (true) {
    const std::string pattern = dir + "\\" + target;
    if (pattern.size() < platform::kMaxPath &&
        (relativePath ? HoldsTarget(pattern) : handle && HoldsTarget(*handle, target))) {
      found = dir.find('\\') == std::string::npos ? dir + "\\" : dir;
      return true;
    }
    if (handle) {
      std::vector<std::string> below = SubdirectoriesOf(*handle, dir);
      if (!below.empty()) {
        levels.push_back(Level{std::move(handle), dir, {below.rbegin(), below.rend()}});
      }
    }
    handle.reset();
    // The next subdirectory that can be opened; one that cannot (gone, or
    // no longer a directory of this file system) is passed over, except
    // that a relative path is still looked for below it by its full path.
    while (!handle) {
      if (levels.empty()) return false;
      Level& level = levels.back();
      const std::string name = std::move(level.pending.back());
      level.pending.pop_back();
      dir = level.path + "\\" + name;
      handle = level.handle->OpenChild(name, error);
      if (level.pending.empty()) levels.pop_back();
      env.PumpMessages();
      if (relativePath) break;
    }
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
