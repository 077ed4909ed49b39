// The in-memory form of one hive: a tree of keys with typed values. Names
// are kept twice: in ANSI for lookups through the registry interface, and as
// the UTF-8 text the file holds, so names with no ANSI form survive a
// rewrite unchanged. Value data is kept as stored in the file (text types
// in UTF-16LE).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hive {

struct Value {
  std::string name;      // ANSI; empty for the key's default value
  std::string fileName;  // UTF-8, as written to the file
  uint32_t type = 0;
  std::string data;
};

class Key {
 public:
  Key() = default;
  Key(std::string name, std::string fileName) : name_(std::move(name)), fileName_(std::move(fileName)) {}

  const std::string& name() const { return name_; }
  const std::string& fileName() const { return fileName_; }

  // Subkeys in case-insensitive (Windows-1252) name order.
  const std::vector<std::unique_ptr<Key>>& subKeys() const { return subKeys_; }
  Key* FindSubKey(std::string_view name) const;
  // Inserts in order; the caller has checked that the name is new.
  Key& AddSubKey(std::unique_ptr<Key> key);
  // The removed subkey, or null when there is none of that name.
  std::unique_ptr<Key> RemoveSubKey(std::string_view name);

  // Values in the order they were first set.
  const std::vector<Value>& values() const { return values_; }
  const Value* FindValue(std::string_view name) const;
  // Replaces a value of the same name (keeping its position and file name) or appends.
  void SetValue(std::string_view name, uint32_t type, std::string data);
  bool DeleteValue(std::string_view name);
  // Appends without looking for a namesake (for reading a file as it is).
  void AppendValue(Value value) { values_.push_back(std::move(value)); }

  void Clear() {
    subKeys_.clear();
    values_.clear();
  }

 private:
  std::string name_;
  std::string fileName_;
  std::vector<std::unique_ptr<Key>> subKeys_;
  std::vector<Value> values_;
};

}  // namespace platform::hive
