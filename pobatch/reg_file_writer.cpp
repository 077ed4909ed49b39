#include "pobatch/reg_file_writer.h"

#include <cstdio>
#include <vector>

#include "platform/byte_order.h"
#include "platform/text.h"

namespace pobatch {
namespace {

using platform::Registry;
using platform::RegKey;
using platform::WinError;

constexpr int kMaxDepth = 512;
constexpr size_t kLineWidth = 80;

struct RootName {
  const char* name;
  const char* shortName;
  RegKey key;
};
constexpr RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", platform::kHkeyClassesRoot},
    {"HKEY_CURRENT_USER", "HKCU", platform::kHkeyCurrentUser},
    {"HKEY_LOCAL_MACHINE", "HKLM", platform::kHkeyLocalMachine},
    {"HKEY_USERS", "HKU", platform::kHkeyUsers},
    {"HKEY_CURRENT_CONFIG", "HKCC", platform::kHkeyCurrentConfig},
    {"HKEY_DYN_DATA", nullptr, platform::kHkeyDynData},
};

bool Writable(const std::string& name) {
  return name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A REG_SZ the quoted form gives back exactly: text and one NUL.
bool QuotableText(const std::string& data) {
  if (data.empty() || data.back() != '\0') return false;
  return data.find_first_of(std::string("\r\n\0", 3)) == data.size() - 1;
}

std::string HexList(const std::string& prefix, const std::string& data) {
  std::string lines;
  std::string line = prefix;
  size_t onLine = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const bool last = i + 1 == data.size();
    char piece[4];
    std::snprintf(piece, sizeof piece, last ? "%02x" : "%02x,",
                  static_cast<unsigned char>(data[i]));
    const size_t length = last ? 2 : 3;
    // A continued line ends in the backslash, so it holds one column less.
    if (onLine > 0 && line.size() + length > (last ? kLineWidth : kLineWidth - 1)) {
      lines += line + "\\\r\n";
      line = "  ";
      onLine = 0;
    }
    line += piece;
    ++onLine;
  }
  return lines + line;
}

struct Walker {
  Registry& registry;
  std::string text;

  WinError Key(RegKey key, const std::string& path, int depth) {
    if (depth > kMaxDepth) return platform::kErrorBadKey;
    text += "[" + path + "]\r\n";
    for (uint32_t index = 0;; ++index) {
      std::string name;
      uint32_t type = 0;
      WinError rc = registry.EnumValue(key, index, name, &type);
      if (rc == platform::kErrorNoMoreItems) break;
      if (rc) return rc;
      std::string data;
      uint32_t size = 0;
      if ((rc = registry.QueryValue(key, name, &type, nullptr, &size))) return rc;
      data.resize(size);
      if ((rc = registry.QueryValue(key, name, &type, data.data(), &size))) return rc;
      data.resize(size);
      std::string lines;
      if (!FormatRegValue(name, type, data, lines)) return kErrorInvalidData;
      text += lines + "\r\n";
    }
    text += "\r\n";
    std::vector<std::string> subKeys;
    for (uint32_t index = 0;; ++index) {
      std::string name;
      WinError rc = registry.EnumKey(key, index, name);
      if (rc == platform::kErrorNoMoreItems) break;
      if (rc) return rc;
      if (!Writable(name)) return kErrorInvalidData;
      subKeys.push_back(name);
    }
    for (const std::string& name : subKeys) {
      RegKey sub = 0;
      if (WinError rc = registry.OpenKey(key, name, platform::kKeyRead, sub)) return rc;
      WinError rc = Key(sub, path + "\\" + name, depth + 1);
      (void)registry.CloseKey(sub);
      if (rc) return rc;
    }
    return platform::kErrorSuccess;
  }
};

}  // namespace

bool FormatRegValue(const std::string& name, uint32_t type, const std::string& data,
                    std::string& lines) {
  if (!Writable(name)) return false;
  const std::string prefix = (name.empty() ? std::string("@") : Quoted(name)) + "=";
  if (type == platform::kRegSz && QuotableText(data)) {
    lines = prefix + Quoted(data.substr(0, data.size() - 1));
  } else if (type == platform::kRegDword && data.size() == 4) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "dword:%08x", platform::LoadLe32(data.data()));
    lines = prefix + digits;
  } else if (type == platform::kRegBinary) {
    lines = HexList(prefix + "hex:", data);
  } else {
    char kind[24];
    std::snprintf(kind, sizeof kind, "hex(%x):", type);
    lines = HexList(prefix + kind, data);
  }
  return true;
}

WinError FormatRegFile(Registry& registry, const std::string& keyName, const char* policyKey,
                       uint32_t flags, std::string& text) {
  if (flags & ~kExportKnownFlags) return platform::kErrorInvalidParameter;
  const std::string policy = policyKey ? policyKey : "";
  if ((flags & kExportPolicyRoot) && (policy.empty() || !Writable(policy))) {
    return platform::kErrorInvalidParameter;
  }
  if (!Writable(keyName)) return kErrorInvalidData;
  const size_t cut = keyName.find('\\');
  const std::string rootText = keyName.substr(0, cut);
  std::string subKey = cut == std::string::npos ? std::string() : keyName.substr(cut + 1);
  while (!subKey.empty() && subKey.back() == '\\') subKey.pop_back();
  const RootName* root = nullptr;
  for (const RootName& r : kRoots) {
    if (platform::EqualsNoCase1252(rootText, r.name) ||
        (r.shortName && platform::EqualsNoCase1252(rootText, r.shortName))) {
      root = &r;
    }
  }
  if (!root) return platform::kErrorInvalidParameter;

  RegKey key = 0;
  if (subKey.empty()) {
    key = root->key;
  } else if (WinError rc = registry.OpenKey(root->key, subKey, platform::kKeyRead, key)) {
    return rc;
  }
  Walker walker{registry, "REGEDIT4\r\n\r\n"};
  const std::string path = (flags & kExportPolicyRoot) ? policy
                           : subKey.empty()            ? std::string(root->name)
                                                       : std::string(root->name) + "\\" + subKey;
  WinError rc = walker.Key(key, path, 0);
  if (!subKey.empty()) (void)registry.CloseKey(key);
  if (rc) return rc;
  text = std::move(walker.text);
  return platform::kErrorSuccess;
}

}  // namespace pobatch
