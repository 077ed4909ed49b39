// The node database file "PEER\PLWNODE.DB": a 16-byte header, fixed-size
// node records from offset 16 up to dwDataEnd, and a trailing table of
// opaque 32-bit values that is carried along unchanged.
//
// CNodeDbFile is the file object that the node list owns: it holds the open
// file, the header values and the trailing table, and performs the file
// operations (open, header read and write, record reads, the sequential
// scan, writing a new file). Each operation leaves the error text of the
// node list's string table in GetError(); the node list copies it into its
// own error text and writes the log lines. Nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_record.h"
#include "platform/file.h"

namespace drbatch {

// Outcome of a record read; the node list turns it into BOOL and picks its
// log point from it (a short read or a record outside the area, or a file
// error, are logged at different points).
enum class NodeReadStatus {
  kRecord,     // a record was read
  kEnd,        // the enumeration has no more records
  kNotOpen,    // no open file, or a cursor without a buffer
  kOutOfArea,  // the position is not a record of the record area
  kShortRead,  // fewer bytes than one record arrived
  kFileError,  // the platform raised a file error (cause suffix appended)
};

class CNodeDbFile {
 public:
  explicit CNodeDbFile(std::string path);  // full Windows-form path of the database
  ~CNodeDbFile();                          // closes without writing the header
  CNodeDbFile(const CNodeDbFile&) = delete;
  CNodeDbFile& operator=(const CNodeDbFile&) = delete;

  // Readers deny nothing; a writer denies write to others and needs an
  // existing file. On failure the error text is "Unable to open '%s'" with
  // the cause suffix.
  bool OpenForReading();
  bool OpenForWriting();

  bool ReadHeader();   // header and trailing table, checked against the file
  bool WriteHeader();  // trailing table and the three header values (write mode)

  // Seeks to a record position and reads one whole record.
  NodeReadStatus ReadRecordAt(uint32_t pos, NodeRecord& record);

  // Sequential scan with a 15-record read-ahead in the cursor; empty records
  // are passed over. kEnd and failures release the cursor's buffer.
  NodeReadStatus ReadFirstRecord(NodeRecord& record, NodeCursor& cursor);
  NodeReadStatus ReadNextRecord(NodeRecord& record, NodeCursor& cursor);
  // The same scan without copying: `record` points at the record in the
  // cursor's read-ahead, valid until the cursor moves on or ends.
  NodeReadStatus PeekFirstRecord(const NodeRecord*& record, NodeCursor& cursor);
  NodeReadStatus PeekNextRecord(const NodeRecord*& record, NodeCursor& cursor);

  // Writing a new file (the rebuild): Create truncates and writes the
  // version; AppendRecord stores a record at the end of the record area
  // with its own position in dwRecordPos; FinishNewFile writes the header
  // values, flushes and closes.
  bool Create();
  bool AppendRecord(NodeRecord& record, uint32_t* position = nullptr);
  // Appends `count` whole records that already carry their positions, in
  // writes of at most `blockSize` bytes; the record area grows over them
  // only when all were written.
  bool AppendRecords(const void* records, uint32_t count, size_t blockSize);
  bool FinishNewFile();

  // Flushes (write mode) and closes; the header is not written. File errors
  // are dropped: the file is closed either way.
  void Close();

  bool IsOpen() const { return m_pFile != nullptr; }
  bool IsWriteMode() const { return IsOpen() && m_bWriteMode; }
  // True when `pos` is the first byte of a whole record inside the record area.
  bool IsRecordPosition(uint32_t pos) const;
  // A reader's view of the record at `pos`, or null when there is none (the
  // file could not be mapped, or the record lies past the view): then read.
  const NodeRecord* MappedRecord(uint32_t pos) const {
    if (!m_pView || uint64_t{pos} + kNodeRecordSize > m_pView->size()) return nullptr;
    return reinterpret_cast<const NodeRecord*>(m_pView->data() + pos);
  }

  const std::string& GetPath() const { return m_strPath; }
  const std::string& GetError() const { return m_strError; }
  // File offset of the header field or table that made ReadHeader fail.
  uint64_t GetErrorOffset() const { return m_errorOffset; }
  uint32_t GetVersion() const { return dwVersion; }
  uint32_t GetRecordCount() const { return dwRecordCount; }
  uint32_t GetDataEnd() const { return dwDataEnd; }
  const std::vector<uint32_t>& GetExtra() const { return m_extra; }
  // The open file, for the indexes' record reads; null when closed.
  platform::File* GetFile() const { return m_pFile.get(); }

 private:
  bool OpenWithFlags(unsigned flags, bool writeMode);
  // Places `cursor` before the first record, with its read-ahead buffer.
  void StartScan(NodeCursor& cursor);
  NodeReadStatus ScanLoop(NodeRecord& record, NodeCursor& cursor);
  NodeReadStatus PeekLoop(const NodeRecord*& record, NodeCursor& cursor);
  NodeReadStatus NextInBlock(NodeCursor& cursor, const NodeRecord*& next);
  bool ScanCanGoOn(NodeCursor& cursor, NodeReadStatus& status);
  void MapRecords();
  void Fail(const char* format);
  void FailScan();

  std::string m_strPath;
  std::string m_strError;
  bool m_bScanTextSet = false;  // m_strError holds the scan's own text, no suffix
  uint64_t m_errorOffset = 0;
  std::unique_ptr<platform::File> m_pFile;
  // A reader's view of the file up to the record area's end at least: its
  // record reads and read-ahead fills copy from it instead of reading.
  std::unique_ptr<platform::FileView> m_pView;
  bool m_bWriteMode = false;
  uint32_t dwVersion = 0;
  uint32_t dwRecordCount = 0;
  uint32_t dwDataEnd = 0;
  std::vector<uint32_t> m_extra;
};

}  // namespace drbatch
