// Reading and writing whole hive files through hivex. Results are Windows
// error numbers: 0 success, 2 file missing, 3 folder missing, 5 access
// denied, 87 content beyond the limits below, 112 disk full, 183 file
// exists, 1009 damaged hive, 1016 other I/O failure, 1017 not a hive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/hive/hive_tree.h"

namespace platform::hive {

// What hivex can store: it allocates a value's data as one cell of at most
// 1,000,000 bytes (4 of them the cell's size), copies a key's whole subkey
// list each time it adds a subkey (so a hive grows with the square of the
// widest key), and reads back no more than about 110,000 values of a key.
// hivex leaves a key damaged when a write fails half-way, so everything is
// checked against these before hivex sees it.
constexpr uint32_t kMaxValueDataBytes = 999996;  // as stored: text in UTF-16
constexpr size_t kMaxSubKeysPerKey = 1024;
constexpr size_t kMaxValuesPerKey = 16384;
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;

// Reads the hive at `path` (UTF-8 Linux path) into `root`.
uint32_t ReadHiveFile(const std::string& path, std::unique_ptr<Key>& root);

enum class WriteMode {
  kReplace,    // atomically replaces any file at `path`
  kCreateNew,  // fails with 183 when `path` exists
};

// Called with the finished temporary file just before it takes the place of
// the target; a non-zero result abandons the write.
using BeforeCommit = std::function<uint32_t(const std::string& tempPath)>;

// Writes `root` and its subtree as a fresh hive into a temporary file beside
// `path`, then moves it into place. `root`'s own values are the hive root's.
uint32_t WriteHiveFile(const Key& root, const std::string& path, WriteMode mode,
                       const BeforeCommit& beforeCommit = nullptr);

// 0 when hivex can store `root`'s subtree (see the limits above), else 87.
uint32_t CheckHiveLimits(const Key& root);

}  // namespace platform::hive
