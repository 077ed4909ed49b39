#include "pkbatch/registry_value.h"
#include "pkbatch/script_syntax.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pkbatch {
namespace {

std::string TypeSuffix(uint32_t type) {
  char text[32];
  snprintf(text, sizeof text, ", %08lx", static_cast<unsigned long>(type));
  return text;
}

// The bytes from `data` up to the first zero or the end.
std::string_view TextAt(const unsigned char* data, size_t size) {
  if (size == 0) return {};  // an empty value may come without a buffer
  const void* zero = std::memchr(data, 0, size);
  const size_t length =
      zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - data) : size;
  return std::string_view(reinterpret_cast<const char*>(data), length);
}

}  // namespace

std::optional<platform::RegKey> RootKeyFromName(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    platform::RegKey key;
  } kRoots[] = {
      {script_syntax::kRegistryRoots[0], platform::kHkeyClassesRoot},
      {script_syntax::kRegistryRoots[1], platform::kHkeyCurrentUser},
      {script_syntax::kRegistryRoots[2], platform::kHkeyLocalMachine},
      {script_syntax::kRegistryRoots[3], platform::kHkeyUsers},
      {script_syntax::kRegistryRoots[4], platform::kHkeyCurrentConfig},
      {script_syntax::kRegistryRoots[5], platform::kHkeyDynData},
  };
  for (const auto& root : kRoots) {
    if (root.name == name) return root.key;
  }
  return std::nullopt;
}

std::string FormatRegistryValue(uint32_t type, const unsigned char* data, uint32_t size) {
  if (data == nullptr) size = 0;
  std::string text;
  switch (type) {
    case platform::kRegSz:
    case platform::kRegExpandSz:
    case platform::kRegLink: text = TextAt(data, size); break;
    case platform::kRegDword:
    case platform::kRegDwordBigEndian: {
      // The stored bytes in the processor's order (little-endian), short
      // data padded with zeros.
      uint32_t value = 0;
      for (uint32_t i = 0; i < 4 && i < size; ++i) value |= uint32_t{data[i]} << (8 * i);
      char number[32];
      snprintf(number, sizeof number, "%08lx", static_cast<unsigned long>(value));
      text = number;
      break;
    }
    case platform::kRegMultiSz: {
      size_t offset = 0;
      while (offset < size) {
        const std::string_view item = TextAt(data + offset, size - offset);
        if (item.empty()) break;
        char length[32];
        snprintf(length, sizeof length, "(%04zx)", item.size());
        text += length;
        text += item;
        offset += item.size() + 1;
      }
      break;
    }
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      text.reserve(size_t{size} * 2);
      for (uint32_t i = 0; i < size; ++i) {
        text += kHex[data[i] >> 4];
        text += kHex[data[i] & 0xF];
      }
      break;
    }
  }
  return text + TypeSuffix(type);
}

bool QueryRegistryValue(platform::RegKey key, const std::string& name, std::string& text) {
  platform::Registry& registry = platform::CurrentRegistry();
  platform::RegKeyInfo info;
  if (registry.QueryInfoKey(key, info) != platform::kErrorSuccess) return false;
  // Room for the largest value and ten bytes to spare.
  std::vector<unsigned char> data(size_t{info.maxValueLength} + 10);
  uint32_t type = 0;
  uint32_t size = static_cast<uint32_t>(data.size());
  if (registry.QueryValue(key, name, &type, data.data(), &size) != platform::kErrorSuccess) {
    return false;
  }
  text = FormatRegistryValue(type, data.data(), std::min<uint32_t>(size, data.size()));
  return true;
}

}  // namespace pkbatch
