#include "drbatch/base/huge_mem_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/env.h"

namespace drbatch {
namespace {

constexpr size_t kCopyBlock = 4096;

[[noreturn]] void ThrowNoMemory() {
  throw platform::FileException(platform::kCauseGeneric, ENOMEM, std::string());
}

}  // namespace

CHugeMemFile::CHugeMemFile(size_t growBytes, size_t maxSize)
    : m_nGrowBytes(growBytes), m_nMaxSize(maxSize) {}

CHugeMemFile::~CHugeMemFile() {
  // Release through this class's own function, not an override's: a
  // derived part is already gone here.
  if (m_lpBuffer) CHugeMemFile::Free(m_lpBuffer);
  m_lpBuffer = nullptr;
}

void* CHugeMemFile::Alloc(size_t bytes) { return std::malloc(bytes); }

void* CHugeMemFile::Realloc(void* block, size_t bytes) {
  if (block == nullptr) return Alloc(bytes);
  if (bytes == 0) {
    Free(block);
    return nullptr;
  }
  return std::realloc(block, bytes);
}

void CHugeMemFile::Free(void* block) { std::free(block); }

const std::string& CHugeMemFile::GetFilePath() const {
  static const std::string kNoName;
  return kNoName;
}

void CHugeMemFile::GrowFile(size_t newLength) {
  if (newLength <= m_nBufferSize) return;
  if (newLength > m_nMaxSize) ThrowNoMemory();
  // At least half again what is held: growing by fixed steps alone copies
  // the whole buffer at every step, quadratic for a file of many megabytes
  // where realloc cannot remap.
  size_t newSize = newLength;
  if (m_nBufferSize <= SIZE_MAX / 3 && newSize < m_nBufferSize + m_nBufferSize / 2) {
    newSize = m_nBufferSize + m_nBufferSize / 2;
  }
  if (newSize > m_nMaxSize) newSize = m_nMaxSize;
  if (m_nGrowBytes != 0) {
    const size_t steps = newSize / m_nGrowBytes + (newSize % m_nGrowBytes != 0);
    if (steps <= SIZE_MAX / m_nGrowBytes) newSize = steps * m_nGrowBytes;
    if (newSize > m_nMaxSize) newSize = m_nMaxSize;
  }
  void* block = Realloc(m_lpBuffer, newSize);
  if (block == nullptr) ThrowNoMemory();  // the old buffer is still ours
  m_lpBuffer = static_cast<unsigned char*>(block);
  m_nBufferSize = newSize;
}

void CHugeMemFile::ResizeTo(size_t newLength) {
  GrowFile(newLength);
  if (newLength > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, newLength - m_nFileSize);
  m_nFileSize = newLength;
}

size_t CHugeMemFile::Read(void* buffer, size_t count) {
  if (count == 0 || m_nPosition >= m_nFileSize) return 0;
  if (buffer == nullptr) {
    throw platform::FileException(platform::kCauseGeneric, EINVAL, std::string());
  }
  const size_t n = count < m_nFileSize - m_nPosition ? count : m_nFileSize - m_nPosition;
  std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return n;
}

void CHugeMemFile::Write(const void* data, size_t count) {
  if (count == 0) return;
  if (data == nullptr) {
    throw platform::FileException(platform::kCauseGeneric, EINVAL, std::string());
  }
  if (count > m_nMaxSize || m_nPosition > m_nMaxSize - count) ThrowNoMemory();
  const size_t end = m_nPosition + count;
  GrowFile(end);
  if (m_nPosition > m_nFileSize) {
    std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  }
  std::memcpy(m_lpBuffer + m_nPosition, data, count);
  m_nPosition = end;
  if (end > m_nFileSize) m_nFileSize = end;
}

uint64_t CHugeMemFile::Seek(int64_t offset, platform::SeekFrom from) {
  int64_t base = 0;
  if (from == platform::SeekFrom::kCurrent) base = static_cast<int64_t>(m_nPosition);
  if (from == platform::SeekFrom::kEnd) base = static_cast<int64_t>(m_nFileSize);
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
    throw platform::FileException(platform::kCauseBadSeek, 0, std::string());
  }
  m_nPosition = static_cast<size_t>(base + offset);
  return m_nPosition;
}

void CHugeMemFile::SetLength(uint64_t length) {
  if (length > m_nMaxSize) ThrowNoMemory();
  ResizeTo(static_cast<size_t>(length));
  if (m_nPosition > m_nFileSize) m_nPosition = m_nFileSize;
}

void CHugeMemFile::Close() {
  if (m_lpBuffer) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

bool CHugeMemFile::LoadFromFile(const std::string& fileName) {
  if (m_nGrowBytes == 0) m_nGrowBytes = kGrowBytes;
  if (fileName.empty()) return false;
  std::unique_ptr<platform::File> file;
  try {
    file = platform::CurrentEnv().OpenFile(fileName, platform::kModeRead | platform::kShareDenyNone);
  } catch (const platform::FileException&) {
    return false;
  }
  if (!file) return false;

  bool complete = false;
  try {
    SetLength(0);
    unsigned char block[kCopyBlock];
    const bool disk = file->IsDiskFile();
    for (;;) {
      const size_t n = file->Read(block, sizeof block);
      if (n == 0) break;
      Write(block, n);
      // A disk file's read stops short only at its end: asking again
      // would only learn that with one more call.
      if (disk && n < sizeof block) break;
    }
    file->Close();
    complete = true;
  } catch (const platform::FileException&) {
    // Keep what was copied; the caller learns from the result.
  }
  m_nPosition = 0;
  return complete;
}

bool CHugeMemFile::SaveToFile(const std::string& fileName) {
  if (fileName.empty()) return false;
  std::unique_ptr<platform::File> file;
  try {
    file = platform::CurrentEnv().OpenFile(
        fileName, platform::kModeCreate | platform::kModeWrite | platform::kShareDenyWrite);
  } catch (const platform::FileException&) {
    return false;
  }
  if (!file) return false;

  bool complete = false;
  m_nPosition = 0;
  try {
    while (m_nPosition < m_nFileSize) {
      const size_t left = m_nFileSize - m_nPosition;
      const size_t n = left < kCopyBlock ? left : kCopyBlock;
      file->Write(m_lpBuffer + m_nPosition, n);
      m_nPosition += n;
    }
    file->Close();
    complete = true;
  } catch (const platform::FileException&) {
  }
  m_nPosition = m_nFileSize;
  return complete;
}

}  // namespace drbatch
