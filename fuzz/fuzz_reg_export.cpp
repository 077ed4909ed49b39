// Arbitrary registry contents (key and value names, types, sizes, data)
// exported as a REGEDIT4 file: the export either refuses a name it cannot
// carry or writes a file that the test reader takes back to exactly the
// keys and values the registry holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/scratch_base.h"
#include "platform/hive/hive_file.h"
#include "platform/hive/registry_hive.h"
#include "pobatch/reg_file_writer.h"
#include "pobatch/testing/reg_file_reader.h"

namespace {

using platform::RegKey;

// Reads the input front to back; past its end everything is zero.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  std::string Bytes(size_t count) {
    std::string bytes;
    while (count-- > 0 && pos < size) bytes += static_cast<char>(data[pos++]);
    return bytes;
  }
  bool done() const { return pos >= size; }
};

// The registry's own hive code, with the keys in a hive loaded below
// HKEY_LOCAL_MACHINE: a loaded hive keeps its changes in memory until it is
// flushed or unloaded, where a root hive rewrites its whole file on every
// change. The file round trip is fuzz_hive_load's.
constexpr const char* kHive = "FuzzHive";
constexpr const char* kTop = "HKEY_LOCAL_MACHINE\\FuzzHive\\Fuzz";

platform::HiveRegistry& Registry() {
  static const std::string dir = MakeScratchDir("fuzz_reg_export");
  static platform::HiveRegistry registry(
      dir + "/registry",
      [](const std::string& path) -> std::optional<std::string> { return path; });
  static const bool loaded = [] {
    const std::string file = dir + "/fuzz.hive";
    if (platform::hive::WriteHiveFile(platform::hive::Key("ROOT", "ROOT"), file,
                                      platform::hive::WriteMode::kReplace) ||
        registry.LoadKey(platform::kHkeyLocalMachine, kHive, file)) {
      std::abort();
    }
    return true;
  }();
  (void)loaded;
  return registry;
}

// What the registry holds below `key`, depth first, as the reader gives it.
void Collect(platform::Registry& registry, RegKey key, const std::string& path,
             std::vector<pobatch::test::RegFileKey>& keys) {
  keys.push_back({path, {}});
  for (uint32_t index = 0;; ++index) {
    std::string name;
    uint32_t type = 0, size = 0;
    if (registry.EnumValue(key, index, name, &type) != platform::kErrorSuccess) break;
    if (registry.QueryValue(key, name, &type, nullptr, &size)) std::abort();
    std::string data(size, '\0');
    if (registry.QueryValue(key, name, &type, data.data(), &size)) std::abort();
    keys.back().values.push_back({name, type, data});
  }
  std::vector<std::string> names;
  for (uint32_t index = 0;; ++index) {
    std::string name;
    if (registry.EnumKey(key, index, name) != platform::kErrorSuccess) break;
    names.push_back(name);
  }
  for (const std::string& name : names) {
    RegKey sub = 0;
    if (registry.OpenKey(key, name, platform::kKeyRead, sub)) std::abort();
    Collect(registry, sub, path + "\\" + name, keys);
    (void)registry.CloseKey(sub);
  }
}

// Fills the registry from the input, exports it and checks the export.
void ExportAndCheck(platform::HiveRegistry& registry, const uint8_t* data, size_t size) {
  RegKey top = 0;
  if (registry.CreateKey(platform::kHkeyLocalMachine, std::string(kHive) + "\\Fuzz", top))
    std::abort();
  Input in{data, size};
  // Up to 8 keys, each up to 3 levels below the top, with up to 6 values.
  for (int k = 0; k < 8 && !in.done(); ++k) {
    std::string path;
    const int depth = in.Byte() % 3;
    for (int level = 0; level <= depth; ++level) {
      if (!path.empty()) path += "\\";
      path += in.Bytes(1 + in.Byte() % 12);
    }
    RegKey key = 0;
    if (registry.CreateKey(top, path, key) != platform::kErrorSuccess) continue;
    const int values = in.Byte() % 7;
    for (int v = 0; v < values; ++v) {
      const std::string name = in.Bytes(in.Byte() % 12);
      const uint8_t kind = in.Byte();
      // Mostly the common types, sometimes any 32-bit type.
      uint32_t type = kind % 13;
      if (kind >= 0xF0) {
        type = static_cast<uint32_t>(in.Byte()) | static_cast<uint32_t>(in.Byte()) << 8 |
               static_cast<uint32_t>(in.Byte()) << 16 | static_cast<uint32_t>(in.Byte()) << 24;
      }
      size_t length = in.Byte();
      if (length >= 250) length = length * 16;  // a few long hex lists
      const std::string bytes = in.Bytes(length);
      (void)registry.SetValue(key, name, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    (void)registry.CloseKey(key);
  }

  std::string text;
  const platform::WinError rc = pobatch::FormatRegFile(registry, kTop, nullptr, 0, text);
  std::vector<pobatch::test::RegFileKey> expected;
  Collect(registry, top, kTop, expected);
  (void)registry.CloseKey(top);
  if (rc == pobatch::kErrorInvalidData) {
    // Only a name with CR, LF or NUL may be refused.
    bool unwritable = false;
    for (const auto& key : expected) {
      unwritable |= key.path.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
      for (const auto& value : key.values) {
        unwritable |= value.name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
      }
    }
    if (!unwritable) std::abort();
    return;
  }
  if (rc != platform::kErrorSuccess) std::abort();
  std::vector<pobatch::test::RegFileKey> read;
  std::string error;
  if (!pobatch::test::ReadRegFile(text, read, error)) std::abort();
  if (read != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::HiveRegistry& registry = Registry();
  ExportAndCheck(registry, data, size);
  // The keys go with the input: memory an input leaves allocated makes
  // libFuzzer run it again to look for a leak.
  (void)registry.DeleteTree(platform::kHkeyLocalMachine, std::string(kHive) + "\\Fuzz");
  return 0;
}
