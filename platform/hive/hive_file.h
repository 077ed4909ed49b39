// Reading and writing whole hive files through hivex. Results: kErrorSuccess,
// kErrorFileNotFound file missing, kErrorPathNotFound folder missing,
// kErrorAccessDenied, kErrorInvalidParameter content beyond the limits below,
// kErrorDiskFull, kErrorAlreadyExists file exists, kErrorBadDatabase damaged
// hive, kErrorRegistryIoFailed other I/O failure, kErrorNotRegistryFile not a
// hive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/hive/hive_tree.h"
#include "platform/win_error.h"

namespace platform::hive {

// What hivex can store: it allocates a value's data as one cell of at most
// 1,000,000 bytes (4 of them the cell's size), copies a key's whole subkey
// list each time it adds a subkey (so a hive grows with the square of the
// widest key), and reads back no more than about 110,000 values of a key.
// It takes names as C strings and refuses an empty key name or a second
// subkey whose name differs only in ASCII case. hivex leaves a key damaged
// when a write fails half-way, so everything is checked against these
// before hivex sees it. Hives written elsewhere can hold more (a larger
// value as "big data", any number of subkeys), and such a hive is refused
// when it is read: accepting it would accept changes that could never be
// written back.
constexpr uint32_t kMaxValueDataBytes = 999996;  // as stored: text in UTF-16
constexpr size_t kMaxSubKeysPerKey = 1024;
constexpr size_t kMaxValuesPerKey = 16384;
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;

// Reads the hive at `path` (UTF-8 Linux path) into `root`. A hive beyond the
// limits above is kErrorBadDatabase, so whatever is read can be written.
WinError ReadHiveFile(const std::string& path, std::unique_ptr<Key>& root);

enum class WriteMode {
  kReplace,    // atomically replaces any file at `path`
  kCreateNew,  // fails with kErrorAlreadyExists when `path` exists
};

// Called with the finished temporary file just before it takes the place of
// the target; an error abandons the write.
using BeforeCommit = std::function<WinError(const std::string& tempPath)>;

// Writes `root` and its subtree as a fresh hive into a temporary file beside
// `path`, then moves it into place. `root`'s own values are the hive root's.
WinError WriteHiveFile(const Key& root, const std::string& path, WriteMode mode,
                       const BeforeCommit& beforeCommit = nullptr);

// kErrorSuccess when hivex can store `root`'s subtree (see the limits
// above), else kErrorInvalidParameter.
WinError CheckHiveLimits(const Key& root);

}  // namespace platform::hive
