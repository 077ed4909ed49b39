#include "drbatch/nodedb/index_spool.h"

#include <cerrno>

#include "drbatch/netsvc/huge_mem_file.h"

namespace drbatch {
namespace {

// Larger files are read as they are: ten times the records the indexes can
// hold, so no real database is left out and no damaged one costs more.
constexpr uint64_t kWholeReadLimit = uint64_t{256} << 20;

// A memory file that writes itself to its path when flushed or closed after
// a change.
class SpooledFile : public CHugeMemFile {
 public:
  SpooledFile(CIndexSpool& spool, std::string path, unsigned flags)
      : m_spool(spool), m_strPath(std::move(path)), m_nFlags(flags) {}
  ~SpooledFile() override {
    if (m_bOpen) WriteOut();
  }

  void Write(const void* data, size_t count) override {
    CHugeMemFile::Write(data, count);
    m_bDirty = true;
  }
  void SetLength(uint64_t length) override {
    CHugeMemFile::SetLength(length);
    m_bDirty = true;
  }
  void Flush() override { WriteOut(); }
  void Close() override {
    if (!m_bOpen) return;
    WriteOut();
    m_bOpen = false;
    CHugeMemFile::Close();
  }
  const std::string& GetFilePath() const override { return m_strPath; }

 private:
  // Errors are noted in the spool, not thrown: the index that owns this
  // file would drop them.
  void WriteOut() {
    if (!m_bDirty) return;
    m_bDirty = false;
    try {
      auto file = m_spool.target().OpenFile(
          m_strPath, (m_nFlags | platform::kModeCreate) & ~platform::kModeNoTruncate);
      if (GetLength() > 0) file->Write(GetData(), static_cast<size_t>(GetLength()));
      file->Flush();
      file->Close();
    } catch (const platform::FileException& e) {
      m_spool.NoteFailure(m_strPath, e.cause() == 0 ? platform::kCauseGeneric : e.cause());
    }
  }

  CIndexSpool& m_spool;
  std::string m_strPath;
  unsigned m_nFlags;
  bool m_bOpen = true;
  bool m_bDirty = true;  // a created file exists on disk, empty or not
};

// A read-only copy of a whole file, holding the file open behind it.
class WholeReadFile : public CHugeMemFile {
 public:
  explicit WholeReadFile(std::unique_ptr<platform::File> file)
      : CHugeMemFile(0), m_pFile(std::move(file)) {}

  // Reads the file whole in one pass; false when it cannot, and then the
  // file is left at its start to be handed out itself.
  bool Load() {
    try {
      const uint64_t length = m_pFile->GetLength();
      if (length > kWholeReadLimit) return false;
      CHugeMemFile::SetLength(length);
      const size_t got = length == 0 ? 0 : m_pFile->Read(GetData(), static_cast<size_t>(length));
      if (got != length) throw platform::FileException(platform::kCauseGeneric, 0, "");
    } catch (const platform::FileException&) {
      try {
        CHugeMemFile::Close();
        m_pFile->Seek(0, platform::SeekFrom::kBegin);
      } catch (const platform::FileException&) {
        // The file's own reads will say what is wrong with it.
      }
      return false;
    }
    return true;
  }
  std::unique_ptr<platform::File> TakeFile() { return std::move(m_pFile); }

  void Write(const void*, size_t) override { Refuse(); }
  void SetLength(uint64_t) override { Refuse(); }
  void Close() override {
    CHugeMemFile::Close();
    if (m_pFile) m_pFile->Close();
  }
  const std::string& GetFilePath() const override { return m_pFile->GetFilePath(); }

 private:
  // As the file itself refuses writes through a read-only open.
  [[noreturn]] void Refuse() const {
    throw platform::FileException(platform::kCauseAccessDenied, EBADF, m_pFile->GetFilePath());
  }

  std::unique_ptr<platform::File> m_pFile;
};

}  // namespace

std::unique_ptr<platform::File> CIndexSpool::OpenFile(const std::string& path, unsigned flags) {
  if ((flags & platform::kModeCreate) && m_paths.count(path) != 0) {
    return std::make_unique<SpooledFile>(*this, path, flags);
  }
  if ((flags & 0x3) == platform::kModeRead && !(flags & platform::kModeCreate) &&
      m_wholeReads.count(path) != 0) {
    std::unique_ptr<platform::File> file = EnvWrapper::OpenFile(path, flags);
    if (!file) return file;
    auto copy = std::make_unique<WholeReadFile>(std::move(file));
    if (copy->Load()) return copy;
    return copy->TakeFile();
  }
  return EnvWrapper::OpenFile(path, flags);
}

void CIndexSpool::NoteFailure(const std::string& path, int cause) {
  if (m_failedPath.empty()) {
    m_failedPath = path;
    m_failedCause = cause;
  }
}

}  // namespace drbatch
