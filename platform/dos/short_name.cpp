#include "platform/dos/short_name.h"

#include <set>

#include "platform/text.h"

namespace platform {
namespace {

// Characters allowed in an 8.3 name besides letters and digits.
bool IsShortNameChar(unsigned char c) {
  if (c >= 0x80) return c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~':
      return true;
    default:
      return false;
  }
}

bool AllShortNameChars(std::string_view part) {
  for (char c : part) {
    if (!IsShortNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Upper-cased alias characters of `part`, blanks and dots dropped.
std::string AliasChars(std::string_view part) {
  std::string out;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    out += IsShortNameChar(static_cast<unsigned char>(c)) ? ToUpper1252(c) : '_';
  }
  return out;
}

}  // namespace

bool IsValid83Name(std::string_view name) {
  if (name == "." || name == "..") return true;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return AllShortNameChars(base) && AllShortNameChars(ext);
}

std::string MakeAlias(std::string_view longName, unsigned n) {
  std::string_view name = longName;
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  size_t dot = name.rfind('.');
  std::string base = AliasChars(name.substr(0, dot));
  std::string ext = dot == std::string_view::npos ? std::string() : AliasChars(name.substr(dot + 1));
  if (base.empty()) base = "_";
  if (ext.size() > 3) ext.resize(3);
  std::string suffix = "~" + std::to_string(n);
  size_t room = suffix.size() < 8 ? 8 - suffix.size() : 1;
  if (base.size() > room) base.resize(room);
  std::string alias = base + suffix;
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

std::vector<std::string> AssignAliases(const std::vector<std::string>& sortedNames) {
  std::set<std::string> taken;
  for (const std::string& name : sortedNames) {
    if (IsValid83Name(name)) taken.insert(ToUpper1252(name));
  }
  std::vector<std::string> aliases(sortedNames.size());
  for (size_t i = 0; i < sortedNames.size(); ++i) {
    if (IsValid83Name(sortedNames[i])) continue;
    // Every earlier name takes at most one number, so this ends.
    for (unsigned n = 1;; ++n) {
      std::string alias = MakeAlias(sortedNames[i], n);
      if (taken.insert(alias).second) {
        aliases[i] = std::move(alias);
        break;
      }
    }
  }
  return aliases;
}

}  // namespace platform
