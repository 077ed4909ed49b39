#include "platform/testing/foreign_hive.h"

#include <hivex.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/byte_order.h"
#include "platform/hive/hive_format.h"
#include "platform/testing/registry_test_support.h"

namespace platform::test {
namespace {

// The data one big-data segment cell holds, as Windows fills them.
constexpr size_t kSegmentBytes = 16344;
// The offsets inside the hive count from the first bin; hivex's handles
// count from the start of the file.
constexpr size_t kFirstBin = hive::kBaseBlockSize;
// A value cell's data length, from the cell's start: size, "vk", name length.
constexpr size_t kValueDataLength = 8;

struct HivexCloser {
  void operator()(hive_h* h) const { hivex_close(h); }
};
using Hivex = std::unique_ptr<hive_h, HivexCloser>;

// A big value written as placeholder cells, to be linked after the commit.
// The indexes are positions in its key's value list.
struct PendingBigValue {
  hive_node_h key;
  size_t keyValueCount;  // the key's own values; the helper cells follow them
  size_t value, list, firstSegment, segments, size;
};

class Writer {
 public:
  Writer(hive_h* h, std::vector<PendingBigValue>& pending) : h_(h), pending_(pending) {}

  std::string Write(hive_node_h node, const ForeignKey& key) {
    std::vector<hive_set_value> set;
    std::vector<PendingBigValue> big;
    for (const ForeignValue& v : key.values) {
      if (v.bigData) {
        const size_t segments = (v.data.size() + kSegmentBytes - 1) / kSegmentBytes;
        big.push_back(
            PendingBigValue{node, key.values.size(), set.size(), 0, 0, segments, v.data.size()});
        Add(set, v.name, v.type, std::string(12, '\0'));  // becomes the "db" cell
      } else {
        Add(set, v.name, v.type, v.data);
      }
    }
    for (PendingBigValue& b : big) {
      const std::string& data = key.values[b.value].data;
      b.list = set.size();
      // At least 8 bytes, so that hivex gives it a cell rather than storing it inline.
      Add(set, "~list", 3, std::string(std::max<size_t>(4 * b.segments, 8), '\0'));
      b.firstSegment = set.size();
      for (size_t i = 0; i < b.segments; ++i) {
        std::string segment = data.substr(i * kSegmentBytes, kSegmentBytes);
        segment.resize(kSegmentBytes, '\0');
        Add(set, "~segment", 3, std::move(segment));
      }
      pending_.push_back(b);
    }
    if (!set.empty() && hivex_node_set_values(h_, node, set.size(), set.data(), 0) != 0) {
      return "values of " + key.name + ": " + std::strerror(errno);
    }
    for (const ForeignKey& sub : key.subKeys) {
      hive_node_h child = hivex_node_add_child(h_, node, sub.name.c_str());
      if (child == 0) return "subkey " + sub.name + ": " + std::strerror(errno);
      if (std::string failed = Write(child, sub); !failed.empty()) return failed;
    }
    return "";
  }

 private:
  void Add(std::vector<hive_set_value>& set, const std::string& name, uint32_t type,
           std::string data) {
    names_.push_back(name);
    data_.push_back(std::move(data));
    hive_set_value v{names_.back().data(), hive_t_REG_NONE, data_.back().size(),
                     data_.back().data()};
    std::memcpy(&v.t, &type, sizeof v.t);
    set.push_back(v);
  }

  hive_h* h_;
  std::vector<PendingBigValue>& pending_;
  std::deque<std::string> names_, data_;  // stable addresses for hivex
};

// Links a big value's cells: its value points at the "db" cell, which
// points at the segment list, which points at the segments; the helper
// values are cut off the key's value list.
std::string LinkBigValue(hive_h* h, const PendingBigValue& b, std::string& bytes) {
  std::unique_ptr<hive_value_h, decltype(&std::free)> values(hivex_node_values(h, b.key),
                                                             &std::free);
  if (!values) return "cannot list values";
  auto cellOf = [&](size_t index) {
    size_t length = 0;
    return static_cast<size_t>(hivex_value_data_cell_offset(h, values.get()[index], &length));
  };
  const size_t db = cellOf(b.value), list = cellOf(b.list);
  if (db == 0 || list == 0) return "big value cells missing";
  for (size_t i = 0; i < b.segments; ++i) {
    const size_t segment = cellOf(b.firstSegment + i);
    if (segment == 0) return "segment cell missing";
    StoreLe32(&bytes[list + 4 + 4 * i], static_cast<uint32_t>(segment - kFirstBin));
  }
  bytes[db + 4] = 'd';
  bytes[db + 5] = 'b';
  StoreLe16(&bytes[db + 6], static_cast<uint16_t>(b.segments));
  StoreLe32(&bytes[db + 8], static_cast<uint32_t>(list - kFirstBin));
  StoreLe32(&bytes[values.get()[b.value] + kValueDataLength], static_cast<uint32_t>(b.size));
  StoreLe32(&bytes[b.key + 4 + offsetof(hive::KeyNode, valueCount)],
            static_cast<uint32_t>(b.keyValueCount));
  return "";
}

}  // namespace

std::string WriteForeignHive(const std::string& path, const ForeignKey& root) {
  WriteFileBytes(path, hive::MakeEmptyHive("ROOT"));  // hivex cannot start a hive
  std::vector<PendingBigValue> pending;
  {
    Hivex h(hivex_open(path.c_str(), HIVEX_OPEN_WRITE));
    if (!h) return "cannot open " + path;
    Writer writer(h.get(), pending);
    if (std::string failed = writer.Write(hivex_root(h.get()), root); !failed.empty()) {
      return failed;
    }
    if (hivex_commit(h.get(), nullptr, 0) != 0) return "commit failed";
  }
  if (pending.empty()) return "";

  Hivex h(hivex_open(path.c_str(), 0));
  if (!h) return "cannot reopen " + path;
  std::string bytes = ReadFileBytes(path);
  for (const PendingBigValue& b : pending) {
    if (std::string failed = LinkBigValue(h.get(), b, bytes); !failed.empty()) return failed;
  }
  WriteFileBytes(path, bytes);
  return "";
}

std::string RenameForeignKey(const std::string& path, const std::vector<std::string>& keyPath,
                             const std::string& newName) {
  hive_node_h node = 0;
  {
    Hivex h(hivex_open(path.c_str(), 0));
    if (!h) return "cannot open " + path;
    node = hivex_root(h.get());
    for (const std::string& name : keyPath) {
      node = hivex_node_get_child(h.get(), node, name.c_str());
      if (node == 0) return "no key " + name;
    }
  }
  std::string bytes = ReadFileBytes(path);
  const size_t nk = node + 4;
  if (!(LoadLe16(&bytes[nk + offsetof(hive::KeyNode, flags)]) & hive::kKeyCompressedName) ||
      LoadLe16(&bytes[nk + offsetof(hive::KeyNode, nameLength)]) != newName.size()) {
    return "names do not match";
  }
  std::memcpy(&bytes[nk + sizeof(hive::KeyNode)], newName.data(), newName.size());
  WriteFileBytes(path, bytes);
  return "";
}

}  // namespace platform::test
