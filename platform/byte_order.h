// Little-endian integers in byte buffers: the byte order of every file we
// read and write (registry hives, the node database and its indexes) and of
// UTF-16LE text. Assembled byte by byte, so they hold on any host byte order
// and at any alignment; on a little-endian host each compiles to one load or
// store.
#pragma once

#include <cstdint>

namespace platform {

inline uint16_t LoadLe16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

inline uint32_t LoadLe32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

inline uint64_t LoadLe64(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint64_t{LoadLe32(b)} | uint64_t{LoadLe32(b + 4)} << 32;
}

inline void StoreLe16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreLe32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void StoreLe64(void* p, uint64_t v) {
  auto* b = static_cast<uint8_t*>(p);
  StoreLe32(b, static_cast<uint32_t>(v));
  StoreLe32(b + 4, static_cast<uint32_t>(v >> 32));
}

// Appends the bytes of `v` to a byte string or byte vector.
template <typename Bytes>
  requires(sizeof(typename Bytes::value_type) == 1)
void AppendLe16(Bytes& out, uint16_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<typename Bytes::value_type>(v >> (8 * i)));
}

template <typename Bytes>
  requires(sizeof(typename Bytes::value_type) == 1)
void AppendLe32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<typename Bytes::value_type>(v >> (8 * i)));
}

}  // namespace platform
