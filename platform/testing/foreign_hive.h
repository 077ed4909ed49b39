// Hive files made with hivex directly, as another tool would make them:
// nothing passes through our writer, so nothing is held to its limits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::test {

struct ForeignValue {
  std::string name;  // UTF-8
  uint32_t type = 3;
  std::string data;
  // Stored as big data (a "db" cell listing segments of 16,344 bytes), the
  // form Windows gives large values. hivex reads it but cannot write it, so
  // the cells are allocated through hivex and then linked by hand.
  bool bigData = false;
};

struct ForeignKey {
  std::string name;  // UTF-8; the root's is ignored
  std::vector<ForeignValue> values;
  std::vector<ForeignKey> subKeys;
};

// Writes `root`'s values and subkeys into a new hive at `path`, each subkey
// added on its own as hivex adds them. "" or what failed.
std::string WriteForeignHive(const std::string& path, const ForeignKey& root);

// Overwrites the stored name of the key at `keyPath` (names below the root)
// with `newName`, byte for byte: both must be Latin-1 and of one length.
// Makes what hivex itself refuses, such as two subkeys of one name. "" or
// what failed.
std::string RenameForeignKey(const std::string& path, const std::vector<std::string>& keyPath,
                             const std::string& newName);

}  // namespace platform::test
