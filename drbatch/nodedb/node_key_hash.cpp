#include "drbatch/nodedb/node_key_hash.h"

namespace drbatch {

namespace {

template <typename Upper>
NodeKeyHash Hash(std::string_view key, Upper upper) {
  NodeKeyHash hash;
  uint32_t weight = 1;
  for (char ch : key) {
    // Bytes 0x80-0xFF count as -128..-1; the conversion to unsigned keeps
    // the two's-complement bits, so the sums wrap as 32-bit arithmetic does.
    const uint32_t c =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(upper(ch))));
    hash.bucketHash = hash.bucketHash * 33u + c;
    hash.check += c * weight;
    ++weight;
  }
  return hash;
}

}  // namespace

NodeKeyHash HashUpperCasedKey(std::string_view upperKey) {
  return Hash(upperKey, [](char ch) { return ch; });
}

NodeKeyHash HashIndexKey(std::string_view key) {
  return Hash(key, [](char ch) { return platform::ToUpper1252(ch); });
}

}  // namespace drbatch
