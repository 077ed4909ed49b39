// Hostile settings files: every read stays inside the caller's buffer with
// the Windows result rules, and a write reads back what it wrote.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dos/ini.h"

namespace {

// A guard byte after the caller's buffer catches any write past `size`.
void CheckedGet(std::string_view content, const char* section, const char* key, uint32_t size) {
  char buffer[64 + 1];
  std::memset(buffer, 0x5A, sizeof buffer);
  uint32_t n = platform::ini::GetString(content, section, key, "default  ", buffer, size);
  if (buffer[size] != 0x5A) __builtin_trap();
  if (size > 0 && n >= size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  // Names come from the first bytes so that they can match the content.
  std::string section(content.substr(0, 4));
  std::string key(content.substr(std::min<size_t>(4, size), 4));
  section.erase(std::find(section.begin(), section.end(), '\0'), section.end());
  key.erase(std::find(key.begin(), key.end(), '\0'), key.end());
  const uint32_t bufferSize = size > 8 ? data[8] % 65 : 16;

  CheckedGet(content, section.c_str(), key.c_str(), bufferSize);
  CheckedGet(content, section.c_str(), nullptr, bufferSize);
  CheckedGet(content, nullptr, nullptr, bufferSize);
  platform::ini::GetInt(content, section.c_str(), key.c_str(), 7);

  std::string written = platform::ini::WriteString(content, "Fuzz", "Key", "value");
  char value[16];
  if (platform::ini::GetString(written, "Fuzz", "Key", "", value, sizeof value) != 5 ||
      std::strcmp(value, "value") != 0) {
    __builtin_trap();
  }
  return 0;
}
