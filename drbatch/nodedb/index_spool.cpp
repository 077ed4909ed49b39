#include "drbatch/nodedb/index_spool.h"

#include "drbatch/netsvc/huge_mem_file.h"

namespace drbatch {
namespace {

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

}  // namespace

std::unique_ptr<platform::File> CIndexSpool::OpenFile(const std::string& path, unsigned flags) {
  if ((flags & platform::kModeCreate) && m_paths.count(path) != 0) {
    return std::make_unique<SpooledFile>(*this, path, flags);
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
