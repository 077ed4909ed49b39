#include "pkbatch/directory_search.h"

#include <memory>
#include <vector>

#include "pkbatch/drive_helpers.h"
#include "platform/env.h"

namespace pkbatch {
namespace {

constexpr int kSearchDriveCount = 26;

// True when a file (not a directory) matches `pattern`, by long or short
// name as the platform's search matches.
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

// The subdirectories of `dir` to enter, in enumeration order, as full
// paths: hidden and system ones, "." and ".." (by their short names) and
// those whose path could not be named are left out. The search is narrowed
// to directories, so files cost nothing where the platform can skip them.
std::vector<std::string> SubdirectoriesOf(const std::string& dir) {
  std::vector<std::string> subdirectories;
  platform::FindData entry;
  platform::WinError error = platform::kErrorSuccess;
  std::unique_ptr<platform::DirSearch> search = platform::CurrentEnv().FindFirstFileEx(
      dir + "\\*.*", platform::FindSearchOp::kLimitToDirectories, entry, error);
  if (!search) return subdirectories;
  const std::string prefix = dir + "\\";
  do {
    // The narrowing is advisory: files may still come.
    if ((entry.attributes & platform::kAttrDirectory) == 0) continue;
    if ((entry.attributes & (platform::kAttrHidden | platform::kAttrSystem)) != 0) continue;
    const std::string& shortName = entry.shortName.empty() ? entry.name : entry.shortName;
    if (!shortName.empty() && shortName[0] == '.') continue;
    // A path that cannot be named is not entered.
    if (prefix.size() + entry.name.size() >= platform::kMaxPath) continue;
    subdirectories.push_back(prefix + entry.name);
  } while (search->Next(entry));
  return subdirectories;
}

}  // namespace

bool SearchDirectory(int number, const std::string& target, std::string& found,
                     const std::string& base) {
  if (number < 1 || number > kSearchDriveCount) return false;
  // Each level keeps its subdirectories still to visit, in reverse so that
  // the next one is at the back.
  std::vector<std::vector<std::string>> pending;
  std::string dir = base.empty() ? std::string(1, static_cast<char>('@' + number)) + ":" : base;
  // The target is looked for by its own search, which reads the details of
  // matching entries only; the subdirectories by a second one.
  while (true) {
    const std::string pattern = dir + "\\" + target;
    if (pattern.size() < platform::kMaxPath && HoldsTarget(pattern)) {
      found = dir.find('\\') == std::string::npos ? dir + "\\" : dir;
      return true;
    }
    std::vector<std::string> below = SubdirectoriesOf(dir);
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
