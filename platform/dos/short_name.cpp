#include "platform/dos/short_name.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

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

// A long name's alias parts: the stem characters (never empty) and the
// extension (at most three characters), upper-cased.
struct AliasParts {
  std::string stem;
  std::string ext;
};

AliasParts SplitForAlias(std::string_view longName) {
  std::string_view name = longName;
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  size_t dot = name.rfind('.');
  AliasParts parts;
  parts.stem = AliasChars(name.substr(0, dot));
  if (dot != std::string_view::npos) parts.ext = AliasChars(name.substr(dot + 1));
  if (parts.stem.empty()) parts.stem = "_";
  if (parts.ext.size() > 3) parts.ext.resize(3);
  return parts;
}

// The stem of the hashed form: two name characters and four hex digits.
std::string HashedStem(const AliasParts& parts, uint16_t hash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string stem = parts.stem.substr(0, 2);
  for (int shift = 12; shift >= 0; shift -= 4) stem += kHex[(hash >> shift) & 0xF];
  return stem;
}

// `stem` cut so that it and "~n" fit 8 characters, then the extension.
std::string FormatAlias(std::string_view stem, std::string_view ext, unsigned n) {
  std::string suffix = "~" + std::to_string(n);
  size_t room = suffix.size() < 8 ? 8 - suffix.size() : 1;
  std::string alias(stem.substr(0, room));
  alias += suffix;
  if (!ext.empty()) {
    alias += '.';
    alias += ext;
  }
  return alias;
}

// Numbers the form "~1" to "~4" takes on a six-character stem.
constexpr size_t kNumberedStemLength = 6;
constexpr unsigned kNumberedAliases = 4;
// The largest number whose alias still fits 8 characters ("X~999999").
constexpr unsigned kMaxAliasNumber = 999999;

// Hands out aliases, each free one once. Aliases are only ever added, so a
// number found taken stays taken: the lowest free number of a stem and
// extension is kept per pair and only moves forward, and every name costs a
// few tries instead of one per earlier name with the same stem.
class AliasPool {
 public:
  explicit AliasPool(size_t expected) {
    taken_.reserve(expected);
    nextNumber_.reserve(expected);
  }

  // Marks a name present in the directory as taken; false when it already was.
  bool Take(std::string upperName) { return taken_.insert(std::move(upperName)).second; }

  // The first free alias of `stem` and `ext` numbered up to `last`; empty
  // when all are taken.
  std::string Claim(const std::string& stem, const std::string& ext, unsigned last) {
    unsigned& n = nextNumber_.try_emplace(stem + '.' + ext, 1u).first->second;
    for (; n <= last; ++n) {
      std::string alias = FormatAlias(stem, ext, n);
      if (Take(alias)) {
        ++n;
        return alias;
      }
    }
    return {};
  }

 private:
  std::unordered_set<std::string> taken_;  // upper-cased
  // Alias characters never include '.', so "stem.ext" keys are unambiguous.
  std::unordered_map<std::string, unsigned> nextNumber_;
};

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
  AliasParts parts = SplitForAlias(longName);
  return FormatAlias(parts.stem, parts.ext, n);
}

std::string MakeHashedAlias(std::string_view longName, unsigned n) {
  AliasParts parts = SplitForAlias(longName);
  return FormatAlias(HashedStem(parts, ShortNameHash(longName)), parts.ext, n);
}

uint16_t ShortNameHash(std::string_view longName) {
  uint32_t hash = 2166136261u;
  for (char c : longName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

std::vector<std::string> AssignAliases(const std::vector<std::string>& sortedNames) {
  AliasPool pool(sortedNames.size());
  for (const std::string& name : sortedNames) {
    if (IsValid83Name(name)) pool.Take(ToUpper1252(name));
  }
  std::vector<std::string> aliases(sortedNames.size());
  for (size_t i = 0; i < sortedNames.size(); ++i) {
    const std::string& name = sortedNames[i];
    if (IsValid83Name(name)) continue;
    AliasParts parts = SplitForAlias(name);
    std::string alias =
        pool.Claim(parts.stem.substr(0, kNumberedStemLength), parts.ext, kNumberedAliases);
    if (alias.empty()) {
      alias = pool.Claim(HashedStem(parts, ShortNameHash(name)), parts.ext, kMaxAliasNumber);
    }
    aliases[i] = std::move(alias);
  }
  return aliases;
}

}  // namespace platform
