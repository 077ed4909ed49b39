// CHugeMemFile: a growable memory file that loads and saves whole files.
// The buffer comes from the C heap and grows in multiples of the growth
// increment (1024 bytes), by at least half of what it held; GetData gives
// direct access to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace drbatch {

class CHugeMemFile : public platform::File {
 public:
  static constexpr size_t kGrowBytes = 1024;
  // Far above any file the components keep in memory; a write beyond it is
  // an error, so a runaway or hostile file cannot exhaust memory.
  static constexpr size_t kDefaultMaxSize = size_t{1} << 30;

  explicit CHugeMemFile(size_t growBytes = kGrowBytes, size_t maxSize = kDefaultMaxSize);
  ~CHugeMemFile() override;
  CHugeMemFile(const CHugeMemFile&) = delete;
  CHugeMemFile& operator=(const CHugeMemFile&) = delete;

  // The memory-file interface. A position past the end is allowed; writing
  // there fills the gap with zeros. A failed allocation throws a
  // platform::FileException (cause 1, errno ENOMEM) and leaves the contents
  // as they were.
  size_t Read(void* buffer, size_t count) override;
  void Write(const void* data, size_t count) override;
  uint64_t Seek(int64_t offset, platform::SeekFrom from) override;
  uint64_t GetPosition() const override { return m_nPosition; }
  uint64_t GetLength() const override { return m_nFileSize; }
  void SetLength(uint64_t length) override;
  void Flush() override {}
  // Frees the buffer; the file is then empty and can be written again.
  void Close() override;
  const std::string& GetFilePath() const override;

  // Replaces the contents with the file's; true when the whole file was
  // read. A file that cannot be opened leaves everything unchanged; a read
  // error keeps what was copied. The position is then 0.
  bool LoadFromFile(const std::string& fileName);
  // Writes the whole contents over the file; true when all was written.
  // The position is left at the end.
  bool SaveToFile(const std::string& fileName);
  // The buffer itself (null when nothing was ever written); valid until
  // the next write or length change. Pair with ReleaseData.
  unsigned char* GetData() { return m_lpBuffer; }
  void ReleaseData() {}

  size_t GetGrowBytes() const { return m_nGrowBytes; }

 protected:
  // The allocation triplet; tests override it to inject failures.
  virtual void* Alloc(size_t bytes);
  virtual void* Realloc(void* block, size_t bytes);
  virtual void Free(void* block);

 private:
  void GrowFile(size_t newLength);
  void ResizeTo(size_t newLength);  // grows, zero-fills, sets the length

  unsigned char* m_lpBuffer = nullptr;
  size_t m_nBufferSize = 0;
  size_t m_nFileSize = 0;
  size_t m_nPosition = 0;
  size_t m_nGrowBytes;
  size_t m_nMaxSize;
};

}  // namespace drbatch
