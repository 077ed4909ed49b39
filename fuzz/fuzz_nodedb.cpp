// Fuzzes the node database readers: the database header, trailing table,
// record reads and the sequential scan, and the index header checks,
// lookups and insertions, over arbitrary file bytes held in memory.
//
// Input: a 2-byte little-endian length n, then n bytes of database file,
// then the index file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_db_file.h"
#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/node_record.h"
#include "platform/byte_order.h"
#include "platform/env.h"

namespace {

using platform::File;
using platform::FileException;
using platform::SeekFrom;

class MemoryFile : public File {
 public:
  MemoryFile(std::string path, std::shared_ptr<std::vector<uint8_t>> data)
      : path_(std::move(path)), data_(std::move(data)) {}

  size_t Read(void* buffer, size_t count) override {
    if (pos_ >= data_->size()) return 0;
    const size_t n = std::min<uint64_t>(count, data_->size() - pos_);
    std::memcpy(buffer, data_->data() + pos_, n);
    pos_ += n;
    return n;
  }
  void Write(const void* data, size_t count) override {
    // Keep growth within what a fuzz run can hold.
    if (pos_ + count > (64u << 20)) throw FileException(platform::kCauseDiskFull, 0, path_);
    if (data_->size() < pos_ + count) data_->resize(pos_ + count);
    std::memcpy(data_->data() + pos_, data, count);
    pos_ += count;
  }
  uint64_t Seek(int64_t offset, SeekFrom from) override {
    int64_t base = 0;
    if (from == SeekFrom::kCurrent) base = static_cast<int64_t>(pos_);
    if (from == SeekFrom::kEnd) base = static_cast<int64_t>(data_->size());
    if (base + offset < 0) throw FileException(platform::kCauseBadSeek, 0, path_);
    pos_ = static_cast<uint64_t>(base + offset);
    return pos_;
  }
  uint64_t GetPosition() const override { return pos_; }
  uint64_t GetLength() const override { return data_->size(); }
  void SetLength(uint64_t length) override { data_->resize(length); }
  void Flush() override {}
  void Close() override {}
  const std::string& GetFilePath() const override { return path_; }

 private:
  std::string path_;
  std::shared_ptr<std::vector<uint8_t>> data_;
  uint64_t pos_ = 0;
};

// Files live in memory; everything else goes to the real Env.
class MemoryEnv : public platform::EnvWrapper {
 public:
  MemoryEnv() : EnvWrapper(platform::DefaultEnv()) {}

  void Put(const std::string& path, const uint8_t* data, size_t size) {
    files_[path] = std::make_shared<std::vector<uint8_t>>(data, data + size);
  }
  std::unique_ptr<File> OpenFile(const std::string& path, unsigned flags) override {
    auto it = files_.find(path);
    if (it == files_.end()) {
      if (!(flags & platform::kModeCreate)) throw FileException(platform::kCauseFileNotFound, 0, path);
      it = files_.emplace(path, std::make_shared<std::vector<uint8_t>>()).first;
    }
    if (flags & platform::kModeCreate) it->second->clear();
    return std::make_unique<MemoryFile>(path, it->second);
  }
  bool GetFileStatus(const std::string& path, platform::FileStatus& status) override {
    auto it = files_.find(path);
    if (it == files_.end()) return false;
    status = {};
    status.fullName = path;
    status.size = it->second->size();
    return true;
  }

 private:
  std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> files_;
};

const char kDbPath[] = "M:\\SRV\\PEER\\PLWNODE.DB";
const char kIndexPath[] = "M:\\SRV\\PEER\\NDBNET.HSH";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t dbSize = std::min<size_t>(platform::LoadLe16(data), size - 2);
  const uint8_t* db = data + 2;
  const uint8_t* index = db + dbSize;
  const size_t indexSize = size - 2 - dbSize;

  MemoryEnv env;
  platform::ScopedEnv scoped(env);
  env.Put(kDbPath, db, dbSize);
  env.Put(kIndexPath, index, indexSize);

  drbatch::CNodeDbFile file(kDbPath);
  if (!file.OpenForWriting() || !file.ReadHeader()) return 0;

  // Scan everything, collecting keys to look up.
  std::vector<std::string> keys = {"", "ABC", "\xE9"};
  drbatch::NodeCursor cursor;
  drbatch::NodeRecord record;
  for (auto status = file.ReadFirstRecord(record, cursor);
       status == drbatch::NodeReadStatus::kRecord; status = file.ReadNextRecord(record, cursor)) {
    keys.emplace_back(record.szNetworkName, strnlen(record.szNetworkName, sizeof record.szNetworkName));
  }
  // Record reads at positions taken from the input.
  for (size_t i = 0; i + 4 <= std::min<size_t>(indexSize, 64); i += 4) {
    file.ReadRecordAt(platform::LoadLe32(index + i), record);
  }

  {
    drbatch::CNodeIndex reader(&file, drbatch::kKeyOffsetNetworkName);
    if (reader.Open(kIndexPath, false)) {
      uint32_t pos = 0;
      for (const std::string& key : keys) reader.Lookup(key, pos);
    }
  }
  {
    drbatch::CNodeIndex writer(&file, drbatch::kKeyOffsetNetworkName);
    // Insertions grow the file up to the start bucket; keep that small.
    if (writer.Open(kIndexPath, true) && writer.GetBucketCount() <= 65536) {
      uint32_t pos = 0;
      for (const std::string& key : keys) {
        writer.Insert(key, drbatch::kNodeDbHeaderSize);
        writer.Lookup(key, pos);
      }
    }
  }
  file.WriteHeader();
  return 0;
}
