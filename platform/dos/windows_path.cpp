#include "platform/dos/windows_path.h"

#include "platform/text.h"

namespace platform {
namespace {

constexpr size_t kMaxNameLength = 255;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Characters no Windows name may hold. Wildcards are checked separately.
bool IsForbidden(unsigned char c) {
  switch (c) {
    case '<': case '>': case '"': case '|': case ':':
    case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D:  // unassigned in 1252
      return true;
    default:
      return c < 0x20;
  }
}

// Windows drops trailing dots and blanks of every name.
std::string_view TrimName(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

std::vector<std::string_view> SplitNames(std::string_view text) {
  std::vector<std::string_view> names;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    if (i > start) names.push_back(text.substr(start, i - start));
  }
  return names;
}

// Applies names to `out.components`; the root is already set.
WinError AppendNames(std::string_view text, bool wildcardsInLastName, WindowsPath& out) {
  std::vector<std::string_view> names = SplitNames(text);
  for (size_t n = 0; n < names.size(); ++n) {
    std::string_view name = names[n];
    bool last = n + 1 == names.size();
    for (char c : name) {
      if (IsForbidden(static_cast<unsigned char>(c))) return kErrorInvalidName;
      if ((c == '*' || c == '?') && !(last && wildcardsInLastName)) return kErrorInvalidName;
    }
    if (name == ".") continue;
    if (name == "..") {
      if (!out.components.empty()) out.components.pop_back();
      continue;
    }
    bool pattern = last && wildcardsInLastName &&
                   name.find_first_of("*?") != std::string_view::npos;
    std::string_view kept = pattern ? name : TrimName(name);
    if (kept.empty()) continue;
    if (kept.size() > kMaxNameLength) return kErrorFilenameExcedRange;
    out.components.emplace_back(kept);
  }
  return kErrorSuccess;
}

}  // namespace

std::string WindowsPath::RootText() const {
  if (IsUnc()) return "\\\\" + server + "\\" + share + "\\";
  return std::string(1, drive) + ":\\";
}

std::string WindowsPath::ToString() const {
  std::string text = RootText();
  for (size_t i = 0; i < components.size(); ++i) {
    if (i) text += '\\';
    text += components[i];
  }
  return text;
}

namespace {

WinError ParseAbsolute(std::string_view path, WindowsPath& out, bool wildcardsInLastName) {
  out = WindowsPath{};
  std::string_view rest;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\SERVER\SHARE\...; device paths (\\.\, \\?\) are not ours.
    size_t i = 2;
    size_t serverStart = i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    std::string_view server = path.substr(serverStart, i - serverStart);
    if (i < path.size()) ++i;
    size_t shareStart = i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    std::string_view share = path.substr(shareStart, i - shareStart);
    if (server.empty() || share.empty()) return kErrorBadNetPath;
    for (std::string_view part : {server, share}) {
      if (part == "." || part == "..") return kErrorInvalidName;
      for (char c : part) {
        if (IsForbidden(static_cast<unsigned char>(c)) || c == '*' || c == '?')
          return kErrorInvalidName;
      }
    }
    out.server = server;
    out.share = share;
    rest = path.substr(i);
  } else if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':' &&
             (path.size() == 2 || IsSeparator(path[2]))) {
    out.drive = ToUpper1252(path[0]);
    rest = path.substr(2);
  } else {
    return kErrorPathNotFound;
  }
  out.trailingSeparator = !rest.empty() && IsSeparator(rest.back());
  return AppendNames(rest, wildcardsInLastName, out);
}

}  // namespace

WinError ParseWindowsPath(std::string_view path, std::string_view currentDir, WindowsPath& out,
                          bool wildcardsInLastName) {
  out = WindowsPath{};
  if (path.empty()) return kErrorPathNotFound;
  if (path.find('\0') != std::string_view::npos) return kErrorInvalidName;
  if (path.size() >= kMaxPath) return kErrorFilenameExcedRange;

  bool unc = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  bool driveForm = path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
  WinError error;
  if (unc || (driveForm && (path.size() == 2 || IsSeparator(path[2])))) {
    error = ParseAbsolute(path, out, wildcardsInLastName);
  } else {
    // Relative forms need the current directory.
    WindowsPath current;
    error = ParseAbsolute(currentDir, current, false);
    if (error != kErrorSuccess) return error == kErrorPathNotFound ? kErrorPathNotFound : error;
    std::string_view rest = path;
    if (driveForm) {
      // "X:name": relative to the current directory when it is on X,
      // otherwise to the root of X (we keep no per-drive directories).
      char letter = ToUpper1252(path[0]);
      rest = path.substr(2);
      if (current.drive != letter) {
        current = WindowsPath{};
        current.drive = letter;
      }
    } else if (IsSeparator(path[0])) {
      current.components.clear();  // root of the current drive or share
    }
    out = current;
    out.trailingSeparator = !rest.empty() && IsSeparator(rest.back());
    error = AppendNames(rest, wildcardsInLastName, out);
  }
  if (error != kErrorSuccess) return error;
  if (out.ToString().size() >= kMaxPath) return kErrorFilenameExcedRange;
  return kErrorSuccess;
}

}  // namespace platform
