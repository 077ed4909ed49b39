#include "platform/hive/hive_format.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"

namespace platform::hive {
namespace {

constexpr uint32_t kMinorVersion = 3;  // single data cells for large values; no big-data records

uint64_t FileTimeNow() {
  // 100 ns intervals since 1601-01-01.
  constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
  auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochAsFileTime +
         static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100);
}

void PutSid(std::vector<uint8_t>& out, uint8_t authority, std::initializer_list<uint32_t> subAuthorities) {
  out.push_back(1);  // revision
  out.push_back(static_cast<uint8_t>(subAuthorities.size()));
  for (int i = 0; i < 5; ++i) out.push_back(0);  // identifier authority, big-endian
  out.push_back(authority);
  for (uint32_t s : subAuthorities) AppendLe32(out, s);
}
size_t SidSize(size_t subAuthorities) { return 8 + 4 * subAuthorities; }

// A self-relative security descriptor: owner Administrators, group SYSTEM,
// full access for Administrators, SYSTEM and Everyone, inherited by subkeys.
// Access is not enforced by our registry; the descriptor only has to be
// well formed for tools that read the file.
std::vector<uint8_t> DefaultSecurityDescriptor() {
  constexpr uint32_t kKeyAllAccess = 0x000F003F;
  constexpr uint8_t kContainerInherit = 0x02;
  const size_t ownerSize = SidSize(2), groupSize = SidSize(1);
  const size_t aceSizes[3] = {8 + SidSize(2), 8 + SidSize(1), 8 + SidSize(1)};
  const size_t aclSize = 8 + aceSizes[0] + aceSizes[1] + aceSizes[2];
  const uint32_t ownerOffset = 20;
  const uint32_t groupOffset = ownerOffset + static_cast<uint32_t>(ownerSize);
  const uint32_t daclOffset = groupOffset + static_cast<uint32_t>(groupSize);

  std::vector<uint8_t> sd;
  sd.push_back(1);  // revision
  sd.push_back(0);
  AppendLe16(sd, 0x8004);  // self-relative, DACL present
  AppendLe32(sd, ownerOffset);
  AppendLe32(sd, groupOffset);
  AppendLe32(sd, 0);  // no SACL
  AppendLe32(sd, daclOffset);
  PutSid(sd, 5, {32, 544});  // BUILTIN\Administrators
  PutSid(sd, 5, {18});       // SYSTEM
  sd.push_back(2);           // ACL revision
  sd.push_back(0);
  AppendLe16(sd, static_cast<uint16_t>(aclSize));
  AppendLe16(sd, 3);  // ACE count
  AppendLe16(sd, 0);
  auto ace = [&](size_t size) {
    sd.push_back(0);  // access allowed
    sd.push_back(kContainerInherit);
    AppendLe16(sd, static_cast<uint16_t>(size));
    AppendLe32(sd, kKeyAllAccess);
  };
  ace(aceSizes[0]);
  PutSid(sd, 5, {32, 544});
  ace(aceSizes[1]);
  PutSid(sd, 5, {18});
  ace(aceSizes[2]);
  PutSid(sd, 1, {0});  // Everyone
  return sd;
}

uint32_t Align8(uint32_t n) { return (n + 7) & ~7u; }

void PutCellSize(std::string& file, size_t at, int32_t size) {
  StoreLe32(&file[at], static_cast<uint32_t>(size));
}

}  // namespace

uint32_t BaseBlockChecksum(const BaseBlock& block) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
  uint32_t sum = 0;
  for (size_t at = 0; at < kChecksummedBytes; at += 4) sum ^= LoadLe32(bytes + at);
  if (sum == 0xFFFFFFFF) return 0xFFFFFFFE;
  if (sum == 0) return 1;
  return sum;
}

std::string MakeEmptyHive(std::string_view rootName) {
  std::string name(rootName.substr(0, 255));
  for (char& c : name) {
    if (c < 0x20 || c > 0x7E || c == '\\') c = '_';
  }
  if (name.empty()) name = "ROOT";

  std::string file(kBaseBlockSize + kBinSize, '\0');
  const uint64_t now = FileTimeNow();

  // Cells, by offset from the start of the bin.
  const uint32_t keyCell = sizeof(BinHeader);
  const uint32_t keyCellSize = Align8(4 + sizeof(KeyNode) + static_cast<uint32_t>(name.size()));
  const uint32_t securityCell = keyCell + keyCellSize;
  const std::vector<uint8_t> descriptor = DefaultSecurityDescriptor();
  const uint32_t securityCellSize = Align8(4 + sizeof(SecurityNode) + static_cast<uint32_t>(descriptor.size()));
  const uint32_t freeCell = securityCell + securityCellSize;
  static_assert(sizeof(BinHeader) + 4 + sizeof(KeyNode) + 255 + 4 + sizeof(SecurityNode) + 256 < kBinSize);

  BaseBlock base{};
  std::memcpy(base.signature, "regf", 4);
  base.primarySequence = 1;
  base.secondarySequence = 1;
  base.lastWritten = now;
  base.majorVersion = 1;
  base.minorVersion = kMinorVersion;
  base.fileType = 0;
  base.fileFormat = 1;
  base.rootCellOffset = keyCell;
  base.binsDataSize = kBinSize;
  base.clusteringFactor = 1;
  for (size_t i = 0; i < name.size() && i < 31; ++i) base.fileName[i] = static_cast<unsigned char>(name[i]);
  base.checksum = BaseBlockChecksum(base);
  std::memcpy(&file[0], &base, sizeof base);

  char* bin = &file[kBaseBlockSize];
  BinHeader header{};
  std::memcpy(header.signature, "hbin", 4);
  header.offset = 0;
  header.size = kBinSize;
  header.timestamp = now;
  std::memcpy(bin, &header, sizeof header);

  KeyNode root{};
  std::memcpy(root.signature, "nk", 2);
  root.flags = kKeyHiveEntry | kKeyNoDelete | kKeyCompressedName;
  root.lastWritten = now;
  root.parent = 0;
  root.subKeyList = kNoCell;
  root.volatileSubKeyList = kNoCell;
  root.valueList = kNoCell;
  root.security = securityCell;
  root.className = kNoCell;
  root.nameLength = static_cast<uint16_t>(name.size());
  PutCellSize(file, kBaseBlockSize + keyCell, -static_cast<int32_t>(keyCellSize));
  std::memcpy(bin + keyCell + 4, &root, sizeof root);
  std::memcpy(bin + keyCell + 4 + sizeof root, name.data(), name.size());

  SecurityNode security{};
  std::memcpy(security.signature, "sk", 2);
  security.next = securityCell;
  security.previous = securityCell;
  security.referenceCount = 1;
  security.descriptorSize = static_cast<uint32_t>(descriptor.size());
  PutCellSize(file, kBaseBlockSize + securityCell, -static_cast<int32_t>(securityCellSize));
  std::memcpy(bin + securityCell + 4, &security, sizeof security);
  std::memcpy(bin + securityCell + 4 + sizeof security, descriptor.data(), descriptor.size());

  // The rest of the bin is one free cell (positive size).
  PutCellSize(file, kBaseBlockSize + freeCell, static_cast<int32_t>(kBinSize - freeCell));
  return file;
}

}  // namespace platform::hive
