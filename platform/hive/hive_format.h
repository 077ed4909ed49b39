// The on-disk layout of a regf hive, as far as we need it to build a new,
// empty hive: hivex can read and extend hives but cannot start one.
// All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::hive {

constexpr uint32_t kBaseBlockSize = 4096;
constexpr uint32_t kBinSize = 4096;
constexpr uint32_t kChecksummedBytes = 508;  // the base block checksum covers 0x000..0x1FB
// The deepest key path a hive may hold; deeper paths are refused on write and
// treated as damage on read, which also bounds every recursive walk.
constexpr int kMaxKeyDepth = 512;

#pragma pack(push, 1)
struct BaseBlock {
  char signature[4];  // "regf"
  uint32_t primarySequence;
  uint32_t secondarySequence;
  uint64_t lastWritten;  // FILETIME
  uint32_t majorVersion;
  uint32_t minorVersion;
  uint32_t fileType;    // 0 primary file
  uint32_t fileFormat;  // 1 direct memory load
  uint32_t rootCellOffset;  // from the start of the first bin
  uint32_t binsDataSize;
  uint32_t clusteringFactor;
  char16_t fileName[32];
  uint8_t reserved[396];
  uint32_t checksum;
  uint8_t padding[kBaseBlockSize - 512];
};
static_assert(offsetof(BaseBlock, primarySequence) == 0x04);
static_assert(offsetof(BaseBlock, lastWritten) == 0x0C);
static_assert(offsetof(BaseBlock, majorVersion) == 0x14);
static_assert(offsetof(BaseBlock, minorVersion) == 0x18);
static_assert(offsetof(BaseBlock, fileType) == 0x1C);
static_assert(offsetof(BaseBlock, fileFormat) == 0x20);
static_assert(offsetof(BaseBlock, rootCellOffset) == 0x24);
static_assert(offsetof(BaseBlock, binsDataSize) == 0x28);
static_assert(offsetof(BaseBlock, clusteringFactor) == 0x2C);
static_assert(offsetof(BaseBlock, fileName) == 0x30);
static_assert(offsetof(BaseBlock, checksum) == 0x1FC);
static_assert(sizeof(BaseBlock) == kBaseBlockSize);

struct BinHeader {
  char signature[4];  // "hbin"
  uint32_t offset;    // of this bin from the start of the first bin
  uint32_t size;
  uint8_t reserved[8];
  uint64_t timestamp;
  uint32_t spare;
};
static_assert(offsetof(BinHeader, offset) == 0x04);
static_assert(offsetof(BinHeader, size) == 0x08);
static_assert(offsetof(BinHeader, timestamp) == 0x14);
static_assert(sizeof(BinHeader) == 0x20);

// A key node cell's content (after the cell's 4-byte size), name follows.
struct KeyNode {
  char signature[2];  // "nk"
  uint16_t flags;
  uint64_t lastWritten;
  uint32_t accessBits;
  uint32_t parent;
  uint32_t subKeyCount;
  uint32_t volatileSubKeyCount;
  uint32_t subKeyList;
  uint32_t volatileSubKeyList;
  uint32_t valueCount;
  uint32_t valueList;
  uint32_t security;
  uint32_t className;
  uint32_t maxSubKeyNameLength;
  uint32_t maxClassNameLength;
  uint32_t maxValueNameLength;
  uint32_t maxValueDataSize;
  uint32_t workVar;
  uint16_t nameLength;
  uint16_t classNameLength;
};
static_assert(offsetof(KeyNode, flags) == 0x02);
static_assert(offsetof(KeyNode, lastWritten) == 0x04);
static_assert(offsetof(KeyNode, parent) == 0x10);
static_assert(offsetof(KeyNode, subKeyCount) == 0x14);
static_assert(offsetof(KeyNode, subKeyList) == 0x1C);
static_assert(offsetof(KeyNode, valueCount) == 0x24);
static_assert(offsetof(KeyNode, valueList) == 0x28);
static_assert(offsetof(KeyNode, security) == 0x2C);
static_assert(offsetof(KeyNode, className) == 0x30);
static_assert(offsetof(KeyNode, maxValueDataSize) == 0x40);
static_assert(offsetof(KeyNode, nameLength) == 0x48);
static_assert(offsetof(KeyNode, classNameLength) == 0x4A);
static_assert(sizeof(KeyNode) == 0x4C);

// A security cell's content; a self-relative security descriptor follows.
struct SecurityNode {
  char signature[2];  // "sk"
  uint16_t reserved;
  uint32_t next;      // the security cells form a ring; one cell links to itself
  uint32_t previous;
  uint32_t referenceCount;
  uint32_t descriptorSize;
};
static_assert(offsetof(SecurityNode, next) == 0x04);
static_assert(offsetof(SecurityNode, referenceCount) == 0x0C);
static_assert(offsetof(SecurityNode, descriptorSize) == 0x10);
static_assert(sizeof(SecurityNode) == 0x14);
#pragma pack(pop)

constexpr uint16_t kKeyHiveEntry = 0x0004;
constexpr uint16_t kKeyNoDelete = 0x0008;
constexpr uint16_t kKeyCompressedName = 0x0020;  // name stored as Latin-1 bytes
constexpr uint32_t kNoCell = 0xFFFFFFFF;

// The XOR of the first 127 dwords, with 0 and ~0 reserved.
uint32_t BaseBlockChecksum(const BaseBlock& block);

// A complete hive file holding only its root key, named `rootName`
// (ASCII/Latin-1, at most 255 bytes, cut otherwise), and one security cell.
std::string MakeEmptyHive(std::string_view rootName);

}  // namespace platform::hive
