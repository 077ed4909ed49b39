// Writes the binary seeds of the fuzz corpora below a corpus folder:
//
//   build/fuzz/make_fuzz_seeds fuzz/corpus
//
// hive_load: an empty hive and a small tree of typed values, as our registry
// writes them (hives carry the time they were written, so these change on
// every run). nodedb: fuzz_nodedb inputs (database length in 2 bytes, the
// database file, then the NDBNET.HSH index) for a database without records
// and for three records with a trailing table and a 16-bucket index. The
// text seeds of the other folders are written by hand.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/node_key_hash.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "platform/hive/hive_file.h"
#include "platform/hive/hive_format.h"

namespace {

namespace fs = std::filesystem;
using namespace drbatch;

std::string Bytes(const void* data, size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// The slots of the records' network names, each placed by linear probing
// from its start bucket as an insertion places it.
std::string NetIndex(const std::vector<NodeRecord>& records, uint32_t buckets) {
  std::vector<IndexSlot> slots(buckets, IndexSlot{kSlotUnused, 0});
  uint32_t entries = 0;
  for (size_t k = 0; k < records.size(); ++k) {
    if (!HoldsNode(records[k])) continue;
    const NodeKeyHash hash = HashIndexKey(records[k].szNetworkName);
    uint32_t slot = StartBucket(hash, buckets);
    while (slots[slot].dwRecordPos != kSlotUnused) slot = (slot + 1) % buckets;
    slots[slot] = {kNodeDbHeaderSize + kNodeRecordSize * static_cast<uint32_t>(k), hash.check};
    ++entries;
  }
  const IndexHeader header{kIndexVersion, buckets, entries, kIndexSlotSize};
  return Bytes(&header, sizeof header) + Bytes(slots.data(), slots.size() * sizeof(IndexSlot));
}

std::string NodedbInput(const std::vector<uint8_t>& db, const std::string& index) {
  const uint16_t length = static_cast<uint16_t>(db.size());
  return Bytes(&length, sizeof length) + Bytes(db.data(), db.size()) + index;
}

std::string Utf16Text(std::u16string_view text) {
  return Bytes(text.data(), text.size() * 2) + std::string(2, '\0');
}

// A root value, and a key with a value of each common type and an empty subkey.
bool WriteSmallTree(const fs::path& path) {
  using platform::hive::Key;
  Key root("ROOT", "ROOT");
  root.SetValue("", 1, Utf16Text(u"default"));
  Key& key = root.AddSubKey(std::make_unique<Key>("Palimar", "Palimar"));
  key.SetValue("Path", 2, Utf16Text(u"%WINDIR%\\PALIMAR"));
  key.SetValue("Count", 4, std::string("\x07\x00\x00\x00", 4));
  key.SetValue("Data", 3, std::string("\x00\xFF\x10", 3));
  key.SetValue("List", 7, Utf16Text(std::u16string(u"one\0two\0", 8)));
  key.AddSubKey(std::make_unique<Key>("Empty", "Empty"));
  using platform::hive::WriteMode;
  if (platform::hive::WriteHiveFile(root, path.string(), WriteMode::kReplace) != 0) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteSeed(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUSDIR\n");
    return 2;
  }
  const fs::path corpus = argv[1];
  const std::vector<NodeRecord> records = {
      test::MakeRecord("ALPHA", "NETA"),
      test::EmptyRecord(),
      test::MakeRecord("FS1", "NETS", kNodeServer, "SRV"),
  };
  std::error_code ec;
  fs::create_directories(corpus / "hive_load", ec);
  fs::create_directories(corpus / "nodedb", ec);
  bool ok = WriteSeed(corpus / "hive_load/empty-hive", platform::hive::MakeEmptyHive("ROOT"));
  ok &= WriteSmallTree(corpus / "hive_load/small-tree");
  const IndexHeader noSlots{kIndexVersion, kIndexBuckets, 0, kIndexSlotSize};
  ok &= WriteSeed(corpus / "nodedb/seed_header_only",
                  NodedbInput(test::BuildDbImage({}), Bytes(&noSlots, sizeof noSlots)));
  ok &= WriteSeed(corpus / "nodedb/seed_valid",
                  NodedbInput(test::BuildDbImage(records, {7, 9}), NetIndex(records, 16)));
  return ok ? 0 : 1;
}
