/*
 * Implements the node database file over the current platform Env: opening, checking the header
 * and trailing table, reading records by position, the sequential scan, and writing a new file.
 * Each operation first sets its failure text with Fail; a plain failure such as a short read keeps
 * that text, and a caught FileException appends the cause suffix. ReadHeader must follow opening
 * and come before record reads or scans, because it sets dwDataEnd, which bounds them, and maps
 * the view they prefer. Scans run through ScanLoop or PeekLoop over NextInBlock's read-ahead. New
 * files use Create, AppendRecord(s), then FinishNewFile.
 */
#include "drbatch/nodedb/node_db_file.h"

#include <algorithm>
#include <cstring>

#include "drbatch/nodedb/file_error_text.h"
#include "platform/byte_order.h"
#include "platform/env.h"

namespace drbatch {
namespace {

using platform::FileException;
using platform::SeekFrom;

// Appends refuse to grow the record area past this offset, so every record position fits in the
// uint32_t dwRecordPos.
constexpr uint64_t kMaxFileOffset = 0xFFFFFFFFull;  // record positions are 32-bit

}  // namespace

CNodeDbFile::CNodeDbFile(std::string path) : m_strPath(std::move(path)) {}

CNodeDbFile::~CNodeDbFile() { Close(); }

// Replaces the error text with the format applied to the path. It also clears the scan flag,
// because the text is no longer the scan's own.
void CNodeDbFile::Fail(const char* format) {
  m_strError = FormatWithPath(format, m_strPath);
  m_bScanTextSet = false;
}

void CNodeDbFile::FailScan() {
  // A scan step sets its text once for every record it delivers; it is
  // formatted again only after something else replaced it.
  if (m_bScanTextSet) return;
  Fail(kTextUnableToReadSource);
  // The flag is set after Fail because Fail clears it.
  m_bScanTextSet = true;
}

// Close comes first, so a reopen drops the earlier handle and view. The open-failure text is set
// before trying, so a null result without an exception leaves that plain text, and an exception
// gets the cause suffix, e.g. the sharing-violation text.
bool CNodeDbFile::OpenWithFlags(unsigned flags, bool writeMode) {
  Close();
  Fail(kTextUnableToOpen);
  try {
    m_pFile = platform::CurrentEnv().OpenFile(m_strPath, flags);
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    m_pFile.reset();
    return false;
  }
  if (!m_pFile) return false;
  // The write mode is recorded only on success; Close has already reset it to false.
  m_bWriteMode = writeMode;
  return true;
}

bool CNodeDbFile::OpenForReading() {
  return OpenWithFlags(platform::kModeRead | platform::kShareDenyNone, false);
}

bool CNodeDbFile::OpenForWriting() {
  return OpenWithFlags(platform::kModeReadWrite | platform::kShareDenyWrite, true);
}

// The header values are reset to an empty file: no records, a data end right after the header, and
// no table. Only the version is written here; FinishNewFile writes the rest.
bool CNodeDbFile::Create() {
  if (!OpenWithFlags(platform::kModeCreate | platform::kModeReadWrite | platform::kShareDenyWrite,
                     true)) {
    return false;
  }
  dwVersion = kNodeDbVersion;
  dwRecordCount = 0;
  dwDataEnd = kNodeDbHeaderSize;
  m_extra.clear();
  // The open succeeded, so the text now describes a write; a failing seek or write appends its
  // cause.
  Fail(kTextUnableToWrite);
  try {
    m_pFile->Seek(0, SeekFrom::kBegin);
    m_pFile->Write(&dwVersion, sizeof dwVersion);
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    return false;
  }
  return true;
}

// Does nothing when closed. Flush and Close sit in separate try blocks, so a failed flush still
// lets the close be tried, and the handle, view and write mode are dropped either way.
void CNodeDbFile::Close() {
  if (!m_pFile) return;
  try {
    if (m_bWriteMode) m_pFile->Flush();
  } catch (const FileException&) {
    // Closing goes on; the caller has reported what it wrote.
  }
  try {
    m_pFile->Close();
  } catch (const FileException&) {
  }
  m_pFile.reset();
  m_pView.reset();
  m_bWriteMode = false;
}

// Writers never map. A new view is kept only when it reaches dwDataEnd; otherwise, or when mapping
// throws, the earlier view stays and MappedRecord falls back to reads past its end.
void CNodeDbFile::MapRecords() {
  // A view made before still serves when it holds the record area.
  if (m_bWriteMode || (m_pView && m_pView->size() >= dwDataEnd)) return;
  try {
    std::unique_ptr<platform::FileView> view = m_pFile->MapView();
    if (view->size() >= dwDataEnd) m_pView = std::move(view);
  } catch (const FileException&) {
    // Records are read instead.
  }
}

// The header is 16 bytes, so with record size R, offsets 16, 16+R and so on are accepted, and only
// while the whole record ends at or before dwDataEnd. 64-bit arithmetic keeps a position near 2^32
// from wrapping past the check.
bool CNodeDbFile::IsRecordPosition(uint32_t pos) const {
  if (pos < kNodeDbHeaderSize || (pos - kNodeDbHeaderSize) % kNodeRecordSize != 0) return false;
  return uint64_t{pos} + kNodeRecordSize <= dwDataEnd;
}

// m_errorOffset follows the field being checked: 0 for the version, 4 for the fields, 8 for the
// data end, 12 for the table count, dwDataEnd for the table. Every false return other than the
// version mismatch keeps the plain read text or adds a cause.
bool CNodeDbFile::ReadHeader() {
  Fail(kTextUnableToReadSource);
  m_errorOffset = 0;
  if (!m_pFile) return false;
  try {
    uint8_t version[4];
    m_pFile->Seek(0, SeekFrom::kBegin);
    if (m_pFile->Read(version, sizeof version) < sizeof version) return false;
    dwVersion = platform::LoadLe32(version);
    // A wrong version gets its own text instead of the read-failure text.
    if (dwVersion != kNodeDbVersion) {
      Fail(kTextUnsupportedFormat);
      return false;
    }

    uint8_t fields[12];
    m_errorOffset = 4;
    m_pFile->Seek(4, SeekFrom::kBegin);
    if (m_pFile->Read(fields, sizeof fields) < sizeof fields) return false;
    dwRecordCount = platform::LoadLe32(fields);
    dwDataEnd = platform::LoadLe32(fields + 4);
    const uint32_t extraCount = platform::LoadLe32(fields + 8);

    // The record area must lie between the header and the end of the file,
    // and the trailing table must fit behind it: a damaged header must not
    // lead to reads past the end, a huge allocation, or a later header
    // write into the header itself.
    const uint64_t length = m_pFile->GetLength();
    m_errorOffset = 8;
    if (dwDataEnd < kNodeDbHeaderSize || dwDataEnd > length) return false;
    m_errorOffset = 12;
    // The count is widened before multiplying, and length - dwDataEnd cannot underflow after the
    // check above. Example: length 1000, data end 900, 30 values need 120 bytes, which is more
    // than the 100 bytes available, so the header is rejected.
    const uint64_t tableBytes = uint64_t{extraCount} * 4;
    if (tableBytes > length - dwDataEnd) return false;

    // The old table is dropped only after the checks pass; the values are stored little-endian, 4
    // bytes each.
    m_extra.clear();
    if (extraCount != 0) {
      std::vector<uint8_t> table(tableBytes);
      m_errorOffset = dwDataEnd;
      m_pFile->Seek(dwDataEnd, SeekFrom::kBegin);
      if (m_pFile->Read(table.data(), table.size()) < table.size()) return false;
      m_extra.resize(extraCount);
      for (size_t k = 0; k < m_extra.size(); ++k) m_extra[k] = platform::LoadLe32(&table[4 * k]);
    }
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    return false;
  }
  // Mapping comes last because MapRecords needs the checked dwDataEnd.
  MapRecords();
  return true;
}

// Needs write mode. The trailing table is written at dwDataEnd, then the count, data end and table
// size at offset 4; the version is left as it is. Nothing is flushed here; Close flushes.
bool CNodeDbFile::WriteHeader() {
  Fail(kTextUnableToWrite);
  if (!IsWriteMode()) return false;
  try {
    const uint32_t count = static_cast<uint32_t>(m_extra.size());
    if (count > 0) {
      std::vector<uint8_t> table;
      table.reserve(size_t{count} * 4);
      for (uint32_t value : m_extra) platform::AppendLe32(table, value);
      m_pFile->Seek(dwDataEnd, SeekFrom::kBegin);
      m_pFile->Write(table.data(), table.size());
    }
    uint8_t fields[12];
    platform::StoreLe32(fields, dwRecordCount);
    platform::StoreLe32(fields + 4, dwDataEnd);
    platform::StoreLe32(fields + 8, count);
    m_pFile->Seek(4, SeekFrom::kBegin);
    m_pFile->Write(fields, sizeof fields);
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    return false;
  }
  return true;
}

// The read text is set up front, so a short read returns it unchanged and a file error adds the
// cause. The mapped copy avoids the seek; the read path moves the file position.
NodeReadStatus CNodeDbFile::ReadRecordAt(uint32_t pos, NodeRecord& record) {
  Fail(kTextUnableToReadSource);
  if (!m_pFile) return NodeReadStatus::kNotOpen;
  // An index slot may hold any value; only whole records of the record
  // area are read.
  if (!IsRecordPosition(pos)) return NodeReadStatus::kOutOfArea;
  if (const NodeRecord* mapped = MappedRecord(pos)) {
    std::memcpy(&record, mapped, sizeof record);
    return NodeReadStatus::kRecord;
  }
  try {
    m_pFile->Seek(pos, SeekFrom::kBegin);
    if (m_pFile->Read(&record, sizeof record) != sizeof record) return NodeReadStatus::kShortRead;
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    return NodeReadStatus::kFileError;
  }
  return NodeReadStatus::kRecord;
}

void CNodeDbFile::StartScan(NodeCursor& cursor) {
  FailScan();
  // A zero count and index mark the block as used up, so the first NextInBlock reads a block
  // starting at the first record.
  cursor.dwPos = kNodeDbHeaderSize;
  cursor.pBuffer = std::make_unique<uint8_t[]>(kScanBufferSize);
  cursor.nRecords = 0;
  cursor.nIndex = 0;
}

NodeReadStatus CNodeDbFile::ReadFirstRecord(NodeRecord& record, NodeCursor& cursor) {
  // Zeroing empties the name, which ScanLoop needs in order to run its first step.
  std::memset(&record, 0, sizeof record);
  if (!m_pFile) return NodeReadStatus::kNotOpen;
  // A count of 0 means no nodes, whatever the record area holds.
  if (dwRecordCount == 0) return NodeReadStatus::kEnd;
  StartScan(cursor);
  return ScanLoop(record, cursor);
}

NodeReadStatus CNodeDbFile::PeekFirstRecord(const NodeRecord*& record, NodeCursor& cursor) {
  if (!m_pFile) return NodeReadStatus::kNotOpen;
  // The peek scan passes over empty records using IsEmptyRecord instead of testing the first name
  // byte.
  if (dwRecordCount == 0) return NodeReadStatus::kEnd;
  StartScan(cursor);
  return PeekLoop(record, cursor);
}

// Whether a scan step can run on `cursor`; `status` says why not.
bool CNodeDbFile::ScanCanGoOn(NodeCursor& cursor, NodeReadStatus& status) {
  status = NodeReadStatus::kNotOpen;
  if (!m_pFile || !cursor.pBuffer) return false;
  // A count above one block or an index past the count cannot come from NextInBlock, so the buffer
  // is released and the cursor reads as not open.
  if (cursor.nRecords > kRecordsPerBlock || cursor.nIndex > cursor.nRecords) {
    cursor.pBuffer.reset();
    return false;
  }
  // The end is reached only when the record area has been read and the current block is used up.
  if (cursor.dwPos >= dwDataEnd && cursor.nIndex == cursor.nRecords) {
    cursor.pBuffer.reset();
    status = NodeReadStatus::kEnd;
    return false;
  }
  FailScan();
  return true;
}

NodeReadStatus CNodeDbFile::ReadNextRecord(NodeRecord& record, NodeCursor& cursor) {
  // A record read from the buffer replaces every byte; a caller left
  // without one gets zeros, so they are written only then.
  const bool inBlock = m_pFile && cursor.pBuffer && cursor.nRecords <= kRecordsPerBlock &&
                       cursor.nIndex < cursor.nRecords;
  if (!inBlock) std::memset(&record, 0, sizeof record);
  // ScanLoop runs until it copies a record with a non-empty name; without this, the previous
  // record's name would stop it before reading anything.
  record.szNodeName[0] = 0;
  NodeReadStatus status;
  if (!ScanCanGoOn(cursor, status)) return status;
  return ScanLoop(record, cursor);
}

NodeReadStatus CNodeDbFile::PeekNextRecord(const NodeRecord*& record, NodeCursor& cursor) {
  NodeReadStatus status;
  if (!ScanCanGoOn(cursor, status)) return status;
  return PeekLoop(record, cursor);
}

// Refills the cursor's buffer when its block is used up, then hands out the next record in the
// block. Seek and Read exceptions pass up to ScanLoop or PeekLoop.
NodeReadStatus CNodeDbFile::NextInBlock(NodeCursor& cursor, const NodeRecord*& next) {
  if (cursor.nIndex == cursor.nRecords) {
    if (cursor.dwPos >= dwDataEnd) {
      cursor.pBuffer.reset();
      return NodeReadStatus::kEnd;
    }
    // Read no further than the record area; a tail shorter than one
    // record is not a record and ends the scan.
    const uint32_t wanted = std::min<uint32_t>(kScanBufferSize, dwDataEnd - cursor.dwPos);
    if (wanted < kNodeRecordSize) {
      cursor.pBuffer.reset();
      return NodeReadStatus::kEnd;
    }
    size_t got = 0;
    // The view is used only when it covers the whole range wanted.
    if (m_pView && uint64_t{cursor.dwPos} + wanted <= m_pView->size()) {
      std::memcpy(cursor.pBuffer.get(), m_pView->data() + cursor.dwPos, wanted);
      got = wanted;
    } else {
      // Other operations move the file position between calls.
      m_pFile->Seek(cursor.dwPos, SeekFrom::kBegin);
      got = m_pFile->Read(cursor.pBuffer.get(), wanted);
    }
    // Less than one whole record counts as a short read even when some bytes arrived.
    if (got < kNodeRecordSize) {
      cursor.pBuffer.reset();
      return NodeReadStatus::kShortRead;
    }
    // Only whole records count; a partial one is read again with the
    // next block.
    cursor.nRecords = static_cast<uint32_t>(got / kNodeRecordSize);
    cursor.nIndex = 0;
    cursor.dwPos += cursor.nRecords * kNodeRecordSize;
  }
  // The pointer stays valid only until the next fill overwrites the buffer, which bounds what the
  // Peek calls return.
  next = reinterpret_cast<const NodeRecord*>(cursor.pBuffer.get() +
                                             size_t{cursor.nIndex} * kNodeRecordSize);
  ++cursor.nIndex;
  return NodeReadStatus::kRecord;
}

// Copies whole records until one has a non-empty name. On a file error the cause is appended, and
// the flag is cleared so the next FailScan writes the plain text again; the buffer is released and
// the record zeroed.
NodeReadStatus CNodeDbFile::ScanLoop(NodeRecord& record, NodeCursor& cursor) {
  try {
    while (record.szNodeName[0] == 0) {
      const NodeRecord* next = nullptr;
      const NodeReadStatus status = NextInBlock(cursor, next);
      if (status != NodeReadStatus::kRecord) return status;
      std::memcpy(&record, next, sizeof record);
    }
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    m_bScanTextSet = false;
    cursor.pBuffer.reset();
    std::memset(&record, 0, sizeof record);
    return NodeReadStatus::kFileError;
  }
  return NodeReadStatus::kRecord;
}

NodeReadStatus CNodeDbFile::PeekLoop(const NodeRecord*& record, NodeCursor& cursor) {
  try {
    for (;;) {
      const NodeReadStatus status = NextInBlock(cursor, record);
      if (status != NodeReadStatus::kRecord || !IsEmptyRecord(*record)) return status;
    }
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    m_bScanTextSet = false;
    cursor.pBuffer.reset();
    return NodeReadStatus::kFileError;
  }
}

// Refuses to grow past the 32-bit limit. The record gets its own position before the write, so the
// stored copy carries it. The data end and count advance only after the write succeeds.
bool CNodeDbFile::AppendRecord(NodeRecord& record, uint32_t* position) {
  Fail(kTextUnableToWrite);
  if (!IsWriteMode()) return false;
  // Record positions are 32-bit file offsets.
  if (uint64_t{dwDataEnd} + kNodeRecordSize > kMaxFileOffset) return false;
  const uint32_t pos = dwDataEnd;
  record.dwRecordPos = pos;
  try {
    m_pFile->Seek(pos, SeekFrom::kBegin);
    m_pFile->Write(&record, sizeof record);
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    return false;
  }
  dwDataEnd = pos + kNodeRecordSize;
  ++dwRecordCount;
  if (position) *position = pos;
  return true;
}

// A zero blockSize is refused, since the loop could never advance. Example: 10000 bytes with
// blockSize 4096 are written as 4096, 4096 and 1808 bytes. The data end and count grow only when
// every piece was written.
bool CNodeDbFile::AppendRecords(const void* records, uint32_t count, size_t blockSize) {
  Fail(kTextUnableToWrite);
  if (!IsWriteMode() || blockSize == 0) return false;
  const uint64_t bytes = uint64_t{count} * kNodeRecordSize;
  if (dwDataEnd + bytes > kMaxFileOffset) return false;
  try {
    m_pFile->Seek(dwDataEnd, SeekFrom::kBegin);
    const auto* data = static_cast<const uint8_t*>(records);
    for (uint64_t done = 0; done < bytes;) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(blockSize, bytes - done));
      m_pFile->Write(data + done, piece);
      done += piece;
    }
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    return false;
  }
  dwDataEnd += static_cast<uint32_t>(bytes);
  dwRecordCount += count;
  return true;
}

// Writes the count, the data end and a table size of 0, then flushes and closes inside the try, so
// those errors also get a cause. On failure Close drops the handle; on success the handle is reset
// directly because it is already closed.
bool CNodeDbFile::FinishNewFile() {
  Fail(kTextUnableToWrite);
  if (!IsWriteMode()) return false;
  try {
    uint8_t fields[12];
    platform::StoreLe32(fields, dwRecordCount);
    platform::StoreLe32(fields + 4, dwDataEnd);
    platform::StoreLe32(fields + 8, 0);
    m_pFile->Seek(4, SeekFrom::kBegin);
    m_pFile->Write(fields, sizeof fields);
    m_pFile->Flush();
    m_pFile->Close();
  } catch (const FileException& e) {
    m_strError += CauseSuffix(e);
    Close();
    return false;
  }
  m_pFile.reset();
  m_bWriteMode = false;
  return true;
}

}  // namespace drbatch
