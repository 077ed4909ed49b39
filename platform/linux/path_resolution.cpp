#include "platform/linux/path_resolution.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/env.h"
#include "platform/text.h"

namespace platform {
namespace {

bool Exists(const std::string& linuxPath) {
  struct stat st;
  return lstat(linuxPath.c_str(), &st) == 0;
}

// Whether `linuxPath` exists (a dangling link does) and is a directory (a
// link to one is), and then its device: one call for the common case of an
// existing entry.
bool ExistsAsDirectory(const std::string& linuxPath, bool& isDirectory, dev_t& device) {
  struct stat st;
  if (stat(linuxPath.c_str(), &st) == 0) {
    isDirectory = S_ISDIR(st.st_mode);
    device = st.st_dev;
    return true;
  }
  isDirectory = false;
  return Exists(linuxPath);
}

std::string JoinLinux(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// `root` and the first `count` of `names` as they are spelled.
std::string JoinSpelled(std::string root, const std::vector<std::string>& names, size_t count) {
  for (size_t i = 0; i < count; ++i) root = JoinLinux(root, AnsiToUtf8(names[i]));
  return root;
}

// Lexically normalised absolute Linux path; empty when not absolute.
std::string NormalizeLinux(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  std::vector<std::string> names;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    std::string name = path.substr(start, i - start);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  std::string out;
  for (const std::string& name : names) out += "/" + name;
  return out.empty() ? "/" : out;
}

// The part of `path` below `root` ("" for the root itself), or nullopt.
std::optional<std::string> Below(const std::string& root, const std::string& path) {
  if (root == "/") return path.substr(1);
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return std::nullopt;
  if (path.size() == root.size()) return std::string();
  if (path[root.size()] != '/') return std::nullopt;
  return path.substr(root.size() + 1);
}

}  // namespace

WinError FindShareDir(const MachineConfig& config, std::string_view server,
                      std::string_view share, std::string& localDir) {
  bool serverKnown = false;
  for (const ShareEntry& entry : config.shares) {
    if (!EqualsNoCase1252(entry.server, server)) continue;
    serverKnown = true;
    if (EqualsNoCase1252(entry.share, share)) {
      localDir = entry.localDir;
      return kErrorSuccess;
    }
  }
  return serverKnown ? kErrorBadNetName : kErrorBadNetPath;
}

bool SpelledLinuxPath(const MachineConfig& config, std::string_view path, WindowsPath& parsed,
                      std::string& linuxPath) {
  if (ParseWindowsPath(path, GetCurrentWindowsDirectory(), parsed) != kErrorSuccess) return false;
  if (parsed.IsUnc()) {
    if (FindShareDir(config, parsed.server, parsed.share, linuxPath) != kErrorSuccess) return false;
  } else {
    linuxPath = config.drives[parsed.drive - 'A'].root;
    if (linuxPath.empty()) return false;
  }
  linuxPath = JoinSpelled(std::move(linuxPath), parsed.components, parsed.components.size());
  return true;
}

WinError ResolvePath(const MachineConfig& config, std::string_view path, ResolvedPath& out,
                     bool wildcardsInLastName, DirListings* listings) {
  out = ResolvedPath{};
  DirListings ownListings;
  if (!listings) listings = &ownListings;
  WinError error =
      ParseWindowsPath(path, GetCurrentWindowsDirectory(), out.windows, wildcardsInLastName);
  if (error != kErrorSuccess) return error;
  if (out.windows.IsUnc()) {
    error = FindShareDir(config, out.windows.server, out.windows.share, out.rootLinux);
    if (error != kErrorSuccess) return error;
  } else {
    const DriveEntry& drive = config.drives[out.windows.drive - 'A'];
    if (drive.root.empty()) return kErrorPathNotFound;
    out.rootLinux = drive.root;
  }

  std::string current = out.rootLinux;
  bool dirExists = false;
  dev_t device = 0;
  const std::vector<std::string>& names = out.windows.components;
  // The names are matched one at a time below, exact spelling first. When
  // the directory holding the last name exists as spelled, that walk would
  // take the exact spelling at every step and find a directory each time:
  // one stat of it answers for all of them and for the drive's root.
  size_t first = 0;
  if (names.size() > 1) {
    std::string parent = JoinSpelled(current, names, names.size() - 1);
    struct stat st;
    if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      current = std::move(parent);
      dirExists = true;
      device = st.st_dev;
      first = names.size() - 1;
    }
  }
  // A drive whose directory is missing is a drive without its medium.
  if (first == 0 && (!ExistsAsDirectory(current, dirExists, device) || !dirExists)) {
    return kErrorNotReady;
  }
  for (size_t i = first; i < names.size(); ++i) {
    bool last = i + 1 == names.size();
    if (last) {
      out.parentExists = dirExists;
      if (dirExists) out.parentDevice = device;
    }
    std::string utf8 = AnsiToUtf8(names[i]);
    std::string next;
    bool nextIsDirectory = false;
    bool nextKnown = false;
    if (dirExists) {
      // The exact spelling first (also the only choice between names that
      // differ only in case), then any case, then the 8.3 aliases. The last
      // name of a search is looked up in the listing, which the search reads
      // anyway and which holds any entry of that exact spelling.
      std::string exact = JoinLinux(current, utf8);
      const bool searched = last && wildcardsInLastName;
      if (!searched &&
          (last ? Exists(exact)
                : (nextKnown = ExistsAsDirectory(exact, nextIsDirectory, device)))) {
        next = std::move(exact);
      } else {
        int err = 0;
        if (const std::vector<ListedName>* entries = listings->Get(current, err)) {
          if (const ListedName* found = FindListedName(*entries, names[i])) {
            next = JoinLinux(current, found->linuxName);
          }
        }
      }
    }
    if (next.empty()) {
      next = JoinLinux(current, utf8);
      if (last) out.exists = false;
      dirExists = false;
    } else if (last) {
      out.exists = true;
    } else {
      if (nextKnown) {
        dirExists = nextIsDirectory;
      } else {
        bool isDirectory = false;
        dirExists = ExistsAsDirectory(next, isDirectory, device) && isDirectory;
      }
    }
    current = std::move(next);
  }
  if (names.empty()) {
    out.parentExists = dirExists;
    out.parentDevice = device;
    out.exists = dirExists;
  }
  out.linuxPath = current;
  return kErrorSuccess;
}

std::optional<std::string> MapToWindows(const MachineConfig& config, const std::string& linuxPath) {
  std::string path = NormalizeLinux(linuxPath);
  if (path.empty()) return std::nullopt;

  std::string bestRoot;  // Windows root text
  std::string bestRest;
  size_t bestLength = 0;
  bool found = false;
  auto consider = [&](const std::string& root, const std::string& windowsRoot) {
    std::string roots[2] = {NormalizeLinux(root), {}};
    char real[PATH_MAX];
    if (realpath(root.c_str(), real) && roots[0] != real) roots[1] = real;
    for (const std::string& candidate : roots) {
      if (candidate.empty()) continue;
      std::optional<std::string> rest = Below(candidate, path);
      if (rest && (!found || candidate.size() > bestLength)) {
        found = true;
        bestLength = candidate.size();
        bestRoot = windowsRoot;
        bestRest = *rest;
      }
    }
  };
  // A drive connected at run time may go again: host paths keep the forms
  // the tables give.
  for (size_t d = 0; d < config.drives.size(); ++d) {
    if (!config.drives[d].root.empty() && !config.drives[d].connected) {
      consider(config.drives[d].root, std::string(1, char('A' + d)) + ":\\");
    }
  }
  for (const ShareEntry& share : config.shares) {
    consider(share.localDir, "\\\\" + share.server + "\\" + share.share + "\\");
  }
  if (!found) return std::nullopt;

  std::string ansi = Utf8ToAnsi(bestRest);
  if (AnsiToUtf8(ansi) != bestRest) return std::nullopt;  // a name with no ANSI form
  for (char& c : ansi) {
    if (c == '/') c = '\\';
  }
  return bestRoot + ansi;
}

}  // namespace platform
