// The two hashes of an index key. Both work on the key upper-cased in the
// ANSI code page, each byte taken as a signed 8-bit value, with 32-bit
// wrap-around arithmetic.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace drbatch {

struct NodeKeyHash {
  uint32_t bucketHash = 0;  // h = h * 33 + c
  uint32_t check = 0;       // k = k + c * (i + 1), the slot's dwCheck
};

// Hashes of a key that is already upper-cased.
NodeKeyHash HashUpperCasedKey(std::string_view upperKey);

// Hashes the key as HashUpperCasedKey hashes its upper-case form
// (Windows-1252), without making that copy.
NodeKeyHash HashIndexKey(std::string_view key);

// The slot a probe starts from; `buckets` must not be 0.
inline uint32_t StartBucket(const NodeKeyHash& hash, uint32_t buckets) {
  return hash.bucketHash % buckets;
}

}  // namespace drbatch
